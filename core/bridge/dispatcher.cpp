#include "bridge/dispatcher.h"

namespace zembra::bridge {

void Dispatcher::add(std::string name, Method method) { methods_[std::move(name)] = std::move(method); }

Result<json::Value> Dispatcher::call(std::string_view method, const json::Value& args, CancelToken& context) const {
  if (!method.starts_with(kServicePrefix)) return plainError("unknown method " + std::string(method));
  auto found = methods_.find(method.substr(kServicePrefix.size()));
  if (found == methods_.end()) return plainError("unknown method " + std::string(method));
  if (!args.isArray()) return plainError("the arguments of " + std::string(method) + " must be a list");
  return found->second(context, args.asArray());
}

json::Value failureBody(const Error& error) {
  json::Value body{json::Object{}};
  body.set("message", error.message);
  if (!error.code.empty()) {
    json::Value detail{json::Object{}};
    detail.set("code", error.code);
    detail.set("message", error.message);
    body.set("detail", std::move(detail));
  }
  return body;
}

Calls::~Calls() {
  std::unique_lock lock(mu_);
  for (auto& [id, context] : pending_) {
    // Cancel outside our lock would be nicer, but callbacks never call back into Calls.
    context->cancel();
  }
  idle_.wait(lock, [this] { return pending_.empty(); });
}

Result<json::Value> Calls::run(const std::string& id, std::string_view method, const json::Value& args) {
  auto context = std::make_shared<CancelToken>();
  {
    std::lock_guard lock(mu_);
    if (!pending_.emplace(id, context).second) return plainError("a call with id " + id + " is already running");
  }
  Result<json::Value> reply = dispatcher_.call(method, args, *context);
  {
    std::lock_guard lock(mu_);
    pending_.erase(id);
  }
  idle_.notify_all();
  return reply;
}

bool Calls::cancel(const std::string& id) {
  std::shared_ptr<CancelToken> context;
  {
    std::lock_guard lock(mu_);
    auto found = pending_.find(id);
    if (found == pending_.end()) return false;
    context = found->second;
  }
  context->cancel();
  return true;
}

}  // namespace zembra::bridge
