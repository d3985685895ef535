// The key vault: one random AES key kept in the key ring, and strings sealed
// and opened with AES-GCM under it. Sealed texts are "v1:" and the base64 of
// nonce, ciphertext and tag; the associated data is authenticated, not stored.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/result.h"
#include "vault/ring.h"

namespace zembra::vault {

// A sealed text that does not open (other key, other associated data, altered
// or cut bytes), or a stored key of an unusable length.
inline constexpr ErrorTag kUndecryptable{"a saved secret could not be decrypted"};

// The ring item that holds the key, standard base64 with padding.
inline constexpr const char* kKeyItem = "secrets-key";

enum class CreateKey { No, Yes };

class Vault {
 public:
  explicit Vault(std::shared_ptr<Ring> ring);
  ~Vault();
  Vault(const Vault&) = delete;
  Vault& operator=(const Vault&) = delete;

  // Creates the key on first use when the ring has none.
  Result<std::string> Seal(std::string_view plain, std::string_view associated);
  // Never creates a key: with no key item it fails with kNotFound.
  Result<std::string> Open(std::string_view sealed, std::string_view associated);

 private:
  struct Aead;

  // The ring is read until a usable key was found once; from then on the
  // cipher is kept for the life of the process.
  Result<std::shared_ptr<const Aead>> cipher(CreateKey create);
  Result<std::string> key();

  std::shared_ptr<Ring> ring_;
  std::mutex mu_;  // guards aead_ and the key's creation
  std::shared_ptr<const Aead> aead_;
};

}  // namespace zembra::vault
