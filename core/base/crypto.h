// The digests, keyed digests and random bytes the core's protocols need, over
// OpenSSL's libcrypto.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::crypto {

std::string sha256(std::string_view bytes);
std::string hmacSha256(std::string_view key, std::string_view bytes);
// Lower-case hexadecimal digits of the bytes.
std::string hex(std::string_view bytes);
// Base64 with the URL-safe alphabet and no padding, as PKCE and state values use.
std::string base64Url(std::string_view bytes);
// From the system's strong random source; fails only when it does.
Result<std::string> randomBytes(size_t count);

}  // namespace zembra::crypto
