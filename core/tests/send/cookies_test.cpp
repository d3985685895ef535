// The cookie jar over real exchanges: libcurl's engine applies the rules, and
// these check that the jar, loaded into each hop and taken back after it,
// keeps and sends what the rules say; what the dialog may put in; and that a
// cookies-off send neither sends nor feeds the jar.
#include <gtest/gtest.h>

#include <ctime>

#include "send/cookies.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_proxy.h"
#include "test_server.h"

namespace zembra {
namespace {

using send::Cookie;
using testing::answer;

// One server behind the proxy for every name: a request's X-Set header comes
// back as a Set-Cookie, and the body is the Cookie header received (lines
// joined by " | ").
testing::Handler setterEcho() {
  return [](const testing::Received& request, testing::Connection& c) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& value : request.values("X-Set")) headers.push_back({"Set-Cookie", value});
    std::string cookies;
    for (const auto& value : request.values("Cookie")) cookies += (cookies.empty() ? "" : " | ") + value;
    c.write(answer(200, cookies, headers));
  };
}

// Names reach the servers through the proxy: plain http to one, https (not
// verified) to the other, both on loopback.
struct Sites {
  testing::TestServer plain{setterEcho()};
  testing::TestServer tls{setterEcho(), testing::tlsWith(testing::sharedPki().goodCert, testing::sharedPki().keyFile)};
  testing::TestProxy proxy;
  std::unique_ptr<send::Client> client;

  Sites() {
    testing::TestClientOptions options;
    std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    options.environment = {{"HTTP_PROXY", proxyUrl}, {"HTTPS_PROXY", proxyUrl}};
    client = testing::testClient(options);
  }
  // "http://a.test/x" with the port of the server for its scheme.
  std::string url(std::string_view address) const {
    std::string text(address);
    bool https = text.starts_with("https://");
    size_t hostEnd = text.find('/', https ? 8 : 7);
    text.insert(hostEnd, ":" + std::to_string(https ? tls.port() : plain.port()));
    return text;
  }
  Result<send::Response> send(std::string_view address, std::string setCookie = {}) {
    send::Request request = testing::get(url(address));
    if (!setCookie.empty()) request.headers = {{"X-Set", std::move(setCookie)}};
    send::TransportOptions transport;
    transport.verify = false;
    request.transport = transport;
    return testing::sendOnce(*client, request);
  }
};

struct Step {
  const char* from;  // the request whose answer sets the cookie
  const char* setCookie;
};
struct Expect {
  const char* to;
  const char* header;  // what that request carries
};

