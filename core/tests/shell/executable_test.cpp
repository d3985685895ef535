// The zembra executable's behaviour before any window: its flags, and the
// one-line failures when it cannot start.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace {

using Outcome = zembra::testing::Ran;

// Runs the executable with exactly `environment` (nothing inherited).
Outcome runZembra(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  std::vector<std::string> argv{ZEMBRA_EXECUTABLE};
  argv.insert(argv.end(), args.begin(), args.end());
  return zembra::testing::runProgram(argv, environment);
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
