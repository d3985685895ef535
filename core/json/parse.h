// Strict JSON reading: invalid UTF-8, trailing content and malformed numbers
// are errors; nothing is altered on the way in.
#pragma once

#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace zembra::json {

Result<Value> parse(std::string_view text);

}  // namespace zembra::json
