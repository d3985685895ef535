/*
 * Turns the window program's arguments into an Options value, and supplies the texts for --version
 * and --help.
 */
#include "shell/gtk/options.h"

#include "app/app.h"

namespace zembra::shell {

// Stops at the first argument it does not know, dropping the flags read so far. `args` must not
// include the program name, which would be refused as an unexpected argument. The exact names are
// compared before the "-" prefix, so a new flag belongs above that test; a lone "-" counts as an
// unknown option.
Result<Options> parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (const std::string& arg : args) {
    if (arg == "--automation")
      options.automation = Automation::On;
    else if (arg == "--version")
      options.showVersion = true;
    else if (arg == "--help" || arg == "-h")
      options.showHelp = true;
    else if (arg.starts_with("-"))
      return plainError("unknown option " + arg + " (see zembra --help)");
    else
      return plainError("unexpected argument " + arg + " (see zembra --help)");
  }
  return options;
}

std::string versionText() { return "Zembra " + std::string(kVersion); }

std::string helpText() {
  return "Usage: zembra [OPTION]\n"
         "       zembra run COLLECTION [OPTION]...\n"
         "A fast, lightweight API client.\n"
         "\n"
         "Commands:\n"
         "  run           run a collection of the workspace, or a collection file, without a window\n"
         "                (see zembra run --help)\n"
         "\n"
         "Options:\n"
         "  --automation  let WebKitWebDriver drive the window (for tests)\n"
         "  --version     print the version and exit\n"
         "  --help        print this help and exit\n"
         "\n"
         "Environment:\n"
         "  ZEMBRA_DATA_DIR  a development data folder, with its keys kept in files there\n";
}

}  // namespace zembra::shell