// Each case starts from an empty jar: what is set, then what each request sends.
TEST(CookieRules, WhatIsStoredAndWhereItIsSent) {
  static const std::string kOversized = "big=" + std::string(4094, 'x');
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<Expect> expected;
  } cases[] = {
      {"sent back to the host that set it, to no other",
       {{"http://a.test/", "s=1"}},
       {{"http://a.test/x", "s=1"}, {"http://b.test/", ""}, {"http://sub.a.test/", ""}}},
      {"a Domain reaches the names under it",
       {{"http://www.a.test/", "s=1; Domain=a.test"}},
       {{"http://a.test/", "s=1"}, {"http://x.y.a.test/", "s=1"}, {"http://nota.test/", ""}}},
      {"a Domain of another site is refused", {{"http://a.test/", "s=1; Domain=b.test"}}, {{"http://b.test/", ""}}},
      {"a public suffix is refused as a Domain",
       {{"http://shop.co.uk/", "s=1; Domain=co.uk"}},
       {{"http://other.co.uk/", ""}, {"http://shop.co.uk/", ""}}},
      {"a Path covers itself and what is below it",
       {{"http://a.test/", "s=1; Path=/api"}},
       {{"http://a.test/api", "s=1"},
        {"http://a.test/api/v1?q", "s=1"},
        {"http://a.test/apix", ""},
        {"http://a.test/", ""}}},
      {"without a Path, the folder of the request",
       {{"http://a.test/a/b/c", "s=1"}},
       {{"http://a.test/a/b/d", "s=1"}, {"http://a.test/a", ""}}},
      {"the same name, domain and path replaces; another path does not",
       {{"http://a.test/", "s=1; Path=/"}, {"http://a.test/", "s=2; Path=/"}, {"http://a.test/", "s=3; Path=/p"}},
       {{"http://a.test/p", "s=3; s=2"}}},
      {"an Expires in the past deletes",
       {{"http://a.test/", "s=1"}, {"http://a.test/", "s=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}},
       {{"http://a.test/", ""}}},
      {"a Max-Age of 0 deletes, and Max-Age wins over Expires",
       {{"http://a.test/", "s=1"}, {"http://a.test/", "s=1; Max-Age=0; Expires=Wed, 01 Jan 2100 00:00:00 GMT"}},
       {{"http://a.test/", ""}}},
      {"Secure is refused from plain http", {{"http://shop.test/", "s=1; Secure"}}, {{"https://shop.test/", ""}}},
      {"Secure from https goes to https only",
       {{"https://shop.test/", "s=1; Secure"}},
       {{"https://shop.test/", "s=1"}, {"http://shop.test/", ""}}},
      {"__Host- needs Secure and no Domain",
       {{"https://a.test/", "__Host-a=1; Secure; Path=/"}, {"https://a.test/", "__Host-d=1; Path=/"}},
       {{"https://a.test/x", "__Host-a=1"}}},
      {"a cookie over 4096 bytes is dropped",
       {{"http://a.test/", kOversized.c_str()}, {"http://a.test/", "ok=1"}},
       {{"http://a.test/", "ok=1"}}},
  };
  Sites sites;
  for (const auto& c : cases) {
    sites.client->cookies().remove({});
    for (const Step& step : c.steps) ASSERT_TRUE(sites.send(step.from, step.setCookie).ok()) << c.what;
    for (const Expect& e : c.expected) {
      auto sent = sites.send(e.to);
      ASSERT_TRUE(sent.ok()) << c.what << ": " << sent.error().message;
      EXPECT_EQ(sent->body, e.header) << c.what << ", to " << e.to;
    }
  }
}

TEST(CookieRules, TheJarKeepsWhatTheEngineKeeps) {
  Sites sites;
  ASSERT_TRUE(sites.send("https://a.test/", "short=1; Max-Age=60; HttpOnly").ok());
  ASSERT_TRUE(sites.send("https://a.test/", "dated=1; Expires=Wed, 01 Sep 2077 00:00:00 GMT; Domain=a.test").ok());
  ASSERT_TRUE(sites.send("https://a.test/", "session=1; Secure").ok());
  auto listed = sites.client->cookies().cookies();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, "dated");
  EXPECT_EQ(listed[0].expires, std::optional<int64_t>(3397680000));
  EXPECT_FALSE(listed[0].hostOnly);
  EXPECT_EQ(listed[1].name, "session");
  EXPECT_FALSE(listed[1].expires.has_value());
  EXPECT_TRUE(listed[1].secure);
  EXPECT_EQ(listed[2].name, "short");
  ASSERT_TRUE(listed[2].expires.has_value());
  EXPECT_NEAR(static_cast<double>(*listed[2].expires), static_cast<double>(std::time(nullptr) + 60), 5);
  EXPECT_TRUE(listed[2].httpOnly);
  EXPECT_TRUE(listed[2].hostOnly);
  for (const Cookie& cookie : listed) EXPECT_EQ(send::cookieFromLine(send::cookieLine(cookie)), cookie);

  // A jar loaded from the store with a cookie already expired sends it no more.
  Cookie old = listed[1];
  old.name = "old";
  old.expires = std::time(nullptr) - 10;
  listed.push_back(old);
  sites.client->cookies().replace(listed);
  std::string sent = sites.send("https://a.test/")->body;
  for (const char* kept : {"short=1", "session=1", "dated=1"}) EXPECT_NE(sent.find(kept), std::string::npos) << sent;
  EXPECT_EQ(sent.find("old="), std::string::npos) << sent;
  EXPECT_EQ(sites.client->cookies().cookies().size(), 3u);
}

