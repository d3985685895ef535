#include "account/address.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include "json/write.h"
#include "send/curl.h"

namespace zembra::account {
namespace {

// Any scheme is parsed, so that a wrong one is reported as such rather than
// as an unreadable address.
curl::Url parseUrl(const std::string& text) {
  curl::Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return {};
  return url;
}

Error notAnAddress(std::string_view base) {
  std::string quoted;
  json::writeString(quoted, base);
  return plainError(quoted + " is not an API address");
}

}  // namespace

bool loopback(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  // An IPv4 address written in its IPv6 form is the same machine.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

Result<std::string> checkBase(std::string_view base) {
  std::string text(base);
  curl::Url url = parseUrl(text);
  if (!url) return notAnAddress(base);
  std::string host = curl::urlPart(url.get(), CURLUPART_HOST);
  if (host.empty()) return notAnAddress(base);
  std::string scheme = curl::urlPart(url.get(), CURLUPART_SCHEME);
  if (scheme != "https" && !(scheme == "http" && loopback(host))) return plainError("the API address must use https");
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace zembra::account
