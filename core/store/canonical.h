// The canonical form of a stored document and its digest: what the store
// compares, hashes and writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace zembra::store {

using Digest = std::array<uint8_t, 32>;

// The text as a JSON object, numbers kept as their literal text.
Result<json::Value> decode(std::string_view text);
// Compact, members sorted by their bytes, "<", ">" and "&" as they are.
std::string encode(const json::Value& object);

Digest sha256(std::string_view text);

}  // namespace zembra::store
