// Eight bytes at a time: the high bit of each byte of a word that matches,
// set exactly (no carries between bytes), for the writer's and the reader's
// scans.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zembra::json::words {

inline constexpr uint64_t kEach = 0x0101010101010101ull;
inline constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
inline constexpr uint64_t kHigh = 0x8080808080808080ull;

inline uint64_t load(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}
inline uint64_t equalTo(uint64_t word, unsigned char byte) {
  uint64_t x = word ^ (kEach * byte);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}
// Bytes below 0x20, the control characters.
inline uint64_t controls(uint64_t word) { return ~((word & kLow7) + kEach * 0x60) & ~word & kHigh; }
// The offset in memory of the first byte flagged in a nonzero mask.
inline size_t firstFlagged(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) return static_cast<size_t>(std::countr_zero(mask)) / 8;
  return static_cast<size_t>(std::countl_zero(mask)) / 8;
}

}  // namespace zembra::json::words
