#include "json/write.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "json/words.h"

namespace zembra::json {
namespace {

// What each byte becomes: 0 for itself, otherwise the letter of its short
// escape, or 'u' for \u00XX.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  return table;
}();

using words::controls;
using words::equalTo;
using words::kEach;
using words::load;

// The bytes of a word that need an escape.
uint64_t needingEscape(uint64_t word) { return equalTo(word, '"') | equalTo(word, '\\') | controls(word); }

// What each byte is written as, padded to a word so that it is stored in
// one go whatever it is.
struct Written {
  char text[8];
  size_t size;
};
constexpr std::array<Written, 256> kWritten = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<Written, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    Written& w = table[byte];
    char escape = kEscapes[byte];
    if (escape == 0) {
      w = {{static_cast<char>(byte)}, 1};
    } else if (escape != 'u') {
      w = {{'\\', escape}, 2};
    } else {
      w = {{'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]}, 6};
    }
  }
  return table;
}();

char* put(char* at, unsigned char byte) {
  const Written& w = kWritten[byte];
  std::memcpy(at, w.text, sizeof w.text);
  return at + w.size;
}

size_t writtenSize(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return 4;
    case Value::Kind::Bool:
      return value.asBool() ? 4 : 5;
    case Value::Kind::Number:
      return value.asNumber().literal.size();
    case Value::Kind::String:
      return writtenStringSize(value.asString());
    case Value::Kind::Array: {
      const Array& items = value.asArray();
      size_t size = 2 + (items.empty() ? 0 : items.size() - 1);
      for (const Value& item : items) size += writtenSize(item);
      return size;
    }
    case Value::Kind::Object: {
      const Object& members = value.asObject();
      size_t size = 2 + (members.empty() ? 0 : members.size() - 1);
      for (const Member& member : members) size += writtenStringSize(member.first) + 1 + writtenSize(member.second);
      return size;
    }
    case Value::Kind::Raw:
      return value.asRaw().text.size();
  }
  return 0;
}

}  // namespace

size_t writtenStringSize(std::string_view text) {
  const char* in = text.data();
  const char* end = in + text.size();
  size_t size = 2;
  for (; end - in >= 8; in += 8) {
    uint64_t word = load(in);
    uint64_t flagged = needingEscape(word);
    // Each flagged byte takes one more; \u00XX ones, rare, four more again.
    size += 8 + static_cast<size_t>(((flagged >> 7) * kEach) >> 56);
    if (controls(word) != 0)
      for (int i = 0; i < 8; ++i) size += kWritten[static_cast<unsigned char>(in[i])].size == 6 ? 4 : 0;
  }
  for (; in < end; ++in) size += kWritten[static_cast<unsigned char>(*in)].size;
  return size;
}

void writeString(std::string& out, std::string_view text) {
  // The text is escaped a block at a time into memory on the stack, with
  // plain pointers, and each block appended at once. Eight bytes that need no
  // escape are copied as one word; a word with an escape in it (a JSON body
  // has a quote every few bytes) goes through the table byte by byte, with no
  // branch on what each byte is.
  constexpr size_t kBlock = 1024;
  char block[kBlock * 6 + 8];  // six bytes out for each in, at most, and a word's overshoot
  const char* in = text.data();
  const char* end = in + text.size();
  out += '"';
  while (in < end) {
    const char* stop = in + std::min<size_t>(kBlock, static_cast<size_t>(end - in));
    char* at = block;
    for (; stop - in >= 8; in += 8) {
      uint64_t word = load(in);
      if (needingEscape(word) == 0) {
        std::memcpy(at, &word, sizeof word);
        at += 8;
        continue;
      }
      for (int i = 0; i < 8; ++i) at = put(at, static_cast<unsigned char>(in[i]));
    }
    for (; in < stop; ++in) at = put(at, static_cast<unsigned char>(*in));
    out.append(block, static_cast<size_t>(at - block));
  }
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
    case Value::Kind::Raw:
      out += value.asRaw().text;
      return;
  }
}

// Measured first, so a large text (a response body, a workspace) is written
// once into memory of its final size instead of being copied as it grows.
std::string write(const Value& value) {
  std::string out;
  out.reserve(writtenSize(value));
  writeTo(out, value);
  return out;
}

}  // namespace zembra::json
