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
#include "json/value.h"

namespace zembra::bridge {

inline constexpr std::string_view kServicePrefix = "main.App.";

using Method = std::function<Result<json::Value>(CancelToken&, const json::Array& args)>;

class Dispatcher {
 public:
  // `name` is the bare method name, e.g. "Send".
  void add(std::string name, Method method);
  // Unknown methods and non-array arguments fail with a plain error.
  Result<json::Value> call(std::string_view method, const json::Value& args, CancelToken& context) const;

 private:
  std::map<std::string, Method, std::less<>> methods_;
};

// The failure body both transports reply with: {message, detail?}; detail is
// the {code, message} record for coded errors and absent for plain ones.
json::Value failureBody(const Error& error);

// Pending calls by id. A transport runs each call through `run` on a thread
// of its own; `cancel` from any thread cancels that call's context.
class Calls {
 public:
  explicit Calls(const Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
  ~Calls();  // cancels what is still running and waits for it
  Calls(const Calls&) = delete;
  Calls& operator=(const Calls&) = delete;

  // A second call under an id that is still pending fails without running.
  Result<json::Value> run(const std::string& id, std::string_view method, const json::Value& args);
  // True when a pending call had that id.
  bool cancel(const std::string& id);

 private:
  const Dispatcher& dispatcher_;
  std::mutex mu_;
  std::condition_variable idle_;
  std::map<std::string, std::shared_ptr<CancelToken>> pending_;
};

}  // namespace zembra::bridge
