// Standard base64 with padding, as binary data crosses the bridge.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::base64 {

std::string encode(std::string_view bytes);
// Strict: the standard alphabet, padding required, no white space.
Result<std::string> decode(std::string_view text);

}  // namespace zembra::base64
