// Absolute http(s) URLs as the engine sends them, parsed with libcurl's URL
// API so that what is checked here is exactly what the transport will use.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::send {

struct Url {
  std::string scheme;  // lower case
  std::string host;    // as libcurl reads it; IPv6 literals keep their brackets
  std::string port;    // as written, empty when none was
  std::string user;    // percent-decoded credentials written before the host
  std::string password;
  bool hasCredentials = false;
  std::string normal;     // the normal form, without credentials or fragment
  std::string authority;  // host[:port] exactly as written in the text
};

// Fails with the reason as a lower-case phrase; callers decide the message.
Result<Url> parseUrl(std::string_view text);
// The latest URL parsed, kept: a user sends one address over and over while
// working on a request, and libcurl's parse costs about as much as the rest
// of our work on a send. Safe to share between sending threads.
class UrlMemo {
 public:
  Result<Url> parse(std::string_view text);

 private:
  std::mutex mu_;
  std::string text_;
  std::optional<Url> url_;
};

// A Location value read against the URL of the request that received it.
Result<Url> resolveReference(const Url& base, std::string_view reference);

// True when a reference names a host of its own: "//host/x" and
// "scheme://host/x" do, "/x", "x" and "?q" do not.
bool namesAuthority(std::string_view reference);

// The written port, else "443" for https and "80" for anything else.
std::string port(const Url& url);
// Same scheme, host (ignoring letter case) and port.
bool sameOrigin(const Url& a, const Url& b);

bool isIpLiteral(std::string_view host);
// "localhost", a name under .localhost, or an address in 127.0.0.0/8 or ::1.
bool isLoopbackHost(std::string_view host);
// A name under the reserved top-level domain "invalid", which never resolves.
bool isInvalidName(std::string_view host);

}  // namespace zembra::send
