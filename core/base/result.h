// Errors are values: every fallible operation returns Result<T>.
#pragma once

#include <cassert>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zembra {

// A fixed error identity that callers compare against, also through wrapping.
// Each subsystem defines its own as `inline constexpr ErrorTag kName{"text"}`.
struct ErrorTag {
  const char* text;
};

// The core's error record. `code` is empty for plain errors, which cross the
// bridge with their text only; coded errors cross as {code, message}.
struct Error {
  std::string code;
  std::string message;
  std::vector<const ErrorTag*> tags;  // identities carried, innermost last

  bool is(const ErrorTag& tag) const {
    for (const ErrorTag* t : tags)
      if (t == &tag) return true;
    return false;
  }
};

inline Error plainError(std::string message) { return Error{{}, std::move(message), {}}; }
inline Error codedError(std::string code, std::string message) {
  return Error{std::move(code), std::move(message), {}};
}
inline Error taggedError(const ErrorTag& tag) { return Error{{}, tag.text, {&tag}}; }

// "what was being done: inner text", keeping the inner error's identities.
inline Error wrapError(std::string_view doing, Error inner) {
  inner.message = std::string(doing) + ": " + inner.message;
  return inner;
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }
  Error&& error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  void value() const { assert(ok()); }  // for TRY, which takes a value from either form
  const Error& error() const& {
    assert(failed_);
    return error_;
  }
  Error&& error() && {
    assert(failed_);
    return std::move(error_);
  }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace zembra

// Passes an error up: `auto rows = TRY(readRows(db));` is the Result's value,
// or returns its error from the enclosing function; `TRY(write(db));` does the
// same for a Status. A statement expression, as GCC and Clang both have.
#define TRY(expression)                                      \
  ({                                                         \
    auto try_result_ = (expression);                         \
    if (!try_result_) return std::move(try_result_).error(); \
    std::move(try_result_).value();                          \
  })
