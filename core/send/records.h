// The send records that cross the bridge, and their JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/value.h"
#include "send/auth.h"
#include "send/connection.h"
#include "send/cookies.h"
#include "send/progress.h"
#include "send/transport.h"

namespace zembra::send {

struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};

struct Phase {
  std::string name;
  double ms = 0;
};

// A row of a multipart form: text, or a file read from disk as it is sent.
struct FormPart {
  std::string name;
  std::string value;                // a text row's
  std::optional<std::string> file;  // a file row's path
  std::string contentType;          // the row's own; empty: the default
};

// At most one of body, form and file is given.
struct Request {
  std::string method;
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;            // absent and empty both mean no body
  std::optional<std::vector<FormPart>> form;  // multipart/form-data
  std::optional<std::string> file;            // the path of a file sent as the whole body
  bool hasSecrets = false;
  // What the engine applies itself; absent when there is none or the headers carry it.
  std::optional<Auth> auth;
  // Absent: the client's defaults, which are the defaults of the record.
  std::optional<TransportOptions> transport;
};

// One request of a send and its answer: the first, then one for each
// redirect followed. Its phases are its own; a send's phases sum them.
struct Hop {
  std::string method;
  std::string url;
  int status = 0;
  double durationMs = 0;
  std::vector<Phase> phases;
  ConnectionDetails connection;
};

struct Response {
  int status = 0;
  std::vector<Header> headers;
  std::string body;
  std::string encoding;  // "utf-8" or "base64"
  double durationMs = 0;
  int64_t sizeBytes = 0;
  std::vector<Phase> phases;
  std::string redirectBlocked;  // left out of the JSON when empty
  std::vector<Hop> hops;
};

// Error codes the engine produces.
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kTooManyRedirects = "too_many_redirects";
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kUpstream = "upstream";
inline constexpr const char* kResponseTooLarge = "response_too_large";

inline constexpr const char* kCrossOriginWithSecrets = "cross-origin-with-secrets";

// A malformed record is a plain error naming the field.
Result<Request> requestFromJson(const json::Value& value);
json::Value toJson(Response response);
json::Value toJson(const Progress& progress);

// A cookie as the page and the store see it: expiry in seconds since 1970
// (null for a session cookie).
json::Value toJson(const Cookie& cookie);
Result<Cookie> cookieFromJson(const json::Value& value);

}  // namespace zembra::send
