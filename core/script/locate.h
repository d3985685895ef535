// Where the script helper is: installed under libexec beside the program's
// bin folder, or next to the program in a build folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zembra::script {

inline constexpr const char* kHelperName = "zembra-script";

// The places to look, in order, for a program at `executable`.
std::vector<std::string> helperCandidates(std::string_view executable);

// The helper of the running program.
Result<std::string> findHelper();

}  // namespace zembra::script
