// The loopback redirect of RFC 8252 for the authorization code flow: a
// listener on 127.0.0.1 only, at a port the system picks, kept for one
// authorization answer and closed with this object.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/cancel.h"
#include "base/result.h"

namespace zembra::oauth {

// What the authorization server sent back through the browser.
struct Callback {
  std::string code;
  std::string error;  // "access_denied" and the like; empty with a code
  std::string errorDescription;
};

class Loopback {
 public:
  using Clock = std::chrono::steady_clock;

  static Result<std::unique_ptr<Loopback>> open();
  ~Loopback();
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/callback".
  std::string redirectUri() const;

  // Serves the browser until a request for /callback carries `state`, and
  // answers it with a page saying the window can be closed. Requests for
  // other paths, or with another state, are refused and waiting goes on. Ends
  // early when the context is cancelled or `deadline` passes.
  Result<Callback> wait(CancelToken& context, std::string_view state, Clock::time_point deadline);

 private:
  Loopback(int listener, int port, int wakeRead, int wakeWrite);

  int listener_;
  int port_;
  int wakeRead_, wakeWrite_;  // a cancel writes a byte here to end the wait at once
};

}  // namespace zembra::oauth
