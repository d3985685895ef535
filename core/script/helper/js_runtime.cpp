/*
 * Hosts the script runtime in a JavaScriptCore context and drives it job by job. New publishes the
 * host functions, evaluates the runtime source and keeps the object it leaves behind; run then
 * calls start, step and finish on that object. While a step runs, script code can call back into
 * the host functions here. nextJob and hostExchange share one channel and its reader, so bytes
 * that one of them reads ahead are there for the other.
 */
#include "script/helper/js_runtime.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace zembra::script {
namespace {

// These names must match the runtime source, and kRuntimeName is spelled out again in the delete
// statement in New.
constexpr const char* kHostName = "__zembraHost";
constexpr const char* kRuntimeName = "__zembraRuntime";

// Rethrows into the calling script what evaluating threw.
void passOnException(JSCContext* context) {
  JSCException* exception = jsc_context_get_exception(context);
  if (!exception) return;
  // The context owns the exception, so this reference keeps it alive once the context has cleared
  // it.
  g_object_ref(exception);
  jsc_context_clear_exception(context);
  jsc_context_throw_exception(context, exception);
  g_object_unref(exception);
}

JSCValue* hostEvaluate(const char* source, const char* uri, gpointer) {
  JSCContext* context = jsc_context_get_current();
  JSCValue* value = jsc_context_evaluate_with_source_uri(context, source, -1, uri, 1);
  passOnException(context);
  return value;
}

void hostSleep(double ms, gpointer) {
  // Written this way round so that NaN returns too, as zero and negative times do.
  if (!(ms > 0)) return;
  // 1250.5 ms becomes 1 s and 250,500,000 ns.
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
  // An interrupted nanosleep stores the remaining time in wait, so the retry sleeps only for the
  // rest.
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// A message to the core and its answer, for pm.sendRequest. Without the core
// there is nothing left to do.
JSCValue* hostExchange(const char* message, gpointer data) {
  auto* channel = static_cast<JsRuntime::Channel*>(data);
  if (!writeFrame(channel->fd, message)) ::_exit(0);
  auto answer = readFrame(channel->fd, channel->reader);
  if (!answer || !*answer) ::_exit(0);
  return jsc_value_new_string(jsc_context_get_current(), (*answer)->c_str());
}

}  // namespace

JsRuntime::JsRuntime(int channelFd, ContextPtr context) : channel_{channelFd, {}}, context_(std::move(context)) {}

JsRuntime::~JsRuntime() {
  // The runtime object belongs to the context and is released before it.
  runtime_.reset();
  context_.reset();
}

Result<std::unique_ptr<JsRuntime>> JsRuntime::New(int channelFd, std::string_view runtimeSource) {
  ContextPtr context(jsc_context_new());
  if (!context) return plainError("create the JavaScript context");
  // The object is on the heap before the functions are defined, because exchange keeps a pointer
  // to its channel_, which must not move.
  std::unique_ptr<JsRuntime> runtime(new JsRuntime(channelFd, std::move(context)));
  JSCContext* ctx = runtime->context_.get();

  ValuePtr host(jsc_value_new_object(ctx, nullptr, nullptr));
  auto define = [&](const char* name, ValuePtr function) {
    jsc_value_object_set_property(host.get(), name, function.get());
  };
  // G_CALLBACK drops the C++ signature, so the return type, parameter count and parameter types
  // listed here must agree with the function by hand.
  define("evaluate", ValuePtr(jsc_value_new_function(ctx, "evaluate", G_CALLBACK(hostEvaluate), nullptr, nullptr,
                                                     JSC_TYPE_VALUE, 2, G_TYPE_STRING, G_TYPE_STRING)));
  define("exchange", ValuePtr(jsc_value_new_function(ctx, "exchange", G_CALLBACK(hostExchange), &runtime->channel_,
                                                     nullptr, JSC_TYPE_VALUE, 1, G_TYPE_STRING)));
  define("sleep", ValuePtr(jsc_value_new_function(ctx, "sleep", G_CALLBACK(hostSleep), nullptr, nullptr, G_TYPE_NONE, 1,
                                                  G_TYPE_DOUBLE)));
  define("randomHex", ValuePtr(jsc_value_new_function(ctx, "randomHex", G_CALLBACK(hostRandomHex), nullptr, nullptr,
                                                      JSC_TYPE_VALUE, 1, G_TYPE_INT)));
  jsc_context_set_value(ctx, kHostName, host.get());

  ValuePtr done(jsc_context_evaluate_with_source_uri(ctx, runtimeSource.data(),
                                                     static_cast<gssize>(runtimeSource.size()), "runtime.js", 1));
  if (jsc_context_get_exception(ctx)) return takeException(ctx, "start the script runtime");
  runtime->runtime_.reset(jsc_context_get_value(ctx, kRuntimeName));
  // A global that was never set comes back as undefined, not as an exception, hence this separate
  // check.
  if (!jsc_value_is_object(runtime->runtime_.get())) return plainError("the script runtime left no entry point");
  // Scripts can no longer find the entry point under its global name; runtime_ still holds it.
  ValuePtr removed(jsc_context_evaluate(ctx, "delete globalThis.__zembraRuntime", -1));
  return runtime;
}

Result<std::optional<std::string>> JsRuntime::nextJob() { return readFrame(channel_.fd, channel_.reader); }

Result<ValuePtr> JsRuntime::invoke(const char* method, const char* argument) {
  JSCContext* ctx = context_.get();
  // The argument list is variadic and ends at G_TYPE_NONE; a null argument calls the method with
  // no parameters.
  ValuePtr result(argument
                      ? jsc_value_object_invoke_method(runtime_.get(), method, G_TYPE_STRING, argument, G_TYPE_NONE)
                      : jsc_value_object_invoke_method(runtime_.get(), method, G_TYPE_NONE));
  if (jsc_context_get_exception(ctx)) return takeException(ctx, std::string("the script runtime failed in ") + method);
  return result;
}

Result<std::string> JsRuntime::warmUpJob() { return textOf(TRY(invoke("warmUpJob", nullptr)).get()); }

Result<std::string> JsRuntime::run(const std::string& job) {
  TRY(invoke("start", job.c_str()));
  // step runs at least once and is repeated while it returns true: true, true, false makes three
  // calls before finish. A failure in any call leaves run at once.
  for (bool more = true; more;) more = jsc_value_to_boolean(TRY(invoke("step", nullptr)).get());
  return textOf(TRY(invoke("finish", nullptr)).get());
}

}  // namespace zembra::script
