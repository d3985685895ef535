// The byte stream under a WebSocket: a TCP connection of ours, with TLS by
// OpenSSL for wss://, non-blocking once open. Waiting happens in poll(2)
// beside a wake-up descriptor, so another thread (a send, a close, a
// cancelled call) can interrupt it at once.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "send/transport.h"

namespace zembra::socket {

// An eventfd another thread pokes to end a wait.
class Wake {
 public:
  Wake();
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void poke() const;
  void drain() const;

 private:
  int fd_ = -1;
};

struct Endpoint {
  std::string host;  // IPv6 literals without brackets
  std::string port;
  bool secure = false;
};

struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

enum class Io { Done, WouldBlock, Closed, Failed };

class Stream {
 public:
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Resolves, connects and, for a secure endpoint, completes the TLS
  // handshake (peer and host name checked unless `transport.verify` is off),
  // all before `deadline`; a poke of `wake` gives up. Errors are sentences.
  static Result<std::unique_ptr<Stream>> open(const Endpoint& endpoint, const send::TransportOptions& transport,
                                              const Wake& wake, std::chrono::steady_clock::time_point deadline);

  // Non-blocking; `count` is what moved when the answer is Done.
  Io read(void* buffer, size_t size, size_t& count);
  Io write(const void* data, size_t size, size_t& count);
  // Waits until the stream can be read (and written, when asked), the wake
  // descriptor was poked, or `timeout` passed; false when the time ran out
  // with nothing ready.
  bool wait(bool wantWrite, const Wake& wake, std::chrono::milliseconds timeout);
  // TLS may need to write to read and the other way round.
  bool tlsWantsWrite() const { return tlsWantsWrite_; }
  // Bytes read past the handshake's answer, handed back to the next reads.
  void unread(std::string bytes) { pending_ = std::move(bytes) + pending_; }
  bool hasPending() const { return !pending_.empty() || (ssl_ && SSL_pending(ssl_.get()) > 0); }
  // The last failure in words.
  const std::string& failure() const { return failure_; }
  // "TLSv1.3", empty for plain TCP.
  std::string tlsVersion() const;

 private:
  Stream() = default;

  int fd_ = -1;
  std::unique_ptr<SSL_CTX, SslFree> context_;
  std::unique_ptr<SSL, SslFree> ssl_;
  std::string pending_;
  bool tlsWantsWrite_ = false;
  std::string failure_;
};

}  // namespace zembra::socket
