// Redirects followed hop by hop under our policy: the limit, origins, what
// each next request carries, and method and body rules.
#include <gtest/gtest.h>

#include "send/url.h"
#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using send::Header;
using send::Request;
using testing::answer;
using testing::Received;
using testing::TestServer;

TEST(SameOrigin, SchemeHostAndPortWithDefaults) {
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"https://a/", "https://a:443/x", true},
      {"http://a/", "http://A:80/", true},
      {"http://a/", "https://a/", false},
      {"http://a:8080/", "http://a:8081/", false},
      {"http://a/", "http://b/", false},
      {"http://a.example/x?q", "http://a.example/y", true},
      {"https://[::1]:8443/", "https://[::1]:8443/z", true},
  };
  for (const auto& c : cases) {
    auto a = send::parseUrl(c.a);
    auto b = send::parseUrl(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << c.a << " " << c.b;
    EXPECT_EQ(send::sameOrigin(*a, *b), c.same) << c.a << " " << c.b;
  }
  // `port` gives text, never an empty one: the port in the URL if there is one, otherwise the
  // default of the scheme.
  struct PortCase {
    const char* url;
    const char* port;
  } ports[] = {{"http://a/", "80"}, {"https://a/", "443"}, {"http://a:3000/", "3000"}, {"https://a:443/", "443"}};
  for (const auto& c : ports) EXPECT_EQ(send::port(*send::parseUrl(c.url)), c.port) << c.url;
}

// The memo of the latest URL answers exactly what a fresh parse would, for
// the same text again and for texts that differ in any part; a failure is
// never kept.
TEST(UrlMemo, AnswersAsAFreshParse) {
  // One memo serves the whole loop, since what it remembers from the previous text is what is
  // being tested.
  send::UrlMemo memo;
  // The order matters. The first text comes twice in a row to hit the memo, then the query, the
  // credentials, and the scheme with a fragment change in turn. The text that fails also comes
  // twice, and the last entry returns to the first URL right after a failure.
  const char* texts[] = {"http://a/x?q=1",       "http://a/x?q=1", "http://a/x?q=2", "http://u:p@a/x?q=2",
                         "https://a/x?q=2#frag", "no url",         "no url",         "http://a/x?q=1"};
  for (const char* text : texts) {
    auto remembered = memo.parse(text);
    auto fresh = send::parseUrl(text);
    ASSERT_EQ(remembered.ok(), fresh.ok()) << text;
    // Both failed, so there are no fields to compare.
    if (!fresh.ok()) continue;
    EXPECT_EQ(remembered->normal, fresh->normal) << text;
    EXPECT_EQ(remembered->user, fresh->user) << text;
    EXPECT_EQ(remembered->hasCredentials, fresh->hasCredentials) << text;
  }
}

class RedirectTest : public testing::ClientSuite {};

// "/hop/N" redirects to "/hop/N-1"; "/hop/0" answers.
testing::Handler chain() {
  return [](const Received& request, testing::Connection& c) {
    // "/hop/" is five characters long, so "/hop/10" leaves "10". Text that does not start with a
    // number would make `std::stoi` throw.
    int left = std::stoi(request.target.substr(5));
    if (left == 0)
      c.write(answer(200, "arrived"));
    else
      c.write(answer(302, "moved", {{"Location", "/hop/" + std::to_string(left - 1)}}));
  };
}

TEST_F(RedirectTest, AtMostTenRedirectsAreFollowed) {
  TestServer server(chain());
  // The hops numbered 10 down to 1 each redirect and hop 0 answers: ten redirects, eleven
  // requests.
  auto ten = testing::sendOnce(*client_, testing::get(server.url("/hop/10")));
  ASSERT_TRUE(ten.ok()) << ten.error().message;
  EXPECT_EQ(ten->status, 200);
  EXPECT_EQ(ten->body, "arrived");
  EXPECT_EQ(server.received().size(), 11u);
  EXPECT_EQ(server.connections(), 1);  // every hop reused the one connection

  // One more hop needs an eleventh redirect. The send then ends in an error and does not hand back
  // the last 302 as an answer.
  auto eleven = testing::sendOnce(*client_, testing::get(server.url("/hop/11")));
  ASSERT_FALSE(eleven.ok());
  EXPECT_EQ(eleven.error().code, "too_many_redirects");
  EXPECT_EQ(eleven.error().message, "The server redirected too many times.");
}

