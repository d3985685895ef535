// What a connection was: the HTTP version, the peer's address, whether it
// was reused and, over TLS, the protocol, cipher, ALPN and the peer's
// certificate chain, read from OpenSSL while the connection is in hand.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

namespace zembra::send {

struct PeerCertificate {
  std::string subject;
  std::string issuer;
  std::string validFrom, validTo;            // ISO 8601 in UTC
  std::vector<std::string> subjectAltNames;  // "DNS:localhost", "IP:127.0.0.1"
  std::string sha256;                        // of the DER bytes: upper-case hex pairs joined by ":"
};

struct TlsDetails {
  std::string protocol;                // "TLSv1.3"
  std::string cipher;                  // "TLS_AES_256_GCM_SHA384"
  std::string alpn;                    // "h2", "http/1.1", empty when none was agreed
  bool verified = false;               // the chain and the name were checked and held
  bool resumed = false;                // the handshake resumed an earlier session
  std::string clientCertificate;       // subject of the certificate offered, empty when none
  std::vector<PeerCertificate> chain;  // the peer's, its own first
};

struct ConnectionDetails {
  std::string httpVersion;  // "HTTP/1.1", "HTTP/2"
  std::string remoteAddress;
  int remotePort = 0;
  bool reused = false;
  std::string proxy;  // the proxy it went through, without credentials; empty when direct
  std::optional<TlsDetails> tls;
};

// Read in the header callback, while libcurl still holds the connection.
ConnectionDetails connectionOf(CURL* easy, bool verified);

}  // namespace zembra::send
