// Real HTTP/2 servers over TLS on loopback: nghttpd serving a folder, and
// nghttpx in front of one of the tests' own HTTP/1.1 servers, so a test keeps
// full control of the answer (its timing included) while the engine speaks
// HTTP/2.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/process.h"

namespace zembra::testing {

namespace http2 {

inline int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Starts `argv` listening on `port` and waits until it accepts.
inline std::unique_ptr<ChildProcess> startListening(const std::vector<std::string>& argv, int port) {
  auto process = std::make_unique<ChildProcess>(argv);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!accepts(port) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return process;
}

}  // namespace http2

class Http2Server {
 public:
  Http2Server(const std::string& docroot, const std::string& keyFile, const std::string& certFile)
      : port_(http2::freePort()),
        process_(http2::startListening(
            {NGHTTPD_PATH, "--address=127.0.0.1", "-d", docroot, std::to_string(port_), keyFile, certFile}, port_)) {}
  // Plain HTTP/2 (h2c) with nothing to negotiate it: a client must know.
  explicit Http2Server(const std::string& docroot)
      : port_(http2::freePort()),
        process_(http2::startListening(
            {NGHTTPD_PATH, "--address=127.0.0.1", "--no-tls", "-d", docroot, std::to_string(port_)}, port_)),
        scheme_("http") {}

  int port() const { return port_; }
  std::string url(const std::string& path) const { return scheme_ + "://localhost:" + std::to_string(port_) + path; }

 private:
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  std::string scheme_ = "https";
};

// HTTP/2 (ALPN h2) to the client, HTTP/1.1 to the test server at `backendPort`.
class Http2Proxy {
 public:
  Http2Proxy(int backendPort, const std::string& keyFile, const std::string& certFile)
      : port_(http2::freePort()),
        // The packaged configuration adds a frontend of its own on a fixed
        // port, which a second nghttpx (or anything else there) would hold.
        process_(
            http2::startListening({NGHTTPX_PATH, "--conf=/dev/null", "--frontend=127.0.0.1," + std::to_string(port_),
                                   "--backend=127.0.0.1," + std::to_string(backendPort), "--workers=1", "--no-ocsp",
                                   "--errorlog-file=/dev/null", keyFile, certFile},
                                  port_)) {}

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "https://localhost:" + std::to_string(port_) + path; }

 private:
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace zembra::testing
