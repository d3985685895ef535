/*
 * Seals short texts with AES-GCM under a key kept in a ring, and opens them again. Seal and Open
 * both start at cipher(), which reads the key on first use, caches the finished cipher under the
 * mutex and hands out a shared pointer; the encryption itself runs outside the lock. Only Seal may
 * create a missing key. An envelope is the prefix followed by the base64 of nonce, ciphertext and
 * tag, and the associated data must be given again to open it.
 */
#include "vault/vault.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "base/base64.h"

namespace zembra::vault {
namespace {

constexpr std::string_view kPrefix = "v1:";
// Twelve bytes is the default GCM nonce length in OpenSSL, so the init calls need not set it;
// another size would need an extra control call.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kNewKeySize = 32;

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using ContextHandle = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

Error randomFailure() { return plainError("the system's random source failed"); }
Error cryptoFailure(const char* doing) { return plainError(std::string(doing) + " failed in the cipher library"); }

Result<std::string> randomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) return randomFailure();
  return bytes;
}

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

// The AES-GCM cipher: the key and the block cipher of its length. It keeps no
// state between calls, so any number of threads use it at once.
struct Vault::Aead {
  std::string key;
  const EVP_CIPHER* algorithm = nullptr;

  ~Aead() { OPENSSL_cleanse(key.data(), key.size()); }

  Result<std::string> seal(std::string_view plain, std::string_view associated, std::string_view nonce) const {
    // The lengths go to OpenSSL as int. The margin of 64 covers the 28 bytes added for nonce and
    // tag, so that open() accepts the size of the result.
    if (plain.size() > INT_MAX - 64 || associated.size() > INT_MAX) return plainError("the secret is too long to seal");
    ContextHandle context(EVP_CIPHER_CTX_new());
    if (!context) return cryptoFailure("sealing");
    std::string out(nonce);
    // For a 5-byte text the box has 12 + 5 + 16 = 33 bytes, with the ciphertext at offset 12 and
    // the tag at 17.
    out.resize(kNonceSize + plain.size() + kTagSize);
    auto* cipherText = reinterpret_cast<unsigned char*>(out.data()) + kNonceSize;
    int length = 0;
    // The order matters: key and nonce, associated data (null output), text, final, and the tag
    // only after that. GCM ciphertext is as long as its text, so the tag's place is known
    // beforehand.
    if (EVP_EncryptInit_ex(context.get(), algorithm, nullptr, bytesOf(key), bytesOf(nonce)) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, bytesOf(associated), static_cast<int>(associated.size())) !=
            1 ||
        EVP_EncryptUpdate(context.get(), cipherText, &length, bytesOf(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipherText + plain.size()) != 1)
      return cryptoFailure("sealing");
    return out;
  }

  // `box` is nonce, ciphertext and tag.
  Result<std::string> open(std::string_view box, std::string_view associated) const {
    // A sealed empty text is exactly 28 bytes; anything shorter would make the subtraction below
    // wrap around.
    if (box.size() < kNonceSize + kTagSize || box.size() > INT_MAX || associated.size() > INT_MAX)
      return taggedError(kUndecryptable);
    std::string_view nonce = box.substr(0, kNonceSize);
    std::string_view cipherText = box.substr(kNonceSize, box.size() - kNonceSize - kTagSize);
    std::string tag(box.substr(box.size() - kTagSize));
    ContextHandle context(EVP_CIPHER_CTX_new());
    if (!context) return cryptoFailure("opening");
    std::string plain(cipherText.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int length = 0;
    // The tag has to be set before the final call, which compares it. Until then the decrypted
    // bytes are unverified, so they are returned only when the whole chain succeeds.
    if (EVP_DecryptInit_ex(context.get(), algorithm, nullptr, bytesOf(key), bytesOf(nonce)) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, bytesOf(associated), static_cast<int>(associated.size())) !=
            1 ||
        EVP_DecryptUpdate(context.get(), out, &length, bytesOf(cipherText), static_cast<int>(cipherText.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + length, &length) != 1)
      return taggedError(kUndecryptable);
    return plain;
  }
};

Vault::Vault(std::shared_ptr<Ring> ring) : ring_(std::move(ring)) {}
Vault::~Vault() = default;

Result<std::string> Vault::key() { return base64::decode(TRY(ring_->Get(kKeyItem))); }

Result<std::shared_ptr<const Vault::Aead>> Vault::cipher(CreateKey create) {
  // Held across the ring calls too, so of several first users one makes the key and the others
  // find the cipher cached.
  std::lock_guard lock(mu_);
  if (aead_) return aead_;
  auto bytes = key();
  if (!bytes && bytes.error().is(kNotFound) && create == CreateKey::Yes) {
    auto fresh = TRY(randomBytes(kNewKeySize));
    // Stored before it is used: if the ring refuses, nothing has been sealed under a key that
    // would be lost.
    if (auto stored = ring_->Set(kKeyItem, base64::encode(fresh)); !stored)
      return wrapError("save the secrets key", std::move(stored).error());
    bytes = std::move(fresh);
  }
  // An item that exists but cannot be read or decoded is never replaced: the
  // secrets sealed under it would be lost for good.
  auto aead = std::make_shared<Aead>();
  aead->key = TRY(std::move(bytes));
  switch (aead->key.size()) {
    case 16:
      aead->algorithm = EVP_aes_128_gcm();
      break;
    case 24:
      aead->algorithm = EVP_aes_192_gcm();
      break;
    case 32:
      aead->algorithm = EVP_aes_256_gcm();
      break;
    default:
      // A key of, say, 33 bytes ends here with nothing cached, so the next call reads the ring
      // again.
      return taggedError(kUndecryptable);
  }
  aead_ = aead;
  return aead_;
}

Result<std::string> Vault::Seal(std::string_view plain, std::string_view associated) {
  auto aead = TRY(cipher(CreateKey::Yes));
  // Drawn anew for each call, since repeating a nonce under one key breaks GCM's secrecy and
  // authentication.
  auto nonce = TRY(randomBytes(kNonceSize));
  auto box = TRY(aead->seal(plain, associated, nonce));
  return std::string(kPrefix) + base64::encode(box);
}

Result<std::string> Vault::Open(std::string_view sealed, std::string_view associated) {
  // Comes before the envelope checks, so a missing key is reported as kNotFound even when the
  // envelope is malformed too.
  auto aead = TRY(cipher(CreateKey::No));
  if (!sealed.starts_with(kPrefix)) return taggedError(kUndecryptable);
  auto box = base64::decode(sealed.substr(kPrefix.size()));
  if (!box) return taggedError(kUndecryptable);
  return aead->open(*box, associated);
}

}  // namespace zembra::vault
