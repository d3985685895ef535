// Dispatch of "main.App.<Name>" calls with positional JSON arguments, and the
// table of pending calls that lets a transport cancel one by its id.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "base/result.h"
#include "bridge/events.h"
#include "json/value.h"

namespace zembra::bridge {

inline constexpr std::string_view kServicePrefix = "main.App.";

// A method gets its call's token and the outlet for events under its id.
using Method = std::function<Result<json::Value>(CancelToken&, const Events&, const json::Array& args)>;

class Dispatcher {
 public:
  // `name` is the bare method name, e.g. "Send".
  void add(std::string name, Method method);
  // Unknown methods and non-array arguments fail with a plain error.
  Result<json::Value> call(std::string_view method, const json::Value& args, CancelToken& context,
                           const Events& events = {}) const;

 private:
  std::map<std::string, Method, std::less<>> methods_;
};

// Pending calls by id. A transport registers a call's id with `open` as soon
// as the call arrives and runs it through `run` on a thread of its own;
// `cancel` from any thread cancels that call's token, from the moment it was
// registered until it is answered.
class Calls {
 public:
  // A registered call; its id is pending until this goes.
  class Call {
   public:
    Call(Call&& other) noexcept;
    Call& operator=(Call&&) = delete;
    ~Call();

   private:
    friend class Calls;
    Call(Calls& calls, std::string id, std::shared_ptr<CancelToken> token)
        : calls_(&calls), id_(std::move(id)), token_(std::move(token)) {}
    const std::string& id() const { return id_; }
    Calls* calls_;
    std::string id_;
    std::shared_ptr<CancelToken> token_;
  };

  // Events the calls post go to `outbox`, when there is one.
  explicit Calls(const Dispatcher& dispatcher, Outbox* outbox = nullptr) : dispatcher_(dispatcher), outbox_(outbox) {}
  ~Calls();  // cancels what is still running and waits for it
  Calls(const Calls&) = delete;
  Calls& operator=(const Calls&) = delete;

  // Registers `id`; a second call under an id that is still pending fails.
  Result<Call> open(const std::string& id);
  // Runs the call; its id is no longer pending once this returns.
  Result<json::Value> run(Call call, std::string_view method, const json::Value& args);
  // Both in one, for a transport that runs a call where it arrives.
  Result<json::Value> run(const std::string& id, std::string_view method, const json::Value& args);
  // The same, answered as the reply's text with the count of the events the
  // call posted (bridge/messages.h).
  std::string answer(Call call, std::string_view method, const json::Value& args);
  std::string answer(const std::string& id, std::string_view method, const json::Value& args);
  // True when a pending call had that id.
  bool cancel(const std::string& id);
  // Cancels every pending call.
  void cancelAll();

 private:
  void close(const std::string& id);

  const Dispatcher& dispatcher_;
  Outbox* outbox_;
  std::mutex mu_;
  std::condition_variable idle_;
  std::map<std::string, std::shared_ptr<CancelToken>> pending_;
};

}  // namespace zembra::bridge