TEST(CookieRules, WhatTheDialogMayPutInTheJar) {
  send::CookieJar jar;
  auto cookie = [](std::string name, std::string value, std::string domain, std::string path = "/") {
    Cookie c;
    c.name = std::move(name);
    c.value = std::move(value);
    c.domain = std::move(domain);
    c.path = std::move(path);
    return c;
  };
  Cookie expired = cookie("old", "1", "api.test");
  expired.expires = 1000;
  struct Case {
    const char* what;
    Cookie cookie;
    std::string failure;  // empty: accepted
  } cases[] = {
      {"a plain cookie", cookie("id", "42", "api.test"), ""},
      {"a leading dot and capitals in the domain", cookie("x", "1", ".API.test"), ""},
      {"a value of 10 MB", cookie("big", std::string(10 * 1024 * 1024, 'v'), "api.test"),
       "A cookie's name and value together can hold at most 4096 bytes."},
      {"no name", cookie("", "1", "api.test"),
       "A cookie needs a name without spaces, commas, semicolons or equals signs."},
      {"a name with a space", cookie("a b", "1", "api.test"),
       "A cookie needs a name without spaces, commas, semicolons or equals signs."},
      {"a semicolon in the value", cookie("a", "1;2", "api.test"),
       "A cookie's value cannot hold semicolons or control characters."},
      {"a line break in the value", cookie("a", "1\r\nX: y", "api.test"),
       "A cookie's value cannot hold semicolons or control characters."},
      {"no domain", cookie("a", "1", ""), "Enter the cookie's domain, such as example.com."},
      {"a domain with a slash", cookie("a", "1", "api.test/x"), "Enter the cookie's domain, such as example.com."},
      {"a path without its slash", cookie("a", "1", "api.test", "api"), "A cookie's path starts with /, like /api."},
      {"an expiry in the past", expired, "The cookie's expiry is in the past."},
  };
  for (const auto& c : cases) {
    auto put = jar.put(c.cookie);
    if (c.failure.empty()) {
      EXPECT_TRUE(put.ok()) << c.what << ": " << put.error().message;
    } else {
      ASSERT_FALSE(put.ok()) << c.what;
      EXPECT_EQ(put.error().code, "invalid_cookie") << c.what;
      EXPECT_EQ(put.error().message, c.failure) << c.what;
    }
  }
  auto listed = jar.cookies();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].domain, "api.test");
  EXPECT_EQ(jar.remove({"api.test", "/", "x"}), 1u);
  EXPECT_EQ(jar.remove({"API.test", "", ""}), 1u);
  EXPECT_TRUE(jar.cookies().empty());
}

// The jar over real exchanges: what the server sees.
class EngineCookies : public testing::ClientSuite {
 protected:
  // /set answers with a cookie, anything else with the Cookie it received.
  static testing::Handler setter() {
    return [](const testing::Received& request, testing::Connection& c) {
      if (request.target == "/set") {
        c.write(answer(200, "set", {{"Set-Cookie", "session=abc; Path=/"}}));
        return;
      }
      std::string cookies;
      for (const auto& value : request.values("Cookie")) cookies += (cookies.empty() ? "" : " | ") + value;
      c.write(answer(200, cookies, {{"Set-Cookie", "echoed=1; Path=/"}}));
    };
  }

  static send::Request off(std::string target) {
    send::Request request = testing::get(std::move(target));
    send::TransportOptions transport;
    transport.cookies = false;
    request.transport = transport;
    return request;
  }
};

// A request's own Cookie header goes alone, but its answer still feeds the
// jar; cookies off neither sends nor feeds, even on a handle used before.
TEST_F(EngineCookies, SetSentAndGivenWayToTheRequestsOwn) {
  testing::TestServer server(setter());
  ASSERT_TRUE(testing::sendOnce(*client_, testing::get(server.url("/set"))).ok());
  EXPECT_EQ(testing::sendOnce(*client_, testing::get(server.url("/echo")))->body, "session=abc");

  client_->cookies().remove({"127.0.0.1", "/", "echoed"});
  send::Request own = testing::get(server.url("/echo"));
  own.headers = {{"cookie", "mine=1"}};
  EXPECT_EQ(testing::sendOnce(*client_, own)->body, "mine=1");
  EXPECT_EQ(client_->cookies().cookies().size(), 2u);  // its answer's cookie kept

  EXPECT_EQ(testing::sendOnce(*client_, off(server.url("/echo")))->body, "");
  client_->cookies().remove({});
  ASSERT_TRUE(testing::sendOnce(*client_, off(server.url("/set"))).ok());
  EXPECT_TRUE(client_->cookies().cookies().empty());
  EXPECT_EQ(testing::sendOnce(*client_, testing::get(server.url("/echo")))->body, "");
}

