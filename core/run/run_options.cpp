/*
 * Turns the arguments after "run" into a RunOptions, or into an error naming the first problem
 * met. parseRunOptions handles plain switches itself and looks up options that take a value in the
 * withValue table, whose entries check the text and store it. Words without a leading "--" are
 * collected, and exactly one must remain as the collection. The reporter list is completed only
 * after the loop, so the order of the reporter options on the command line does not decide which
 * reporters run.
 */
#include "run/run_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace zembra::run {
namespace {

// from_chars skips no spaces and takes no plus sign. The whole text must be used up, so "10x" is
// refused because parsing stops at the x; empty text and numbers beyond int64_t are refused too.
// "-1" does parse, and then fails the comparison with least.
Result<int64_t> wholeNumber(const std::string& flag, const std::string& text, int64_t least) {
  int64_t value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value < least) {
    return plainError(flag + " takes a whole number of at least " + std::to_string(least) + ", not “" + text + "”.");
  }
  return value;
}

// "2/3" gives index 2 and count 3. "4/3" is refused because the index exceeds the count, and
// "1/2/3" because the part after the first slash, "2/3", is not a whole number.
Result<std::pair<int64_t, int64_t>> shardOf(const std::string& text) {
  auto slash = text.find('/');
  // Used for each kind of failure, so the user sees the I/N form rather than the message from
  // wholeNumber.
  auto wrong = [&] { return plainError("--shard takes I/N, such as 2/3 (I from 1 to N), not “" + text + "”."); };
  if (slash == std::string::npos) return wrong();
  auto index = wholeNumber("--shard", text.substr(0, slash), 1);
  auto count = wholeNumber("--shard", text.substr(slash + 1), 1);
  if (!index || !count || *index > *count) return wrong();
  return std::pair{*index, *count};
}

Status addReporters(RunOptions& options, const std::string& list) {
  // A second --reporters replaces the first list instead of adding to it.
  options.reporters.clear();
  size_t start = 0;
  // The test includes start == size so that an empty last name is still seen: "cli," leaves start
  // at 4 with size 4, reads an empty name and is refused. An empty list is refused in the same
  // way. For "cli,json" the comma at 3 moves start to 4, and the next pass ends the loop.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name != "cli" && name != "json" && name != "junit") {
      return plainError("--reporters takes cli, json and junit, separated by commas, not “" + name + "”.");
    }
    options.reporters.push_back(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return {};
}

// Appends at the end and leaves a name that is already listed where it is, so naming an export
// file for a listed reporter changes nothing here.
void addReporter(RunOptions& options, const std::string& name) {
  for (const auto& given : options.reporters)
    if (given == name) return;
  options.reporters.push_back(name);
}

using Taking = std::function<Status(RunOptions&, const std::string&)>;

// Built once, on first use, and shared by later calls. An entry reports bad text through its
// Status; --folder and --env-var add to a list, while for the others the last one given wins.
const std::map<std::string, Taking>& withValue() {
  static const std::map<std::string, Taking> flags{
      {"--environment",
       [](RunOptions& o, const std::string& v) -> Status {
         o.environment = v;
         return {};
       }},
      {"--iteration-count",
       [](RunOptions& o, const std::string& v) -> Status {
         o.iterations = TRY(wholeNumber("--iteration-count", v, 1));
         return {};
       }},
      {"--iteration-data",
       [](RunOptions& o, const std::string& v) -> Status {
         o.iterationData = v;
         return {};
       }},
      {"--folder",
       [](RunOptions& o, const std::string& v) -> Status {
         o.folders.push_back(v);
         return {};
       }},
      {"--env-var",
       [](RunOptions& o, const std::string& v) -> Status {
         // Splits at the first equals sign, so "A=b=c" is key A with value "b=c". Without a sign
         // substr takes the whole text as the key, and the absent value asks for the process
         // environment. "=x" has an empty key and is refused.
         auto equals = v.find('=');
         std::string key = v.substr(0, equals);
         if (key.empty()) return plainError("--env-var takes KEY=VALUE, or KEY to read it from the environment.");
         if (equals == std::string::npos)
           o.envVars.push_back({key, std::nullopt});
         else
           o.envVars.push_back({key, v.substr(equals + 1)});
         return {};
       }},
      {"--delay-request",
       [](RunOptions& o, const std::string& v) -> Status {
         // The least value here is 0, meaning no delay, whereas a timeout or an iteration count
         // starts at 1.
         o.delayMs = TRY(wholeNumber("--delay-request", v, 0));
         return {};
       }},
      {"--timeout-request",
       [](RunOptions& o, const std::string& v) -> Status {
         o.timeoutMs = TRY(wholeNumber("--timeout-request", v, 1));
         return {};
       }},
      {"--reporters", addReporters},
      {"--reporter-json-export",
       [](RunOptions& o, const std::string& v) -> Status {
         o.jsonExport = v;
         return {};
       }},
      {"--reporter-junit-export",
       [](RunOptions& o, const std::string& v) -> Status {
         o.junitExport = v;
         return {};
       }},
      {"--shard",
       [](RunOptions& o, const std::string& v) -> Status {
         o.shard = TRY(shardOf(v));
         return {};
       }},
  };
  return flags;
}

}  // namespace

