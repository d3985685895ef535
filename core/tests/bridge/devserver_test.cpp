/*
 * Exercises a running development server over HTTP: the headers on its pages, the JSON bridge for
 * calls and cancels, and the refusal of requests with the wrong host, origin or token. One server
 * is started for the whole suite and shared by the tests, so a test must leave it able to serve
 * the next. Most requests go through an HTTP client; the last test writes request heads by hand on
 * a raw socket.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "json/parse.h"
#include "json/write.h"
#include "support/devserver.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;
constexpr const char* kToken = "test-token";

class DevServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the directory name keeps test processes that run at the same time apart.
    server_ = new testing::DevServer(fs::temp_directory_path() / ("zembra-dev-" + std::to_string(::getpid())), kToken);
    server_->start();
  }
  static void TearDownTestSuite() { delete server_; }

  httplib::Client client() { return server_->client(); }

  // Headers passed by a caller replace the default set, they do not add to it. A case that wants
  // the token must list it, and an empty set sends none.
  httplib::Result call(const std::string& body, httplib::Headers headers = {{"X-Zembra-Token", kToken}}) {
    return client().Post("/__bridge/call", headers, body, "application/json");
  }

  // The reply's error message, or "" when it succeeded.
  static std::string errorOf(const httplib::Result& reply) {
    // The reply is dereferenced here, so callers first assert that one arrived.
    auto body = json::parse(reply->body);
    // A body that is not JSON, like an error without a text message below, gives a description and
    // not "", so it does not read as a success.
    if (!body) return "unparsable reply: " + reply->body;
    const json::Value* error = body->find("error");
    if (!error) return "";
    const json::Value* message = error->find("message");
    return message && message->isString() ? message->asString() : "error without a message";
  }

  // Static because SetUpTestSuite runs before any fixture object exists.
  static inline testing::DevServer* server_ = nullptr;
};

TEST_F(DevServerTest, EveryAssetAnswerCarriesThePolicyHeaders) {
  auto index = client().Get("/");
  ASSERT_TRUE(index);
  std::smatch script;
  // The script's path is taken from the page itself, so the test does not depend on a fixed file
  // name. The raw string needs its own delimiter: the pattern contains )" which would end a plain
  // one.
  ASSERT_TRUE(std::regex_search(index->body, script, std::regex(R"re(src="(/assets/[^"]+\.js)")re")));
  struct Case {
    std::string path;
    int status;
    std::string type;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {script[1], 200, "text/javascript; charset=utf-8"},
      {"/no/such/file.js", 404, "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto reply = client().Get(c.path);
    ASSERT_TRUE(reply) << c.path;
    EXPECT_EQ(reply->status, c.status) << c.path;
    EXPECT_EQ(reply->get_header_value("Content-Type"), c.type) << c.path;
    // Counted as well as read, so that a policy sent twice fails too.
    EXPECT_EQ(reply->get_header_value_count("Content-Security-Policy"), 1u) << c.path;
    // Only the start of the policy is compared; the hash and what follows are left open.
    EXPECT_TRUE(reply->get_header_value("Content-Security-Policy")
                    .starts_with("default-src 'self'; script-src 'self' 'sha256-"));
    EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff") << c.path;
  }
}

TEST_F(DevServerTest, CallsAnswerResultOrError) {
  auto webApp = call(R"({"id":"1","method":"main.App.WebApp","args":[]})");
  ASSERT_TRUE(webApp);
  EXPECT_EQ(webApp->body, R"({"result":"https://zembra.app"})");

  // The empty object passes the argument check, and the failure comes from the method itself. It
  // carries a message and no "detail", the form of an error without a code.
  auto save = call(R"({"id":"2","method":"main.App.Save","args":[{}]})");
  ASSERT_TRUE(save);
  EXPECT_EQ(save->body, R"({"error":{"message":"the workspace is not loaded"}})");
}

// Bad calls fail clearly, and the server keeps serving afterwards.
TEST_F(DevServerTest, BadCallsFailAndTheServerKeepsServing) {
  // The status tells how far a request got. A call that was read but failed is still a 200 with
  // the error in its body, a text that gives no usable call is a 400, and a wrong token or origin
  // is a 403.
  struct Case {
    const char* what;
    std::string body;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"unknown method", R"({"id":"a","method":"main.App.Nope","args":[]})", {{"X-Zembra-Token", kToken}}, 200},
      {"not a service method", R"({"id":"a","method":"close","args":[]})", {{"X-Zembra-Token", kToken}}, 200},
      {"too many arguments", R"({"id":"a","method":"main.App.WebApp","args":[1]})", {{"X-Zembra-Token", kToken}}, 200},
      {"too few arguments",
       R"({"id":"a","method":"main.App.SaveFile","args":["a"]})",
       {{"X-Zembra-Token", kToken}},
       200},
      {"wrong type", R"({"id":"a","method":"main.App.Load","args":["yes"]})", {{"X-Zembra-Token", kToken}}, 200},
      {"arguments not a list", R"({"id":"a","method":"main.App.WebApp","args":{}})", {{"X-Zembra-Token", kToken}}, 200},
      {"malformed JSON", R"({"id":"a","method":)", {{"X-Zembra-Token", kToken}}, 400},
      {"no id", R"({"method":"main.App.WebApp","args":[]})", {{"X-Zembra-Token", kToken}}, 400},
      {"missing token", R"({"id":"a","method":"main.App.WebApp","args":[]})", {}, 403},
      {"wrong token", R"({"id":"a","method":"main.App.WebApp","args":[]})", {{"X-Zembra-Token", "guess"}}, 403},
      {"foreign origin",
       R"({"id":"a","method":"main.App.WebApp","args":[]})",
       {{"X-Zembra-Token", kToken}, {"Origin", "http://evil.example"}},
       403},
  };
  for (const auto& c : cases) {
    auto reply = call(c.body, c.headers);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, c.status) << c.what;
    EXPECT_NE(errorOf(reply), "") << c.what;
    EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff") << c.what;
  }
  // An Origin header is not refused as such: the server's own address passes. This call also shows
  // that the server still answers after the failures above.
  auto sameOrigin =
      call(R"({"id":"b","method":"main.App.WebApp","args":[]})",
           {{"X-Zembra-Token", kToken}, {"Origin", "http://127.0.0.1:" + std::to_string(server_->port())}});
  ASSERT_TRUE(sameOrigin);
  EXPECT_EQ(errorOf(sameOrigin), "");

  // No call is pending under this id, which is answered as false and not as an error.
  auto cancel = server_->post("cancel", R"({"id":"nothing"})");
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->body, R"({"cancelled":false})");
  // Sent without the token header: cancelling needs the token just as calling does.
  auto unauthorisedCancel = client().Post("/__bridge/cancel", R"({"id":"nothing"})", "application/json");
  ASSERT_TRUE(unauthorisedCancel);
  EXPECT_EQ(unauthorisedCancel->status, 403);
}

// The answer on a raw connection to the server for `head` (and nothing
// more): its head and as much body as it announces, or what came in 5 s.
std::string rawExchange(int port, const std::string& head) {
  // A plain socket lets a case leave out the Host header or announce a body it does not send.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no connection";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  // Limits each recv: after five seconds without data it returns -1, which ends the loop below
  // just as a closed connection does.
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string reply;
  char chunk[4096];
  auto complete = [&] {
    // With the blank line found at offset 100 and "Content-Length: 20", the answer is complete at
    // 100 + 4 + 20 = 124 bytes. Without a length it counts as complete once the head is in.
    size_t end = reply.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::smatch length;
    // A named copy, because the match keeps iterators into the string it searched.
    std::string head = reply.substr(0, end);
    if (!std::regex_search(head, length, std::regex("Content-Length: (\\d+)", std::regex::icase))) return true;
    return reply.size() >= end + 4 + std::stoul(length[1]);
  };
  // Completeness is tested before each recv, so a connection the server keeps open does not cost
  // the full wait.
  for (ssize_t n; !complete() && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
    reply.append(chunk, static_cast<size_t>(n));
  ::close(fd);
  return reply;
}

// Checked on the head, before any body: the host must be our own address,
// and a bridge call must carry the token. A refused call's body is never
// read: a 500 MB announced and not sent is answered at once.
TEST_F(DevServerTest, TheHostAndTheTokenAreCheckedBeforeAnyBody) {
  // The port is part of the address, and the name localhost does not stand in for the number, as
  // the second case shows.
  std::string own = "127.0.0.1:" + std::to_string(server_->port());
  struct Case {
    const char* what;
    std::string head;
    std::string status;
    std::string message;
  } cases[] = {
      {"another host's page", "GET / HTTP/1.1\r\nHost: evil.example:" + std::to_string(server_->port()) + "\r\n\r\n",
       "403", "requests for another host are refused"},
      {"a name that is not our address",
       "GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(server_->port()) + "\r\n\r\n", "403",
       "requests for another host are refused"},
      {"no host at all", "GET / HTTP/1.0\r\n\r\n", "403", "requests for another host are refused"},
      {"500 MB without the token",
       "POST /__bridge/call HTTP/1.1\r\nHost: " + own + "\r\nContent-Length: 500000000\r\n\r\n{\"id\":", "403",
       "the bridge token is missing or wrong"},
      {"our page", "GET / HTTP/1.1\r\nHost: " + own + "\r\nConnection: close\r\n\r\n", "200", ""},
  };
  for (const auto& c : cases) {
    // Each case has a connection of its own, so a refused request cannot affect the next.
    std::string reply = rawExchange(server_->port(), c.head);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + c.status)) << c.what << ": " << reply.substr(0, 80);
    // The message is looked for anywhere in the reply; the empty one of the accepted page is found
    // in any text.
    EXPECT_NE(reply.find(c.message), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace zembra
