// What the runner's suites share: `zembra run` started as a shell starts it,
// and reading what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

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

// A Postman v2.1 collection of the given items (each a JSON object's text).
inline std::string collectionOf(std::string_view name, const std::vector<std::string>& items,
                                std::string_view more = "") {
  std::string out = R"({"info":{"name":")" + std::string(name) +
                    R"(","schema":"https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},)" +
                    std::string(more) + R"("item":[)";
  for (size_t at = 0; at < items.size(); ++at) out += (at ? "," : "") + items[at];
  return out + "]}";
}

inline std::string getItem(std::string_view name, std::string_view url, std::string_view testScript = "") {
  std::string item =
      R"({"name":")" + std::string(name) + R"(","request":{"method":"GET","url":")" + std::string(url) + R"("})";
  if (!testScript.empty())
    item += R"(,"event":[{"listen":"test","script":{"exec":[)" + std::string(testScript) + "]}}]";
  return item + "}";
}

// A test in a temporary folder of its own, which is also the runs' home and data folder.
class RunInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zembra-run-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // The executable with a development data folder of the test's own and
  // nothing else of this process's environment but `environment`.
  Ran run(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + dir_.string(),
                                 "ZEMBRA_DATA_DIR=" + (dir_ / "data").string()};
    env.insert(env.end(), environment.begin(), environment.end());
    return runZembraRun(args, env, dir_);
  }

  std::filesystem::path dir_;
};

inline bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace zembra::testing
