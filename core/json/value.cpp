/*
 * Looks up, changes and converts JSON values, with an object held as a plain list of members.
 * find, set and erase scan that list from the front and act on the first member with the name. The
 * number conversions read the literal text afresh on each call.
 */
#include "json/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zembra::json {

const Value* Value::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& [name, value] : asObject())
    if (name == key) return &value;
  return nullptr;
}

Value* Value::find(std::string_view key) { return const_cast<Value*>(static_cast<const Value*>(this)->find(key)); }

void Value::set(std::string_view key, Value value) {
  if (!isObject()) data_ = Object{};
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  // Appending may move the whole list, so pointers taken from find earlier must not be used
  // afterwards.
  asObject().emplace_back(std::string(key), std::move(value));
}

bool Value::erase(std::string_view key) {
  if (!isObject()) return false;
  auto& members = asObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it->first == key) {
      members.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<double> Value::toDouble() const {
  if (!isNumber()) return std::nullopt;
  const std::string& text = asNumber().literal;
  double out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // A literal too large for a double, such as 1e999, gives nullopt.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

std::optional<int64_t> Value::toInt() const {
  if (!isNumber()) return std::nullopt;
  const std::string& text = asNumber().literal;
  int64_t out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // For 1e3 from_chars reads 1 and stops at the e, so the end check sends it on to the double.
  if (ec == std::errc() && end == text.data() + text.size()) return out;
  // 1e3 or 2.0 are whole numbers too.
  auto asDouble = toDouble();
  // Above 2^53 a double no longer holds every integer; a plain literal such as 9007199254740993
  // has already returned above, exact.
  if (!asDouble || std::trunc(*asDouble) != *asDouble || std::fabs(*asDouble) > 9007199254740992.0) return std::nullopt;
  return static_cast<int64_t>(*asDouble);
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

Number millis(double ms) {
  if (!std::isfinite(ms) || ms < 0) ms = 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", ms);
  std::string text = buffer;
  // Trim trailing zeros so 12.500 reads 12.5 and 3.000 reads 3.
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The point stops the trimming, so 100.000 becomes 100 and not 1.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return Number{text};
}

Status readText(const Value& object, std::string_view key, std::string& into) {
  const Value* member = object.find(key);
  if (!member || member->isNull()) return {};
  if (!member->isString()) return plainError(std::string(key) + " must be text");
  into = member->asString();
  return {};
}

}  // namespace zembra::json
