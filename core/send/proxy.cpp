#include "send/proxy.h"

#include <algorithm>
#include <cstdlib>

namespace zembra::send {
namespace {

// A variable set to an empty string counts as unset, so an empty HTTPS_PROXY lets https_proxy
// decide. With neither set the result is empty.
std::string firstSet(const Environment& environment, const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    auto value = environment(name);
    if (value && !value->empty()) return *value;
  }
  return {};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Whether a bypass list names the host: "*", the host itself, or a domain
// above it (a leading dot optional). Address ranges are left to libcurl,
// which is handed the list as well.
bool listNames(std::string_view list, std::string_view host) {
  // Each pass takes one entry and one separator, so "a, b" yields an empty entry between the comma
  // and the space, which is skipped.
  while (!list.empty()) {
    size_t end = list.find_first_of(", ");
    std::string_view entry = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (equalsIgnoringCase(entry, host)) return true;
    // The dot before the suffix must be there: "example.com" names "api.example.com" but not
    // "myexample.com". The length test comes first because the index would otherwise wrap below
    // zero.
    if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
        equalsIgnoringCase(host.substr(host.size() - entry.size()), entry))
      return true;
  }
  return false;
}

}  // namespace

// Copied at once, because a later change to the environment may overwrite what getenv points to.
std::optional<std::string> processVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

ProxyChoice proxyFor(const Url& url, const ProxySettings& settings, const Environment& environment) {
  switch (settings.mode) {
    case ProxyMode::Environment:
      return proxyFor(url, environment);
    case ProxyMode::None:
      return {};
    case ProxyMode::Custom:
      break;
  }
  ProxyChoice choice;
  if (isLoopbackHost(url.host) || settings.url.empty()) return choice;
  choice.proxy = settings.url.find("://") == std::string::npos ? "http://" + settings.url : settings.url;
  choice.noProxy = settings.bypass;
  if (listNames(choice.noProxy, url.host)) return {};
  choice.username = settings.username;
  choice.password = settings.password;
  return choice;
}

std::optional<std::string> proxyProblem(const ProxySettings& settings) {
  if (settings.mode != ProxyMode::Custom) return std::nullopt;
  const std::string& written = settings.url;
  if (written.find_first_not_of(" \t") == std::string::npos)
    return "Enter the proxy's address, like http://proxy.example:3128.";
  auto url = parseUrl(written.find("://") == std::string::npos ? "http://" + written : written);
  bool known = url && (url->scheme == "http" || url->scheme == "https" || url->scheme == "socks4" ||
                       url->scheme == "socks4a" || url->scheme == "socks5" || url->scheme == "socks5h");
  // A space is refused anywhere in the address, whatever parseUrl made of it.
  if (!known || written.find(' ') != std::string::npos)
    return "The proxy address \"" + written + "\" is not one Zembra can use. Write it like http://proxy.example:3128.";
  return std::nullopt;
}

std::string proxyShown(const std::string& proxy) {
  if (proxy.empty()) return {};
  auto url = parseUrl(proxy);
  if (!url) return {};
  // libcurl's own default port for a proxy written without one.
  std::string number = !url->port.empty() ? url->port : url->scheme == "https" ? "443" : "1080";
  return url->scheme + "://" + url->host + ":" + number;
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
  if (listNames(choice.noProxy, url.host)) return {};
  return choice;
}

}  // namespace zembra::send