Result<RunOptions> parseRunOptions(const std::vector<std::string>& args) {
  RunOptions options;
  bool reportersGiven = false;
  std::vector<std::string> positional;
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // Ends parsing at once: arguments after it are not checked, and no collection is needed. An
    // error in an earlier argument has already been returned by then.
    if (arg == "--help" || arg == "-h") {
      options.showHelp = true;
      return options;
    }
    if (arg == "--bail")
      options.bail = true;
    else if (arg == "--insecure")
      options.insecure = true;
    else if (arg == "--no-color")
      options.noColor = true;
    else if (arg == "--quiet")
      options.quiet = true;
    else if (arg.rfind("--", 0) == 0) {
      // Accepts both "--folder=A" and "--folder A". Switches are matched by their full text above,
      // so "--bail=1" arrives here and is reported as an unknown option.
      auto equals = arg.find('=');
      std::string flag = arg.substr(0, equals);
      auto found = withValue().find(flag);
      if (found == withValue().end()) return plainError("unknown option " + flag + "; see zembra run --help.");
      std::string value;
      // An equals sign settles the value even when nothing follows it. Otherwise the next argument
      // is consumed by advancing the loop index, so it is not looked at again as an option or a
      // collection.
      if (equals != std::string::npos)
        value = arg.substr(equals + 1);
      else if (at + 1 < args.size())
        value = args[++at];
      else
        return plainError(flag + " needs a value.");
      if (flag == "--reporters") reportersGiven = true;
      TRY(found->second(options, value));
    } else
      positional.push_back(arg);
  }
  // A word with a single dash, other than -h, also lands in this list, so it is counted as a
  // collection name.
  if (positional.empty()) return plainError("name the collection to run: zembra run COLLECTION (see --help).");
  if (positional.size() > 1) return plainError("one collection at a time; “" + positional[1] + "” is one too many.");
  options.collection = positional[0];
  // Naming where a report goes asks for that report.
  if (!reportersGiven) options.reporters = {"cli"};
  if (options.jsonExport) addReporter(options, "json");
  if (options.junitExport) addReporter(options, "junit");
  return options;
}

// The defaults and limits in this text are written by hand. A change to the export file names in
// runCommand, or to the least values in the option table, has to be repeated here.
std::string runHelpText() {
  return R"(Usage: zembra run COLLECTION [options]

Runs every request of a collection and reports what came back. COLLECTION is
the name or id of a collection in your workspace, or an exported Postman
collection file (collection.json). No display is needed.

Options:
  --environment NAME|FILE     an environment of the workspace, or an exported environment file
  --iteration-count N         run the collection N times (default: 1, or one per data row)
  --iteration-data FILE       CSV with a header row, or a JSON array of objects; one row per iteration
  --folder NAME               run only the requests in this folder (repeatable)
  --env-var KEY=VALUE         set an environment value for this run (repeatable);
  --env-var KEY               ... or read it from the process environment, as for CI secrets
  --delay-request MS          wait between requests
  --timeout-request MS        give up on a request after this long (unless its own settings give a time)
  --bail                      stop at the first failed request or test
  --insecure                  do not check servers' certificates (a request whose own settings ask
                              for the check keeps it)
  --reporters LIST            cli, json, junit, separated by commas (default: cli)
  --reporter-json-export PATH where the json reporter writes (default: zembra-run.json)
  --reporter-junit-export PATH
                              where the junit reporter writes (default: zembra-run.xml)
  --shard I/N                 run every N-th request starting at the I-th (I from 1 to N)
  --no-color                  no colour, even on a terminal
  --quiet                     the cli reporter prints nothing
  -h, --help                  show this help

Exit status: 0 when every request completed and every test passed, 1 when a
request or a test failed, 2 for bad usage or input that cannot be read.
)";
}

}  // namespace zembra::run
