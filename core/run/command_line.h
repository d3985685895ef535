// `zembra run`: a collection run from the command line, in the same
// executable as the window but with no display, GTK or web view.
#pragma once

#include <string>
#include <vector>

namespace zembra::run {

// The arguments after "run"; the process's exit status: 0 when every request
// completed and every test passed, 1 when one failed, 2 for bad usage or an
// input that cannot be read (with one line on standard error).
int runCommand(const std::vector<std::string>& args);

}  // namespace zembra::run
