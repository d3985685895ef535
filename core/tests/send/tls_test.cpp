// HTTPS with a certificate from the test CA, over HTTP/1.1 and HTTP/2, and
// the phases of a first and a reused TLS connection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "http2_server.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;

TEST(Tls, AFirstRequestByNameGoesThroughEveryPhase) {
  const auto& pki = testing::sharedPki();
  testing::TestServer server([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "secure")); },
                             testing::tlsWith(pki.goodCert, pki.keyFile));
  auto client = testing::testClient(testing::trusting(pki.caFile));
  auto first = testing::sendOnce(*client, testing::get(server.url("/", "localhost")));
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first->body, "secure");
  EXPECT_EQ(testing::phaseNames(*first), (std::vector<std::string>{"DNS", "Connect", "TLS", "Waiting", "Download"}));
  auto second = testing::sendOnce(*client, testing::get(server.url("/", "localhost")));
  ASSERT_TRUE(second.ok()) << second.error().message;
  // The second send finds the first connection still open, so resolving, connecting and the
  // handshake drop out; the server's own count of one connection confirms it.
  EXPECT_EQ(testing::phaseNames(*second), (std::vector<std::string>{"Waiting", "Download"}));
  EXPECT_EQ(server.connections(), 1);
}

TEST(Tls, Http2IsNegotiatedOverTls) {
  const auto& pki = testing::sharedPki();
  // The process id keeps test processes that run at the same time out of each other's directory.
  auto docroot = std::filesystem::temp_directory_path() / ("zembra-h2-" + std::to_string(::getpid()));
  std::filesystem::create_directories(docroot);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // server starts.
  std::ofstream(docroot / "data.json") << "{\"over\":\"h2\"}";
  testing::Http2Server server(docroot.string(), pki.keyFile, pki.goodCert);
  auto client = testing::testClient(testing::trusting(pki.caFile));

  send::Request request = testing::get(server.url("/data.json"));
  request.headers = {{"X-Trace", "1"}, {"X-Trace", "2"}};
  auto response = testing::sendOnce(*client, request);
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "{\"over\":\"h2\"}");
  // nghttpd speaks nothing but HTTP/2; its answer names it.
  bool fromNghttpd = false;
  // HTTP/2 carries field names in lower case, so an exact comparison with "server" is enough.
  for (const auto& header : response->headers)
    if (header.name == "server" && header.value.starts_with("nghttpd")) fromNghttpd = true;
  EXPECT_TRUE(fromNghttpd);
  EXPECT_EQ(testing::phaseNames(*response), (std::vector<std::string>{"DNS", "Connect", "TLS", "Waiting", "Download"}));

  auto missing = testing::sendOnce(*client, testing::get(server.url("/nothing-here")));
  ASSERT_TRUE(missing.ok()) << missing.error().message;
  EXPECT_EQ(missing->status, 404);
  // A 404 is still an answer and not a failed send. The missing connection phases show that it
  // came over the connection the first request opened.
  EXPECT_EQ(testing::phaseNames(*missing), (std::vector<std::string>{"Waiting", "Download"}));
  std::filesystem::remove_all(docroot);
}

}  // namespace
}  // namespace zembra
