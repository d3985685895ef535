// The proxy a request takes, from the usual environment variables. Requests
// to this machine never take one.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zembra::account {

using Environment = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> processVariable(const char* name);

struct ProxyChoice {
  std::string proxy;    // "" for a direct connection
  std::string noProxy;  // the hosts that bypass it, in libcurl's list form
};

// HTTPS_PROXY for https, HTTP_PROXY for http (the upper-case name first, then
// the lower-case one) and NO_PROXY likewise; a loopback host goes direct.
ProxyChoice proxyFor(const std::string& scheme, const std::string& host, const Environment& environment);

}  // namespace zembra::account
