// What a connection was, as a response reports it: checked against what the
// openssl tool says about the same certificate, and across reuse, TLS
// session resumption and HTTP/2.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "http2_server.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;

const testing::TestPki& pki() { return testing::sharedPki(); }

// The openssl tool's account of a certificate file, in the response's terms.
std::map<std::string, std::string> opensslSays(const std::string& path) {
  // The options bring the tool's output close to the response's form: ISO dates, RFC 2253 names
  // and a SHA-256 fingerprint. What still differs is rewritten line by line below.
  std::string command = "openssl x509 -in '" + path +
                        "' -noout -fingerprint -sha256 -startdate -enddate -dateopt iso_8601 -subject -issuer "
                        "-nameopt RFC2253 -ext subjectAltName";
  std::map<std::string, std::string> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // With no output to read the map stays empty, and the caller's lookups then compare against
  // empty strings.
  if (!pipe) return out;
  char line[1024];
  std::string pending;
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Stores what follows the prefix under key and tells whether the line matched. text itself is
    // left whole, so the date branch can test its prefix again.
    auto take = [&](const char* prefix, const char* key) {
      if (text.rfind(prefix, 0) != 0) return false;
      out[key] = text.substr(std::string(prefix).size());
      return true;
    };
    // The alternative names stand on the line after their heading, so pending carries the
    // heading's match over to this pass of the loop.
    if (pending == "san") {
      std::string names;
      for (size_t at = text.find_first_not_of(' '); at < text.size();) {
        size_t end = text.find(", ", at);
        // For the last name end is npos; end - at is then still larger than what remains, so
        // substr takes the rest of the line.
        std::string name = text.substr(at, end - at);
        if (name.rfind("IP Address:", 0) == 0) name = "IP:" + name.substr(11);
        names += (names.empty() ? "" : ",") + name;
        at = end == std::string::npos ? text.size() : end + 2;
      }
      out["subjectAltNames"] = names;
      pending.clear();
      continue;
    }
    if (take("sha256 Fingerprint=", "sha256") || take("subject=", "subject") || take("issuer=", "issuer")) continue;
    if (take("notBefore=", "validFrom") || take("notAfter=", "validTo")) {
      // Turns "2030-01-02 03:04:05Z" into "2030-01-02T03:04:05Z"; only the first space is
      // replaced.
      std::string& date = out[text.rfind("notBefore=", 0) == 0 ? "validFrom" : "validTo"];
      if (auto space = date.find(' '); space != std::string::npos) date[space] = 'T';
      continue;
    }
    if (text.find("Subject Alternative Name") != std::string::npos) pending = "san";
  }
  ::pclose(pipe);
  return out;
}

// Joins with a bare comma, the same form opensslSays gives its names, so the two strings can be
// compared directly.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// Sends twice through one client: the first response is checked field by field against the tool,
// the second must report a reused connection that still carries the certificate.
TEST(Connection, ATlsConnectionIsDescribedAsTheOpensslToolSeesIt) {
  testing::TestServer server([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "ok")); },
                             testing::tlsWith(pki().goodCert, pki().keyFile));
  auto client = testing::testClient(testing::trusting(pki().caFile));
  // The URL names localhost, while the address expected below is the numeric one the connection
  // reached.
  auto first = testing::sendOnce(*client, testing::get(server.url("/", "localhost")));
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_EQ(first->hops.size(), 1u);
  const send::ConnectionDetails& connection = first->hops[0].connection;
  ASSERT_TRUE(connection.tls.has_value());
  const send::TlsDetails& tls = *connection.tls;
  ASSERT_EQ(tls.chain.size(), 1u);  // the server sends its own certificate only
  const send::PeerCertificate& peer = tls.chain[0];
  auto tool = opensslSays(pki().goodCert);

  // Every field is turned into a string, flags included, so one loop can compare them all and a
  // failure prints readable words with the name of the case.
  struct Case {
    const char* what;
    std::string reported, expected;
  } cases[] = {
      {"HTTP version", connection.httpVersion, "HTTP/1.1"},
      {"address", connection.remoteAddress, "127.0.0.1"},
      {"port", std::to_string(connection.remotePort), std::to_string(server.port())},
      {"a new connection", connection.reused ? "reused" : "new", "new"},
      {"protocol", tls.protocol, "TLSv1.3"},
      {"ALPN", tls.alpn, "http/1.1"},
      {"verified", tls.verified ? "yes" : "no", "yes"},
      {"a full handshake", tls.resumed ? "resumed" : "full", "full"},
      {"no client certificate", tls.clientCertificate, ""},
      {"subject", peer.subject, tool["subject"]},
      {"issuer", peer.issuer, tool["issuer"]},
      {"valid from", peer.validFrom, tool["validFrom"]},
      {"valid to", peer.validTo, tool["validTo"]},
      {"alternative names", joined(peer.subjectAltNames), tool["subjectAltNames"]},
      {"fingerprint", peer.sha256, tool["sha256"]},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reported, c.expected) << c.what;
  // TLS 1.3 suite names begin with TLS_; rfind from position 0 matches only at the start. The
  // suite itself is left open, as it depends on what both ends prefer.
  EXPECT_EQ(tls.cipher.rfind("TLS_", 0), 0u) << tls.cipher;

  // The first answer left the connection open, so no handshake happens here, and the certificate
  // details have to come from what was learned on the first send.
  auto second = testing::sendOnce(*client, testing::get(server.url("/", "localhost")));
  ASSERT_TRUE(second.ok()) << second.error().message;
  const send::ConnectionDetails& again = second->hops[0].connection;
  EXPECT_TRUE(again.reused);
  ASSERT_TRUE(again.tls.has_value());
  ASSERT_EQ(again.tls->chain.size(), 1u);
  EXPECT_EQ(again.tls->chain[0].sha256, tool["sha256"]);
}

