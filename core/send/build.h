// The checks and header rules applied before a request leaves, and the order
// in which response headers are reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "send/records.h"
#include "send/url.h"

namespace zembra::send {

inline constexpr const char* kDefaultAcceptEncoding = "gzip, deflate, br, zstd";

// A request ready for the transport: everything on it is sent as it is.
struct Prepared {
  std::string method;  // upper case, a valid token
  Url url;
  std::vector<Header> headers;                // canonical names, in the order they are sent
  std::optional<std::string> host;            // the Host sent in place of the URL's
  std::optional<std::string> body;            // absent: no body and no Content-Length
  std::optional<std::vector<FormPart>> form;  // checked: every file readable, every type one line
  std::optional<std::string> file;            // checked readable
  std::optional<Auth> auth;
  bool hasBody() const { return body || form || file; }
};

// Takes the request so that its body is moved, never copied; its URL is
// parsed through `urls`.
Result<Prepared> buildRequest(std::string_view userAgent, Request request, UrlMemo& urls);

// "content-type" -> "Content-Type"; a name with characters a header name may
// not hold is returned unchanged.
std::string canonicalName(std::string_view name);
bool isToken(std::string_view text);

// Names sorted by their canonical form, each value in arrival order, names in
// lower case.
std::vector<Header> headerList(const std::vector<Header>& received);

}  // namespace zembra::send
