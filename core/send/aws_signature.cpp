#include "send/aws_signature.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "base/crypto.h"

namespace zembra::send::aws {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Every byte but the unreserved ones as %XX with upper-case digits; "/" kept
// when `keepSlash`.
std::string uriEncode(std::string_view text, bool keepSlash) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte) || (keepSlash && c == '/')) {
      out += c;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xf];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded; a "%" that starts none stays as it is. `plusIsSpace`
// for query parts, which forms write with "+" for a space.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
  }
  return out;
}

// Dot segments removed and empty segments dropped, a trailing slash kept.
std::string normalizedPath(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") {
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
  bool trailing = !path.empty() && (path.back() == '/' || path.ends_with("/.") || path.ends_with("/.."));
  if (out.empty() || trailing) out += '/';
  return out;
}

std::string canonicalUri(std::string_view path, std::string_view service) {
  if (path.empty()) return "/";
  // S3 signs the path as it stands; every other service signs it normalised
  // and encoded once more than it was sent.
  if (service == "s3") return uriEncode(percentDecode(path, false), true);
  return uriEncode(normalizedPath(path), true);
}

std::string canonicalQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string_view part = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!part.empty()) {
      size_t equals = part.find('=');
      std::string_view key = part.substr(0, equals);
      std::string_view value = equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1);
      pairs.emplace_back(uriEncode(percentDecode(key, true), false), uriEncode(percentDecode(value, true), false));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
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

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Trimmed, with each run of spaces inside written as one.
std::string canonicalValue(std::string_view value) {
  std::string out;
  bool space = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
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
  size_t length = std::strftime(text, sizeof text, format, &utc);
  return std::string(text, length);
}

std::string scopeOf(std::string_view date, const Credentials& credentials) {
  return std::string(date) + "/" + std::string(credentials.region) + "/" + std::string(credentials.service) +
         "/aws4_request";
}

}  // namespace

Canonical canonicalRequest(const Message& message, std::string_view payloadHash, std::string_view service) {
  std::map<std::string, std::string> headers;  // lower-case name -> values joined, in name order
  for (const Header& header : message.headers) {
    auto [at, fresh] = headers.try_emplace(lowerCase(header.name), canonicalValue(header.value));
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
  canonical.request = std::string(message.method) + "\n" + canonicalUri(message.path, service) + "\n" +
                      canonical.query + "\n" + lines + "\n" + canonical.signedHeaders + "\n" +
                      std::string(payloadHash);
  return canonical;
}

std::string signatureOf(std::string_view canonicalRequest, std::string_view amzDate, const Credentials& credentials) {
  const std::string date(amzDate.substr(0, 8));
  const std::string stringToSign = std::string(kAlgorithm) + "\n" + std::string(amzDate) + "\n" + scopeOf(date, credentials) +
                                   "\n" + crypto::hex(crypto::sha256(canonicalRequest));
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
  signature.query = std::move(canonical.query);
  signature.canonicalRequest = std::move(canonical.request);
  const std::string scope = scopeOf(amzDate.substr(0, 8), credentials);
  signature.headers.push_back({"Authorization", std::string(kAlgorithm) + " Credential=" +
                                                    std::string(credentials.accessKey) + "/" + scope +
                                                    ", SignedHeaders=" + canonical.signedHeaders + ", Signature=" +
                                                    signatureOf(signature.canonicalRequest, amzDate, credentials)});
  return signature;
}

}  // namespace zembra::send::aws
