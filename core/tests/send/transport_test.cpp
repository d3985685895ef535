// The transport a request chooses: its HTTP version, its time-outs, whether
// and how far redirects are followed, and its proxy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "http2_server.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_proxy.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;
using Clock = std::chrono::steady_clock;

const testing::TestPki& pki() { return testing::sharedPki(); }

// Gives the request a transport record of its own, even when the record holds nothing but
// defaults. ATimeOutOfZeroIsNone relies on the difference between such a request and one straight
// from testing::get().
send::Request withTransport(std::string url, send::TransportOptions transport) {
  send::Request request = testing::get(std::move(url));
  request.transport = std::move(transport);
  return request;
}

// Changes the version alone; the other options keep their defaults.
send::TransportOptions version(send::HttpVersion chosen) {
  send::TransportOptions transport;
  transport.httpVersion = chosen;
  return transport;
}

// Runs each version choice against a server that can satisfy it and compares the version reported
// for the last hop. The backend speaks HTTP/1.1 only, so an "HTTP/2" result describes the
// connection between the client and the proxy in front of it, not the one behind.
TEST(HttpVersion, TheChosenVersionIsTheOneUsedAndReported) {
  testing::TestServer backend([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "ok")); });
  testing::Http2Proxy negotiating(backend.port(), pki().keyFile, pki().goodCert);
  auto docroot = std::filesystem::temp_directory_path() / ("zembra-h2c-" + std::to_string(::getpid()));
  std::filesystem::create_directories(docroot);
  std::ofstream(docroot / "index.html") << "h2c";
  testing::Http2Server priorKnowledge(docroot.string());
  auto client = testing::testClient(testing::trusting(pki().caFile));

  struct Case {
    const char* what;
    std::string url;
    send::HttpVersion version;
    const char* used;
  } cases[] = {
      {"automatic negotiates HTTP/2 over TLS", negotiating.url("/"), send::HttpVersion::Automatic, "HTTP/2"},
      {"HTTP/2 through ALPN", negotiating.url("/"), send::HttpVersion::Http2, "HTTP/2"},
      {"HTTP/1.1 only, though the server offers HTTP/2", negotiating.url("/"), send::HttpVersion::Http11, "HTTP/1.1"},
      {"HTTP/2 by prior knowledge, no TLS", priorKnowledge.url("/index.html"), send::HttpVersion::Http2PriorKnowledge,
       "HTTP/2"},
  };
  // The cases share a client, and the first three share a URL. The HTTP/1.1 case therefore also
  // shows that an HTTP/2 connection left by the cases before it is not used for a request that
  // rules HTTP/2 out.
  for (const auto& c : cases) {
    auto response = testing::sendOnce(*client, withTransport(c.url, version(c.version)));
    ASSERT_TRUE(response.ok()) << c.what << ": " << response.error().message;
    EXPECT_EQ(response->status, 200) << c.what;
    EXPECT_EQ(response->hops.back().connection.httpVersion, c.used) << c.what;
  }
  std::filesystem::remove_all(docroot);
}

