// Certificate material made ready for libcurl: the CA certificates trusted
// besides the system's, as one bundle, and a client certificate checked
// before it is offered, so that a wrong passphrase or a key that does not
// match says so in plain words instead of failing somewhere in the handshake.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "send/transport.h"

namespace zembra::send {

// What libcurl is given for a client certificate: always PEM, the key
// unencrypted in memory, so libcurl needs no passphrase of its own.
struct PreparedCertificate {
  std::string chain;  // the certificate, then any intermediate ones
  std::string key;
  std::string subject;  // shown with the response
};

// A name as RFC 2253 writes it ("CN=localhost,O=Example"), UTF-8 kept.
std::string distinguishedName(const X509_NAME* name);

// Files and folders named by certificate settings are read with this bound.
inline constexpr size_t kMaxCertificateFileBytes = 10 * 1024 * 1024;

// Caches what takes work to make (a bundle of the system's CAs and the
// user's, a PKCS#12 bundle opened), keyed by the material itself, so a send
// with unchanged settings reuses it. Safe for concurrent use.
class CertificateStore {
 public:
  // `systemBundle`: the CA file libcurl would use; read only when CAs are added.
  explicit CertificateStore(std::string systemBundle);

  // The PEM bundle for CURLOPT_CAINFO_BLOB; nullptr when no CA was added.
  Result<std::shared_ptr<const std::string>> caBundle(const std::vector<Material>& added);
  // `where` names the host for messages ("localhost:8443").
  Result<std::shared_ptr<const PreparedCertificate>> prepare(const ClientCertificate& certificate,
                                                             const std::string& where);

 private:
  std::string systemBundle_;
  std::mutex mu_;
  std::string bundleKey_;
  std::shared_ptr<const std::string> bundle_;
  std::vector<std::pair<std::string, std::shared_ptr<const PreparedCertificate>>> prepared_;  // newest last
};

// The bytes of one piece of material: inline text, base64 decoded, or a file
// read; a folder gives the certificates of its files, one after the other.
Result<std::string> materialBytes(const Material& material, std::string_view what);

}  // namespace zembra::send
