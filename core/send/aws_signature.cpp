/*
 * Computes an AWS Signature v4 and returns the headers and query to send with the request. sign()
 * copies the message, adds its own headers to the copy and has canonicalRequest() write it in
 * canonical form; signatureOf() then signs the hash of that text with a key derived from the
 * secret. Headers to be signed must be in the copy before canonicalRequest() runs, and
 * Authorization comes last because it carries the result. No state is kept between calls.
 */
#include "send/aws_signature.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "base/crypto.h"
#include "base/percent.h"

namespace zembra::send::aws {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

// The algorithm's encoding: every byte but A-Z a-z 0-9 - _ . ~ escaped.
std::string uriEncode(std::string_view text, bool keepSlash) { return percent::encode(text, keepSlash ? "/" : ""); }

// Dot segments removed and empty segments dropped, a trailing slash kept.
std::string normalizedPath(std::string_view path) {
  // The list works as a stack: "/a/./b/../c" pushes a, skips ".", pushes b, pops it at ".." and
  // pushes c, giving "/a/c".
  std::vector<std::string_view> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") {
      // A ".." with nothing left to remove is ignored, so "/../a" gives "/a".
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (std::string_view segment : segments) {
    out += '/';
    out += segment;
  }
  // The segments no longer show how the path ended, so the original is asked: "/a/b/.." leaves
  // only a and becomes "/a/".
  bool trailing = !path.empty() && (path.back() == '/' || path.ends_with("/.") || path.ends_with("/.."));
  if (out.empty() || trailing) out += '/';
  return out;
}

std::string canonicalUri(std::string_view path, std::string_view service) {
  if (path.empty()) return "/";
  // S3 signs the path as it stands; every other service signs it normalised
  // and encoded once more than it was sent.
  if (service == "s3") return uriEncode(percent::decode(path), true);
  // The path is already escaped, so its percent signs are escaped again: "/a%20b" is signed as
  // "/a%2520b".
  return uriEncode(normalizedPath(path), true);
}

// The query's pairs read as a form writes them ("+" a space), encoded anew
// and sorted by name, then value.
std::string canonicalQuery(std::string_view query) {
  percent::Pairs pairs = percent::decodeForm(query);
  for (auto& [key, value] : pairs) {
    key = uriEncode(key, false);
    value = uriEncode(value, false);
  }
  // Sorting must follow the encoding, as it changes the order: a name starting with "é" sorts
  // after "a" raw, but before it once it starts with "%".
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += key;
    out += '=';
    out += value;
  }
  return out;
}

// Each character passes through unsigned char because tolower is undefined for negative values
// other than EOF.
std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Trimmed, with each run of spaces inside written as one.
std::string canonicalValue(std::string_view value) {
  std::string out;
  bool space = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      // A blank is only noted here and written before the next other character, so leading and
      // trailing ones vanish: "  a  b " gives "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string timestamp(std::chrono::system_clock::time_point at, const char* format) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  // strftime returns 0 when the text does not fit, which would give an empty string; the one
  // format used here needs 16 characters.
  size_t length = std::strftime(text, sizeof text, format, &utc);
  return std::string(text, length);
}

// Used both in the string to sign and in the Credential field, which must agree; for example
// "20150830/us-east-1/iam/aws4_request".
std::string scopeOf(std::string_view date, const Credentials& credentials) {
  return std::string(date) + "/" + std::string(credentials.region) + "/" + std::string(credentials.service) +
         "/aws4_request";
}

}  // namespace

Canonical canonicalRequest(const Message& message, std::string_view payloadHash, std::string_view service) {
  std::map<std::string, std::string> headers;  // lower-case name -> values joined, in name order
  for (const Header& header : message.headers) {
    auto [at, fresh] = headers.try_emplace(lowerCase(header.name), canonicalValue(header.value));
    // Repeated names join in arrival order: "A: 1" and "a: 2" become "a:1,2".
    if (!fresh) at->second += "," + canonicalValue(header.value);
  }
  Canonical canonical;
  std::string lines;
  for (const auto& [name, value] : headers) {
    lines += name + ":" + value + "\n";
    if (!canonical.signedHeaders.empty()) canonical.signedHeaders += ';';
    canonical.signedHeaders += name;
  }
  canonical.query = canonicalQuery(message.query);
  // lines already ends in a newline, so the one added after it makes the blank line that closes
  // the header block.
  canonical.request = std::string(message.method) + "\n" + canonicalUri(message.path, service) + "\n" +
                      canonical.query + "\n" + lines + "\n" + canonical.signedHeaders + "\n" + std::string(payloadHash);
  return canonical;
}

std::string signatureOf(std::string_view canonicalRequest, std::string_view amzDate, const Credentials& credentials) {
  const std::string date(amzDate.substr(0, 8));
  const std::string stringToSign = std::string(kAlgorithm) + "\n" + std::string(amzDate) + "\n" +
                                   scopeOf(date, credentials) + "\n" + crypto::hex(crypto::sha256(canonicalRequest));
  // Each HMAC result is the key of the next, so the order date, region, service, terminator is
  // fixed. The steps pass on the result as it is; only the final signature is written in hex.
  std::string key = crypto::hmacSha256("AWS4" + std::string(credentials.secretKey), date);
  key = crypto::hmacSha256(key, credentials.region);
  key = crypto::hmacSha256(key, credentials.service);
  key = crypto::hmacSha256(key, "aws4_request");
  return crypto::hex(crypto::hmacSha256(key, stringToSign));
}

Signature sign(const Message& message, const Credentials& credentials, std::chrono::system_clock::time_point at) {
  Signature signature;
  const std::string amzDate = timestamp(at, "%Y%m%dT%H%M%SZ");
  Message signedMessage = message;
  // Adds a header to both the signed copy and the result, so what is signed is also sent. The copy
  // is made first, since the second push moves the strings away.
  auto addOwn = [&](std::string name, std::string value) {
    signedMessage.headers.push_back({name, value});
    signature.headers.push_back({std::move(name), std::move(value)});
  };
  addOwn("X-Amz-Date", amzDate);
  if (!credentials.sessionToken.empty()) addOwn("X-Amz-Security-Token", std::string(credentials.sessionToken));
  // A body hash the user gave (S3's UNSIGNED-PAYLOAD, say) is the one signed.
  std::string payloadHash;
  for (const Header& header : message.headers)
    if (lowerCase(header.name) == "x-amz-content-sha256") payloadHash = canonicalValue(header.value);
  if (payloadHash.empty()) {
    payloadHash = crypto::hex(crypto::sha256(message.body));
    // S3 refuses a request that does not say what its body hashes to.
    if (credentials.service == "s3") addOwn("X-Amz-Content-Sha256", payloadHash);
  }

  Canonical canonical = canonicalRequest(signedMessage, payloadHash, credentials.service);
  // Only query and request are moved out; signedHeaders is still needed for Authorization below.
  signature.query = std::move(canonical.query);
  signature.canonicalRequest = std::move(canonical.request);
  const std::string scope = scopeOf(amzDate.substr(0, 8), credentials);
  // Pushed directly, not through addOwn: this header holds the signature and cannot be part of
  // what is signed.
  signature.headers.push_back(
      {"Authorization", std::string(kAlgorithm) + " Credential=" + std::string(credentials.accessKey) + "/" + scope +
                            ", SignedHeaders=" + canonical.signedHeaders +
                            ", Signature=" + signatureOf(signature.canonicalRequest, amzDate, credentials)});
  return signature;
}

}  // namespace zembra::send::aws
