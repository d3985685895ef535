// Turns a failed exchange into one coded sentence for the user.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::send {

inline constexpr ErrorTag kCancelledSend{"the send was cancelled"};
inline constexpr ErrorTag kRedirectLimit{"stopped at the most redirects allowed"};
inline constexpr ErrorTag kDeadline{"the send took longer than its deadline"};
inline constexpr ErrorTag kHeadTooLarge{"the response head is too large"};

// What is known about a failure: libcurl's result with the OS error number
// and error buffer, or an error of our own (tagged or plain) in `cause`.
struct Failure {
  CURLcode code = CURLE_OK;
  long osErrno = 0;
  std::string detail;     // libcurl's error buffer, empty when it said nothing
  std::string lookedUp;   // the name being resolved (a proxy's, when resolving it failed)
  bool answered = false;  // the answer's status line had arrived
  long proxyStatus = 0;   // the proxy's answer to CONNECT, when it refused the tunnel
  std::string proxy;      // the proxy in use, as shown (no credentials); empty when direct
  Error cause;            // our own error when code is CURLE_OK
};

// `sentUrl` is the URL the user sent, before any redirect.
Error explain(const Failure& failure, std::string_view sentUrl);

}  // namespace zembra::send
