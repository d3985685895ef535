/*
 * Opens a TCP or TLS connection and moves bytes over it without blocking. Stream::open() tries the
 * resolved addresses in turn, then sets up trust, name checks and the TLS handshake, waiting in
 * waitFor() against one deadline. Afterwards read() and write() each try once and report an Io
 * value; on WouldBlock the caller goes to wait(), which polls the socket beside the Wake's
 * descriptor. A failure leaves its text in failure_, and TLS reads leave in tlsWantsWrite_ what
 * the next wait has to poll for.
 */
#include "socket/stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "send/certificates.h"

namespace zembra::socket {
namespace {

using Clock = std::chrono::steady_clock;

int millisLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits on `fd` for `events` or a poke; 1 ready, 0 timed out, -1 woken or failed.
int waitFor(int fd, short events, const Wake& wake, Clock::time_point deadline) {
  while (true) {
    pollfd fds[2] = {{fd, events, 0}, {wake.fd(), POLLIN, 0}};
    int n = ::poll(fds, 2, millisLeft(deadline));
    // A signal only restarts the wait, with the time left worked out anew so that the deadline
    // doesn't move.
    if (n < 0 && errno == EINTR) continue;
    // A poke wins even when the socket is ready too. It is not drained here, so it still shows in
    // the next wait.
    if (n < 0 || (fds[1].revents & POLLIN)) return -1;
    return n == 0 ? 0 : 1;
  }
}

// Takes the oldest queued error and empties the queue, since leftovers would mislead SSL_get_error
// on a later call. No queued error means that the peer just went away.
std::string openSslText() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "the connection ended during the TLS handshake";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Names and addresses are checked differently in a certificate, and SNI carries names only. The
// buffer has the size of an IPv6 address, which holds an IPv4 one as well.
bool isIpLiteral(const std::string& host) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The system's trust store and the CAs the user added.
Status trust(SSL_CTX* context, const send::TransportOptions& transport) {
  SSL_CTX_set_default_verify_paths(context);
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  for (const send::Material& material : transport.caCertificates) {
    std::string pem = TRY(send::materialBytes(material, "a CA certificate"));
    // The BIO reads straight from `pem` without a copy, so `pem` has to outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    int added = 0;
    // One file may hold several certificates. The store takes its own reference to each, so ours
    // is freed here.
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
      X509_STORE_add_cert(store, certificate);
      X509_free(certificate);
      ++added;
    }
    // The loop ends on a failed read, also at the plain end of the file; that error must not
    // linger for the handshake.
    ERR_clear_error();
    if (added == 0) return plainError("A CA certificate could not be read as PEM.");
  }
  return {};
}

}  // namespace

// Non-blocking, so that drain() returns at once when nobody has poked.
Wake::Wake() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
Wake::~Wake() {
  if (fd_ >= 0) ::close(fd_);
}
// Pokes add up in the eventfd's counter: after three of them one read takes the 3 and sets it back
// to 0. A single drain() thus clears them all.
void Wake::poke() const {
  uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}
void Wake::drain() const {
  uint64_t count;
  (void)!::read(fd_, &count, sizeof count);
}

// The closing alert goes out while the descriptor is still open, and the peer's answer is not
// waited for. SSL_set_fd doesn't pass on ownership, so the descriptor is closed here.
Stream::~Stream() {
  if (ssl_) SSL_shutdown(ssl_.get());
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<Stream>> Stream::open(const Endpoint& endpoint, const send::TransportOptions& transport,
                                             const Wake& wake, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found); rc != 0)
    return plainError("Could not resolve host " + endpoint.host + ".");
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);

  std::unique_ptr<Stream> stream(new Stream());
  std::string refused = "Could not connect to " + endpoint.host + " port " + endpoint.port;
  // The first address that connects wins. A refused one moves on to the next, but a timeout or a
  // poke ends the whole attempt, as the deadline is shared by all addresses.
  for (addrinfo* address = addresses.get(); address && stream->fd_ < 0; address = address->ai_next) {
    int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, address->ai_addr, address->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      int ready = waitFor(fd, POLLOUT, wake, deadline);
      if (ready <= 0) {
        ::close(fd);
        if (ready == 0) return plainError("The connection to " + endpoint.host + " timed out.");
        return plainError("The connection was cancelled.");
      }
      // Writable only means that the attempt is over; SO_ERROR says how it went. It is put into
      // errno so that the message below reads the same for immediate and delayed failures.
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      rc = error == 0 ? 0 : -1;
      errno = error;
    }
    if (rc != 0) {
      // Each failed address adds its reason, as in "...: Connection refused: Network is
      // unreachable". errno is read before close() can change it.
      refused += std::string(": ") + std::strerror(errno);
      ::close(fd);
      continue;
    }
    // Small frames leave at once instead of waiting for earlier data to be acknowledged.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    stream->fd_ = fd;
  }
  if (stream->fd_ < 0) return plainError(refused + ".");
  if (!endpoint.secure) return stream;

  stream->context_.reset(SSL_CTX_new(TLS_client_method()));
  if (!stream->context_) return plainError("TLS could not be set up: " + openSslText() + ".");
  SSL_CTX* context = stream->context_.get();
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, transport.verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
  // The store has to be filled before SSL_connect, which checks the peer's chain against it.
  TRY(trust(context, transport));
  stream->ssl_.reset(SSL_new(context));
  SSL* ssl = stream->ssl_.get();
  SSL_set_fd(ssl, stream->fd_);
  // The list is length-prefixed: 8 is the length of "http/1.1". Only that is offered, because the
  // upgrade handshake is an HTTP/1.1 request and a server choosing HTTP/2 couldn't answer it.
  static constexpr unsigned char kAlpn[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
  SSL_set_alpn_protos(ssl, kAlpn, sizeof kAlpn);
  if (isIpLiteral(endpoint.host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), endpoint.host.c_str());
  } else {
    // The first call tells the server which certificate to present, the second makes OpenSSL check
    // that it names this host.
    SSL_set_tlsext_host_name(ssl, endpoint.host.c_str());
    SSL_set1_host(ssl, endpoint.host.c_str());
  }
  // On a non-blocking socket SSL_connect stops whenever it needs the network and must be called
  // again once the socket is ready.
  while (true) {
    int rc = SSL_connect(ssl);
    if (rc == 1) break;
    int error = SSL_get_error(ssl, rc);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
      // The verdict on the certificate is asked for first, as it tells the user more than
      // OpenSSL's general error.
      long verdict = SSL_get_verify_result(ssl);
      if (transport.verify && verdict != X509_V_OK)
        return plainError(
            "The server's certificate was refused: " + std::string(X509_verify_cert_error_string(verdict)) + ".");
      return plainError("The TLS handshake with " + endpoint.host + " failed: " + openSslText() + ".");
    }
    int ready = waitFor(stream->fd_, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, wake, deadline);
    if (ready == 0) return plainError("The TLS handshake with " + endpoint.host + " timed out.");
    if (ready < 0) return plainError("The connection was cancelled.");
  }
  return stream;
}

