// AWS Signature version 4: the canonical request, the string to sign and the
// headers that carry the signature. The query is signed sorted, as the
// algorithm asks, and the request is then sent with that same query.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "send/records.h"

namespace zembra::send::aws {

struct Credentials {
  std::string_view accessKey;
  std::string_view secretKey;
  std::string_view sessionToken;  // empty without temporary credentials
  std::string_view region;
  std::string_view service;
};

struct Message {
  std::string_view method;
  std::string_view path;        // as in the request line
  std::string_view query;       // as in the request line, without the "?"
  std::vector<Header> headers;  // every header to sign, Host among them
  std::string_view body;
};

struct Signature {
  std::string query;             // the canonical query, which the request line must then carry
  std::vector<Header> headers;   // to send besides the message's own, Authorization last
  std::string canonicalRequest;  // what was signed, for tests and explanations
};

Signature sign(const Message& message, const Credentials& credentials, std::chrono::system_clock::time_point at);

// The two steps of sign(), for a receiver that checks a signature: the
// canonical request of a message whose headers are exactly the signed ones,
// and the signature of a canonical request at `amzDate` (20150830T123600Z).
struct Canonical {
  std::string request;
  std::string signedHeaders;  // "host;x-amz-date"
  std::string query;
};
Canonical canonicalRequest(const Message& message, std::string_view payloadHash, std::string_view service);
std::string signatureOf(std::string_view canonicalRequest, std::string_view amzDate, const Credentials& credentials);

}  // namespace zembra::send::aws
