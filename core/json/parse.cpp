#include "json/parse.h"

#include <simdjson.h>

#include <optional>
#include <unordered_map>

#include "json/words.h"

namespace zembra::json {
namespace {

namespace od = simdjson::ondemand;

Error parseError(simdjson::error_code code) {
  return plainError(std::string("invalid JSON: ") + simdjson::error_message(code));
}

std::string_view trimToken(std::string_view token) {
  while (!token.empty() &&
         (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
    token.remove_suffix(1);
  return token;
}

// JSON's number grammar, checked on the literal that is kept.
bool isJsonNumber(std::string_view t) {
  size_t i = 0;
  auto digit = [&](size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
  if (i < t.size() && t[i] == '-') ++i;
  if (!digit(i)) return false;
  if (t[i] == '0')
    ++i;
  else
    while (digit(i)) ++i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == t.size();
}

std::optional<unsigned> hexUnit(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned unit = 0;
  for (size_t i = at; i < at + 4; ++i) {
    char c = text[i];
    unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                     : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                            : 16;
    if (digit == 16) return std::nullopt;
    unit = unit * 16 + digit;
  }
  return unit;
}

// JSON.stringify writes a lone UTF-16 surrogate as an escape such as \ud800,
// which names no character. Each one is read as U+FFFD, as browsers decode
// such text, so one stray character never makes a whole document unreadable.
// The replacement has the escape's length, so it is made in place.
// Where the next "\u" starts at or after `at`, or npos: eight bytes at a
// time, a backslash in one word and a u in the same word read one byte on.
size_t nextUnicodeEscape(std::string_view text, size_t at) {
  for (; at + 9 <= text.size(); at += 8) {
    uint64_t pairs =
        words::equalTo(words::load(text.data() + at), '\\') & words::equalTo(words::load(text.data() + at + 1), 'u');
    if (pairs != 0) return at + words::firstFlagged(pairs);
  }
  for (; at + 1 < text.size(); ++at)
    if (text[at] == '\\' && text[at + 1] == 'u') return at;
  return std::string_view::npos;
}

void replaceLoneSurrogates(std::string& text) {
  auto isHigh = [](std::optional<unsigned> u) { return u && *u >= 0xd800 && *u <= 0xdbff; };
  auto isLow = [](std::optional<unsigned> u) { return u && *u >= 0xdc00 && *u <= 0xdfff; };
  for (size_t at = 0; at < text.size();) {
    size_t escape = nextUnicodeEscape(text, at);
    if (escape == std::string_view::npos) return;
    // A backslash after an odd run of them is itself escaped ("\\u" is a
    // backslash and a letter u).
    size_t before = 0;
    while (before < escape && text[escape - before - 1] == '\\') ++before;
    auto unit = before % 2 == 0 ? hexUnit(text, escape + 2) : std::nullopt;
    if (isHigh(unit) && text.compare(escape + 6, 2, "\\u") == 0 && isLow(hexUnit(text, escape + 8))) {
      at = escape + 12;
      continue;
    }
    if (isHigh(unit) || isLow(unit)) text.replace(escape, 6, "\\ufffd");
    at = escape + 2;
  }
}

Error tooDeep() { return plainError("invalid JSON: nested more than " + std::to_string(kMaxDepth) + " levels deep"); }

template <typename Source>
Result<Value> build(Source&& source, size_t depth);

Result<Value> buildArray(od::array array, size_t depth) {
  Array items;
  for (auto element : array) {
    od::value item;
    if (auto code = element.get(item)) return parseError(code);
    auto built = build(item, depth);
    if (!built) return built;
    items.push_back(std::move(built).value());
  }
  return Value(std::move(items));
}

// Members keep their input order; a repeated name keeps its last value. Past
// a few members the names are indexed, so a huge object costs linear time.
Result<Value> buildObject(od::object object, size_t depth) {
  constexpr size_t kScanLimit = 16;
  Object members;
  std::unordered_map<std::string, size_t> index;
  for (auto field : object) {
    std::string_view key;
    if (auto code = field.unescaped_key().get(key)) return parseError(code);
    std::string name(key);
    auto built = build(field.value(), depth);
    if (!built) return built;
    std::optional<size_t> existing;
    if (members.size() < kScanLimit) {
      for (size_t i = 0; i < members.size(); ++i)
        if (members[i].first == name) existing = i;
    } else if (auto hit = index.find(name); hit != index.end()) {
      existing = hit->second;
    }
    if (existing) {
      members[*existing].second = std::move(built).value();
      continue;
    }
    if (members.size() >= kScanLimit) index.emplace(name, members.size());
    members.emplace_back(std::move(name), std::move(built).value());
    if (members.size() == kScanLimit)
      for (size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
  }
  return Value(std::move(members));
}

template <typename Source>
Result<Value> build(Source&& source, size_t depth) {
  od::json_type type;
  if (auto code = source.type().get(type)) return parseError(code);
  switch (type) {
    case od::json_type::null: {
      bool isNull = false;
      if (auto code = source.is_null().get(isNull); code || !isNull)
        return parseError(code ? code : simdjson::N_ATOM_ERROR);
      return Value(nullptr);
    }
    case od::json_type::boolean: {
      bool b = false;
      if (auto code = source.get_bool().get(b)) return parseError(code);
      return Value(b);
    }
    case od::json_type::number: {
      std::string_view token = trimToken(source.raw_json_token());
      if (!isJsonNumber(token)) return parseError(simdjson::NUMBER_ERROR);
      return Value(Number{std::string(token)});
    }
    case od::json_type::string: {
      std::string_view text;
      if (auto code = source.get_string().get(text)) return parseError(code);
      return Value(std::string(text));
    }
    case od::json_type::array: {
      od::array array;
      if (auto code = source.get_array().get(array)) return parseError(code);
      if (depth == kMaxDepth) return tooDeep();
      return buildArray(array, depth + 1);
    }
    case od::json_type::object: {
      od::object object;
      if (auto code = source.get_object().get(object)) return parseError(code);
      if (depth == kMaxDepth) return tooDeep();
      return buildObject(object, depth + 1);
    }
    default:
      return parseError(simdjson::TAPE_ERROR);
  }
}

}  // namespace

Result<Value> parse(std::string_view text) {
  if (!simdjson::validate_utf8(text.data(), text.size()))
    return plainError("invalid JSON: the text is not valid UTF-8");
  // Wrapped in a list, every document (scalars included) is read the same way,
  // and left-over content shows up as a second element or a syntax error.
  std::string wrapped;
  wrapped.reserve(text.size() + 2);
  wrapped += '[';
  wrapped += text;
  wrapped += ']';
  replaceLoneSurrogates(wrapped);
  simdjson::padded_string padded(wrapped);
  od::parser parser;
  od::document document;
  if (auto code = parser.iterate(padded).get(document)) return parseError(code);
  od::array root;
  if (auto code = document.get_array().get(root)) return parseError(code);
  auto items = buildArray(root, 0);
  if (!items) return items;
  if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
    return plainError("invalid JSON: unexpected content after the value");
  Array& values = items->asArray();
  if (values.empty()) return plainError("invalid JSON: no value");
  if (values.size() != 1) return plainError("invalid JSON: unexpected content after the value");
  return std::move(values.front());
}

struct ObjectCheck::Parser {
  simdjson::dom::parser dom;
};

ObjectCheck::ObjectCheck() : parser_(std::make_unique<Parser>()) {}
ObjectCheck::~ObjectCheck() = default;

bool ObjectCheck::operator()(std::string_view text) {
  // The DOM parser checks UTF-8 and structure at memory speed; it refuses
  // numbers our reader keeps (1e400), which then simply take the long way.
  if (parser_->dom.capacity() < text.size() && parser_->dom.allocate(text.size(), kMaxDepth)) return false;
  simdjson::dom::element root;
  if (parser_->dom.parse(text.data(), text.size()).get(root)) return false;
  return root.is_object();
}

}  // namespace zembra::json