// Credentials written in the URL are sent as Basic on every hop to their own
// origin, and on no hop to another.
TEST_F(RedirectTest, UrlCredentialsStayWithTheirOrigin) {
  TestServer other([](const Received&, testing::Connection& c) { c.write(answer(200, "other")); });
  TestServer origin([&](const Received& request, testing::Connection& c) {
    // "/to?url=" is eight characters long and the rest becomes the Location as it stands:
    // "/to?url=/echo" redirects to "/echo". A path that matches neither branch gets 401 if the
    // request has no Authorization, so a 200 shows that the credentials came along.
    if (request.target.starts_with("/to?url="))
      c.write(answer(302, "", {{"Location", request.target.substr(8)}}));
    else if (request.target == "/api")
      c.write(answer(301, "", {{"Location", "/api/"}}));
    else
      c.write(answer(request.values("Authorization").empty() ? 401 : 200, request.target));
  });
  std::string credentials = "http://u:p@127.0.0.1:" + std::to_string(origin.port());
  // "dTpw" is the Base64 form of "u:p".
  const std::vector<std::string> basic = {"Basic dTpw"};
  // An empty `lastAuthorization` also says that the other server gives the last answer; the check
  // below picks the server by it.
  struct Case {
    const char* what;
    std::string url;
    int status;
    std::vector<std::string> lastAuthorization;  // at the server that answered last
  } cases[] = {
      {"a same-origin hop keeps them", credentials + "/to?url=/echo", 200, basic},
      {"a trailing-slash redirect too", credentials + "/api", 200, basic},
      {"another origin gets none", credentials + "/to?url=" + other.url("/x", "localhost"), 200, {}},
  };
  for (const auto& c : cases) {
    // The origin keeps the requests of earlier cases, so this count is the index of the first
    // request of the present one.
    size_t before = origin.received().size();
    auto response = testing::sendOnce(*client_, testing::get(c.url));
    ASSERT_TRUE(response.ok()) << c.what << ": " << response.error().message;
    EXPECT_EQ(response->status, c.status) << c.what;
    EXPECT_EQ(origin.received().at(before).values("Authorization"), basic) << c.what;
    // When the redirect leaves the origin, the last request there is the one that was redirected,
    // so the final hop has to be read from the other server.
    const Received last = c.lastAuthorization.empty() ? other.received().back() : origin.received().back();
    EXPECT_EQ(last.values("Authorization"), c.lastAuthorization) << c.what;
  }
}

TEST_F(RedirectTest, CrossOriginRedirects) {
  TestServer target([](const Received&, testing::Connection& c) { c.write(answer(200, "other origin")); });
  // The port differs from the origin's in any case, so this URL belongs to another origin.
  std::string elsewhere = target.url("/landing", "localhost");
  TestServer origin([&](const Received& request, testing::Connection& c) {
    if (request.target == "/same")
      c.write(answer(307, "", {{"Location", "/final"}}));
    else if (request.target == "/final")
      c.write(answer(200, "same origin"));
    else
      c.write(answer(302, "see elsewhere", {{"Location", elsewhere}, {"Set-Cookie", "s=1"}}));
  });
  // The first four must not cross to another origin. "X-Keep" is there to show that ordinary
  // headers still do.
  std::vector<Header> carried = {{"Authorization", "Bearer secret"},
                                 {"Proxy-Authorization", "Basic x"},
                                 {"Cookie", "c=1"},
                                 {"Referer", "http://me/"},
                                 {"X-Keep", "kept"}};

  // With secrets the redirect itself is the answer.
  Request secret = testing::get(origin.url("/away"));
  secret.headers = carried;
  // This flag alone turns the redirect below from followed to blocked, as the later copy of the
  // request changes nothing else.
  secret.hasSecrets = true;
  auto blocked = testing::sendOnce(*client_, secret);
  ASSERT_TRUE(blocked.ok()) << blocked.error().message;
  EXPECT_EQ(blocked->status, 302);
  EXPECT_EQ(blocked->body, "see elsewhere");
  EXPECT_EQ(blocked->redirectBlocked, "cross-origin-with-secrets");
  // The answer keeps its Location, under a name in lower case, so the caller can still see where
  // the redirect pointed.
  EXPECT_NE(std::find(blocked->headers.begin(), blocked->headers.end(), Header{"location", elsewhere}),
            blocked->headers.end());
  // Checked before the next send, which does reach the target and makes the count there 1.
  EXPECT_TRUE(target.received().empty());

  // Without secrets it is followed, minus credentials, cookies and Referer.
  Request plain = secret;
  plain.hasSecrets = false;
  auto followed = testing::sendOnce(*client_, plain);
  ASSERT_TRUE(followed.ok()) << followed.error().message;
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "other origin");
  EXPECT_EQ(followed->redirectBlocked, "");
  ASSERT_EQ(target.received().size(), 1u);
  const Received landed = target.received()[0];
  EXPECT_EQ(landed.target, "/landing");
  for (const char* gone : {"Authorization", "Proxy-Authorization", "Cookie", "Referer"})
    EXPECT_TRUE(landed.values(gone).empty()) << gone;
  EXPECT_EQ(landed.values("X-Keep"), std::vector<std::string>{"kept"});
  // The request set no User-Agent, so this is the client's own, and it has to be sent on the
  // second hop as well.
  EXPECT_EQ(landed.values("User-Agent"), std::vector<std::string>{"Zembra/test"});
  // Host is made anew for each hop. Carrying over the first one would name the origin and its
  // port.
  EXPECT_EQ(landed.values("Host"), std::vector<std::string>{"localhost:" + std::to_string(target.port())})
      << landed.head;
  EXPECT_TRUE(landed.values("Cookie").empty());  // no cookie engine picked up Set-Cookie either

  // A same-origin hop keeps credentials (even with secrets) but still drops Referer.
  Request same = secret;
  same.url = origin.url("/same");
  auto kept = testing::sendOnce(*client_, same);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_EQ(kept->body, "same origin");
  // This send makes two requests at the origin, "/same" and then "/final"; the last one shows what
  // the hop carried.
  const Received final = origin.received().back();
  EXPECT_EQ(final.target, "/final");
  EXPECT_EQ(final.values("Authorization"), std::vector<std::string>{"Bearer secret"});
  EXPECT_EQ(final.values("Cookie"), std::vector<std::string>{"c=1"});
  EXPECT_TRUE(final.values("Referer").empty());
}

