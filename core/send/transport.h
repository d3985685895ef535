// How one send reaches its server: certificates, time-outs, redirects, the
// HTTP version, the proxy and cookies. Every member defaults to what a send
// did before these could be chosen, so a request that carries no transport
// record is sent as it always was.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/value.h"
#include "send/body_buffer.h"

namespace zembra::send {

enum class HttpVersion {
  Automatic,           // HTTP/2 when TLS negotiates it, HTTP/1.1 otherwise
  Http11,              // HTTP/1.1 only, also offered so in ALPN
  Http2,               // HTTP/2 through ALPN, or by upgrade over plain http
  Http2PriorKnowledge  // HTTP/2 from the first byte, without negotiation
};

enum class ProxyMode {
  Environment,  // the usual variables, read for each request
  None,
  Custom
};

struct ProxySettings {
  ProxyMode mode = ProxyMode::Environment;
  std::string url;  // Custom: scheme, host and port
  std::string username;
  std::string password;
  std::string bypass;  // Custom: hosts never proxied, separated by commas
};

// Certificate material: text given inline (PEM, or base64 of a binary file),
// or a file or folder read when the request is sent.
struct Material {
  enum class Kind { Pem, Base64, File, Folder };
  Kind kind = Kind::Pem;
  std::string value;  // the text, or the path
};

// A client certificate offered to one host (and port): PEM certificate and
// key, or a PKCS#12 bundle; the passphrase opens whichever is encrypted.
struct ClientCertificate {
  std::string host;  // a name, or "*.domain" for every name under domain
  std::string port;  // empty: any port
  std::optional<Material> certificate, key, pkcs12;
  std::string passphrase;
};

struct TransportOptions {
  bool verify = true;
  std::chrono::milliseconds timeout = std::chrono::minutes(5);          // 0: none
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);  // 0: none
  bool followRedirects = true;
  int maxRedirects = 10;
  HttpVersion httpVersion = HttpVersion::Automatic;
  ProxySettings proxy;
  bool cookies = true;
  std::vector<Material> caCertificates;  // trusted besides the system's
  std::vector<ClientCertificate> clientCertificates;
  // The most decoded bytes of a body kept in the cache folder; a compressed
  // bomb stops here.
  uint64_t streamedLimit = kStreamedLimit;
};

inline constexpr int kMaxRedirectsAllowed = 1000;
inline constexpr int64_t kMostStreamedLimitMb = int64_t{1} << 20;  // a tebibyte

// The record as the page sends it; every member may be left out. A malformed
// record is a plain error naming the member, as the rest of the request's are.
Result<TransportOptions> transportFromJson(const json::Value& value);

// The client certificate for a URL's host and port, the first that matches.
const ClientCertificate* clientCertificateFor(const std::vector<ClientCertificate>& certificates, std::string_view host,
                                              std::string_view port);

}  // namespace zembra::send
