/*
 * Runs the bundled collection script inside a JavaScriptCore context and connects it to a RunHost.
 * New() builds a host object of native functions, publishes it as a global, evaluates the bundle
 * and keeps the runner object the bundle leaves behind. run() then points the shared host slot at
 * the caller's host, calls the script's "start" and reads the result through "answer". The native
 * functions reach the host through that slot, so those that use it may be called only while run()
 * is inside "start".
 */
#include "run/js_runner.h"

#include <time.h>

#include "script/jsc_values.h"

// Start and end of the embedded script. Their difference is its length, so the text need not end
// in a NUL.
extern "C" const char zembra_runner_bundle[];
extern "C" const char zembra_runner_bundle_end[];

namespace zembra::run {
namespace {

using script::ContextPtr;
using script::hostRandomHex;
using script::takeException;
using script::textOf;
using script::ValuePtr;

constexpr const char* kHostName = "__zembraRunHost";
constexpr const char* kRunnerName = "__zembraRunner";

}  // namespace

// The engine, and the host of the run in progress (null between runs).
struct JsRunner::State {
  // The runner is a value of this context and has to be released before it.
  ContextPtr context;
  ValuePtr runner;
  RunHost* host = nullptr;
};

namespace {

// Each host function gets the place where the run in progress keeps its host.
RunHost& hostOf(gpointer data) { return **static_cast<RunHost**>(data); }

// The answers are JSON texts, which hold no NUL.
JSCValue* string(const std::string& text) { return jsc_value_new_string(jsc_context_get_current(), text.c_str()); }

JSCValue* hostSend(const char* request, gpointer data) { return string(hostOf(data).send(request)); }

JSCValue* hostRunScript(const char* job, gpointer data) { return string(hostOf(data).runScript(job)); }

JSCValue* hostOAuth2Token(const char* settings, gpointer data) { return string(hostOf(data).oauth2Token(settings)); }

void hostWrite(const char* reporter, const char* text, gpointer data) { hostOf(data).write(reporter, text); }

gboolean hostWait(double ms, gpointer data) { return hostOf(data).wait(ms); }

gboolean hostProceed(gpointer data) { return hostOf(data).proceed(); }

// The monotonic clock does not jump when the system time is changed, so differences are true
// durations. 12 s and 500,000,000 ns give 12500.0 ms; the starting point has no calendar meaning.
double hostNow(gpointer) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

JsRunner::JsRunner(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Releases the runner value first, then the context it belongs to.
JsRunner::~JsRunner() {
  state_->runner.reset();
  state_->context.reset();
}

Result<std::unique_ptr<JsRunner>> JsRunner::New() {
  auto state = std::make_unique<State>();
  state->context.reset(jsc_context_new());
  if (!state->context) return plainError("create the runner's JavaScript context");
  JSCContext* ctx = state->context.get();
  // Points into the heap-allocated State. Moving the unique_ptr into the JsRunner leaves the State
  // where it is, so the address given to the functions stays valid for the engine's life.
  gpointer data = &state->host;

  ValuePtr host(jsc_value_new_object(ctx, nullptr, nullptr));
  // Takes over the reference from jsc_value_new_function and drops it at the end; the host object
  // keeps the function alive through its property.
  auto define = [&](const char* name, JSCValue* function) {
    ValuePtr owned(function);
    jsc_value_object_set_property(host.get(), name, owned.get());
  };
  define("send",
         jsc_value_new_function(ctx, "send", G_CALLBACK(hostSend), data, nullptr, JSC_TYPE_VALUE, 1, G_TYPE_STRING));
  define("runScript", jsc_value_new_function(ctx, "runScript", G_CALLBACK(hostRunScript), data, nullptr, JSC_TYPE_VALUE,
                                             1, G_TYPE_STRING));
  define("oauth2Token", jsc_value_new_function(ctx, "oauth2Token", G_CALLBACK(hostOAuth2Token), data, nullptr,
                                               JSC_TYPE_VALUE, 1, G_TYPE_STRING));
  define("write", jsc_value_new_function(ctx, "write", G_CALLBACK(hostWrite), data, nullptr, G_TYPE_NONE, 2,
                                         G_TYPE_STRING, G_TYPE_STRING));
  define("wait",
         jsc_value_new_function(ctx, "wait", G_CALLBACK(hostWait), data, nullptr, G_TYPE_BOOLEAN, 1, G_TYPE_DOUBLE));
  define("proceed", jsc_value_new_function(ctx, "proceed", G_CALLBACK(hostProceed), data, nullptr, G_TYPE_BOOLEAN, 0));
  // This function and randomHex are given null data, as they do not go through the run's host.
  define("now", jsc_value_new_function(ctx, "now", G_CALLBACK(hostNow), nullptr, nullptr, G_TYPE_DOUBLE, 0));
  define("randomHex", jsc_value_new_function(ctx, "randomHex", G_CALLBACK(hostRandomHex), nullptr, nullptr,
                                             JSC_TYPE_VALUE, 1, G_TYPE_INT));
  // Set before the bundle is evaluated, so the script can already find the host while it loads.
  jsc_context_set_value(ctx, kHostName, host.get());

  auto size = static_cast<gssize>(zembra_runner_bundle_end - zembra_runner_bundle);
  ValuePtr loaded(jsc_context_evaluate_with_source_uri(ctx, zembra_runner_bundle, size, "runner.js", 1));
  if (jsc_context_get_exception(ctx)) return takeException(ctx, "load the collection runner");
  state->runner.reset(jsc_context_get_value(ctx, kRunnerName));
  // A missing global comes back as undefined, not as an exception, so it needs this check of its
  // own.
  if (!jsc_value_is_object(state->runner.get())) return plainError("the collection runner left no entry point");
  return std::unique_ptr<JsRunner>(new JsRunner(std::move(state)));
}

Result<std::string> JsRunner::run(const std::string& request, RunHost& host) {
  JSCContext* ctx = state_->context.get();
  // Keeps only the address: the caller's host must live until "start" returns, after which the
  // slot is cleared before errors are looked at, on success and failure alike.
  state_->host = &host;
  // Every host function answers at once, so the run's promise chain is done
  // by the time the call returns and the engine has drained its jobs.
  ValuePtr started(
      jsc_value_object_invoke_method(state_->runner.get(), "start", G_TYPE_STRING, request.c_str(), G_TYPE_NONE));
  state_->host = nullptr;
  if (jsc_context_get_exception(ctx)) return takeException(ctx, "the collection runner failed");
  ValuePtr answer(jsc_value_object_invoke_method(state_->runner.get(), "answer", G_TYPE_NONE));
  if (jsc_context_get_exception(ctx)) return takeException(ctx, "the collection runner failed");
  // Anything but a string means the promise chain had not settled when "start" returned, for
  // instance because it waited on something that no host function answers.
  if (!jsc_value_is_string(answer.get())) return plainError("the collection run did not come to an end");
  return textOf(answer.get());
}

}  // namespace zembra::run
