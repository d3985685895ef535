// A small forwarding proxy on loopback: CONNECT tunnels and absolute-form
// plain HTTP requests, every target taken to 127.0.0.1 whatever its name, so
// proxied names never need a lookup.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zembra::testing {

class TestProxy {
 public:
  TestProxy();
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  int port() const { return port_; }
  // The first line of every request the proxy was asked to carry.
  std::vector<std::string> requestLines() const;

 private:
  void acceptLoop();
  void carry(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace zembra::testing
