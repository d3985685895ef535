/*
 * Runs the command-line parser over argument lists it must take or refuse, then checks the version
 * and help texts. A parse gives either a value with three settings or an error with a message, so
 * the tests check which one came back before reading from it.
 */
#include "shell/gtk/options.h"

#include <gtest/gtest.h>

namespace zembra::shell {
namespace {

TEST(Options, Flags) {
  struct Case {
    std::vector<std::string> args;
    Automation automation;
    bool version;
    bool help;
  } cases[] = {
      {{}, Automation::Off, false, false},
      {{"--automation"}, Automation::On, false, false},
      // The driver adds the flag itself as well as the capabilities.
      {{"--automation", "--automation"}, Automation::On, false, false},
      {{"--version"}, Automation::Off, true, false},
      {{"--help"}, Automation::Off, false, true},
      {{"-h"}, Automation::Off, false, true},
  };
  for (const auto& c : cases) {
    auto options = parseOptions(c.args);
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options->automation, c.automation);
    EXPECT_EQ(options->showVersion, c.version);
    EXPECT_EQ(options->showHelp, c.help);
  }
}

// The refused argument is the last one in each list, so args.back() is what the message must name.
// In the fourth list --automation is accepted and the error has to quote --port=5.
TEST(Options, UnknownFlagsAndArgumentsAreRefused) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--automate"}, {"-x"}, {"file.json"}, {"--automation", "--port=5"}}) {
    auto options = parseOptions(args);
    ASSERT_FALSE(options.ok()) << args.back();
    EXPECT_NE(options.error().message.find(args.back()), std::string::npos);
  }
}

TEST(Options, Texts) {
  EXPECT_EQ(versionText(), "Zembra 0.1.0");
  for (const char* option : {"--automation", "--version", "--help", "ZEMBRA_DATA_DIR"})
    EXPECT_NE(helpText().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace zembra::shell
