/*
 * Turns text into JSON objects and back, and hashes text with SHA-256.
 */
#include "store/canonical.h"

#include <openssl/sha.h>

#include "json/parse.h"
#include "json/write.h"

namespace zembra::store {

Result<json::Value> decode(std::string_view text) {
  auto value = TRY(json::parse(text));
  // Valid JSON such as [] or 3 is refused too, so callers can look up members at once.
  if (!value.isObject()) return plainError("a document is not a JSON object");
  return value;
}

std::string encode(const json::Value& object) { return json::write(object); }

Digest sha256(std::string_view text) {
  Digest digest;
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return digest;
}

}  // namespace zembra::store
