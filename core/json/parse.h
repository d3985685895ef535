// Strict JSON reading: invalid UTF-8, trailing content, malformed numbers and
// excessive nesting are errors; nothing is altered on the way in.
#pragma once

#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace zembra::json {

// Arrays and objects nested deeper than this are refused, so a hostile text
// can neither exhaust the stack here nor in the writer and destructor.
inline constexpr size_t kMaxDepth = 512;

Result<Value> parse(std::string_view text);

}  // namespace zembra::json
