// The canonical writer: compact, object members sorted by their UTF-8 bytes,
// numbers as their literal text. Only what JSON requires is escaped: the
// quote, the backslash and control characters below U+0020 (as \b \f \n \r \t
// or \u00XX). "<", ">", "&" and every other character are written as they are.
#pragma once

#include <string>

#include "json/value.h"

namespace zembra::json {

std::string write(const Value& value);
void writeTo(std::string& out, const Value& value);
void writeString(std::string& out, std::string_view text);

}  // namespace zembra::json
