// A private Secret Service for tests: a D-Bus daemon of this process's own
// (no activatable services, so nothing starts behind the test's back) and,
// when asked, gnome-keyring-daemon on it, unlocked with a throw-away password.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vault/ring.h"

extern char** environ;

namespace zembra::testing {

// A child with its standard input and output on pipes; killed and reaped
// when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (auto& a : argvCopy) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Child() {
    closeInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  void write(std::string_view text) {
    if (in_ >= 0) (void)!::write(in_, text.data(), text.size());
  }
  void closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      if (auto newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd wait{out_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[1024];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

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

    keyring_.emplace(
        std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
        std::vector<std::string>{"XDG_DATA_HOME=" + (root_ / "data").string(),
                                 "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "HOME=" + root_.string()});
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
  std::optional<Child> bus_;
  std::optional<Child> keyring_;
  std::string failure_;
};

}  // namespace zembra::testing
