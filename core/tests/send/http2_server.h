// nghttpd, a real HTTP/2 server, serving a folder over TLS on loopback.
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

class Http2Server {
 public:
  Http2Server(const std::string& docroot, const std::string& keyFile, const std::string& certFile) {
    port_ = freePort();
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        NGHTTPD_PATH, "--address=127.0.0.1", "-d", docroot, std::to_string(port_), keyFile, certFile});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!accepts() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "https://localhost:" + std::to_string(port_) + path; }

 private:
  static int freePort() {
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

  bool accepts() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  }

  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace zembra::testing
