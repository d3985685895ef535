#include "run/app_host.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "bridge/events.h"
#include "json/parse.h"
#include "json/write.h"

namespace zembra::run {
namespace {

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

}  // namespace

std::string AppRunHost::send(const std::string& request) {
  auto parsed = json::parse(request);
  if (!parsed) return failed(parsed.error());
  // A run's sends post no events of their own; the run reports per request.
  auto response = app_.Send(context_, bridge::Events(), *parsed);
  if (!response) return failed(response.error());
  return succeeded(response->has_value() ? std::move(**response) : json::Value(nullptr));
}

std::string AppRunHost::runScript(const std::string& job) {
  auto parsed = json::parse(job);
  if (!parsed) return failed(parsed.error());
  auto outcome = app_.RunScript(context_, *parsed);
  if (!outcome) return failed(outcome.error());
  return succeeded(std::move(outcome).value());
}

std::string AppRunHost::oauth2Token(const std::string& settings) {
  auto parsed = json::parse(settings);
  if (!parsed) return failed(parsed.error());
  auto token = app_.OAuth2Token(context_, *parsed);
  if (!token) return failed(token.error());
  return succeeded(std::move(token).value());
}

bool AppRunHost::wait(double ms) {
  std::mutex mu;
  std::condition_variable woken;
  bool stop = false;
  CancelHook hook(context_, [&] {
    std::lock_guard lock(mu);
    stop = true;
    woken.notify_all();
  });
  std::unique_lock lock(mu);
  woken.wait_for(lock, std::chrono::duration<double, std::milli>(ms), [&] { return stop; });
  return !stop;
}

}  // namespace zembra::run