TEST(TimeOuts, ConnectAndTotalTimeOutsEndASendInTime) {
  // A TLS server that takes the connection and never answers the handshake
  // keeps a send in its connect phase; a plain one that never answers keeps
  // it waiting.
  auto silentTls = testing::tlsWith(pki().goodCert, pki().keyFile);
  // The certificate stays set, so url() gives an https address, but the server skips its handshake
  // for any choice other than Serve and just discards what the client sends.
  silentTls.onAccept = testing::OnAccept::Silent;
  testing::TestServer handshake([](const testing::Received&, testing::Connection&) {}, silentTls);
  testing::TestServer silent([](const testing::Received&, testing::Connection&) {},
                             testing::accepting(testing::OnAccept::Silent));
  auto client = testing::testClient(testing::trusting(pki().caFile));

  // The total limit of 20 s lies far above the 5 s checked below, so a send that ends in time was
  // ended by the 150 ms connect limit. The second record sets only the total limit, for a plain
  // server where connecting succeeds at once.
  send::TransportOptions connectOnly;
  connectOnly.connectTimeout = std::chrono::milliseconds(150);
  connectOnly.timeout = std::chrono::seconds(20);
  send::TransportOptions total;
  total.timeout = std::chrono::milliseconds(150);
  struct Case {
    const char* what;
    std::string url;
    send::TransportOptions transport;
  } cases[] = {
      {"the connect time-out covers the handshake", handshake.url(), connectOnly},
      {"the total time-out covers the wait", silent.url(), total},
  };
  for (const auto& c : cases) {
    auto start = Clock::now();
    auto response = testing::sendOnce(*client, withTransport(c.url, c.transport));
    auto took = Clock::now() - start;
    ASSERT_FALSE(response.ok()) << c.what;
    EXPECT_EQ(response.error().code, "timeout") << c.what;
    EXPECT_EQ(response.error().message, "The request timed out.") << c.what;
    // The bound is loose on purpose of the check: it tells 150 ms from 20 s and leaves room for a
    // slow machine.
    EXPECT_LT(took, std::chrono::seconds(5)) << c.what;
  }
}

// The server answers after 250 ms, later than the client's own deadline of 100 ms. The same URL is
// sent to twice, first under that deadline and then with both time-outs at zero.
TEST(TimeOuts, ATimeOutOfZeroIsNone) {
  testing::TestServer slow([](const testing::Received&, testing::Connection& c) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    c.write(answer(200, "late"));
  });
  testing::TestClientOptions options;
  options.deadline = std::chrono::milliseconds(100);  // what a request without a record would get
  auto client = testing::testClient(options);
  // Shows that the deadline is in force; without this failure the success below would prove
  // nothing about zero.
  EXPECT_FALSE(testing::sendOnce(*client, testing::get(slow.url())).ok());
  send::TransportOptions none;
  none.timeout = std::chrono::milliseconds(0);
  none.connectTimeout = std::chrono::milliseconds(0);
  auto response = testing::sendOnce(*client, withTransport(slow.url(), none));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->body, "late");
}

// /r/N redirects to /r/N-1, /r/0 to /end.
testing::Handler redirectChain() {
  // A chain from /r/N takes N + 1 redirects: /r/2 goes to /r/1, /r/0 and /end, which makes three
  // redirects and four requests. Calling rfind with position 0 tests for the prefix, and substr(3)
  // leaves the number after "/r/".
  return [](const testing::Received& request, testing::Connection& c) {
    if (request.target.rfind("/r/", 0) == 0) {
      int n = std::stoi(request.target.substr(3));
      std::string next = n == 0 ? "/end" : "/r/" + std::to_string(n - 1);
      c.write(answer(302, "", {{"Location", next}}));
    } else {
      c.write(answer(200, "end"));
    }
  };
}

// With following off, the 302 itself is a successful response. One hop and one request at the
// server show that /end was never fetched.
TEST(Redirects, FollowingOffMakesTheRedirectTheResponse) {
  testing::TestServer server(redirectChain());
  auto client = testing::testClient();
  send::TransportOptions off;
  off.followRedirects = false;
  auto response = testing::sendOnce(*client, withTransport(server.url("/r/0"), off));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->redirectBlocked, "");
  ASSERT_EQ(response->hops.size(), 1u);
  EXPECT_EQ(server.received().size(), 1u);
}

