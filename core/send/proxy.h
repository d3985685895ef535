// The proxy for one request, from the usual environment variables read at the
// time of the request (libcurl alone would ignore an upper-case HTTP_PROXY).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "send/url.h"

namespace zembra::send {

using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own variables.
std::optional<std::string> processVariable(const char* name);

struct ProxyChoice {
  std::string proxy;    // empty: connect directly
  std::string noProxy;  // NO_PROXY as given, for the transport to match
};

// HTTPS_PROXY/https_proxy for https, HTTP_PROXY/http_proxy otherwise, the
// upper-case form first; never a proxy for localhost or a loopback address.
ProxyChoice proxyFor(const Url& url, const Environment& environment);

}  // namespace zembra::send
