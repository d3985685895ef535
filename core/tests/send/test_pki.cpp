/*
 * Builds the keys and certificates for TLS tests with OpenSSL and writes them out as files.
 * TestPki::create first fills in the paths, then makes each authority before the certificates it
 * signs, and writes files only once everything is signed. The certificates come from one function,
 * which varies issuer, use and dates, so each bad one differs from the good one in a known way.
 * Failed checks throw, and sharedPki runs the whole process once and hands the same set to every
 * caller.
 */
#include "test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace zembra::testing {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

// An elliptic-curve key is quick to generate, which matters because a set needs six of them.
Key newKey() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context names issuer and subject because some values are computed from them: "hash" reads
// the subject's public key, which must be set by then. X509_add_ext stores a copy, so the
// extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// Decides which extensions a certificate gets, and so what a verifier accepts it for.
enum class Use { Authority, Server, Client };

// Valid from `fromDays` to `toDays` days from now.
Cert makeCert(EVP_PKEY* key, const char* commonName, const char* altNames, X509* issuer, EVP_PKEY* issuerKey, Use use,
              long fromDays, long toDays, long serial) {
  Cert cert(X509_new());
  // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Offsets are in seconds from now. The expired certificate runs from -10 to -2 days, so its end
  // is -172800 seconds, two days ago.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), fromDays * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), toDays * 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // Without an issuer the certificate names itself as issuer, and below it is signed with its own
  // key. Pass issuer and issuerKey together, or the issuer name and the signature will not match.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (use == Use::Authority) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_ext_key_usage, use == Use::Server ? "serverAuth" : "clientAuth");
    // Client certificates pass null and get no alternative names. An authority never reaches this
    // line, so names given for one are ignored.
    if (altNames) addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
  }
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's length, or 0 when it fails.
  check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

void writeCert(const std::string& path, X509* cert) {
  FILE* file = std::fopen(path.c_str(), "w");
  check(file != nullptr, "open a certificate file");
  PEM_write_X509(file, cert);
  std::fclose(file);
}

// Without a passphrase the key is written as plain PEM; with one it is encrypted with AES-256-CBC.
// The cast is there because OpenSSL takes a pointer to non-const bytes.
void writeKey(const std::string& path, EVP_PKEY* key, const char* passphrase = nullptr) {
  FILE* file = std::fopen(path.c_str(), "w");
  check(file != nullptr, "open a key file");
  auto* pass = reinterpret_cast<unsigned char*>(const_cast<char*>(passphrase));
  PEM_write_PrivateKey(file, key, passphrase ? EVP_aes_256_cbc() : nullptr, pass,
                       passphrase ? static_cast<int>(std::strlen(passphrase)) : 0, nullptr, nullptr);
  std::fclose(file);
}

void writePkcs12(const std::string& path, EVP_PKEY* key, X509* cert, const char* passphrase) {
  // OpenSSL 3's defaults: AES-256 with PBKDF2 and an HMAC-SHA-256 MAC.
  PKCS12* bundle = PKCS12_create(passphrase, "client", key, cert, nullptr, 0, 0, 0, 0, 0);
  check(bundle != nullptr, "PKCS#12");
  // PKCS#12 is binary DER, not PEM text, hence the "b" in the mode.
  FILE* file = std::fopen(path.c_str(), "wb");
  check(file != nullptr, "open a PKCS#12 file");
  i2d_PKCS12_fp(file, bundle);
  std::fclose(file);
  PKCS12_free(bundle);
}

}  // namespace