// Tries the limit from both sides: /r/2 needs exactly the three redirects allowed, and /r/3 needs
// one more. The client is shared, but each request brings its own limit.
TEST(Redirects, TheLimitIsTheRequestsAndEveryHopIsReported) {
  testing::TestServer server(redirectChain());
  auto client = testing::testClient();
  send::TransportOptions three;
  three.maxRedirects = 3;
  auto response = testing::sendOnce(*client, withTransport(server.url("/r/2"), three));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->body, "end");
  ASSERT_EQ(response->hops.size(), 4u);
  std::vector<std::string> urls;
  std::vector<int> statuses;
  double sum = 0;
  for (const auto& hop : response->hops) {
    urls.push_back(hop.url.substr(hop.url.find('/', 8)));
    statuses.push_back(hop.status);
    EXPECT_EQ(hop.method, "GET");
    sum += hop.durationMs;
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"/r/2", "/r/1", "/r/0", "/end"}));
  EXPECT_EQ(statuses, (std::vector<int>{302, 302, 302, 200}));
  // One connection carried them all; the hops share the send's time.
  EXPECT_FALSE(response->hops[0].connection.reused);
  for (size_t i = 1; i < response->hops.size(); ++i) EXPECT_TRUE(response->hops[i].connection.reused) << i;
  // The hops' times must add up to the whole send, with no gap or overlap; the tolerance only
  // absorbs rounding.
  EXPECT_NEAR(sum, response->durationMs, 0.01);
  EXPECT_EQ(response->hops.back().phases.back().name, "Download");

  auto tooMany = testing::sendOnce(*client, withTransport(server.url("/r/3"), three));  // four redirects
  ASSERT_FALSE(tooMany.ok());
  EXPECT_EQ(tooMany.error().code, "too_many_redirects");

  send::TransportOptions none;
  // A limit of zero is not the same as turning following off: the first redirect is then an error,
  // where followRedirects = false returns the 302 as the response.
  none.maxRedirects = 0;
  auto refused = testing::sendOnce(*client, withTransport(server.url("/r/0"), none));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "too_many_redirects");
}

// Gives each test a running proxy that demands credentials, and builds transport options that
// point at it. GoogleTest makes a new fixture for every test, so requestLines() starts out empty
// each time.
class ProxyChoiceTest : public ::testing::Test {
 protected:
  // Must stay declared before address_, whose initializer asks it for its port; members are
  // initialized in order of declaration.
  testing::TestProxy proxy_{"proxy-user:proxy secret"};
  std::string address_ = "http://127.0.0.1:" + std::to_string(proxy_.port());

  // The defaults match the credentials proxy_ was built with, so a test passes arguments only to
  // be refused.
  send::TransportOptions custom(std::string user = "proxy-user", std::string password = "proxy secret") const {
    send::TransportOptions transport;
    transport.proxy.mode = send::ProxyMode::Custom;
    transport.proxy.url = address_;
    transport.proxy.username = std::move(user);
    transport.proxy.password = std::move(password);
    return transport;
  }
};

TEST_F(ProxyChoiceTest, AProxyWithCredentialsCarriesPlainAndTunnelledRequests) {
  testing::TestServer plain([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "plain")); });
  testing::TestServer secure([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "secure")); },
                             testing::tlsWith(pki().goodCert, pki().keyFile));
  auto client = testing::testClient(testing::trusting(pki().caFile));

  std::string plainUrl = "http://proxied.test:" + std::to_string(plain.port()) + "/x";
  auto viaProxy = testing::sendOnce(*client, withTransport(plainUrl, custom()));
  ASSERT_TRUE(viaProxy.ok()) << viaProxy.error().message;
  EXPECT_EQ(viaProxy->body, "plain");
  EXPECT_EQ(viaProxy->hops[0].connection.proxy, address_);
  // The proxy checks this header and then removes it, so the origin must not see the credentials.
  EXPECT_TRUE(plain.received()[0].values("Proxy-Authorization").empty());

  std::string authority = "proxied.test:" + std::to_string(secure.port());
  auto tunnelled = testing::sendOnce(*client, withTransport("https://" + authority + "/", custom()));
  ASSERT_TRUE(tunnelled.ok()) << tunnelled.error().message;
  EXPECT_EQ(tunnelled->body, "secure");
  // Plain HTTP shows the proxy the full URL, while a tunnel shows it only host and port. This has
  // to be compared before the refused sends below, because the proxy records those as well.
  EXPECT_EQ(proxy_.requestLines(),
            (std::vector<std::string>{"GET " + plainUrl + " HTTP/1.1", "CONNECT " + authority + " HTTP/1.1"}));

  // Wrong credentials: a plain request gets the proxy's own answer, a tunnel
  // is refused in words.
  auto refusedPlain = testing::sendOnce(*client, withTransport(plainUrl, custom("proxy-user", "wrong")));
  ASSERT_TRUE(refusedPlain.ok()) << refusedPlain.error().message;
  EXPECT_EQ(refusedPlain->status, 407);
  // The same 407 ends differently here: it answers the CONNECT, so no tunnel exists and the https
  // request was never made. The send fails instead of passing off the proxy's answer as the
  // site's.
  auto refusedTunnel =
      testing::sendOnce(*client, withTransport("https://" + authority + "/", custom("proxy-user", "wrong")));
  ASSERT_FALSE(refusedTunnel.ok());
  EXPECT_EQ(refusedTunnel.error().message,
            "The proxy " + address_ +
                " asks for a user name and password, or refused the ones given. Check the proxy in Settings.");
}

