/*
 * Runs collections for the window and lets other calls pause or stop them by id. RunCollection
 * checks the page's request, lists a Gate under the run's id, and runs the script on its own
 * thread with a WindowHost, which posts events to the page and asks the gate before each request.
 * PauseRun and StopRun find the gate in the shared gates_ map, which mu_ guards. The entry
 * disappears when RunCollection returns, so afterwards both answer false.
 */
#include "run/window_runs.h"

#include <condition_variable>

#include "base/files.h"
#include "bridge/binding.h"
#include "json/parse.h"
#include "json/write.h"
#include "run/app_host.h"
#include "run/js_runner.h"

namespace zembra::run {

// The error code for requests turned down here or by the runner script. Errors passed on from the
// engine or from parsing keep their own code.
constexpr const char* kRefused = "run-refused";
// A data file is read whole into the run; past this it is surely no data file.
constexpr size_t kLargestDataFile = 64u << 20;

// Whether the run is held before its next request; a stop (the call's token)
// lets a held run go, to its end.
struct Runs::Gate {
  explicit Gate(CancelToken& call) : context(call) {}
  CancelToken& context;  // the run's call, listed in gates_ no longer than it runs
  std::mutex mu;
  std::condition_variable changed;
  bool paused = false;

  void set(bool value) {
    {
      // The flag changes under the lock so that a waiting run cannot miss it between its check and
      // its sleep. Notifying after the lock is released lets the woken thread take it straight
      // away.
      std::lock_guard lock(mu);
      paused = value;
    }
    changed.notify_all();
  }

  void waitWhilePaused(CancelToken& context) {
    CancelHook hook(context, [this] { changed.notify_all(); });
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return !paused || context.cancelled(); });
  }
};

namespace {

// The window's host: App's sends and scripts as for `zembra run`, the
// "events" reporter's pieces posted to the page, and the pause gate asked
// before each request.
class WindowHost : public AppRunHost {
 public:
  // The base class gets an empty writer because write() is overridden here.
  WindowHost(App& app, CancelToken& context, const bridge::Events& events, Runs::Gate& gate)
      : AppRunHost(app, context, {}), context_(context), events_(events), gate_(gate) {}

  void write(std::string_view reporter, std::string_view text) override {
    // The request names "events" as its only reporter. Each piece is expected to be one complete
    // JSON text, and a piece that does not parse is dropped without ending the run.
    if (reporter != "events") return;
    if (auto event = json::parse(text)) events_.post("run", std::move(*event));
  }

  bool proceed() override {
    // The gate comes first, so the base class answers from the state after the hold, not from
    // before it.
    gate_.waitWhilePaused(context_);
    return AppRunHost::proceed();
  }

 private:
  CancelToken& context_;
  const bridge::Events& events_;
  Runs::Gate& gate_;
};

// Treats a member of the wrong kind like a missing one. An optional setting with an unexpected
// type therefore falls back to its default instead of failing the run.
const json::Value* memberOf(const json::Value& request, std::string_view key, json::Value::Kind kind) {
  const json::Value* value = request.find(key);
  return value && value->kind() == kind ? value : nullptr;
}

json::Value orNull(const json::Value* value) { return value ? *value : json::Value(nullptr); }

// The runner script's request: the page's workspace and choices, the data
// file read here, and the page's own reporter.
Result<json::Value> runnerRequest(const json::Value& request) {
  const json::Value* workspace = memberOf(request, "workspace", json::Value::Kind::Object);
  const json::Value* collection = memberOf(request, "collection", json::Value::Kind::String);
  if (!workspace || !collection) return codedError(kRefused, "The run names no collection of the workspace.");

  json::Value data(nullptr);
  // Only the path comes from the page; the contents are read here and passed on as text. As in the
  // command line, a failed read and a missing file get separate messages.
  if (const json::Value* path = memberOf(request, "dataFile", json::Value::Kind::String)) {
    auto bytes = files::readWhole(path->asString(), kLargestDataFile);
    if (!bytes)
      return codedError(kRefused, "The data file " + path->asString() + " cannot be read: " + bytes.error().message);
    if (!*bytes) return codedError(kRefused, "There is no data file " + path->asString() + ".");
    data = json::Value(std::move(**bytes));
  }
  json::Value environment(nullptr);
  // The page's value is sent as the "name" kind, so the script looks it up in the workspace passed
  // along with it.
  if (const json::Value* id = memberOf(request, "environment", json::Value::Kind::String))
    environment = json::Value(json::Object{{"kind", json::Value("name")}, {"name", *id}});
  json::Array folders;
  if (const json::Value* folder = memberOf(request, "folder", json::Value::Kind::String)) folders.push_back(*folder);
  const json::Value* iterations = memberOf(request, "iterations", json::Value::Kind::Number);
  const json::Value* delay = memberOf(request, "delayMs", json::Value::Kind::Number);
  const json::Value* bail = memberOf(request, "bail", json::Value::Kind::Bool);
  const json::Value* keep = memberOf(request, "keepChanges", json::Value::Kind::Bool);

  // Has the same shape as the command line's request, plus "requests" and "keepChanges". Settings
  // the window does not offer get fixed values: no overrides, shard or timeout, and certificate
  // checks are not switched off.
  return json::Value(json::Object{
      {"source", json::Value(json::Object{
                     {"kind", json::Value("workspace")}, {"workspace", *workspace}, {"collection", *collection}})},
      {"environment", std::move(environment)},
      {"folders", json::Value(std::move(folders))},
      {"requests", orNull(memberOf(request, "requests", json::Value::Kind::Array))},
      {"overrides", json::Value(json::Array{})},
      {"iterations", orNull(iterations)},
      {"data", std::move(data)},
      {"delayMs", delay ? *delay : json::Value(0)},
      {"bail", bail ? *bail : json::Value(false)},
      {"keepChanges", keep ? *keep : json::Value(false)},
      {"insecure", false},
      {"timeoutMs", nullptr},
      {"shard", nullptr},
      {"reporters", json::Value(json::Array{json::Value("events")})},
      {"colour", false},
  });
}

}  // namespace

