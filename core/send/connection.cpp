/*
 * Reads the facts of a connection off a libcurl easy handle and, when its TLS is OpenSSL's, off
 * the SSL object behind it. connectionOf asks libcurl for the version, address, port and connect
 * count, then hands the SSL object to tlsOf, which describes the peer's certificates one by one.
 * The results are copied into strings and numbers, so they outlive the handle. A fact that cannot
 * be read leaves its field empty or at its default instead of failing the call.
 */
#include "send/connection.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

#include "send/certificates.h"

namespace zembra::send {
namespace {

std::string httpVersionText(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0:
      return "HTTP/1.0";
    case CURL_HTTP_VERSION_1_1:
      return "HTTP/1.1";
    case CURL_HTTP_VERSION_2_0:
      return "HTTP/2";
    case CURL_HTTP_VERSION_3:
      return "HTTP/3";
    default:
      return {};
  }
}

std::string isoTime(const ASN1_TIME* time) {
  std::tm parts{};
  // ASN1_TIME_to_tm gives the time in GMT, which is why the format can end in a literal Z.
  if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string addressText(const ASN1_OCTET_STRING* address) {
  char text[INET6_ADDRSTRLEN] = {};
  int family = address->length == 4 ? AF_INET : address->length == 16 ? AF_INET6 : 0;
  if (!family || !inet_ntop(family, address->data, text, sizeof text)) return {};
  return text;
}

std::vector<std::string> alternativeNames(X509* cert) {
  std::vector<std::string> names;
  // This is a decoded copy that belongs to the caller, hence the free at the end; null when the
  // extension is absent or does not decode.
  auto* general = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (!general) return names;
  for (int i = 0; i < sk_GENERAL_NAME_num(general); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(general, i);
    auto text = [](const ASN1_IA5STRING* s) {
      // The length is passed along because an ASN.1 string may hold zero bytes.
      return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    };
    switch (name->type) {
      case GEN_DNS:
        names.push_back("DNS:" + text(name->d.dNSName));
        break;
      case GEN_IPADD:
        names.push_back("IP:" + addressText(name->d.iPAddress));
        break;
      case GEN_EMAIL:
        names.push_back("email:" + text(name->d.rfc822Name));
        break;
      case GEN_URI:
        names.push_back("URI:" + text(name->d.uniformResourceIdentifier));
        break;
      default:
        break;
    }
  }
  GENERAL_NAMES_free(general);
  return names;
}

std::string fingerprint(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (X509_digest(cert, EVP_sha256(), digest, &size) != 1) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // A SHA-256 digest of 32 bytes takes 64 hex digits and 31 colons, 95 characters, so 96 reserved
  // are enough.
  out.reserve(size * 3);
  for (unsigned int i = 0; i < size; ++i) {
    if (i > 0) out += ':';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xf];
  }
  return out;
}

PeerCertificate describe(X509* cert) {
  PeerCertificate out;
  out.subject = distinguishedName(X509_get_subject_name(cert));
  out.issuer = distinguishedName(X509_get_issuer_name(cert));
  out.validFrom = isoTime(X509_get0_notBefore(cert));
  out.validTo = isoTime(X509_get0_notAfter(cert));
  out.subjectAltNames = alternativeNames(cert);
  out.sha256 = fingerprint(cert);
  return out;
}

TlsDetails tlsOf(SSL* ssl, bool verified) {
  TlsDetails tls;
  tls.protocol = SSL_get_version(ssl);
  if (const char* cipher = SSL_get_cipher_name(ssl)) tls.cipher = cipher;
  const unsigned char* alpn = nullptr;
  unsigned int alpnSize = 0;
  // The protocol name comes back as a pointer into the SSL object with a length and no terminator.
  SSL_get0_alpn_selected(ssl, &alpn, &alpnSize);
  if (alpn) tls.alpn.assign(reinterpret_cast<const char*>(alpn), alpnSize);
  tls.verified = verified;
  tls.resumed = SSL_session_reused(ssl) == 1;
  if (X509* own = SSL_get_certificate(ssl)) tls.clientCertificate = distinguishedName(X509_get_subject_name(own));
  // A resumed session may not carry the chain again; its own certificate it keeps.
  if (STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl); chain && sk_X509_num(chain) > 0) {
    for (int i = 0; i < sk_X509_num(chain); ++i) tls.chain.push_back(describe(sk_X509_value(chain, i)));
  } else if (X509* peer = SSL_get1_peer_certificate(ssl)) {
    // The get1 call took a reference of its own, which must be given back; the certificates above
    // are only borrowed.
    tls.chain.push_back(describe(peer));
    X509_free(peer);
  }
  return tls;
}

}  // namespace

ConnectionDetails connectionOf(CURL* easy, bool verified) {
  ConnectionDetails details;
  long version = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
  details.httpVersion = httpVersionText(version);
  char* address = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address) details.remoteAddress = address;
  long port = 0;
  curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port);
  details.remotePort = static_cast<int>(port);
  long connects = 0;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
  // libcurl counts the new connections this transfer had to open, so zero means it ran on an
  // existing one.
  details.reused = connects == 0;
  curl_tlssessioninfo* session = nullptr;
  // The internals pointer is an SSL* only under the OpenSSL backend, so the backend is checked
  // before the cast; otherwise tls stays unset.
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session &&
      session->backend == CURLSSLBACKEND_OPENSSL && session->internals)
    details.tls = tlsOf(static_cast<SSL*>(session->internals), verified);
  return details;
}

}  // namespace zembra::send
