/*
 * Makes wire bytes valid UTF-8; one invalid sequence makes every byte be read as Latin-1, so 0xE9
 * becomes 0xC3 0xA9.
 */
#include "send/wire_text.h"

#include <simdjson.h>

namespace zembra::send {

std::string wireText(std::string bytes) {
  if (simdjson::validate_utf8(bytes.data(), bytes.size())) return bytes;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xc0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return out;
}

}  // namespace zembra::send
