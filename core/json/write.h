// The canonical writer: compact (no white space between tokens), object
// members sorted by their UTF-8 bytes, numbers as their literal text, no
// trailing line break.
//
// How characters are written: only what JSON requires is escaped, the quote
// as \", the backslash as \\, and the control characters U+0000 to U+001F as
// \b \f \n \r \t or, for the others, \u00XX with lower-case hex digits. Every
// other character is written as its UTF-8 bytes, unescaped: "<", ">", "&",
// "/", DEL (U+007F), U+2028 and U+2029 included. Escapes in the input are
// decoded first, so "\u00e9" and "é" write alike. The writer neither checks
// nor alters the bytes of a string: text from the parser is valid UTF-8 (it
// refuses invalid UTF-8 and reads lone surrogate escapes as U+FFFD), so what
// the store writes back is too.
#pragma once

#include <string>

#include "json/value.h"

namespace zembra::json {

std::string write(const Value& value);
void writeTo(std::string& out, const Value& value);
void writeString(std::string& out, std::string_view text);
// The size of `text` as writeString writes it, quotes included.
size_t writtenStringSize(std::string_view text);

}  // namespace zembra::json
