#include "json/write.h"

#include <algorithm>

namespace zembra::json {

void writeString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Runs of characters that need no escape are copied in one go.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

void writeTo(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      out += "null";
      return;
    case Value::Kind::Bool:
      out += value.asBool() ? "true" : "false";
      return;
    case Value::Kind::Number:
      out += value.asNumber().literal;
      return;
    case Value::Kind::String:
      writeString(out, value.asString());
      return;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& item : value.asArray()) {
        if (!first) out += ',';
        first = false;
        writeTo(out, item);
      }
      out += ']';
      return;
    }
    case Value::Kind::Object: {
      const Object& members = value.asObject();
      std::vector<const Member*> sorted;
      sorted.reserve(members.size());
      for (const Member& member : members) sorted.push_back(&member);
      // std::string compares as unsigned bytes, which is UTF-8 byte order.
      std::sort(sorted.begin(), sorted.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
      out += '{';
      bool first = true;
      for (const Member* member : sorted) {
        if (!first) out += ',';
        first = false;
        writeString(out, member->first);
        out += ':';
        writeTo(out, member->second);
      }
      out += '}';
      return;
    }
  }
}

std::string write(const Value& value) {
  std::string out;
  writeTo(out, value);
  return out;
}

}  // namespace zembra::json
