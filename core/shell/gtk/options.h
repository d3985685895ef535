// The command line of the zembra executable.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace zembra::shell {

enum class Automation { Off, On };

struct Options {
  Automation automation = Automation::Off;
  bool showVersion = false;
  bool showHelp = false;
};

// Unknown flags and stray arguments are errors; a flag given twice counts once.
Result<Options> parseOptions(const std::vector<std::string>& args);

std::string versionText();  // "Zembra 0.1.0"
std::string helpText();

}  // namespace zembra::shell
