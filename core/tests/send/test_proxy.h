// A small forwarding proxy on loopback: CONNECT tunnels and absolute-form
// plain HTTP requests, every target taken to 127.0.0.1 whatever its name, so
// proxied names never need a lookup.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zembra::testing {

class TestProxy {
 public:
  // `credentials` ("user:password"): demanded as Basic Proxy-Authorization,
  // a request without them answered 407; empty: none asked for.
  explicit TestProxy(std::string credentials = {});
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  int port() const { return port_; }
  // The first line of every request the proxy was asked to carry.
  std::vector<std::string> requestLines() const;

 private:
  void acceptLoop();
  void carry(int client);

  std::string authorization_;  // the expected header value, empty when none is asked for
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