Io Stream::read(void* buffer, size_t size, size_t& count) {
  count = 0;
  // Handed-back bytes came off the wire earlier, so they go first. With 10 of them and room for 4,
  // this call gives 4 and keeps 6.
  if (!pending_.empty()) {
    count = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), count);
    pending_.erase(0, count);
    return Io::Done;
  }
  if (ssl_) {
    // Each read decides this anew; a stale true would make wait() poll for writing and return at
    // once again and again.
    tlsWantsWrite_ = false;
    size_t got = 0;
    if (SSL_read_ex(ssl_.get(), buffer, size, &got) == 1) {
      count = got;
      return Io::Done;
    }
    switch (SSL_get_error(ssl_.get(), 0)) {
      case SSL_ERROR_WANT_READ:
        return Io::WouldBlock;
      case SSL_ERROR_WANT_WRITE:
        tlsWantsWrite_ = true;
        return Io::WouldBlock;
      // The peer ended TLS properly with its closing alert, so this is an end and not a failure.
      case SSL_ERROR_ZERO_RETURN:
        return Io::Closed;
      default:
        failure_ = "The TLS connection failed: " + openSslText() + ".";
        return Io::Failed;
    }
  }
  while (true) {
    ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n > 0) {
      count = static_cast<size_t>(n);
      return Io::Done;
    }
    if (n == 0) return Io::Closed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Io::WouldBlock;
    failure_ = std::string("The connection failed: ") + std::strerror(errno) + ".";
    // A reset counts as the peer's end, yet failure() still has the words for it.
    return errno == ECONNRESET ? Io::Closed : Io::Failed;
  }
}

Io Stream::write(const void* data, size_t size, size_t& count) {
  count = 0;
  if (ssl_) {
    size_t put = 0;
    if (SSL_write_ex(ssl_.get(), data, size, &put) == 1) {
      count = put;
      return Io::Done;
    }
    int error = SSL_get_error(ssl_.get(), 0);
    // No flag is needed here: wait() polls for reading in any case, and a caller with data left
    // asks for writing itself.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return Io::WouldBlock;
    failure_ = "The TLS connection failed: " + openSslText() + ".";
    return Io::Failed;
  }
  while (true) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process; this way it is an EPIPE.
    ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n >= 0) {
      count = static_cast<size_t>(n);
      return Io::Done;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Io::WouldBlock;
    failure_ = std::string("The connection failed: ") + std::strerror(errno) + ".";
    return errno == EPIPE || errno == ECONNRESET ? Io::Closed : Io::Failed;
  }
}

bool Stream::wait(bool wantWrite, const Wake& wake, std::chrono::milliseconds timeout) {
  short events = POLLIN;
  if (wantWrite || tlsWantsWrite_) events |= POLLOUT;
  pollfd fds[2] = {{fd_, events, 0}, {wake.fd(), POLLIN, 0}};
  int n = ::poll(fds, 2, static_cast<int>(timeout.count()));
  // A poke returns true just like a ready socket, so callers look at their own queue or flag and
  // try the stream again.
  return n != 0;
}

std::string Stream::tlsVersion() const { return ssl_ ? SSL_get_version(ssl_.get()) : ""; }

}  // namespace zembra::socket