Result<json::Value> Runs::RunCollection(CancelToken& context, const bridge::Events& events,
                                        const json::Value& request) {
  const json::Value* runId = memberOf(request, "runId", json::Value::Kind::String);
  if (!runId || runId->asString().empty()) return codedError(kRefused, "The run has no id.");
  // Built before the run is listed, so a request that is turned down never occupies an id.
  auto runnerInput = TRY(runnerRequest(request));

  auto gate = std::make_shared<Gate>(context);
  {
    std::lock_guard lock(mu_);
    // emplace leaves an existing entry alone and reports false. This return happens before the
    // Forget guard exists, so a duplicate call cannot remove the entry of the run that is going.
    if (!gates_.emplace(runId->asString(), gate).second)
      return codedError(kRefused, "A run with this id is already going.");
  }
  // Takes the run off the list on every way out, including the early returns hidden in TRY. It is
  // declared before the engine and the host, so those are destroyed first, while the run is still
  // listed.
  struct Forget {
    Runs& runs;
    const std::string& id;
    ~Forget() {
      std::lock_guard lock(runs.mu_);
      runs.gates_.erase(id);
    }
  } forget{*this, runId->asString()};

  // An engine per run, on the call's own thread: runs of two windows never share one.
  auto runner = TRY(JsRunner::New());
  WindowHost host(app_, context, events, *gate);
  auto answerText = TRY(runner->run(json::write(runnerInput), host));
  auto answer = TRY(json::parse(answerText));
  const json::Value* kind = answer.find("kind");
  if (kind && kind->isString() && kind->asString() == "refused") {
    const json::Value* message = answer.find("message");
    return codedError(kRefused, message && message->isString() ? message->asString() : "The run could not start.");
  }
  // Refusals have already become errors, so the page needs only the remaining members.
  answer.erase("kind");
  return answer;
}

bool Runs::PauseRun(const std::string& runId, bool paused) {
  // The shared pointer keeps the gate alive if the run ends between the lookup and set(), so mu_
  // need not be held during the notification. set() does not touch the token, which may be gone by
  // then.
  std::shared_ptr<Gate> gate;
  {
    std::lock_guard lock(mu_);
    auto found = gates_.find(runId);
    if (found == gates_.end()) return false;
    gate = found->second;
  }
  gate->set(paused);
  return true;
}

bool Runs::StopRun(const std::string& runId) {
  // Held through cancel(), unlike in PauseRun: the token belongs to the running call, and that
  // call cannot drop its entry and return until the lock is free. A cancel hook must therefore
  // never lock mu_, or it would deadlock.
  std::lock_guard lock(mu_);
  auto found = gates_.find(runId);
  if (found == gates_.end()) return false;
  found->second->context.cancel();
  return true;
}

// The strings are the names these methods are bound under, so renaming one means changing its
// callers too.
void bindRuns(Runs& runs, bridge::Dispatcher& dispatcher) {
  bridge::Binding bind(dispatcher, runs);
  bind("RunCollection", &Runs::RunCollection);
  bind("PauseRun", &Runs::PauseRun);
  bind("StopRun", &Runs::StopRun);
}

}  // namespace zembra::run
