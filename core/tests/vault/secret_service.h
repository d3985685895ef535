// A private Secret Service for tests: a D-Bus daemon of this process's own
// (no activatable services, so nothing starts behind the test's back) and,
// when asked, gnome-keyring-daemon on it, unlocked with a throw-away password.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "vault/ring.h"

namespace zembra::testing {

// One per test process: GLib keeps the first session-bus connection it
// makes, so the bus is set up before anything talks to it and kept.
class SecretServiceSession {
 public:
  // Why the suite cannot run here, or empty when it can.
  static std::string unavailable() {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      return "no D-Bus session: run the tests through scripts/with-session.sh (make test does)";
    return {};
  }

  explicit SecretServiceSession(bool withKeyring) {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("zembra-secrets-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    std::ofstream(root_ / "bus.conf")
        << "<busconfig><type>session</type><listen>unix:dir=" << root_.string()
        << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow receive_sender=\"*\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    bus_.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" + (root_ / "bus.conf").string(), "--nofork",
                                          "--print-address=1"},
                 std::vector<std::string>{});
    auto address = bus_->readLine();
    if (!address) {
      failure_ = "the private D-Bus daemon did not start";
      return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    if (!withKeyring) return;

    // The daemon reads the password to unlock with from its standard input.
    keyring_.emplace(
        std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
        std::vector<std::string>{"XDG_DATA_HOME=" + (root_ / "data").string(),
                                 "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "HOME=" + root_.string()},
        ChildInput::kPiped);
    if (!keyring_->started()) {
      failure_ = "gnome-keyring-daemon could not be started";
      return;
    }
    keyring_->write("throw-away-password");
    keyring_->closeInput();
    // Ready once an item lookup is answered by the daemon ("not found")
    // rather than by the bus ("no such service").
    auto ring = vault::keychainRing("zembra-readiness");
    for (int attempt = 0; attempt < 200; ++attempt) {
      auto probe = ring->Get("probe");
      if (!probe && probe.error().is(vault::kNotFound)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    failure_ = "gnome-keyring-daemon did not answer on the private bus";
  }
  ~SecretServiceSession() {
    keyring_.reset();
    bus_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path root_;
  std::optional<ChildProcess> bus_;
  std::optional<ChildProcess> keyring_;
  std::string failure_;
};

enum class Keyring { kNone, kRunning };

// A suite whose tests share one session, skipped where there is no bus.
template <Keyring kKeyring>
class SecretServiceSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (SecretServiceSession::unavailable().empty()) session_ = new SecretServiceSession(kKeyring == Keyring::kRunning);
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (auto why = SecretServiceSession::unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(session_->failure(), "");
  }

  static inline SecretServiceSession* session_ = nullptr;
};

}  // namespace zembra::testing