TEST_F(RedirectTest, MethodAndBodyRules) {
  TestServer server([](const Received& request, testing::Connection& c) {
    if (request.target.starts_with("/status/"))
      c.write(answer(std::stoi(request.target.substr(8)), "", {{"Location", "/landed"}}));
    else
      c.write(answer(200, "landed"));
  });
  // A 301 or 302 turns POST into GET, and a 303 turns PUT into GET, each without the body. HEAD
  // stays HEAD. A 307 or 308 repeats the method together with the body.
  struct Case {
    int status;
    const char* method;
    const char* nextMethod;
    bool bodyKept;
  } cases[] = {
      {301, "POST", "GET", false},   {302, "POST", "GET", false},  {303, "PUT", "GET", false},
      {303, "GET", "GET", false},    {302, "HEAD", "HEAD", false}, {307, "POST", "POST", true},
      {308, "PATCH", "PATCH", true},
  };
  for (const auto& c : cases) {
    Request request = testing::get(server.url("/status/" + std::to_string(c.status)));
    request.method = c.method;
    // HEAD is the one method sent without a body. The GET case does send one, so that its loss
    // after the 303 can be seen.
    if (std::string_view(c.method) != "HEAD") request.body = "payload";
    request.headers = {{"Content-Type", "text/plain"}};
    auto response = testing::sendOnce(*client_, request);
    std::string what = std::to_string(c.status) + " " + c.method;
    ASSERT_TRUE(response.ok()) << what << ": " << response.error().message;
    // Each send makes two requests here, so the last one is the request after the redirect.
    const Received next = server.received().back();
    EXPECT_EQ(next.target, "/landed") << what;
    EXPECT_EQ(next.method, c.nextMethod) << what;
    EXPECT_EQ(next.body, c.bodyKept ? "payload" : "") << what;
    // Content-Length must be there exactly when the body was kept. A dropped body leaves no header
    // at all, not even one with the value 0.
    EXPECT_EQ(next.values("Content-Length").empty(), !c.bodyKept) << what;
  }
}

TEST_F(RedirectTest, AnswersThatAreNotFollowed) {
  TestServer server([](const Received& request, testing::Connection& c) {
    // The 304 and the 300 do carry a Location, so it is their status that keeps them from being
    // followed. The 302 has the right status but nowhere to go. In all three cases the redirect
    // itself is the answer.
    if (request.target == "/no-location")
      c.write(answer(302, "stay"));
    else if (request.target == "/not-modified")
      c.write(answer(304, "", {{"Location", "/x"}, {"Content-Length", "0"}}));
    else if (request.target == "/ftp")
      c.write(answer(301, "", {{"Location", "ftp://files.example/x"}}));
    else
      c.write(answer(300, "choices", {{"Location", "/x"}}));
  });
  struct Case {
    const char* path;
    int status;
  } cases[] = {{"/no-location", 302}, {"/not-modified", 304}, {"/choices", 300}};
  for (const auto& c : cases) {
    auto response = testing::sendOnce(*client_, testing::get(server.url(c.path)));
    ASSERT_TRUE(response.ok()) << c.path << ": " << response.error().message;
    EXPECT_EQ(response->status, c.status) << c.path;
  }
  // A Location with a scheme the client does not speak fails the whole send, unlike the answers
  // above; the 301 is not handed back.
  auto ftp = testing::sendOnce(*client_, testing::get(server.url("/ftp")));
  ASSERT_FALSE(ftp.ok());
  EXPECT_EQ(ftp.error().code, "upstream");
  EXPECT_EQ(ftp.error().message, "The request failed: unsupported protocol scheme \"ftp\"");
}

TEST_F(RedirectTest, PhasesAddUpOverHops) {
  TestServer target([](const Received&, testing::Connection& c) { c.write(answer(200, "there")); });
  // By name, while the first hop uses the default host of `url()`, an address. That gives the send
  // its only DNS phase.
  std::string there = target.url("/", "localhost");
  TestServer origin([&](const Received&, testing::Connection& c) { c.write(answer(302, "", {{"Location", there}})); });
  // Two servers mean two connections, yet the expected list has a single Connect: the times of a
  // phase are added up over the hops and not listed once per hop.
  auto response = testing::sendOnce(*client_, testing::get(origin.url()));
  ASSERT_TRUE(response.ok()) << response.error().message;
  // The first hop went to an address, the second to a name: one lookup.
  EXPECT_EQ(testing::phaseNames(*response), (std::vector<std::string>{"DNS", "Connect", "Waiting", "Download"}));
}

}  // namespace
}  // namespace zembra
