/*
 * Routes a prefixed method name to its registered function and keeps a table of the calls in
 * flight. Opening a call puts its id and a fresh token in the table; running it dispatches with
 * that token, and the end of the Call object takes the id out again. The mutex guards only the
 * table, so methods run without it and another thread can cancel them meanwhile.
 */
#include "bridge/dispatcher.h"

#include "bridge/messages.h"

#include <utility>
#include <vector>

namespace zembra::bridge {

// A name added twice keeps the later method.
void Dispatcher::add(std::string name, Method method) { methods_[std::move(name)] = std::move(method); }

Result<json::Value> Dispatcher::call(std::string_view method, const json::Value& args, CancelToken& context,
                                     const Events& events) const {
  if (!method.starts_with(kServicePrefix)) return plainError("unknown method " + std::string(method));
  // "main.App.Send" is looked up as "Send"; the map's transparent comparison takes the view
  // without building a string.
  auto found = methods_.find(method.substr(kServicePrefix.size()));
  if (found == methods_.end()) return plainError("unknown method " + std::string(method));
  if (!args.isArray()) return plainError("the arguments of " + std::string(method) + " must be a list");
  return found->second(context, events, args.asArray());
}

Calls::~Calls() {
  std::unique_lock lock(mu_);
  for (auto& [id, context] : pending_) {
    // Cancel outside our lock would be nicer, but callbacks never call back into Calls.
    context->cancel();
  }
  // The wait releases the lock, which lets finishing calls enter `close` and empty the table.
  idle_.wait(lock, [this] { return pending_.empty(); });
}

// The moved-from call is left with a null `calls_`, so only one of the two closes the id.
Calls::Call::Call(Call&& other) noexcept
    : calls_(std::exchange(other.calls_, nullptr)), id_(std::move(other.id_)), token_(std::move(other.token_)) {}

Calls::Call::~Call() {
  if (calls_) calls_->close(id_);
}

Result<Calls::Call> Calls::open(const std::string& id) {
  auto token = std::make_shared<CancelToken>();
  std::lock_guard lock(mu_);
  // `emplace` leaves an existing entry alone, so a duplicate id can't displace the running call's
  // token.
  if (!pending_.emplace(id, token).second) return plainError("a call with id " + id + " is already running");
  return Call(*this, id, std::move(token));
}

Result<json::Value> Calls::run(Call call, std::string_view method, const json::Value& args) {
  // The Events object ends with this statement, so a method must not keep a reference to it.
  return dispatcher_.call(method, args, *call.token_, Events(outbox_, call.id()));
}

Result<json::Value> Calls::run(const std::string& id, std::string_view method, const json::Value& args) {
  return run(TRY(open(id)), method, args);
}

std::string Calls::answer(Call call, std::string_view method, const json::Value& args) {
  Events events(outbox_, call.id());
  auto outcome = dispatcher_.call(method, args, *call.token_, events);
  // The count is read after the method has returned, so it includes what was posted while it ran.
  return replyText(std::move(outcome), events.posted());
}

std::string Calls::answer(const std::string& id, std::string_view method, const json::Value& args) {
  auto call = open(id);
  if (!call) return replyText(std::move(call).error());
  return answer(std::move(call).value(), method, args);
}

void Calls::close(const std::string& id) {
  {
    std::lock_guard lock(mu_);
    pending_.erase(id);
  }
  idle_.notify_all();
}

bool Calls::cancel(const std::string& id) {
  std::shared_ptr<CancelToken> context;
  {
    std::lock_guard lock(mu_);
    auto found = pending_.find(id);
    if (found == pending_.end()) return false;
    // The shared copy keeps the token alive if the call closes between the unlock and the cancel.
    context = found->second;
  }
  context->cancel();
  return true;
}

void Calls::cancelAll() {
  std::vector<std::shared_ptr<CancelToken>> tokens;
  {
    std::lock_guard lock(mu_);
    for (auto& [id, token] : pending_) tokens.push_back(token);
  }
  for (auto& token : tokens) token->cancel();
}

}  // namespace zembra::bridge
