// The command line of `zembra run`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace zembra::run {

struct EnvVar {
  std::string key;
  // Absent: read from the process environment.
  std::optional<std::string> value;
};

struct RunOptions {
  bool showHelp = false;
  std::string collection;  // a name or id in the workspace, or a file
  std::optional<std::string> environment;
  std::optional<int64_t> iterations;
  std::optional<std::string> iterationData;
  std::vector<std::string> folders;
  std::vector<EnvVar> envVars;
  int64_t delayMs = 0;
  std::optional<int64_t> timeoutMs;
  bool bail = false;
  bool insecure = false;
  std::vector<std::string> reporters;                // "cli", "json", "junit", in the order given
  std::optional<std::string> jsonExport;             // absent: zembra-run.json
  std::optional<std::string> junitExport;            // absent: zembra-run.xml
  std::optional<std::pair<int64_t, int64_t>> shard;  // index from 1, count
  bool noColor = false;
  bool quiet = false;
};

// The arguments after "run". A bad one is an error whose message is one
// sentence for standard error.
Result<RunOptions> parseRunOptions(const std::vector<std::string>& args);

std::string runHelpText();

}  // namespace zembra::run
