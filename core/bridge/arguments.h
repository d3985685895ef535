// Checks of the positional arguments a bound method receives; a mismatch is a
// plain error naming the method, never a crash.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace zembra::bridge {

Status expectCount(std::string_view method, const json::Array& args, size_t count);
Result<std::string> stringArgument(std::string_view method, const json::Array& args, size_t index);
Result<bool> boolArgument(std::string_view method, const json::Array& args, size_t index);
Result<const json::Value*> objectArgument(std::string_view method, const json::Array& args, size_t index);

}  // namespace zembra::bridge
