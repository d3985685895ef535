// The proxy for one request, from the usual environment variables read at the
// time of the request (libcurl alone would ignore an upper-case HTTP_PROXY).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "send/transport.h"
#include "send/url.h"

namespace zembra::send {

using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own variables.
std::optional<std::string> processVariable(const char* name);

struct ProxyChoice {
  std::string proxy;               // empty: connect directly
  std::string noProxy;             // NO_PROXY as given, for the transport to match
  std::string username, password;  // a chosen proxy's own credentials, beside any in its URL
};

// HTTPS_PROXY/https_proxy for https, HTTP_PROXY/http_proxy otherwise, the
// upper-case form first; never a proxy for localhost or a loopback address.
ProxyChoice proxyFor(const Url& url, const Environment& environment);
// The same under the request's own proxy settings.
ProxyChoice proxyFor(const Url& url, const ProxySettings& settings, const Environment& environment);

// A custom proxy address that cannot be used, in words for the user.
std::optional<std::string> proxyProblem(const ProxySettings& settings);
// The proxy as the response names it: scheme, host and port, no credentials.
std::string proxyShown(const std::string& proxy);

}  // namespace zembra::send
