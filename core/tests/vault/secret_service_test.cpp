// The Secret Service ring against a real gnome-keyring-daemon on a private bus.
#include <gtest/gtest.h>

#include <filesystem>

#include "secret_service.h"
#include "store/store.h"
#include "vault/vault.h"

namespace zembra::vault {
namespace {

namespace fs = std::filesystem;

class SecretServiceTest : public testing::SecretServiceSuite<testing::Keyring::kRunning> {};

// The suite shares one daemon, so an item left behind by one test would be seen by the next; this
// one removes what it stored.
TEST_F(SecretServiceTest, GetSetDeleteWithNotFoundToldApart) {
  auto ring = keychainRing("Zembra");
  auto missing = ring->Get("session");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is(kNotFound));
  EXPECT_EQ(missing.error().message, "not in the keychain");

  ASSERT_TRUE(ring->Set("session", R"({"token":"abc"})").ok());
  EXPECT_EQ(ring->Get("session").value(), R"({"token":"abc"})");
  // Storing again under the same attributes replaces the item; the check mark is three bytes in
  // UTF-8 and must come back whole.
  ASSERT_TRUE(ring->Set("session", "replaced ✓").ok());
  EXPECT_EQ(ring->Get("session").value(), "replaced ✓");

  // Items are kept apart by service and by name.
  EXPECT_TRUE(keychainRing("Other")->Get("session").error().is(kNotFound));
  // Holds in either test order, because the workspace test deletes the key item before it ends.
  EXPECT_TRUE(ring->Get("secrets-key").error().is(kNotFound));

  ASSERT_TRUE(ring->Delete("session").ok());
  EXPECT_TRUE(ring->Get("session").error().is(kNotFound));
  EXPECT_TRUE(ring->Delete("session").ok());
}

TEST_F(SecretServiceTest, AWorkspaceSavedAndLoadedWithItsKeyInTheKeyring) {
  auto dir = fs::temp_directory_path() / ("zembra-keyring-store-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto ring = keychainRing("Zembra");
  // Starts without a key, so the save below has to make one.
  ASSERT_TRUE(ring->Delete(kKeyItem).ok());
  std::string request = R"({"auth":{"token":"s3cret-token","type":"bearer"},"id":"r1","name":"Get"})";
  {
    Vault vault(ring);
    auto store = store::Store::Open(dir.string(), vault);
    ASSERT_TRUE(store.ok()) << store.error().message;
    ASSERT_TRUE((*store)->Load(store::DropLocked::No).ok());
    store::Workspace workspace;
    workspace.lists[2] = {request};
    auto saved = (*store)->Save(workspace);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    ASSERT_TRUE((*store)->Close().ok());
  }
  // The item is the base64 text of a 32-byte key: 32 bytes fill 11 groups of three, the last one
  // padded, and 11 * 4 = 44.
  EXPECT_EQ(ring->Get(kKeyItem).value().size(), 44u);
  // folderRing would give the key file this name, so finding it would mean the key was also put
  // beside the data.
  EXPECT_FALSE(fs::exists(dir / "development.secrets-key"));
  {
    Vault vault(ring);  // as after a restart: the key comes from the keyring
    auto store = store::Store::Open(dir.string(), vault);
    ASSERT_TRUE(store.ok());
    auto loaded = (*store)->Load(store::DropLocked::No);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    ASSERT_EQ(loaded->lists[2].size(), 1u);
    EXPECT_EQ(loaded->lists[2][0], request);
    ASSERT_TRUE((*store)->Close().ok());
  }
  // The sealed data stays and its key goes. The vault below is new and has no cipher cached, so it
  // cannot do without the ring.
  ASSERT_TRUE(ring->Delete(kKeyItem).ok());
  {
    Vault vault(ring);
    auto store = store::Store::Open(dir.string(), vault);
    ASSERT_TRUE(store.ok());
    auto locked = (*store)->Load(store::DropLocked::No);
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().message, "the saved secrets could not be unlocked: not in the keychain");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zembra::vault
