// A client over the real folder ring in a fresh temporary folder, talking to
// a fake account service on loopback.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "account/client.h"
#include "fake_service.h"
#include "vault/ring.h"

namespace zembra::testing {

// Each test gets its own fake service, folder and ring. Every client made through this class
// shares that ring, so a second client sees what the first one stored.
class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate processes
    // out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("zembra-account-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run under the same name may have left, then makes the folder
    // before the ring, which does not create it.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ring_ = vault::folderRing(dir_.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<account::Client> client(account::Clock now = std::chrono::system_clock::now) {
    return clientAt(service_.url(), std::move(now));
  }
  std::unique_ptr<account::Client> clientAt(const std::string& base,
                                            account::Clock now = std::chrono::system_clock::now) {
    auto made = account::Client::New(base, "0.1.0", "linux", ring_, std::move(now));
    EXPECT_TRUE(made.ok()) << made.error().message;
    // A function that returns a value cannot use ASSERT_, so a failure is recorded above and null
    // is returned.
    return made.ok() ? std::move(made).value() : nullptr;
  }

  std::filesystem::path itemPath() const { return dir_ / "development.session"; }
  std::optional<std::string> item() const {
    std::ifstream in(itemPath(), std::ios::binary);
    if (!in) return std::nullopt;
    // An existing but empty item gives an empty string, while a missing one gives nullopt. Tests
    // rely on the difference.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void setItem(const std::string& text) const {
    std::ofstream out(itemPath(), std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::filesystem::path dir_;
  std::shared_ptr<vault::Ring> ring_;
  FakeAccountService service_;
  CancelToken context_;
};

// The stored form of a session.
inline std::string storedSession(const std::string& token, const std::string& expiresAt, const std::string& id,
                                 const std::string& name, const std::string& email) {
  // The values are joined in unescaped, so pass only text that needs no JSON escaping.
  return R"({"token":")" + token + R"(","expiresAt":")" + expiresAt + R"(","user":{"id":")" + id + R"(","name":")" +
         name + R"(","email":")" + email + R"("}})";
}

}  // namespace zembra::testing
