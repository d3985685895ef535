/*
 * Parses URLs and redirect targets with libcurl and answers questions about hosts and origins.
 * parseUrl and resolveReference both load a libcurl handle and pass it to fromHandle, which fills
 * the Url. The authority is cut from the written text separately, since the handle does not keep
 * the user's spelling. UrlMemo puts a one-entry cache in front of parseUrl.
 */
#include "send/url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "send/curl.h"

namespace zembra::send {
namespace {

// The cast matters where char is signed: bytes of UTF-8 text would be negative and count as below
// 0x20. Rejecting NUL here also means the later c_str() calls pass the whole text.
bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// host[:port] as the user wrote it: between "//" and the path, without
// credentials. Empty when the text has no authority.
std::string writtenAuthority(std::string_view text) {
  auto slashes = text.find("//");
  if (slashes == std::string_view::npos) return {};
  std::string_view rest = text.substr(slashes + 2);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  return std::string(rest);
}

// Spaces are not allowed on the wire; everything else is sent as written.
std::string escapeSpaces(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

// Changes the handle: credentials are read first and then removed, so the order of these steps
// matters.
Result<Url> fromHandle(CURLU* handle, std::string authority) {
  Url url;
  // Lower case is needed because port() and sameOrigin() compare the scheme exactly.
  url.scheme = text::asciiLower(curl::urlPart(handle, CURLUPART_SCHEME));
  url.host = curl::urlPart(handle, CURLUPART_HOST);
  if (url.host.empty() || authority.empty()) return plainError("the URL has no host");
  url.port = curl::urlPart(handle, CURLUPART_PORT);
  char* user = nullptr;
  url.hasCredentials = curl_url_get(handle, CURLUPART_USER, &user, CURLU_URLDECODE) == CURLUE_OK;
  curl::Text userText(user);
  if (url.hasCredentials) {
    url.user = user ? user : "";
    url.password = curl::urlPart(handle, CURLUPART_PASSWORD, CURLU_URLDECODE);
  }
  // The normal form is what the transport is given, so credentials (sent as a
  // header instead) and the fragment (never sent) are left out of it.
  curl_url_set(handle, CURLUPART_USER, nullptr, 0);
  curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(handle, CURLUPART_FRAGMENT, nullptr, 0);
  std::string normal = curl::urlPart(handle, CURLUPART_URL, CURLU_PUNYCODE);
  // Falls back to the host as written when no punycode form can be produced.
  if (normal.empty()) normal = curl::urlPart(handle, CURLUPART_URL);
  if (normal.empty()) return plainError("the URL cannot be written out");
  url.normal = escapeSpaces(std::move(normal));
  url.authority = std::move(authority);
  return url;
}

}  // namespace

Result<Url> parseUrl(std::string_view text) {
  if (hasControlCharacter(text)) return plainError("the URL holds a control character");
  curl::Url handle(curl_url());
  if (!handle) return plainError("out of memory");
  std::string copy(text);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(),
                              CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS);
  if (rc != CURLUE_OK) return plainError(curl_url_strerror(rc));
  return fromHandle(handle.get(), writtenAuthority(text));
}

// The lock is not held while parsing, so two threads may parse the same text and the later one's
// result stays. Text and URL are replaced together under the lock; failures are not kept.
Result<Url> UrlMemo::parse(std::string_view text) {
  {
    std::lock_guard lock(mu_);
    if (url_ && text_ == text) return *url_;
  }
  auto url = parseUrl(text);
  if (!url) return url;
  std::lock_guard lock(mu_);
  text_ = text;
  url_ = *url;
  return url;
}

// The base is loaded first, and libcurl then resolves the reference against it. As base.normal has
// no credentials, a relative reference yields none either.
Result<Url> resolveReference(const Url& base, std::string_view reference) {
  if (hasControlCharacter(reference)) return plainError("the location holds a control character");
  curl::Url handle(curl_url());
  if (!handle) return plainError("out of memory");
  if (curl_url_set(handle.get(), CURLUPART_URL, base.normal.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return plainError("the previous URL cannot be read again");
  std::string copy(reference);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(),
                              CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS);
  if (rc != CURLUE_OK) return plainError(curl_url_strerror(rc));
  // A relative reference keeps the base's authority as the user wrote it.
  std::string authority = namesAuthority(reference) ? writtenAuthority(reference) : base.authority;
  return fromHandle(handle.get(), std::move(authority));
}

bool namesAuthority(std::string_view reference) {
  if (reference.starts_with("//")) return true;
  auto separator = reference.find("://");
  return separator != std::string_view::npos && separator < reference.find_first_of("/?#");
}

std::string port(const Url& url) {
  if (!url.port.empty()) return url.port;
  return url.scheme == "https" ? "443" : "80";
}

bool sameOrigin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && port(a) == port(b) && text::equalsIgnoringAsciiCase(a.host, b.host);
}

// Brackets and an IPv6 zone are removed first, since inet_pton accepts neither: "[fe80::1%25en0]"
// is tested as "fe80::1".
bool isIpLiteral(std::string_view host) {
  std::string bare(host);
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  if (auto zone = bare.find('%'); zone != std::string::npos) bare.resize(zone);
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, bare.c_str(), buffer) == 1 || inet_pton(AF_INET6, bare.c_str(), buffer) == 1;
}

bool isInvalidName(std::string_view host) {
  std::string lower = text::asciiLower(host);
  // One trailing dot only marks a fully qualified name, so "Foo.Invalid." matches too.
  if (lower.ends_with('.')) lower.pop_back();
  return lower == "invalid" || lower.ends_with(".invalid");
}

bool isLoopbackHost(std::string_view host) {
  std::string lower = text::asciiLower(host);
  if (lower.ends_with('.')) lower.pop_back();
  if (lower == "localhost" || lower.ends_with(".localhost")) return true;
  if (lower.size() >= 2 && lower.front() == '[' && lower.back() == ']') lower = lower.substr(1, lower.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, lower.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, lower.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // ::ffff:127.x.x.x
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace zembra::send
