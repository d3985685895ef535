/*
 * Accepts loopback connections on one thread and serves each on a worker of its own. A worker does
 * the TLS handshake if there is one, applies the OnAccept choice, then cuts requests out of a
 * growing buffer, records them and passes them to the handler together with the connection to
 * answer on. The descriptor list, worker list and recorded requests share one mutex, while the
 * stop flag and connection count are atomics. Descriptors belong to the server, not to the
 * connection objects, and are closed after the workers have been joined.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace zembra::testing {
namespace {

// The sizes are compared first because this form of std::equal reads as many characters of `b` as
// `a` has. The lambda takes unsigned char since std::tolower is undefined for negative values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// One accepted socket, with TLS when `ssl` is not null. It owns the SSL object but not the
// descriptor: closing here only shuts the socket down, so the number cannot be given to another
// socket while the server still lists it in open_.
class SocketConnection : public Connection {
 public:
  SocketConnection(int fd, SSL* ssl, const std::atomic<bool>& stopping) : fd_(fd), ssl_(ssl), stopping_(stopping) {}
  ~SocketConnection() override {
    if (ssl_) SSL_free(ssl_);
  }

  // Reads what is available into `into`; false at the end or on an error.
  bool read(std::string& into) {
    char chunk[16384];
    while (true) {
      if (stopping_) return false;
      // Bytes that OpenSSL has already decrypted no longer show up on the socket, so polling while
      // some are pending could wait for data that is already here. The 100 ms limit brings the
      // loop back to the stop flag.
      if (!ssl_ || SSL_pending(ssl_) == 0) {
        pollfd wait{fd_, POLLIN, 0};
        int ready = ::poll(&wait, 1, 100);
        if (ready == 0) continue;
        if (ready < 0) return false;
      }
      ssize_t n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      into.append(chunk, static_cast<size_t>(n));
      return true;
    }
  }

  bool write(std::string_view bytes) override {
    if (closed_) return false;
    // Both kinds of write may take fewer bytes than offered, so the loop goes on from where the
    // last one stopped.
    while (!bytes.empty()) {
      ssize_t n = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                       : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  void reset() override {
    linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close();
  }
  void close() override {
    if (closed_) return;
    closed_ = true;
    ::shutdown(fd_, SHUT_RDWR);
  }
  bool closed() const { return closed_; }
  bool stopping() const override { return stopping_; }

 private:
  int fd_;
  SSL* ssl_;
  const std::atomic<bool>& stopping_;
  bool closed_ = false;
};

// One request from the buffer, or false when it is not complete yet.
bool takeRequest(std::string& buffer, Received& out) {
  auto end = buffer.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  // Keeps the last header's line break and drops the blank line, so the loop below finds a "\r\n"
  // after each header. With "GET / HTTP/1.1\r\nA: b\r\n\r\n", `end` is 20 and the head has 22
  // characters; the one header runs from 16 to 20, and `at` becomes 22, which ends the loop.
  std::string head = buffer.substr(0, end + 2);
  Received request;
  size_t lineEnd = head.find("\r\n");
  std::string_view line(head.data(), lineEnd);
  auto space = line.find(' ');
  request.method = std::string(line.substr(0, space));
  auto second = line.find(' ', space + 1);
  request.target = std::string(line.substr(space + 1, second - space - 1));
  size_t length = 0;
  for (size_t at = lineEnd + 2; at < head.size();) {
    size_t next = head.find("\r\n", at);
    std::string_view header(head.data() + at, next - at);
    auto colon = header.find(':');
    std::string name(header.substr(0, colon));
    std::string_view value = colon == std::string_view::npos ? "" : header.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // Without this header, or when its value does not start with a number, `length` stays 0 and
    // the request ends at the blank line.
    if (equalsIgnoringCase(name, "Content-Length")) std::from_chars(value.data(), value.data() + value.size(), length);
    request.headers.emplace_back(std::move(name), std::string(value));
    at = next + 2;
  }
  // Nothing has been taken from the buffer yet, so the caller can read more and parse again from
  // the start. Once complete, just this request is erased; bytes of a following one stay for the
  // next call.
  if (buffer.size() < end + 4 + length) return false;
  request.body = buffer.substr(end + 4, length);
  request.head = std::move(head);
  buffer.erase(0, end + 4 + length);
  out = std::move(request);
  return true;
}

}  // namespace

// The port is left at 0 for bind() to choose one, and getsockname() then tells which it was. The
// caller owns the returned descriptor.
Listener listenOnLoopback(int backlog, const char* failure) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error(failure);
  }
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return {fd, ntohs(address.sin_port)};
}

std::vector<std::string> Received::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : headers)
    if (equalsIgnoringCase(key, name)) out.push_back(value);
  return out;
}

TestServer::TestServer(Handler handler, ServerOptions options)
    : handler_(std::move(handler)), options_(std::move(options)) {
  // TLS writes to a peer that hung up would otherwise end the test process.
  ::signal(SIGPIPE, SIG_IGN);
  if (!options_.certFile.empty()) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, options_.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("the test server cannot load its certificate");
    if (!options_.clientCaFile.empty()) {
      if (SSL_CTX_load_verify_locations(tls_, options_.clientCaFile.c_str(), nullptr) != 1)
        throw std::runtime_error("the test server cannot load the client CA");
      // SSL_VERIFY_PEER alone would still let in a client that sends no certificate; the second
      // flag makes the handshake fail then.
      SSL_CTX_set_verify(tls_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    SSL_CTX_set_alpn_select_cb(
        tls_,
        [](SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in, unsigned int inlen,
           void*) -> int {
          // ALPN lists put a length byte before each name, here 8 for "http/1.1". The array is
          // static because `out` may point into it after the callback returns. A client that does
          // not offer this protocol still gets its handshake, without ALPN.
          static const unsigned char kHttp11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
          unsigned char* selected = nullptr;
          if (SSL_select_next_proto(&selected, outlen, kHttp11, sizeof kHttp11, in, inlen) != OPENSSL_NPN_NEGOTIATED)
            return SSL_TLSEXT_ERR_NOACK;
          *out = selected;
          return SSL_TLSEXT_ERR_OK;
        },
        nullptr);
  }
  auto listener = listenOnLoopback(128, "the test server cannot listen");
  listener_ = listener.fd;
  port_ = listener.port;
  acceptor_ = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined first, so open_ and workers_ can no longer grow. Shutting the sockets
// down then wakes workers blocked in a handshake or a read, which would otherwise hold up their
// join. Descriptors are closed after the joins, so no worker is left using a number that could be
// reused.
TestServer::~TestServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  {
    std::lock_guard lock(mu_);
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& worker : workers_) worker.join();
  for (int fd : open_) ::close(fd);
  ::close(listener_);
  if (tls_) SSL_CTX_free(tls_);
}

std::string TestServer::url(std::string_view path, std::string_view host) const {
  return std::string(tls_ ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port_) +
         std::string(path);
}

std::vector<Received> TestServer::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

void TestServer::acceptLoop() {
  while (!stopping_) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    // Counted from 1, and before the lock, since connections() reads the atomic without it.
    int index = ++accepted_;
    std::lock_guard lock(mu_);
    open_.push_back(fd);
    workers_.emplace_back([this, fd, index] { serve(fd, index); });
  }
}

void TestServer::serve(int fd, int index) {
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  SSL* ssl = nullptr;
  // With any other OnAccept choice the handshake is skipped even when a certificate is set. The
  // client's TLS bytes then reach the code below raw, which is how a server can stay silent during
  // a handshake or refuse it in plain HTTP.
  if (tls_ && options_.onAccept == OnAccept::Serve) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
      ::shutdown(fd, SHUT_RDWR);
      return;  // the fd is closed with the others at the end
    }
  }
  std::string clientSubject;
  if (ssl) {
    // get1 hands over a reference that must be freed; the subject name belongs to the certificate
    // and must not be.
    if (X509* peer = SSL_get1_peer_certificate(ssl)) {
      char name[256];
      X509_NAME_oneline(X509_get_subject_name(peer), name, sizeof name);
      clientSubject = name;
      X509_free(peer);
    }
  }
  SocketConnection connection(fd, ssl, stopping_);
  switch (options_.onAccept) {
    case OnAccept::Close:
      connection.close();
      return;
    case OnAccept::Reset:
      connection.reset();
      return;
    case OnAccept::Silent: {
      std::string ignored;
      while (connection.read(ignored)) ignored.clear();
      return;
    }
    case OnAccept::PlainRefusal: {
      std::string ignored;
      if (connection.read(ignored))
        connection.write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      connection.close();
      return;
    }
    case OnAccept::Serve:
      break;
  }
  std::string buffer;
  while (!connection.closed()) {
    Received request;
    // The buffer is tried before the socket, because an earlier read may already have brought in
    // the next request.
    while (!takeRequest(buffer, request))
      if (!connection.read(buffer)) return;
    request.connection = index;
    request.clientSubject = clientSubject;
    // Recorded before the handler runs, so a test that has its answer in hand also finds the
    // request in received().
    if (options_.record) {
      std::lock_guard lock(mu_);
      received_.push_back(request);
    }
    handler_(request, connection);
  }
}

std::string answer(int status, std::string_view body, std::vector<std::pair<std::string, std::string>> headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " Test\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : headers) {
    out += name + ": " + value + "\r\n";
    // A caller that gives either header sets the framing itself, for instance a length that does
    // not fit the body. Otherwise the length is added: answer(200, "ok") becomes "HTTP/1.1 200
    // Test", "Content-Length: 2", a blank line and "ok".
    hasLength =
        hasLength || equalsIgnoringCase(name, "Content-Length") || equalsIgnoringCase(name, "Transfer-Encoding");
  }
  if (!hasLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

}  // namespace zembra::testing
