// A loopback HTTP/1.1 server for the engine's tests, on raw sockets so a test
// can see the exact bytes received and answer with any bytes, a reset, a
// half answer or silence. Optionally speaks TLS with a given certificate.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zembra::testing {

struct Received {
  std::string head;  // request line and header lines, exactly as received
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as received
  std::string body;
  int connection = 0;         // which accepted connection carried it, from 1
  std::string clientSubject;  // the client certificate's subject (CN=...), when one was sent

  // The values of a header (name compared without letter case), in order.
  std::vector<std::string> values(std::string_view name) const;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual bool write(std::string_view bytes) = 0;
  // Ends the connection with a TCP reset instead of a clean close.
  virtual void reset() = 0;
  virtual void close() = 0;
  // True once the server is stopping: long answers should end.
  virtual bool stopping() const = 0;
};

// Answers one request on `connection`; the connection stays open for the next
// request unless the handler closed or reset it.
using Handler = std::function<void(const Received& request, Connection& connection)>;

// What happens to a new connection before any request is read. PlainRefusal
// answers the first bytes, whatever they are, with a plain HTTP 400 and
// closes, as an HTTP server does when a TLS handshake reaches it.
enum class OnAccept { Serve, Close, Reset, Silent, PlainRefusal };

struct ServerOptions {
  OnAccept onAccept = OnAccept::Serve;
  std::string certFile, keyFile;  // both set: TLS (ALPN http/1.1)
  std::string clientCaFile;       // with TLS: a client certificate from this CA is required
  bool record = true;             // keep every request for received(); off for long runs of large bodies
};

inline ServerOptions accepting(OnAccept onAccept) {
  ServerOptions options;
  options.onAccept = onAccept;
  return options;
}
inline ServerOptions tlsWith(std::string certFile, std::string keyFile) {
  ServerOptions options;
  options.certFile = std::move(certFile);
  options.keyFile = std::move(keyFile);
  return options;
}

class TestServer {
 public:
  TestServer(Handler handler, ServerOptions options = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path = "/", std::string_view host = "127.0.0.1") const;
  std::vector<Received> received() const;
  int connections() const { return accepted_.load(); }

 private:
  void acceptLoop();
  void serve(int fd, int index);

  Handler handler_;
  ServerOptions options_;
  SSL_CTX* tls_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mu_;
  std::vector<Received> received_;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A socket listening on 127.0.0.1 at a port the system picks, and that port;
// throws std::runtime_error(`failure`) when it cannot listen.
struct Listener {
  int fd = -1;
  int port = 0;
};
Listener listenOnLoopback(int backlog, const char* failure);

// A port on 127.0.0.1 where nothing listens.
inline int closedPort() {
  TestServer gone([](const Received&, Connection&) {});
  return gone.port();
}

// Common answers.
std::string answer(int status, std::string_view body, std::vector<std::pair<std::string, std::string>> headers = {});

}  // namespace zembra::testing
