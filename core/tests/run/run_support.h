// What the runner's suites share: `zembra run` started as a shell starts it,
// and reading what it wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace zembra::testing {

// `zembra run ARGS` in `dir`, with exactly `environment`.
inline Ran runZembraRun(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                        const std::filesystem::path& dir) {
  std::vector<std::string> argv{ZEMBRA_EXECUTABLE, "run"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, environment, dir.c_str());
}

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace zembra::testing
