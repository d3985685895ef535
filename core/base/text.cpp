/*
 * Folds ASCII letter case into new strings and trims by narrowing a view, which stays valid only
 * while the caller's characters do.
 */
#include "base/text.h"

#include <algorithm>

namespace zembra::text {

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string_view trim(std::string_view text, std::string_view space) {
  size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // For " ab " `first` is 1 and the last kept index 2, so the length is 2 - 1 + 1 = 2.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace zembra::text
