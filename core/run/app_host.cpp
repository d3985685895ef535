/*
 * Lets a run reach the App's methods with JSON text going in and out. Each call is parsed, passed
 * to the App with the run's own cancel token, and wrapped as an object with "ok" and either
 * "value" or "error". Failures thus travel as text in the answer. The same token also ends wait
 * early and makes proceed return false.
 */
#include "run/app_host.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "bridge/events.h"
#include "json/parse.h"
#include "json/write.h"

namespace zembra::run {
namespace {

// Gives {"ok":false,"error":{"code":...,"message":...}}; only the code and message of the error
// are passed on.
std::string failed(const Error& error) {
  json::Object detail;
  detail.emplace_back("code", json::Value(error.code));
  detail.emplace_back("message", json::Value(error.message));
  json::Object answer;
  answer.emplace_back("ok", json::Value(false));
  answer.emplace_back("error", json::Value(std::move(detail)));
  return json::write(json::Value(std::move(answer)));
}

std::string succeeded(json::Value value) {
  json::Object answer;
  answer.emplace_back("ok", json::Value(true));
  answer.emplace_back("value", std::move(value));
  return json::write(json::Value(std::move(answer)));
}

// A bound method called with the JSON text of its argument, and its answer as text.
template <typename Call>
std::string answered(const std::string& argument, Call call) {
  // Text that is not valid JSON ends here as a failed answer, and the App is not called.
  auto parsed = json::parse(argument);
  if (!parsed) return failed(parsed.error());
  auto outcome = call(*parsed);
  if (!outcome) return failed(outcome.error());
  return succeeded(std::move(outcome).value());
}

}  // namespace

std::string AppRunHost::send(const std::string& request) {
  // The return type is spelled out because the lambda returns an Error in one place and a JSON
  // value in another. A send that succeeds without a response is answered with a null value.
  return answered(request, [&](const json::Value& parsed) -> Result<json::Value> {
    // A run's sends post no events of their own; the run reports per request.
    auto response = app_.Send(context_, bridge::Events(), parsed);
    if (!response) return std::move(response).error();
    return response->has_value() ? std::move(**response) : json::Value(nullptr);
  });
}

std::string AppRunHost::runScript(const std::string& job) {
  return answered(job, [&](const json::Value& parsed) { return app_.RunScript(context_, parsed); });
}

std::string AppRunHost::oauth2Token(const std::string& settings) {
  return answered(settings, [&](const json::Value& parsed) { return app_.OAuth2Token(context_, parsed); });
}

// Returns true when the time has passed and false when the run was cancelled first.
bool AppRunHost::wait(double ms) {
  std::mutex mu;
  std::condition_variable woken;
  bool stop = false;
  CancelHook hook(context_, [&] {
    std::lock_guard lock(mu);
    stop = true;
    woken.notify_all();
  });
  // Locked after the hook is made and released before it goes, so its callback can take the mutex.
  // The predicate also catches a cancel that came before the wait began.
  std::unique_lock lock(mu);
  woken.wait_for(lock, std::chrono::duration<double, std::milli>(ms), [&] { return stop; });
  return !stop;
}

}  // namespace zembra::run
