// Small text helpers for protocol text: letter case and white space in ASCII
// only, whatever the process's locale, and bytes beyond ASCII left as they are.
#pragma once

#include <string>
#include <string_view>

namespace zembra::text {

inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// HTTP's optional white space around a header value.
inline constexpr std::string_view kBlanks = " \t";

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` without the characters of `space` at either end.
std::string_view trim(std::string_view text, std::string_view space = kWhiteSpace);

}  // namespace zembra::text
