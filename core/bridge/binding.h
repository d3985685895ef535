// Declarative binding: one line per bound method, its name and the member it
// runs,
//
//   bridge::Binding bind(dispatcher, app);
//   bind("SaveFile", &App::SaveFile);
//
// and the member's own parameters say what the call's positional arguments
// must be. A first parameter `CancelToken&` is the call's token and takes no
// argument, nor does a `const Events&` after it, the outlet for the call's
// events; `const std::string&` takes a string, `bool` a boolean and
// `const json::Value&` an object. The result becomes the answer: a
// `json::Value`, a bool or a string as it is, nothing (a `Status`, an empty
// optional) as null, and an error as the call's failure.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/cancel.h"
#include "base/result.h"
#include "bridge/dispatcher.h"
#include "bridge/events.h"
#include "json/value.h"

namespace zembra::bridge {

enum class ArgumentKind { String, Bool, Object };

// The count first, then each argument's kind in order; a mismatch is a plain
// error naming the method, never a crash.
Status checkArguments(std::string_view method, const json::Array& args, std::span<const ArgumentKind> kinds);

namespace binding {

// The parameter types a bound method may have, with the argument each takes.
template <typename T>
struct Parameter {
  static_assert(sizeof(T) == 0, "a bound method's parameter must be const std::string&, bool or const json::Value&");
};
template <>
struct Parameter<const std::string&> {
  static constexpr ArgumentKind kKind = ArgumentKind::String;
  static const std::string& read(const json::Value& argument) { return argument.asString(); }
};
template <>
struct Parameter<bool> {
  static constexpr ArgumentKind kKind = ArgumentKind::Bool;
  static bool read(const json::Value& argument) { return argument.asBool(); }
};
template <>
struct Parameter<const json::Value&> {
  static constexpr ArgumentKind kKind = ArgumentKind::Object;
  static const json::Value& read(const json::Value& argument) { return argument; }
};

template <typename T>
json::Value jsonOf(T value) {
  return json::Value(std::move(value));
}
template <typename T>
json::Value jsonOf(std::optional<T> value) {
  return value ? jsonOf(std::move(*value)) : json::Value(nullptr);
}

inline Result<json::Value> answer(Status status) {
  TRY(std::move(status));
  return json::Value(nullptr);
}
template <typename T>
Result<json::Value> answer(Result<T> result) {
  return jsonOf(TRY(std::move(result)));
}
template <typename T>
Result<json::Value> answer(T value) {
  return jsonOf(std::move(value));
}

}  // namespace binding

template <typename Service>
class Binding {
 public:
  Binding(Dispatcher& dispatcher, Service& service) : dispatcher_(dispatcher), service_(service) {}

  // A member that takes the call's cancellation token first, and its events.
  template <typename R, typename... Params>
  void operator()(std::string name, R (Service::*member)(CancelToken&, const Events&, Params...)) {
    add<Params...>(std::move(name),
                   [member](Service& service, CancelToken& token, const Events& events, auto&&... arguments) {
                     return (service.*member)(token, events, std::forward<decltype(arguments)>(arguments)...);
                   });
  }
  // A member that takes the call's cancellation token first.
  template <typename R, typename... Params>
  void operator()(std::string name, R (Service::*member)(CancelToken&, Params...)) {
    add<Params...>(std::move(name), [member](Service& service, CancelToken& token, const Events&, auto&&... arguments) {
      return (service.*member)(token, std::forward<decltype(arguments)>(arguments)...);
    });
  }
  template <typename R, typename... Params>
  void operator()(std::string name, R (Service::*member)(Params...)) {
    add<Params...>(std::move(name), [member](Service& service, CancelToken&, const Events&, auto&&... arguments) {
      return (service.*member)(std::forward<decltype(arguments)>(arguments)...);
    });
  }
  template <typename R, typename... Params>
  void operator()(std::string name, R (Service::*member)(Params...) const) {
    add<Params...>(std::move(name), [member](Service& service, CancelToken&, const Events&, auto&&... arguments) {
      return (service.*member)(std::forward<decltype(arguments)>(arguments)...);
    });
  }

 private:
  template <typename... Params, typename Invoke>
  void add(std::string name, Invoke invoke) {
    dispatcher_.add(
        name,
        [&service = service_, name, invoke](CancelToken& token, const Events& events,
                                            const json::Array& args) -> Result<json::Value> {
          static constexpr std::array<ArgumentKind, sizeof...(Params)> kKinds{binding::Parameter<Params>::kKind...};
          TRY(checkArguments(name, args, kKinds));
          return [&]<size_t... I>(std::index_sequence<I...>) {
            return binding::answer(invoke(service, token, events, binding::Parameter<Params>::read(args[I])...));
          }
          (std::index_sequence_for<Params...>{});
        });
  }

  Dispatcher& dispatcher_;
  Service& service_;
};

}  // namespace zembra::bridge
