/*
 * Receives the browser's redirect with a very small HTTP server on one thread. Loopback::open
 * binds the socket and makes a wake pipe, and wait then runs a poll loop over the listener, the
 * pipe and the accepted connections. Each connection collects bytes until its headers are
 * complete, gets one answer and is closed. The first request with the right path and state ends
 * the loop and becomes the Callback. A cancel only writes to the pipe, so the connections are
 * touched by the waiting thread alone.
 */
#include "oauth/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/percent.h"
#include "oauth/records.h"
#include "send/explain.h"

namespace zembra::oauth {
namespace {

// Counted per connection over all its reads, so a peer that never ends its headers cannot make the
// buffer grow without bound.
constexpr size_t kLargestRequest = 16 * 1024;
// A browser may open a connection it never uses; it is let go after this.
constexpr auto kIdleConnection = std::chrono::seconds(5);

constexpr std::string_view kClosePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Zembra</title></head>"
    "<body style=\"font-family:system-ui,sans-serif;margin:3rem\"><p>You can close this window.</p></body></html>";
constexpr std::string_view kDeniedPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Zembra</title></head>"
    "<body style=\"font-family:system-ui,sans-serif;margin:3rem\"><p>The authorization was not given. "
    "You can close this window.</p></body></html>";
// Served with each refusal, whether for the size, method, path or state of the request.
constexpr std::string_view kStrangerPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Zembra</title></head>"
    "<body style=\"font-family:system-ui,sans-serif;margin:3rem\"><p>This answer does not belong to the "
    "authorization in progress.</p></body></html>";

// Sole owner of a descriptor, closed on destruction; -1 means it owns none. It can be moved but
// not copied, so no descriptor is closed twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping leaves the old descriptor to the moved-from object, whose destructor closes it.
  // Erasing from the vector of connections relies on this: the erased descriptor travels to the
  // tail and is closed there.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// `until` is set once at accept and not moved by arriving data, so a slow sender is dropped as
// well as a silent one.
struct Pending {
  Fd fd;
  std::string request;
  Loopback::Clock::time_point until;
};

// Must be called straight after the failed call, before anything else can change errno.
Error systemError(std::string_view doing) { return plainError(std::string(doing) + ": " + std::strerror(errno)); }

// Writes the whole answer, waiting at most a second for room.
void answer(int fd, int status, std::string_view reason, std::string_view page) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                    "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                    "Connection: close\r\nContent-Length: " +
                    std::to_string(page.size()) + "\r\n\r\n" + std::string(page);
  std::string_view left = out;
  while (!left.empty()) {
    // MSG_NOSIGNAL turns a browser that has gone away into an error here; otherwise SIGPIPE could
    // end the whole process. A send may take only part, so the rest goes round again.
    ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
    if (n > 0) {
      left.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd room{fd, POLLOUT, 0};
      if (::poll(&room, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}

struct Query {
  std::string path;
  percent::Pairs pairs;
  // The first pair of that name wins. A missing name and an empty value look the same to the
  // caller.
  std::string value(std::string_view name) const {
    for (const auto& [key, text] : pairs)
      if (key == name) return text;
    return {};
  }
};

// The request line's target, or nothing when it is not a GET.
std::optional<Query> targetOf(std::string_view request) {
  // For "GET /callback?code=a&state=b HTTP/1.1" the path is "/callback" and the pairs are code=a
  // and state=b. Without a '?' the whole target is the path and there are no pairs.
  std::string_view line = request.substr(0, request.find("\r\n"));
  if (!line.starts_with("GET ")) return std::nullopt;
  line.remove_prefix(4);
  std::string_view target = line.substr(0, line.find(' '));
  size_t question = target.find('?');
  Query query;
  query.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) query.pairs = percent::decodeForm(target.substr(question + 1));
  return query;
}

}  // namespace

// Takes over the three descriptors, which the destructor closes.
Loopback::Loopback(int listener, int port, int wakeRead, int wakeWrite)
    : listener_(listener), port_(port), wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}

Loopback::~Loopback() {
  ::close(listener_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

Result<std::unique_ptr<Loopback>> Loopback::open() {
  Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.get() < 0) return systemError("listen for the authorization answer");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1 only, never another interface
  // Zero asks the system for a free port; getsockname below finds out which one it gave.
  address.sin_port = 0;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 8) != 0)
    return systemError("listen for the authorization answer");
  socklen_t length = sizeof address;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return systemError("listen for the authorization answer");
  int wake[2];
  // Non-blocking, so the write from a cancel cannot hang the thread that cancels.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return systemError("listen for the authorization answer");
  return std::unique_ptr<Loopback>(new Loopback(listener.release(), ntohs(address.sin_port), wake[0], wake[1]));
}

std::string Loopback::redirectUri() const { return "http://127.0.0.1:" + std::to_string(port_) + "/callback"; }

Result<Callback> Loopback::wait(CancelToken& context, std::string_view state, Clock::time_point deadline) {
  // Lives until wait returns, while this object still holds the pipe. The callback only writes a
  // byte, leaving all other work to the loop.
  CancelHook hook(context, [fd = wakeWrite_] {
    char byte = 1;
    (void)!::write(fd, &byte, 1);
  });
  std::vector<Pending> pending;
  while (true) {
    if (context.cancelled()) return taggedError(send::kCancelledSend);
    auto now = Clock::now();
    if (now >= deadline) {
      return codedError(kOAuthError,
                        "No authorization came back from the browser in time. Get a new token to try again.");
    }
    // Erasing closes the connection. It happens before the poll list is built, so the list holds
    // only live descriptors.
    std::erase_if(pending, [&](const Pending& p) { return p.until <= now; });
    auto until = deadline;
    for (const Pending& p : pending) until = std::min(until, p.until);

    // The positions are relied on below: 0 is the listener, 1 the wake pipe, and connection i
    // stands at i + 2.
    std::vector<pollfd> watched{{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    for (const Pending& p : pending) watched.push_back({p.fd.get(), POLLIN, 0});
    // The cast drops fractions, so one is added: with 0.4 ms left, poll would otherwise get 0 and
    // spin until the time is up. The cap of a minute keeps the value within an int, and the loop
    // simply works out the rest again.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    int ready = ::poll(watched.data(), watched.size(), static_cast<int>(std::min<long long>(wait, 60'000)));
    if (ready < 0 && errno != EINTR) return systemError("wait for the authorization answer");
    if (ready <= 0) continue;
    if (watched[1].revents) continue;  // woken by a cancel, seen at the top

    // A connection accepted below is read from the next round on.
    for (size_t i = pending.size(); i-- > 0;) {
      // Going from the back, an erase moves only entries already visited, so the remaining ones
      // still match their place in `watched`.
      if (!watched[i + 2].revents) continue;
      Pending& p = pending[i];
      char chunk[4096];
      ssize_t n = ::recv(p.fd.get(), chunk, sizeof chunk, 0);
      // Zero means the browser closed the connection and a negative value that reading failed;
      // neither gets an answer. With 16,000 bytes held, 500 more would pass 16,384 and get the
      // 431.
      if (n <= 0 || p.request.size() + static_cast<size_t>(n) > kLargestRequest) {
        if (n > 0) answer(p.fd.get(), 431, "Request Header Fields Too Large", kStrangerPage);
        pending.erase(pending.begin() + static_cast<long>(i));
        continue;
      }
      p.request.append(chunk, static_cast<size_t>(n));
      // The headers may come in several pieces, so nothing is judged before the blank line that
      // ends them.
      if (p.request.find("\r\n\r\n") == std::string::npos) continue;
      auto query = targetOf(p.request);
      if (!query || query->path != "/callback") {
        answer(p.fd.get(), query ? 404 : 405, query ? "Not Found" : "Method Not Allowed", kStrangerPage);
      } else if (query->value("state") != state || state.empty()) {
        // Not the answer to our request: a forged or stale one is ignored.
        answer(p.fd.get(), 400, "Bad Request", kStrangerPage);
      } else {
        // An answer without a code is returned as a success too; authorize turns it into an error.
        Callback callback{query->value("code"), query->value("error"), query->value("error_description")};
        answer(p.fd.get(), 200, "OK", callback.code.empty() ? kDeniedPage : kClosePage);
        return callback;
      }
      pending.erase(pending.begin() + static_cast<long>(i));
    }
    if (watched[0].revents) {
      // Empties the accept queue in one go; the listener is non-blocking, so accept fails once
      // nothing is left.
      while (true) {
        Fd connection(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.get() < 0) break;
        if (pending.size() >= 16) continue;  // more than any browser opens; the extra ones close
        pending.push_back({std::move(connection), {}, Clock::now() + kIdleConnection});
      }
    }
  }
}

}  // namespace zembra::oauth
