// Certificates made at test time: a test CA and server certificates signed by
// it (good, expired, for another host) plus a self-signed one, as PEM files.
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

  // Writes everything into `dir`; throws when OpenSSL fails.
  static TestPki create(const std::string& dir);
};

// One set for the whole test process, in its temporary folder.
const TestPki& sharedPki();

}  // namespace zembra::testing
