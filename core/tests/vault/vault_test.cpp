/*
 * Exercises the folder ring and the vault on real files, so that the key item can be inspected,
 * damaged or deleted between calls. The fixture gives a test its own empty folder with a ring over
 * it, and the vault tests build Vault objects on that ring. A second Vault stands for the next
 * start of the program: it has no cached cipher and must read the key back. The last test uses a
 * ring that refuses to store, to reach the failure path of key creation.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/base64.h"
#include "vault/vault.h"

namespace zembra::vault {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class FolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart; the removal below clears what an
    // earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("zembra-vault-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ring_ = folderRing(dir_.string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path keyFile() const { return dir_ / "development.secrets-key"; }
  // Reads past the ring, straight from the disk; a missing file gives an empty string, not a
  // failure.
  std::string readKeyFile() const {
    std::ifstream in(keyFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A failed ASSERT here returns from this helper only; the calling test goes on.
  void writeKey(std::string_view text) { ASSERT_TRUE(ring_->Set(kKeyItem, std::string(text)).ok()); }

  fs::path dir_;
  std::shared_ptr<Ring> ring_;
};

using FolderRingTest = FolderFixture;
using VaultTest = FolderFixture;

TEST_F(FolderRingTest, ItemsAreOwnerOnlyFilesHoldingTheTextExactly) {
  auto missing = ring_->Get("session");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is(kNotFound));
  EXPECT_EQ(missing.error().message, "not in the keychain");

  // The s suffix keeps the text after the zero byte, which a conversion from a plain C string
  // would cut off.
  std::string text = "line one\nline two\0 with a zero byte"s;
  ASSERT_TRUE(ring_->Set("session", text).ok());
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "development.session").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ring_->Get("session").value(), text);

  // Replaced whole, by a new file: one opened before still reads the old text.
  int before = ::open((dir_ / "development.session").c_str(), O_RDONLY);
  ASSERT_TRUE(ring_->Set("session", "short").ok());
  EXPECT_EQ(ring_->Get("session").value(), "short");
  // Eight bytes are read into nine, so the last stays zero and ends the string for the comparison.
  char old[9] = {};
  EXPECT_EQ(::read(before, old, 8), 8);
  EXPECT_STREQ(old, "line one");
  ::close(before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "development.session.new"));

  EXPECT_TRUE(ring_->Delete("session").ok());
  EXPECT_TRUE(ring_->Get("session").error().is(kNotFound));
  EXPECT_TRUE(ring_->Delete("session").ok());  // a missing item deletes fine
}

TEST_F(FolderRingTest, AMissingFolderIsAFileSystemErrorNotAMissingItem) {
  auto ring = folderRing((dir_ / "absent").string());
  // Set opens its temporary file with O_CREAT, which creates a file but not the folder it belongs
  // in.
  EXPECT_FALSE(ring->Set("session", "x").ok());
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
  auto read = ring->Get("session");
  EXPECT_TRUE(read.error().is(kNotFound));  // nothing there to read
}

TEST_F(VaultTest, TheFirstSealCreatesTheKeyOnceAndLaterSealsReuseIt) {
  Vault vault(ring_);
  auto first = vault.Seal("hunter2", "requests/r1");
  ASSERT_TRUE(first.ok()) << first.error().message;
  std::string key = readKeyFile();
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(base64::decode(key).value().size(), 32u);
  struct stat info {};
  ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_TRUE(vault.Seal("again", "requests/r1").ok());
  EXPECT_EQ(readKeyFile(), key);
  // A second vault over the same ring (the next start) opens with that key.
  Vault later(ring_);
  // This vault has nothing cached, so success shows that the key on disk is the one the first
  // vault sealed with.
  EXPECT_EQ(later.Open(*first, "requests/r1").value(), "hunter2");
  EXPECT_EQ(readKeyFile(), key);
}

TEST_F(VaultTest, OpenWithAnEmptyRingCreatesNothing) {
  Vault vault(ring_);
  // The payload decodes to three bytes, too short for any box, yet the error is kNotFound: Open
  // fetches the key before it looks at the envelope.
  auto opened = vault.Open("v1:AAAA", "requests/r1");
  ASSERT_FALSE(opened.ok());
  EXPECT_TRUE(opened.error().is(kNotFound));
  EXPECT_EQ(opened.error().message, "not in the keychain");
  EXPECT_FALSE(fs::exists(keyFile()));
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(VaultTest, SealingIsFreshEachTimeAndBoundToItsAssociatedData) {
  Vault vault(ring_);
  for (std::string plain :
       {std::string(), std::string("x"), std::string("a somewhat longer secret ✓"), std::string(1000, 's')}) {
    auto a = vault.Seal(plain, "requests/a");
    auto b = vault.Seal(plain, "requests/a");
    ASSERT_TRUE(a.ok() && b.ok());
    // Same text, key and associated data; the fresh nonce of each call makes the difference, even
    // for the empty text.
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(a->starts_with("v1:"));
    // The prefix takes 3 characters, nonce and tag 12 + 16 = 28 bytes, and base64 turns each
    // started group of three bytes into four characters. For "x" that is 29 bytes, 10 groups and 3
    // + 40 = 43 characters.
    EXPECT_EQ(a->size(), 3 + 4 * ((28 + plain.size() + 2) / 3)) << plain.size();
    EXPECT_EQ(vault.Open(*a, "requests/a").value(), plain);
    EXPECT_EQ(vault.Open(*b, "requests/a").value(), plain);
    // The associated data is not stored in the envelope but enters the tag, so the caller must
    // pass the same value again.
    auto elsewhere = vault.Open(*a, "requests/b");
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_TRUE(elsewhere.error().is(kUndecryptable));
    EXPECT_EQ(elsewhere.error().message, "a saved secret could not be decrypted");
  }
}

// Every damaged envelope fails the same way, never with garbage plain text.
TEST_F(VaultTest, DamagedEnvelopesDoNotOpen) {
  Vault vault(ring_);
  std::string sealed = vault.Seal("the secret", "requests/a").value();
  std::string flipped = sealed;
  // Index 10 is past the 3-character prefix and within the 16 characters that encode the nonce;
  // the choice of letter guarantees a real change.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  std::string tagFlipped = sealed;
  // The box has 12 + 10 + 16 = 38 bytes, so its last base64 group holds the final two tag bytes
  // and a padding sign. Its first character is changed, because the last one is only padding.
  tagFlipped[tagFlipped.size() - 4] = tagFlipped[tagFlipped.size() - 4] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string envelope;
  } cases[] = {
      {"no prefix", sealed.substr(3)},
      {"another version", "v2:" + sealed.substr(3)},
      {"one character of the nonce changed", flipped},
      {"one character of the tag changed", tagFlipped},
      {"cut short", sealed.substr(0, sealed.size() - 4)},
      {"not base64", "v1:not base64!"},
      {"eleven bytes", "v1:" + base64::encode(std::string(11, 'n'))},
      {"a nonce and no tag", "v1:" + base64::encode(std::string(12, 'n'))},
      {"prefix only", "v1:"},
      {"empty", ""},
  };
  // The cases stop at different checks in Open: the prefix, the base64 decoding, the minimum of 28
  // bytes, or the tag. The one cut short still has 36 bytes, so it gets as far as the tag.
  for (const auto& c : cases) {
    auto opened = vault.Open(c.envelope, "requests/a");
    ASSERT_FALSE(opened.ok()) << c.what;
    EXPECT_TRUE(opened.error().is(kUndecryptable)) << c.what << ": " << opened.error().message;
  }
}

TEST_F(VaultTest, AnUnreadableKeyIsNeverReplaced) {
  writeKey("this is not base64");
  Vault vault(ring_);
  auto sealed = vault.Seal("x", "requests/a");
  // The item exists, so the ring does not report kNotFound and the vault does not take the path
  // that makes a key.
  ASSERT_FALSE(sealed.ok());
  EXPECT_FALSE(sealed.error().is(kUndecryptable));
  EXPECT_NE(sealed.error().message.find("base64"), std::string::npos) << sealed.error().message;
  EXPECT_EQ(readKeyFile(), "this is not base64");
}

TEST_F(VaultTest, KeyLengths) {
  struct Case {
    size_t bytes;
    bool usable;
  } cases[] = {{16, true}, {24, true}, {32, true}, {10, false}, {0, false}, {33, false}};
  for (const auto& c : cases) {
    writeKey(base64::encode(std::string(c.bytes, 'k')));
    Vault vault(ring_);
    auto sealed = vault.Seal("x", "requests/a");
    // Forty bytes pass the length check as nonce, 12 bytes of ciphertext and tag. With a usable
    // key the tag then fails; with an unusable one Open stops at the key, with the same error tag.
    auto opened = vault.Open("v1:" + base64::encode(std::string(40, 'n')), "requests/a");
    if (c.usable) {
      ASSERT_TRUE(sealed.ok()) << c.bytes;
      EXPECT_EQ(vault.Open(*sealed, "requests/a").value(), "x");
    } else {
      ASSERT_FALSE(sealed.ok()) << c.bytes;
      EXPECT_TRUE(sealed.error().is(kUndecryptable)) << c.bytes;
      EXPECT_EQ(sealed.error().message, "a saved secret could not be decrypted");
    }
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().is(kUndecryptable)) << c.bytes;
    EXPECT_EQ(readKeyFile(), base64::encode(std::string(c.bytes, 'k')));
  }
}

TEST_F(VaultTest, TheCipherOutlivesTheKeyItem) {
  Vault vault(ring_);
  std::string sealed = vault.Seal("kept", "tabs/t1").value();
  // The first Seal cached the cipher, which is returned before the ring is consulted, so neither
  // Open nor Seal notices that the item is gone.
  ASSERT_TRUE(ring_->Delete(kKeyItem).ok());
  EXPECT_EQ(vault.Open(sealed, "tabs/t1").value(), "kept");
  auto again = vault.Seal("more", "tabs/t1");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(vault.Open(*again, "tabs/t1").value(), "more");
  EXPECT_FALSE(fs::exists(keyFile()));  // not recreated either
}

// Concurrent first uses make one key, so every secret sealed then opens later.
TEST_F(VaultTest, ConcurrentFirstSealsShareOneKey) {
  Vault vault(ring_);
  // Sized before the threads start, so each writes its own element and the vector never moves.
  std::vector<std::string> sealed(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < sealed.size(); ++i)
    threads.emplace_back([&, i] { sealed[i] = vault.Seal("s" + std::to_string(i), "requests/a").value(); });
  for (auto& thread : threads) thread.join();
  // Had two threads stored different keys, the ring would hold just the later one and some of the
  // texts would not open here.
  Vault later(ring_);
  for (size_t i = 0; i < sealed.size(); ++i)
    EXPECT_EQ(later.Open(sealed[i], "requests/a").value(), "s" + std::to_string(i));
}

// A ring that cannot store the new key: the save fails, nothing is kept.
class RefusingRing final : public Ring {
 public:
  // Reporting a missing item is what sends Seal on to create and store a key.
  Result<std::string> Get(const std::string&) override { return taggedError(kNotFound); }
  Status Set(const std::string&, const std::string&) override { return plainError("the keyring is read-only"); }
  Status Delete(const std::string&) override { return {}; }
};

TEST(VaultErrors, AKeyThatCannotBeStoredIsNotUsed) {
  Vault vault(std::make_shared<RefusingRing>());
  auto sealed = vault.Seal("x", "requests/a");
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error().message, "save the secrets key: the keyring is read-only");
  // The failed attempt cached nothing, so the second Seal tries to store a key again and fails
  // alike.
  EXPECT_EQ(vault.Seal("x", "requests/a").error().message, "save the secrets key: the keyring is read-only");
}

}  // namespace
}  // namespace zembra::vault
