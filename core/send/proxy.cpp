#include "send/proxy.h"

#include <cstdlib>

namespace zembra::send {
namespace {

std::string firstSet(const Environment& environment, const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    auto value = environment(name);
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

ProxyChoice proxyFor(const Url& url, const Environment& environment) {
  ProxyChoice choice;
  if (isLoopbackHost(url.host)) return choice;
  choice.proxy = url.scheme == "https" ? firstSet(environment, "HTTPS_PROXY", "https_proxy")
                                       : firstSet(environment, "HTTP_PROXY", "http_proxy");
  if (choice.proxy.empty()) return choice;
  // A bare host:port means a plain HTTP proxy.
  if (choice.proxy.find("://") == std::string::npos) choice.proxy = "http://" + choice.proxy;
  choice.noProxy = firstSet(environment, "NO_PROXY", "no_proxy");
  return choice;
}

}  // namespace zembra::send
