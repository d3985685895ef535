// The Secret Service ring on a desktop that runs no Secret Service: a bus
// with nothing behind the name.
#include <gtest/gtest.h>

#include "secret_service.h"
#include "vault/vault.h"

namespace zembra::vault {
namespace {

class NoSecretServiceTest : public testing::SecretServiceSuite<testing::Keyring::kNone> {};

// The user can act only on a text that says what is missing and what to start.
TEST_F(NoSecretServiceTest, ErrorsSayWhatIsMissingAndWhatToStart) {
  auto ring = keychainRing("Zembra");
  auto read = ring->Get("secrets-key");
  ASSERT_FALSE(read.ok());
  EXPECT_FALSE(read.error().is(kNotFound));
  EXPECT_TRUE(read.error().message.starts_with("read the keychain: no Secret Service is running"))
      << read.error().message;
  EXPECT_NE(read.error().message.find("GNOME Keyring or KWallet"), std::string::npos);

  auto written = ring->Set("session", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().message.find("GNOME Keyring or KWallet"), std::string::npos) << written.error().message;

  // Sealing never falls back to a key kept anywhere else.
  Vault vault(ring);
  auto sealed = vault.Seal("x", "requests/a");
  ASSERT_FALSE(sealed.ok());
  EXPECT_TRUE(sealed.error().message.starts_with("read the keychain: no Secret Service is running"));
}

}  // namespace
}  // namespace zembra::vault
