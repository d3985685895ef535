// Certificates: verification on by default and off only when asked (then
// marked), CA certificates added beside the system's, and client certificates
// offered by host, with plain words for every way they can be wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/base64.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_server.h"

namespace zembra {
namespace {

using send::Material;
using testing::answer;

const testing::TestPki& pki() { return testing::sharedPki(); }

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

send::Request withTransport(std::string url, send::TransportOptions transport) {
  send::Request request = testing::get(std::move(url));
  request.transport = std::move(transport);
  return request;
}

testing::Handler ok() {
  return [](const testing::Received&, testing::Connection& c) { c.write(answer(200, "ok")); };
}

std::string where(const testing::TestServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

// With the real system store and nothing added, a server that signs its own
// certificate is refused; turning verification off lets it through and says
// so; adding the CA that signed a server trusts it, in any of the three forms.
TEST(Certificates, VerificationIsOnUnlessTurnedOffAndAddedCasAreTrusted) {
  testing::TestServer selfSigned(ok(), testing::tlsWith(pki().selfSignedCert, pki().keyFile));
  auto client = testing::testClient();

  auto refused = testing::sendOnce(*client, testing::get(selfSigned.url()));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "The security certificate for " + where(selfSigned) + " is not trusted by this computer.");

  send::TransportOptions unverified;
  unverified.verify = false;
  auto accepted = testing::sendOnce(*client, withTransport(selfSigned.url(), unverified));
  ASSERT_TRUE(accepted.ok()) << accepted.error().message;
  ASSERT_TRUE(accepted->hops.back().connection.tls.has_value());
  EXPECT_FALSE(accepted->hops.back().connection.tls->verified);

  testing::TestServer internal(ok(), testing::tlsWith(pki().internalCert, pki().keyFile));
  auto folder = std::filesystem::path(pki().dir) / "internal-cas";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(pki().internalCaFile, folder / "internal.crt",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "README.txt") << "not a certificate";
  struct Case {
    const char* what;
    Material ca;
  } cases[] = {
      {"PEM text", {Material::Kind::Pem, fileText(pki().internalCaFile)}},
      {"a file", {Material::Kind::File, pki().internalCaFile}},
      {"a folder of certificates", {Material::Kind::Folder, folder.string()}},
  };
  EXPECT_FALSE(testing::sendOnce(*client, testing::get(internal.url())).ok());
  for (const auto& c : cases) {
    send::TransportOptions added;
    added.caCertificates = {c.ca};
    auto trusted = testing::sendOnce(*client, withTransport(internal.url(), added));
    ASSERT_TRUE(trusted.ok()) << c.what << ": " << trusted.error().message;
    EXPECT_TRUE(trusted->hops.back().connection.tls->verified) << c.what;
  }
}

// An added CA extends the store the client had: what it trusted before it
// still trusts.
TEST(Certificates, AnAddedCaKeepsTheSystemsTrusted) {
  testing::TestServer good(ok(), testing::tlsWith(pki().goodCert, pki().keyFile));
  auto client = testing::testClient(testing::trusting(pki().caFile));
  send::TransportOptions added;
  added.caCertificates = {{Material::Kind::File, pki().internalCaFile}};
  auto response = testing::sendOnce(*client, withTransport(good.url(), added));
  ASSERT_TRUE(response.ok()) << response.error().message;
}

TEST(Certificates, AddedCasThatCannotBeUsedAreNamed) {
  testing::TestServer good(ok(), testing::tlsWith(pki().goodCert, pki().keyFile));
  auto client = testing::testClient(testing::trusting(pki().caFile));
  std::string missing = pki().dir + "/no-such-ca.pem";
  struct Case {
    Material ca;
    std::string message;
  } cases[] = {
      {{Material::Kind::File, missing}, "The CA certificate file " + missing + " does not exist."},
      {{Material::Kind::File, pki().dir},
       "The CA certificate file " + pki().dir + " could not be read: Is a directory."},
      {{Material::Kind::File, pki().keyFile},
       "The CA certificate file " + pki().keyFile + " holds no PEM certificate."},
      {{Material::Kind::Pem, "hello"}, "A CA certificate in Settings is not a PEM certificate."},
  };
  for (const auto& c : cases) {
    send::TransportOptions added;
    added.caCertificates = {c.ca};
    auto response = testing::sendOnce(*client, withTransport(good.url(), added));
    ASSERT_FALSE(response.ok()) << c.message;
    EXPECT_EQ(response.error().code, "upstream");
    EXPECT_EQ(response.error().message, c.message);
  }
}

// A server that demands a client certificate, and every way of giving one.
TEST(Certificates, ClientCertificatesAreOfferedByHostAndCheckedFirst) {
  auto options = testing::tlsWith(pki().goodCert, pki().keyFile);
  options.clientCaFile = pki().clientCaFile;
  testing::TestServer server(ok(), options);
  auto client = testing::testClient(testing::trusting(pki().caFile));
  const std::string at = where(server);
  const std::string port = std::to_string(server.port());
  const std::string p12 = base64::encode(fileText(pki().clientP12));
  auto file = [](const std::string& path) { return Material{Material::Kind::File, path}; };
  auto pem = [](const std::string& path) { return Material{Material::Kind::Pem, fileText(path)}; };

  struct Case {
    const char* what;
    send::ClientCertificate certificate;
    std::string failure;  // empty: accepted
  } cases[] = {
      {"PEM certificate and key files", {"127.0.0.1", "", file(pki().clientCert), file(pki().clientKey), {}, ""}, ""},
      {"PEM texts, for this port", {"127.0.0.1", port, pem(pki().clientCert), pem(pki().clientKey), {}, ""}, ""},
      {"an encrypted key with its passphrase",
       {"127.0.0.1", "", file(pki().clientCert), file(pki().encryptedClientKey), {}, testing::TestPki::kPassphrase},
       ""},
      {"PKCS#12 with its passphrase",
       {"127.0.0.1", "", {}, {}, Material{Material::Kind::Base64, p12}, testing::TestPki::kPassphrase},
       ""},
      {"PKCS#12 as a file", {"127.0.0.1", "", {}, {}, file(pki().clientP12), testing::TestPki::kPassphrase}, ""},
      {"PKCS#12 with a wrong passphrase",
       {"127.0.0.1", "", {}, {}, Material{Material::Kind::Base64, p12}, "wrong"},
       "The passphrase of the client certificate for " + at + " is wrong."},
      {"an encrypted key with a wrong passphrase",
       {"127.0.0.1", "", file(pki().clientCert), file(pki().encryptedClientKey), {}, "wrong"},
       "The passphrase of the client certificate for " + at + " is wrong."},
      {"an encrypted key without one",
       {"127.0.0.1", "", file(pki().clientCert), file(pki().encryptedClientKey), {}, ""},
       "The key of the client certificate for " + at + " needs its passphrase."},
      {"a key that is not the certificate's",
       {"127.0.0.1", "", file(pki().clientCert), file(pki().strangerKey), {}, ""},
       "The key does not match the client certificate for " + at + "."},
      {"a certificate from a CA the server does not know",
       {"127.0.0.1", "", file(pki().strangerCert), file(pki().strangerKey), {}, ""},
       at + " did not accept the client certificate."},
      {"a certificate file that is a folder",
       {"127.0.0.1", "", file(pki().dir), file(pki().clientKey), {}, ""},
       "The client certificate file " + pki().dir + " could not be read: Is a directory."},
      {"a key file that is not there",
       {"127.0.0.1", "", file(pki().clientCert), file(pki().dir + "/gone.key"), {}, ""},
       "The client certificate key file " + pki().dir + "/gone.key does not exist."},
      {"a PKCS#12 that is not one",
       {"127.0.0.1", "", {}, {}, file(pki().clientCert), ""},
       "The client certificate for " + at + " is not a PKCS#12 file."},
      {"one for another host is not offered",
       {"other.example", "", file(pki().clientCert), file(pki().clientKey), {}, ""},
       at + " asks for a client certificate. Add one for this host in Settings, under Network."},
      {"one for another port is not offered",
       {"127.0.0.1", "1", file(pki().clientCert), file(pki().clientKey), {}, ""},
       at + " asks for a client certificate. Add one for this host in Settings, under Network."},
  };
  for (const auto& c : cases) {
    send::TransportOptions transport;
    transport.clientCertificates = {c.certificate};
    auto response = testing::sendOnce(*client, withTransport(server.url(), transport));
    if (c.failure.empty()) {
      ASSERT_TRUE(response.ok()) << c.what << ": " << response.error().message;
      EXPECT_EQ(server.received().back().clientSubject, "/CN=Zembra Test Client") << c.what;
      EXPECT_EQ(response->hops.back().connection.tls->clientCertificate, "CN=Zembra Test Client") << c.what;
    } else {
      ASSERT_FALSE(response.ok()) << c.what;
      EXPECT_EQ(response.error().code, "upstream") << c.what;
      EXPECT_EQ(response.error().message, c.failure) << c.what;
    }
  }
}

}  // namespace
}  // namespace zembra
