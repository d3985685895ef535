// The zembra executable's behaviour before any window: its flags, and the
// one-line failures when it cannot start.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the executable with exactly `environment` (nothing inherited).
Outcome runZembra(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  std::vector<std::string> argvText{ZEMBRA_EXECUTABLE};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = environment;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  Outcome outcome;
  char* out = nullptr;
  char* err = nullptr;
  int wait = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait, &error)) {
    ADD_FAILURE() << "cannot start zembra: " << error->message;
    g_error_free(error);
    return outcome;
  }
  outcome.out = out ? out : "";
  outcome.err = err ? err : "";
  g_free(out);
  g_free(err);
  if (WIFEXITED(wait)) outcome.status = WEXITSTATUS(wait);
  return outcome;
}

// One line: date, time, then the message.
const std::regex kLogLine(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)");

TEST(Executable, VersionAndHelp) {
  Outcome version = runZembra({"--version"}, {});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Zembra 0.1.0\n");

  Outcome help = runZembra({"--help"}, {});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--automation"), std::string::npos);
  EXPECT_NE(help.out.find("--version"), std::string::npos);
}

TEST(Executable, UnknownOptionIsRefused) {
  Outcome outcome = runZembra({"--frobnicate"}, {"HOME=/tmp"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "zembra: unknown option --frobnicate (see zembra --help)\n");
}

TEST(Executable, NoConfigurationFolderEndsWithOneLogLine) {
  // No ZEMBRA_DATA_DIR, HOME or XDG_CONFIG_HOME: there is no data folder.
  Outcome outcome = runZembra({}, {"PATH=/usr/bin:/bin", "DISPLAY=:0"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(std::regex_match(outcome.err, kLogLine)) << outcome.err;
  EXPECT_NE(outcome.err.find("configuration folder"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

TEST(Executable, NoDisplayEndsWithOneClearLine) {
  auto dataDir = std::filesystem::temp_directory_path() / "zembra-shell-test-no-display";
  Outcome outcome = runZembra({}, {"PATH=/usr/bin:/bin", "ZEMBRA_DATA_DIR=" + dataDir.string()});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(std::regex_match(outcome.err, kLogLine)) << outcome.err;
  EXPECT_NE(outcome.err.find("no display"), std::string::npos) << outcome.err;
  std::filesystem::remove_all(dataDir);
}

}  // namespace
