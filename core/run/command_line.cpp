/*
 * Carries out one collection run from the command line and turns its outcome into an exit status.
 * runCommand parses the arguments, starts the services, gathers what the options name into a
 * single JSON request and hands that to a JsRunner. While the script runs, its report text comes
 * back through AppRunHost into Outputs, which sends cli text to standard output and other
 * reporters' text to their files. The order matters: the request is built before a report file is
 * opened, because opening one empties it.
 */
#include "run/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "base/files.h"
#include "json/parse.h"
#include "json/write.h"
#include "run/app_host.h"
#include "run/js_runner.h"
#include "run/run_options.h"

namespace zembra::run {
namespace {

constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// Returns the exit status as well as printing, so runCommand can leave with a single return
// statement.
int refuse(const std::string& message) {
  std::fprintf(stderr, "zembra: %s\n", message.c_str());
  return kBadInput;
}

// Only directories are excluded, so a pipe or a device counts as a file too, and stat follows
// symbolic links to their target.
bool isFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A name with a slash or a .json ending is meant as a file even when none is there.
bool meantAsFile(const std::string& text) {
  // For "a.json", six characters long, the last five match the ending. The bare text ".json" fails
  // the size test, so it counts as a name unless such a file exists.
  return isFile(text) || text.find('/') != std::string::npos ||
         (text.size() > 5 && text.compare(text.size() - 5, 5, ".json") == 0);
}

// The read has two layers: an outer error when reading failed, and an empty inner value when there
// is no such file. Each gets its own message, and the text is moved out only after both checks.
Result<std::string> readText(const std::string& path, const char* what) {
  auto bytes = files::readWhole(path);
  if (!bytes) return plainError("cannot read the " + std::string(what) + " " + path + ": " + bytes.error().message);
  if (!*bytes) return plainError("there is no " + std::string(what) + " " + path + ".");
  return std::move(**bytes);
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// Where each reporter's text goes; a report file that cannot be written is
// an error after the run.
class Outputs {
 public:
  Status open(const std::string& reporter, const std::string& path) {
    // Mode "w" empties an existing file at once, so anything that could still refuse the input is
    // better settled before this call.
    FilePtr file(std::fopen(path.c_str(), "w"));
    if (!file) return plainError("cannot write the " + reporter + " report to " + path + ": " + std::strerror(errno));
    files_.push_back({reporter, path, std::move(file)});
    return {};
  }

  void write(std::string_view reporter, std::string_view text) {
    if (reporter == "cli") {
      std::fwrite(text.data(), 1, text.size(), stdout);
      // Flushed after each piece so that progress shows as it happens, even when standard output
      // is a pipe and would otherwise be buffered.
      std::fflush(stdout);
      return;
    }
    // A short write only marks the file; the run goes on and close() reports it. Text for a
    // reporter with no open file is dropped.
    for (auto& out : files_)
      if (out.reporter == reporter && std::fwrite(text.data(), 1, text.size(), out.file.get()) != text.size())
        out.failed = true;
  }

  // For a run that never started: its report files are not left behind.
  void discard() {
    for (auto& out : files_) {
      // The handle is closed before its file is removed. Clearing the list afterwards matters,
      // since close() would otherwise pass a null handle to fclose.
      out.file.reset();
      ::unlink(out.path.c_str());
    }
    files_.clear();
  }

  Status close() {
    for (auto& out : files_) {
      // release() gives up ownership first, so the FilePtr cannot close the same handle again.
      // fclose also writes out buffered text, so a full disk may show only here, which is why its
      // result counts as much as the failed mark.
      bool closed = std::fclose(out.file.release()) == 0;
      if (out.failed || !closed) return plainError("cannot write the " + out.reporter + " report to " + out.path + ".");
    }
    return {};
  }

 private:
  struct Out {
    std::string reporter;
    std::string path;
    FilePtr file;
    bool failed = false;
  };
  std::vector<Out> files_;
};

json::Value member(std::initializer_list<json::Member> members) { return json::Value(json::Object(members)); }

// The run request the runner script takes, from the options and the files
// they name; the workspace is read from the service when the collection is one of it.
Result<json::Value> runRequest(const RunOptions& options, App& app, bool colour) {
  json::Value source;
  // "smoke" is looked up in the workspace, while "./smoke" is read as a file. The file branch
  // never loads the workspace, so it works when the workspace cannot be opened.
  if (meantAsFile(options.collection)) {
    source = member({{"kind", "file"}, {"text", TRY(readText(options.collection, "collection file"))}});
  } else {
    auto workspace = app.Load(false);
    if (!workspace) {
      const Error& error = workspace.error();
      if (error.code == "locked")
        return plainError(
            "this workspace's secrets are sealed with a key kept in the system keyring, which could not be reached; "
            "the keyring is needed to run its collections (an exported collection file runs without it).");
      return plainError("cannot read the workspace: " + error.message);
    }
    source = member({{"kind", "workspace"}, {"workspace", std::move(*workspace)}, {"collection", options.collection}});
  }

  // Stays null when no environment was asked for; otherwise its kind tells the script whether to
  // parse a text or look up a name.
  json::Value environment(nullptr);
  if (options.environment) {
    if (meantAsFile(*options.environment)) {
      environment = member({{"kind", "file"}, {"text", TRY(readText(*options.environment, "environment file"))}});
    } else
      environment = member({{"kind", "name"}, {"name", *options.environment}});
  }

  json::Value data(nullptr);
  if (options.iterationData) {
    data = json::Value(TRY(readText(*options.iterationData, "data file")));
  }

  json::Array overrides;
  for (const auto& given : options.envVars) {
    // "KEY=abc" carries its own value and is not secret. A bare "KEY" takes its value from the
    // process environment and is marked secret. "KEY=" has a value, the empty string, so the
    // environment is not consulted.
    std::optional<std::string> value = given.value;
    if (!value) value = processEnvironment(given.key.c_str());
    if (!value) return plainError("--env-var " + given.key + ": " + given.key + " is not set in the environment.");
    overrides.push_back(member({{"key", given.key}, {"value", *value}, {"secret", !given.value.has_value()}}));
  }

  json::Array folders(options.folders.begin(), options.folders.end());
  // With --quiet, a list of cli and json becomes just json in the request; the options themselves
  // stay unchanged.
  json::Array reporters;
  for (const auto& name : options.reporters)
    if (name != "cli" || !options.quiet) reporters.push_back(json::Value(name));
  json::Value shard(nullptr);
  if (options.shard) shard = member({{"index", options.shard->first}, {"count", options.shard->second}});

  // An option that was not given travels as null, so the script can tell it from a number that
  // was.
  return member({
      {"source", std::move(source)},
      {"environment", std::move(environment)},
      {"folders", json::Value(std::move(folders))},
      {"overrides", json::Value(std::move(overrides))},
      {"iterations", options.iterations ? json::Value(*options.iterations) : json::Value(nullptr)},
      {"data", std::move(data)},
      {"delayMs", json::Value(options.delayMs)},
      {"bail", options.bail},
      {"insecure", options.insecure},
      {"timeoutMs", options.timeoutMs ? json::Value(*options.timeoutMs) : json::Value(nullptr)},
      {"shard", std::move(shard)},
      {"reporters", json::Value(std::move(reporters))},
      {"colour", colour},
  });
}

// An empty NO_COLOR counts as unset. Output that is not a terminal gets no colour whatever the
// options say.
bool wantsColour(const RunOptions& options) {
  auto noColour = processEnvironment("NO_COLOR");
  return !options.noColor && (!noColour || noColour->empty()) && ::isatty(STDOUT_FILENO) == 1;
}

// The count is compared as its JSON text: "0" means nothing failed and "3" means something did. An
// answer without a numeric count is taken as no failure.
bool anyFailed(const json::Value& answer) {
  const json::Value* summary = answer.find("summary");
  const json::Value* failed = summary ? summary->find("failedRequests") : nullptr;
  return failed && failed->isNumber() && failed->asNumber().literal != "0";
}

}  // namespace

int runCommand(const std::vector<std::string>& args) {
  auto options = parseRunOptions(args);
  if (!options) return refuse(options.error().message);
  // Answered before the services start, so help works without a usable workspace.
  if (options->showHelp) {
    std::fputs(runHelpText().c_str(), stdout);
    return kPassed;
  }

  auto services = startServices({}, Platform{});
  if (!services) return refuse(services.error().message);
  App& app = *services->app;

  auto request = runRequest(*options, app, wantsColour(*options));
  if (!request) return refuse(request.error().message);

  // Declared before the host, whose callback holds a reference to it, so it outlives the host.
  Outputs outputs;
  for (const auto& name : options->reporters) {
    if (name == "json") {
      if (auto opened = outputs.open("json", options->jsonExport.value_or("zembra-run.json")); !opened)
        return refuse(opened.error().message);
    }
    if (name == "junit") {
      if (auto opened = outputs.open("junit", options->junitExport.value_or("zembra-run.xml")); !opened)
        return refuse(opened.error().message);
    }
  }

  auto runner = JsRunner::New();
  if (!runner) return refuse(runner.error().message);
  CancelToken context;
  AppRunHost host(app, context,
                  [&outputs](std::string_view reporter, std::string_view text) { outputs.write(reporter, text); });
  auto answerText = (*runner)->run(json::write(*request), host);
  // Done before the answer is examined, so the app is closed whether the runner succeeded or
  // returned an error.
  app.close();
  if (!answerText) return refuse(answerText.error().message);
  auto answer = json::parse(*answerText);
  if (!answer) return refuse("the runner's answer could not be read: " + answer.error().message);
  const json::Value* kind = answer->find("kind");
  // A refusal means the input could not be used and no run took place, so the report files just
  // opened are removed and the status is 2, not 1.
  if (kind && kind->isString() && kind->asString() == "refused") {
    outputs.discard();
    const json::Value* message = answer->find("message");
    return refuse(message && message->isString() ? message->asString() : "the run could not start.");
  }
  // Checked before the failure count: a report that could not be written gives 2 even when
  // requests failed as well.
  if (auto closed = outputs.close(); !closed) return refuse(closed.error().message);
  return anyFailed(*answer) ? kFailed : kPassed;
}

}  // namespace zembra::run
