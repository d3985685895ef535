/*
 * Converts between bytes and base64 text by packing three bytes into a 24-bit number and cutting
 * it into four 6-bit indexes, or the reverse. Both directions rest on one alphabet: the decoding
 * table is derived from it at compile time, so the two can't drift apart. Decoding stops with an
 * error at the first character that doesn't fit and returns no partial result.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace zembra::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeReverse() {
  std::array<int8_t, 256> table{};
  // -1 marks a character outside the alphabet; 0 can't, as it is the value of "A".
  for (auto& entry : table) entry = -1;
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kReverse = makeReverse();

Error illegal(size_t at) { return plainError("illegal base64 data at input byte " + std::to_string(at)); }

}  // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three, so 4 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "Hi!" packs to 0x486921, which cuts into 18, 6, 36 and 33: "SGkh".
    uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  // A single byte fills two characters, "H" giving "SA=="; two bytes fill three, "Hi" giving
  // "SGk=".
  if (rest == 1) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

Result<std::string> decode(std::string_view text) {
  // Six characters are reported at byte 4, where the incomplete group starts. Empty text passes
  // and decodes to no bytes.
  if (text.size() % 4 != 0) return illegal(text.size() / 4 * 4);
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      bool lastQuad = i + 4 == text.size();
      // An "=" in any other place reaches the table below, which holds -1 for it, and is refused.
      if (c == '=' && lastQuad && k >= 2) {
        // Padding may only end the text: "xx==" or "xxx=".
        if (k == 2 && text[i + 3] != '=') return illegal(i + k);
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return illegal(i + k);
      int8_t d = kReverse[static_cast<unsigned char>(c)];
      if (d < 0) return illegal(i + k);
      v[k] = d;
    }
    uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out += char((n >> 16) & 0xff);
    if (padding < 2) out += char((n >> 8) & 0xff);
    if (padding < 1) out += char(n & 0xff);
  }
  return out;
}

}  // namespace zembra::base64