// The directory must already exist, since opening a file does not create it.
TestPki TestPki::create(const std::string& dir) {
  TestPki pki;
  pki.dir = dir;
  pki.caFile = dir + "/ca.pem";
  pki.keyFile = dir + "/server.key";
  pki.goodCert = dir + "/good.pem";
  pki.expiredCert = dir + "/expired.pem";
  pki.otherHostCert = dir + "/other.pem";
  pki.selfSignedCert = dir + "/self.pem";

  pki.internalCaFile = dir + "/internal-ca.pem";
  pki.internalCert = dir + "/internal.pem";
  pki.clientCaFile = dir + "/client-ca.pem";
  pki.clientCert = dir + "/client.pem";
  pki.clientKey = dir + "/client.key";
  pki.encryptedClientKey = dir + "/client-encrypted.key";
  pki.clientP12 = dir + "/client.p12";
  pki.strangerKey = dir + "/stranger.key";
  pki.strangerCert = dir + "/stranger.pem";

  Key caKey = newKey();
  Cert ca = makeCert(caKey.get(), "Zembra Test CA", nullptr, nullptr, nullptr, Use::Authority, -1, 30, 1);
  // All server certificates use this key, so a test server can switch certificates and keep its
  // key file.
  Key serverKey = newKey();
  const char* names = "DNS:localhost,IP:127.0.0.1,DNS:proxied.test";
  Cert good = makeCert(serverKey.get(), "localhost", names, ca.get(), caKey.get(), Use::Server, -1, 30, 2);
  // Has the same key, names and issuer as the good one, so only the dates can make it fail.
  Cert expired = makeCert(serverKey.get(), "localhost", names, ca.get(), caKey.get(), Use::Server, -10, -2, 3);
  Cert other =
      makeCert(serverKey.get(), "other.example", "DNS:other.example", ca.get(), caKey.get(), Use::Server, -1, 30, 4);
  // Names and dates match the good certificate; what it lacks is a signature by the CA.
  Cert self = makeCert(serverKey.get(), "localhost", names, nullptr, nullptr, Use::Server, -1, 30, 5);

  // A second root, separate from the first: trusting ca.pem alone does not make its server
  // certificate valid.
  Key internalKey = newKey();
  Cert internal =
      makeCert(internalKey.get(), "Zembra Internal CA", nullptr, nullptr, nullptr, Use::Authority, -1, 30, 6);
  Cert internalServer = makeCert(serverKey.get(), "localhost", "DNS:localhost,IP:127.0.0.1", internal.get(),
                                 internalKey.get(), Use::Server, -1, 30, 7);

  Key clientCaKey = newKey();
  Cert clientCa = makeCert(clientCaKey.get(), "Zembra Client CA", nullptr, nullptr, nullptr, Use::Authority, -1, 30, 8);
  Key clientKey = newKey();
  Cert client = makeCert(clientKey.get(), "Zembra Test Client", nullptr, clientCa.get(), clientCaKey.get(), Use::Client,
                         -1, 30, 9);
  // Self-signed for client use, so it does not chain to the client CA although its dates and
  // purpose are right.
  Key strangerKey = newKey();
  Cert stranger = makeCert(strangerKey.get(), "Zembra Stranger", nullptr, nullptr, nullptr, Use::Client, -1, 30, 10);

  writeCert(pki.caFile, ca.get());
  writeKey(pki.keyFile, serverKey.get());
  writeCert(pki.goodCert, good.get());
  writeCert(pki.expiredCert, expired.get());
  writeCert(pki.otherHostCert, other.get());
  writeCert(pki.selfSignedCert, self.get());
  writeCert(pki.internalCaFile, internal.get());
  writeCert(pki.internalCert, internalServer.get());
  writeCert(pki.clientCaFile, clientCa.get());
  writeCert(pki.clientCert, client.get());
  writeKey(pki.clientKey, clientKey.get());
  // The same key as the plain file, so either one fits the client certificate.
  writeKey(pki.encryptedClientKey, clientKey.get(), kPassphrase);
  writePkcs12(pki.clientP12, clientKey.get(), client.get(), kPassphrase);
  writeKey(pki.strangerKey, strangerKey.get());
  writeCert(pki.strangerCert, stranger.get());
  return pki;
}

const TestPki& sharedPki() {
  // A local static is initialised once, even when several threads call at the same time. If
  // creation throws, the next call tries again.
  static const TestPki made = [] {
    // The process id keeps test programs that run side by side from overwriting each other's
    // files.
    auto dir = std::filesystem::temp_directory_path() / ("zembra-send-pki-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return TestPki::create(dir.string());
  }();
  return made;
}

}  // namespace zembra::testing
