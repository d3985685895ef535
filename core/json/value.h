// The core's JSON value: numbers keep their literal text, objects keep their
// members in input order (the canonical writer sorts them).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace zembra::json {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

struct Number {
  std::string literal;  // exactly as written, e.g. "1.50e3"
};

// JSON text this writer wrote before (a stored document as the store encoded
// it), carried as it is so that a large reply writes it out without reading
// it again. It is no value to look into: read it with json::parse.
struct Raw {
  std::string text;
};

class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object, Raw };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(Number n) : data_(std::move(n)) {}
  Value(int64_t n) : data_(Number{std::to_string(n)}) {}
  Value(int n) : Value(static_cast<int64_t>(n)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}
  Value(Raw r) : data_(std::move(r)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }
  bool isRaw() const { return kind() == Kind::Raw; }

  bool asBool() const { return std::get<bool>(data_); }
  const Number& asNumber() const { return std::get<Number>(data_); }
  const std::string& asString() const { return std::get<std::string>(data_); }
  std::string& asString() { return std::get<std::string>(data_); }
  const Array& asArray() const { return std::get<Array>(data_); }
  Array& asArray() { return std::get<Array>(data_); }
  const Object& asObject() const { return std::get<Object>(data_); }
  Object& asObject() { return std::get<Object>(data_); }
  const Raw& asRaw() const { return std::get<Raw>(data_); }

  // Member lookup on an object; null for a missing member or a non-object.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Sets or replaces a member; turns a non-object into an empty object first.
  void set(std::string_view key, Value value);
  // Removes a member; true when one was there.
  bool erase(std::string_view key);

  // The number as a double when it is one; nullopt for any other kind.
  std::optional<double> toDouble() const;
  // The number as an integer when it is one exactly (no fraction, in range).
  std::optional<int64_t> toInt() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::nullptr_t, bool, Number, std::string, Array, Object, Raw> data_;
};

inline bool operator==(const Number& a, const Number& b) { return a.literal == b.literal; }
inline bool operator==(const Raw& a, const Raw& b) { return a.text == b.text; }

// A number written from a double with at most three decimals, the form
// durations take on the bridge.
Number millis(double ms);

// Reads a text member of a record: absent or null leaves `into` as it was,
// any other kind is the error "<key> must be text".
Status readText(const Value& object, std::string_view key, std::string& into);

}  // namespace zembra::json
