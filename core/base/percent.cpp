/*
 * Escapes and unescapes text byte by byte, and builds the form-body functions on top of that.
 * Multi-byte characters need no special care, as each of their bytes is escaped separately.
 * Decoding has no failure result: whatever isn't a complete escape is copied through.
 */
#include "base/percent.h"

namespace zembra::percent {
namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string encode(std::string_view text, std::string_view alsoKept) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte) || alsoKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      // The two UTF-8 bytes of "é", c3 and a9, become "%C3%A9".
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xf];
    }
  }
  return out;
}

std::string decode(std::string_view text, PlusIs plus) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" gives "A", while a final "%4" is copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += plus == PlusIs::Space && text[i] == '+' ? ' ' : text[i];
  }
  return out;
}

std::string encodeForm(const Pairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    // Spaces are kept for now and turned into "+" at the end. A real "+" is already "%2B" by then,
    // so "a b+c" ends as "a+b%2Bc" and reads back unchanged.
    out += encode(name, " ");
    out += '=';
    out += encode(value, " ");
  }
  for (char& c : out)
    if (c == ' ') c = '+';
  return out;
}

Pairs decodeForm(std::string_view text) {
  Pairs pairs;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    // Split before decoding, so an escaped "&" or "=" inside a name or value doesn't act as a
    // separator.
    std::string_view part = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!part.empty()) {
      size_t equals = part.find('=');
      // A piece without "=" gets an empty value: "a&&b=1=2" gives a with nothing and b with "1=2".
      std::string_view value = equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1);
      pairs.emplace_back(decode(part.substr(0, equals), PlusIs::Space), decode(value, PlusIs::Space));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return pairs;
}

}  // namespace zembra::percent