// A server that closes every connection: each request makes a new one, and
// from the second on the handshake resumes the session of the first.
TEST(Connection, ANewConnectionToTheSameHostResumesItsTlsSession) {
  testing::TestServer server(
      [](const testing::Received&, testing::Connection& c) {
        // The header announces the end of the connection and close() carries it out, so the client
        // has nothing to reuse.
        c.write(answer(200, "ok", {{"Connection", "close"}}));
        c.close();
      },
      testing::tlsWith(pki().goodCert, pki().keyFile));
  // One client must serve all three sends, since the session to resume is carried from one to the
  // next.
  auto client = testing::testClient(testing::trusting(pki().caFile));
  std::vector<bool> resumed;
  for (int i = 0; i < 3; ++i) {
    auto response = testing::sendOnce(*client, testing::get(server.url()));
    ASSERT_TRUE(response.ok()) << response.error().message;
    const auto& connection = response->hops[0].connection;
    EXPECT_FALSE(connection.reused);
    ASSERT_TRUE(connection.tls.has_value());
    // A resumed TLS 1.3 handshake sends no certificate, yet the chain must still be reported on
    // the second and third sends.
    EXPECT_FALSE(connection.tls->chain.empty());
    resumed.push_back(connection.tls->resumed);
    // Connect and TLS show up on every send, as resuming shortens the handshake but does not skip
    // it.
    EXPECT_EQ(testing::phaseNames(*response), (std::vector<std::string>{"Connect", "TLS", "Waiting", "Download"}));
  }
  // Only the first send has no earlier session to resume; comparing the whole vector also pins the
  // order.
  EXPECT_EQ(resumed, (std::vector<bool>{false, true, true}));
  // The server's own count confirms what the client reported: three sends, three connections.
  EXPECT_EQ(server.connections(), 3);
}

TEST(Connection, Http2OverTlsNamesItself) {
  testing::TestServer backend([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "ok")); });
  // The proxy terminates TLS and HTTP/2 in front of a plain backend. It takes the key before the
  // certificate, the reverse of tlsWith.
  testing::Http2Proxy server(backend.port(), pki().keyFile, pki().goodCert);
  auto client = testing::testClient(testing::trusting(pki().caFile));
  auto response = testing::sendOnce(*client, testing::get(server.url("/")));
  ASSERT_TRUE(response.ok()) << response.error().message;
  const auto& connection = response->hops[0].connection;
  EXPECT_EQ(connection.httpVersion, "HTTP/2");
  ASSERT_TRUE(connection.tls.has_value());
  // h2 is the ALPN name for HTTP/2 over TLS, so the version was agreed during the handshake.
  EXPECT_EQ(connection.tls->alpn, "h2");
}

TEST(Connection, PlainHttpHasNoTlsPart) {
  testing::TestServer server([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "ok")); });
  auto client = testing::testClient();
  auto response = testing::sendOnce(*client, testing::get(server.url()));
  ASSERT_TRUE(response.ok()) << response.error().message;
  const auto& connection = response->hops[0].connection;
  EXPECT_EQ(connection.httpVersion, "HTTP/1.1");
  EXPECT_EQ(connection.remotePort, server.port());
  // Plain HTTP leaves the optional empty rather than holding blank TLS fields, so readers must
  // test it first; a direct connection likewise reports an empty proxy.
  EXPECT_FALSE(connection.tls.has_value());
  EXPECT_EQ(connection.proxy, "");
}

}  // namespace
}  // namespace zembra