// A handle keeps its cookie engine between sends while it holds just what
// the jar holds; whatever changes the jar in between is what the next send
// carries.
TEST_F(EngineCookies, AJarChangedBetweenSendsIsWhatTheNextCarries) {
  testing::TestServer server([](const testing::Received& request, testing::Connection& c) {
    if (request.target == "/set") {
      c.write(answer(200, "", {{"Set-Cookie", "session=abc; Path=/"}}));
      return;
    }
    std::string cookies;
    for (const auto& value : request.values("Cookie")) cookies += (cookies.empty() ? "" : " | ") + value;
    c.write(answer(200, cookies));
  });
  auto echo = [&] { return testing::sendOnce(*client_, testing::get(server.url("/echo")))->body; };
  ASSERT_TRUE(testing::sendOnce(*client_, testing::get(server.url("/set"))).ok());
  EXPECT_EQ(echo(), "session=abc");
  EXPECT_EQ(echo(), "session=abc");

  Cookie stored{"stored", "1", "127.0.0.1", "/", true, false, false, std::nullopt};
  client_->cookies().replace({stored});
  EXPECT_EQ(echo(), "stored=1");
  Cookie put = stored;
  put.name = "put";
  ASSERT_TRUE(client_->cookies().put(put).ok());
  std::string both = echo();
  EXPECT_TRUE(both == "stored=1; put=1" || both == "put=1; stored=1") << both;
  client_->cookies().remove({});
  EXPECT_EQ(echo(), "");
}

// A cookie set by the first hop of a redirect goes with the second.
TEST_F(EngineCookies, ARedirectWithinTheOriginCarriesWhatItSet) {
  testing::TestServer server([](const testing::Received& request, testing::Connection& c) {
    if (request.target == "/login") {
      c.write(answer(302, "", {{"Set-Cookie", "session=abc; Path=/"}, {"Location", "/home"}}));
      return;
    }
    c.write(answer(200, request.values("Cookie").empty() ? "" : request.values("Cookie")[0]));
  });
  auto followed = testing::sendOnce(*client_, testing::get(server.url("/login")));
  ASSERT_TRUE(followed.ok()) << followed.error().message;
  EXPECT_EQ(followed->body, "session=abc");
}

// Set by one origin, the cookie never reaches another through a redirect:
// not when the redirect is blocked for the request's secrets, nor when it is
// followed to another host.
TEST_F(EngineCookies, ARedirectToAnotherOriginCarriesNone) {
  testing::TestServer other(setter());
  testing::TestServer origin([&](const testing::Received&, testing::Connection& c) {
    c.write(answer(302, "", {{"Set-Cookie", "session=abc"}, {"Location", other.url("/echo", "localhost")}}));
  });
  send::Request secret = testing::get(origin.url());
  secret.hasSecrets = true;
  auto blocked = testing::sendOnce(*client_, secret);
  ASSERT_TRUE(blocked.ok()) << blocked.error().message;
  EXPECT_EQ(blocked->redirectBlocked, "cross-origin-with-secrets");
  EXPECT_TRUE(other.received().empty());
  ASSERT_EQ(client_->cookies().cookies().size(), 1u);  // the origin's own answer was kept

  auto followed = testing::sendOnce(*client_, testing::get(origin.url()));
  ASSERT_TRUE(followed.ok()) << followed.error().message;
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "");
  ASSERT_EQ(other.received().size(), 1u);
  EXPECT_TRUE(other.received()[0].values("Cookie").empty());
}

}  // namespace
}  // namespace zembra
