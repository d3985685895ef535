/*
 * Takes connections on one thread and hands each to a worker, which reads a request head, notes
 * its first line, checks the credentials and connects to the port the target names. From then on
 * relay() moves raw bytes both ways, so TLS inside a tunnel passes through undecoded. One mutex
 * guards the recorded lines, the client descriptors and the worker list. Client descriptors stay
 * open until the destructor.
 */
#include "test_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/base64.h"
#include "test_server.h"

namespace zembra::testing {
namespace {

int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send() may take only part of the bytes, so the rest goes round again. MSG_NOSIGNAL turns a peer
// that hung up into a false result instead of a SIGPIPE that would end the process.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Copies bytes both ways until either side closes or the proxy stops.
void relay(int a, int b, const std::atomic<bool>& stopping) {
  char chunk[16384];
  while (!stopping) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    // The 100 ms limit lets an idle relay notice `stopping` soon after it is set.
    if (::poll(fds, 2, 100) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
      // The test for n <= 0 must come first: -1 cast to size_t would be a huge length.
      if (n <= 0 || !sendAll(fds[1 - i].fd, {chunk, static_cast<size_t>(n)})) return;
    }
  }
}

// The port of "host:port" or of "http://host:port/..."; 80 when none is written.
int portOf(std::string_view authority) {
  auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return 80;
  return std::stoi(std::string(authority.substr(colon + 1)));
}

}  // namespace

TestProxy::TestProxy(std::string credentials)
    : authorization_(credentials.empty() ? std::string() : "Basic " + base64::encode(credentials)) {
  auto listener = listenOnLoopback(64, "the test proxy cannot listen");
  listener_ = listener.fd;
  port_ = listener.port;
  acceptor_ = std::thread([this] { acceptLoop(); });
}

// stopping_ is set before the shutdown wakes accept4(), so the failing call finds the loop
// condition false. The acceptor is joined before workers_ is walked, because it appends to that
// vector.
TestProxy::~TestProxy() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  for (int fd : open_) ::close(fd);
  ::close(listener_);
}

std::vector<std::string> TestProxy::requestLines() const {
  std::lock_guard lock(mu_);
  return lines_;
}

void TestProxy::acceptLoop() {
  while (!stopping_) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mu_);
    open_.push_back(fd);
    workers_.emplace_back([this, fd] { carry(fd); });
  }
}

void TestProxy::carry(int client) {
  std::string head;
  char chunk[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    head.append(chunk, static_cast<size_t>(n));
  }
  std::string line = head.substr(0, head.find("\r\n"));
  {
    // Recorded before the credentials are checked, so a request answered 407 is in requestLines()
    // too.
    std::lock_guard lock(mu_);
    lines_.push_back(line);
  }
  // The line breaks on both sides make the match cover a whole header line, not the start of a
  // longer value.
  if (!authorization_.empty() &&
      head.find("\r\nProxy-Authorization: " + authorization_ + "\r\n") == std::string::npos) {
    sendAll(client,
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // Credentials meant for the proxy stop here, as they do at any proxy.
  if (auto at = head.find("\r\nProxy-Authorization:"); at != std::string::npos)
    head.erase(at, head.find("\r\n", at + 2) - at);
  auto firstSpace = line.find(' ');
  auto secondSpace = line.find(' ', firstSpace + 1);
  std::string method = line.substr(0, firstSpace);
  std::string target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  int upstream = -1;
  if (method == "CONNECT") {
    upstream = connectLoopback(portOf(target));
    if (upstream < 0 || !sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n")) return;
    head.erase(0, head.find("\r\n\r\n") + 4);  // anything the client sent early
  } else {
    // "GET http://host:port/path HTTP/1.1" goes on as "GET /path HTTP/1.1".
    auto authorityStart = target.find("://") + 3;
    auto pathStart = target.find('/', authorityStart);
    std::string authority = target.substr(authorityStart, pathStart - authorityStart);
    upstream = connectLoopback(portOf(authority));
    if (upstream < 0) return;
    std::string path = pathStart == std::string::npos ? "/" : target.substr(pathStart);
    head.replace(0, line.size(), method + " " + path + line.substr(secondSpace));
  }
  if (!head.empty() && !sendAll(upstream, head)) {
    ::close(upstream);
    return;
  }
  relay(client, upstream, stopping_);
  ::close(upstream);
}

}  // namespace zembra::testing
