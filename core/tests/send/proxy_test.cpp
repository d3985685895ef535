// Proxies from the environment, read for each request, and never for
// localhost or loopback addresses.
#include <gtest/gtest.h>

#include "send/proxy.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_proxy.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;

// The returned lookup owns a copy of the map, so it may outlive the argument. A name that is not
// in the map gives `nullopt`, while one set to nothing gives an empty string. The case of an empty
// HTTP_PROXY needs that difference.
send::Environment fixed(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ProxyFor, TheVariablesAndTheirOrder) {
  // An empty `proxy` expects a direct send. `noProxy` is the text of the exclusion list as
  // `proxyFor` returns it.
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    const char* url;
    const char* proxy;
    const char* noProxy;
  } cases[] = {
      {"HTTP_PROXY for http", {{"HTTP_PROXY", "http://p:1"}}, "http://api.test/", "http://p:1", ""},
      {"http_proxy too", {{"http_proxy", "http://p:2"}}, "http://api.test/", "http://p:2", ""},
      {"upper case first",
       {{"HTTP_PROXY", "http://up:1"}, {"http_proxy", "http://low:1"}},
       "http://api.test/",
       "http://up:1",
       ""},
      {"an empty upper case is passed over",
       {{"HTTP_PROXY", ""}, {"http_proxy", "http://low:1"}},
       "http://api.test/",
       "http://low:1",
       ""},
      {"HTTPS_PROXY for https only", {{"HTTPS_PROXY", "http://s:1"}}, "http://api.test/", "", ""},
      {"https_proxy for https", {{"https_proxy", "s:3"}}, "https://api.test/", "http://s:3", ""},
      {"no scheme means http", {{"HTTP_PROXY", "p:8080"}}, "http://api.test/", "http://p:8080", ""},
      {"NO_PROXY is handed on",
       {{"HTTP_PROXY", "http://p:1"}, {"no_proxy", ".internal,10.0.0.0/8"}},
       "http://api.test/",
       "http://p:1",
       ".internal,10.0.0.0/8"},
      {"never for localhost", {{"HTTP_PROXY", "http://p:1"}}, "http://localhost:3000/", "", ""},
      {"nor a name under it", {{"HTTP_PROXY", "http://p:1"}}, "http://app.localhost/", "", ""},
      {"nor 127.0.0.0/8", {{"HTTP_PROXY", "http://p:1"}}, "http://127.1.2.3/", "", ""},
      {"nor ::1", {{"HTTPS_PROXY", "http://p:1"}}, "https://[::1]:8443/", "", ""},
      {"nothing set", {}, "http://api.test/", "", ""},
  };
  for (const auto& c : cases) {
    auto url = send::parseUrl(c.url);
    ASSERT_TRUE(url.ok()) << c.url;
    // Each case gets a lookup of its own, so neither the variables of this process nor those of
    // another case can change the choice.
    auto choice = send::proxyFor(*url, fixed(c.environment));
    EXPECT_EQ(choice.proxy, c.proxy) << c.what;
    // The list comes back unchanged, whichever spelling of the variable held it. For loopback
    // targets and with nothing set, both fields are empty.
    EXPECT_EQ(choice.noProxy, c.noProxy) << c.what;
  }
}

class ProxyTest : public ::testing::Test {
 protected:
  // Must stay above `proxyAddress_`, whose initializer asks this object for its port: members are
  // initialized in the order they are declared. GoogleTest builds a new fixture for each test, so
  // the recorded request lines start out empty.
  testing::TestProxy proxy_;
  std::string proxyAddress_ = "127.0.0.1:" + std::to_string(proxy_.port());
};

TEST_F(ProxyTest, PlainHttpThroughHttpProxy) {
  testing::TestServer origin(
      [](const testing::Received&, testing::Connection& c) { c.write(answer(200, "via proxy")); });
  testing::TestClientOptions options;
  options.environment = {{"HTTP_PROXY", "http://" + proxyAddress_}};
  auto client = testing::testClient(options);
  // The host is neither localhost nor a loopback address, so the bypass does not apply. The port
  // is the origin's real one, and the request is expected to arrive there.
  std::string url = "http://proxied.test:" + std::to_string(origin.port()) + "/x?y=1";
  auto response = testing::sendOnce(*client, testing::get(url));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->body, "via proxy");
  // For plain HTTP the proxy is sent the whole URL in the request line, not just the path.
  // Comparing the full list also proves that there was only one request.
  EXPECT_EQ(proxy_.requestLines(), std::vector<std::string>{"GET " + url + " HTTP/1.1"});
  ASSERT_EQ(origin.received().size(), 1u);
  // The Host header names the target of the URL and not the proxy.
  EXPECT_EQ(origin.received()[0].values("Host"),
            std::vector<std::string>{"proxied.test:" + std::to_string(origin.port())});
  // The proxy is an address: no lookup.
  EXPECT_EQ(testing::phaseNames(*response), (std::vector<std::string>{"Connect", "Waiting", "Download"}));
}

TEST_F(ProxyTest, HttpsThroughATunnelFromLowerCaseHttpsProxy) {
  const auto& pki = testing::sharedPki();
  testing::TestServer origin(
      [](const testing::Received&, testing::Connection& c) { c.write(answer(200, "tunnelled")); },
      testing::tlsWith(pki.goodCert, pki.keyFile));
  testing::TestClientOptions options = testing::trusting(pki.caFile);
  options.environment = {{"https_proxy", proxyAddress_}};
  auto client = testing::testClient(options);
  std::string authority = "proxied.test:" + std::to_string(origin.port());
  auto response = testing::sendOnce(*client, testing::get("https://" + authority + "/secure"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->body, "tunnelled");
  // The proxy sees only the host and port. The path "/secure" travels inside the tunnel and must
  // not show up in its request lines.
  EXPECT_EQ(proxy_.requestLines(), std::vector<std::string>{"CONNECT " + authority + " HTTP/1.1"});
  // Unlike the plain case, a TLS phase follows Connect. There is still no DNS phase, since the
  // client connects to the proxy by address.
  EXPECT_EQ(testing::phaseNames(*response), (std::vector<std::string>{"Connect", "TLS", "Waiting", "Download"}));
}

TEST_F(ProxyTest, LoopbackTargetsBypassTheProxy) {
  testing::TestServer origin([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "direct")); });
  testing::TestClientOptions options;
  // Both spellings are set, so a direct send cannot be explained by a variable that was not found.
  options.environment = {{"HTTP_PROXY", "http://" + proxyAddress_}, {"http_proxy", "http://" + proxyAddress_}};
  auto client = testing::testClient(options);
  for (const char* host : {"localhost", "127.0.0.1"}) {
    auto response = testing::sendOnce(*client, testing::get(origin.url("/", host)));
    ASSERT_TRUE(response.ok()) << host << ": " << response.error().message;
    EXPECT_EQ(response->body, "direct");
  }
  // The bodies alone would not prove the bypass, as a proxy would deliver the same "direct". The
  // empty list does.
  EXPECT_TRUE(proxy_.requestLines().empty());
}

}  // namespace
}  // namespace zembra
