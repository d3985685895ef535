// One HTTP exchange with the account service over libcurl: no redirects
// followed, a total time limit, the answer's body read up to a cap, and the
// transfer torn down as soon as the call's context is cancelled.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/result.h"

namespace zembra::account {

// The exchange produced no readable answer: no connection, a time-out, a
// broken transfer or a cancelled call.
inline constexpr ErrorTag kNoAnswer{"no answer from the account service"};

inline constexpr size_t kAnswerLimit = 1 << 20;

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
  std::chrono::milliseconds limit{45000};
};

struct HttpAnswer {
  long status = 0;
  std::string body;  // at most kAnswerLimit bytes; the rest is never read
};

// kNoAnswer when no answer arrived; other errors when the request could not
// be made at all.
Result<HttpAnswer> exchange(CancelToken& context, const HttpRequest& request);

}  // namespace zembra::account
