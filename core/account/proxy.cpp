/*
 * Picks the proxy settings for a request from its scheme and host, reading variables through a
 * function passed in, so that a caller can supply its own environment.
 */
#include "account/proxy.h"

#include <cstdlib>

#include "account/address.h"

namespace zembra::account {
namespace {

std::string variable(const Environment& environment, const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    auto value = environment(name);
    // An empty variable counts as unset, so an empty HTTPS_PROXY still lets https_proxy apply.
    if (value && !value->empty()) return *value;
  }
  return {};
}

}  // namespace

std::optional<std::string> processVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

ProxyChoice proxyFor(const std::string& scheme, const std::string& host, const Environment& environment) {
  if (loopback(host)) return {};
  ProxyChoice choice;
  choice.proxy = scheme == "https" ? variable(environment, "HTTPS_PROXY", "https_proxy")
                                   : variable(environment, "HTTP_PROXY", "http_proxy");
  // Without a proxy there is nothing to bypass, so the list stays empty.
  if (!choice.proxy.empty()) choice.noProxy = variable(environment, "NO_PROXY", "no_proxy");
  return choice;
}

}  // namespace zembra::account
