// Percent-encoding as URLs and form bodies use it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zembra::percent {

// Every byte but A-Z a-z 0-9 - _ . ~ and those in `alsoKept` as %XX with
// upper-case digits.
std::string encode(std::string_view text, std::string_view alsoKept = {});
// %XX escapes decoded; a "%" that starts none stays as it is. With
// `PlusIs::Space`, "+" reads as a space, as form bodies write it.
enum class PlusIs { Plus, Space };
std::string decode(std::string_view text, PlusIs plus = PlusIs::Plus);

// application/x-www-form-urlencoded: pairs joined with "&" and "=", a space
// written as "+".
using Pairs = std::vector<std::pair<std::string, std::string>>;
std::string encodeForm(const Pairs& pairs);
// Pieces split at "&" (empty ones dropped) and at their first "=".
Pairs decodeForm(std::string_view text);

}  // namespace zembra::percent