// Decides whether the proxy was used by whether its list of request lines grew, not by whether the
// send succeeded. The first case needs this: the address from the environment carries no
// credentials, so the proxy records the request and then answers 407.
TEST_F(ProxyChoiceTest, NoneBypassAndLoopbackGoDirect) {
  testing::TestServer origin([](const testing::Received&, testing::Connection& c) { c.write(answer(200, "direct")); });
  testing::TestClientOptions options;
  options.environment = {{"HTTP_PROXY", address_}};
  auto client = testing::testClient(options);
  std::string named = "http://proxied.test:" + std::to_string(origin.port()) + "/";

  send::TransportOptions none;
  none.proxy.mode = send::ProxyMode::None;
  send::TransportOptions bypassed = custom();
  // The second entry starts with a dot and covers "a.proxied.test" by its ending; the space after
  // the comma is part of what the test checks.
  bypassed.proxy.bypass = "example.com, .test";
  struct Case {
    const char* what;
    std::string url;
    send::TransportOptions transport;
    bool proxied;
  } cases[] = {
      {"the environment's proxy by default", named, send::TransportOptions{}, true},
      {"none leaves the environment's unused", origin.url(), none, false},
      {"a custom proxy is never used for loopback", origin.url("/", "localhost"), custom(), false},
      {"nor for a name on its bypass list", "http://a.proxied.test:1/", bypassed, false},
  };
  for (const auto& c : cases) {
    // The proxy is shared by all the cases, so each one looks at growth and not at an absolute
    // count.
    size_t before = proxy_.requestLines().size();
    auto response = testing::sendOnce(*client, withTransport(c.url, c.transport));
    EXPECT_EQ(proxy_.requestLines().size() > before, c.proxied) << c.what;
    if (!c.proxied) {
      // A failed send has no hops to look at and compares equal here. For such a case the count
      // above is what shows that the proxy was left alone.
      EXPECT_EQ(response.ok() ? response->hops[0].connection.proxy : "", "") << c.what;
    }
  }
}

// Each address is put into otherwise valid options, so the address alone can cause the refusal.
// The cases are a malformed scheme, a scheme other than HTTP, a host with spaces and a blank.
TEST_F(ProxyChoiceTest, AProxyAddressThatCannotBeUsedIsRefusedBeforeSending) {
  auto client = testing::testClient();
  for (const char* written : {"ht!tp://proxy:3128", "ftp://proxy:21", "proxy with spaces:80", " "}) {
    send::TransportOptions transport = custom();
    transport.proxy.url = written;
    auto response = testing::sendOnce(*client, withTransport("http://api.test/", transport));
    ASSERT_FALSE(response.ok()) << written;
    EXPECT_EQ(response.error().code, "upstream") << written;
    // A blank address counts as not filled in and gets a prompt to enter one; the other three are
    // quoted back as they were written.
    std::string expected = std::string(written) == " "
                               ? "Enter the proxy's address, like http://proxy.example:3128."
                               : "The proxy address \"" + std::string(written) +
                                     "\" is not one Zembra can use. Write it like http://proxy.example:3128.";
    EXPECT_EQ(response.error().message, expected) << written;
  }
  // The fixture's proxy was running throughout, and an empty list shows that no refused address
  // made a send fall back to it.
  EXPECT_TRUE(proxy_.requestLines().empty());
}

}  // namespace
}  // namespace zembra
