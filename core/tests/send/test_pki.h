// Certificates made at test time: a test CA and server certificates signed by
// it (good, expired, for another host) plus a self-signed one, an internal CA
// of its own with a server certificate, and client certificates (PEM, an
// encrypted PEM key, PKCS#12) from a client CA, as files.
#pragma once

#include <string>

namespace zembra::testing {

struct TestPki {
  std::string dir;
  std::string caFile;
  std::string keyFile;        // the one key all server certificates share
  std::string goodCert;       // localhost, 127.0.0.1 and proxied.test
  std::string expiredCert;    // as good, but no longer valid
  std::string otherHostCert;  // for other.example only
  std::string selfSignedCert;

  std::string internalCaFile;  // a CA no client trusts unless it is added
  std::string internalCert;    // localhost and 127.0.0.1, signed by it

  std::string clientCaFile;        // what a server asking for client certificates trusts
  std::string clientCert;          // CN=Zembra Test Client
  std::string clientKey;           // its key, unencrypted PEM
  std::string encryptedClientKey;  // the same key, encrypted with kPassphrase
  std::string clientP12;           // certificate and key, PKCS#12 under kPassphrase
  std::string strangerKey;         // a key that belongs to no certificate here
  std::string strangerCert;        // a client certificate from no CA the server knows
  static constexpr const char* kPassphrase = "correct horse";

  // Writes everything into `dir`; throws when OpenSSL fails.
  static TestPki create(const std::string& dir);
};

// One set for the whole test process, in its temporary folder.
const TestPki& sharedPki();

}  // namespace zembra::testing
