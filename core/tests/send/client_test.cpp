// Sending over plain HTTP/1.1: what reaches the server, byte for byte, and
// what comes back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "send/client.h"
#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using send::Header;
using send::Request;
using testing::answer;
using testing::Received;
using testing::TestServer;

class ClientTest : public testing::ClientSuite {
 protected:
  // A server that answers 200 "ok" to everything.
  static testing::Handler ok() {
    return [](const Received&, testing::Connection& c) { c.write(answer(200, "ok")); };
  }

  // The header lines the server received after the request line.
  static std::vector<std::string> headerLines(const Received& request) {
    std::vector<std::string> lines;
    size_t at = request.head.find("\r\n") + 2;
    while (at < request.head.size()) {
      size_t next = request.head.find("\r\n", at);
      lines.push_back(request.head.substr(at, next - at));
      at = next + 2;
    }
    return lines;
  }
};

TEST_F(ClientTest, APlainGetSendsTheDefaultsAndNothingElse) {
  TestServer server(ok());
  auto response = testing::sendOnce(*client_, testing::get(server.url("/path?q=1")));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "ok");
  EXPECT_EQ(response->encoding, "utf-8");
  EXPECT_EQ(response->sizeBytes, 2);
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].head,
            "GET /path?q=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.port()) +
                "\r\n"
                "User-Agent: Zembra/test\r\n"
                "Accept: */*\r\n"
                "Accept-Encoding: gzip, deflate, br, zstd\r\n");
}

// Methods are trimmed and upper-cased; an empty one is GET.
TEST_F(ClientTest, MethodsAsSent) {
  TestServer server(ok());
  struct Case {
    const char* given;
    const char* sent;
  } cases[] = {{" get ", "GET"},
               {"", "GET"},
               {"post", "POST"},
               {"Patch", "PATCH"},
               {"delete", "DELETE"},
               {"OPTIONS", "OPTIONS"},
               {"purge-cache", "PURGE-CACHE"}};
  for (const auto& c : cases) {
    Request request = testing::get(server.url());
    request.method = c.given;
    auto response = testing::sendOnce(*client_, request);
    ASSERT_TRUE(response.ok()) << c.given << ": " << response.error().message;
    EXPECT_EQ(server.received().back().method, c.sent) << c.given;
    // No body given: none sent, and no length announced.
    EXPECT_TRUE(server.received().back().values("Content-Length").empty()) << c.given;
  }
}

TEST_F(ClientTest, HeaderRules) {
  TestServer server(ok());
  std::string hostLine = "Host: 127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* what;
    std::vector<Header> given;
    std::vector<std::string> lines;  // every header line received, in order
  } cases[] = {
      {"a repeated name is sent repeatedly, replacing the default",
       {{"accept", "a"}, {"Accept", "b"}},
       {hostLine, "User-Agent: Zembra/test", "Accept-Encoding: gzip, deflate, br, zstd", "Accept: a", "Accept: b"}},
      {"names are trimmed and put in canonical form, values kept as given",
       {{"  x-custom-THING ", " spaced "}, {"x-empty", ""}},
       {hostLine, "User-Agent: Zembra/test", "Accept: */*", "Accept-Encoding: gzip, deflate, br, zstd",
        "X-Custom-Thing:  spaced ", "X-Empty:"}},
      {"a user's User-Agent and Accept-Encoding replace the defaults",
       {{"User-Agent", "mine"}, {"accept-encoding", "identity"}},
       {hostLine, "Accept: */*", "User-Agent: mine", "Accept-Encoding: identity"}},
      {"framing headers and empty names are skipped",
       {{"Content-Length", "99"}, {"Transfer-Encoding", "chunked"}, {"  ", "x"}},
       {hostLine, "User-Agent: Zembra/test", "Accept: */*", "Accept-Encoding: gzip, deflate, br, zstd"}},
      {"Host replaces the host sent, the last row winning",
       {{"Host", "first.test"}, {"host", "api.example.test"}},
       {"Host: api.example.test", "User-Agent: Zembra/test", "Accept: */*",
        "Accept-Encoding: gzip, deflate, br, zstd"}},
      {"a Content-Type is sent only when given",
       {{"content-type", "application/json"}},
       {hostLine, "User-Agent: Zembra/test", "Accept: */*", "Accept-Encoding: gzip, deflate, br, zstd",
        "Content-Type: application/json"}},
  };
  for (const auto& c : cases) {
    Request request = testing::get(server.url());
    request.headers = c.given;
    auto response = testing::sendOnce(*client_, request);
    ASSERT_TRUE(response.ok()) << c.what << ": " << response.error().message;
    EXPECT_EQ(headerLines(server.received().back()), c.lines) << c.what;
  }
}

TEST_F(ClientTest, UrlCredentialsAreSentAsBasicUnlessAnAuthorizationIsGiven) {
  TestServer server(ok());
  std::string url = "http://user:p%40ss@127.0.0.1:" + std::to_string(server.port()) + "/";
  ASSERT_TRUE(testing::sendOnce(*client_, testing::get(url)).ok());
  EXPECT_EQ(server.received().back().values("Authorization"), std::vector<std::string>{"Basic dXNlcjpwQHNz"});

  Request withHeader = testing::get(url);
  withHeader.headers = {{"Authorization", "Bearer t"}};
  ASSERT_TRUE(testing::sendOnce(*client_, withHeader).ok());
  EXPECT_EQ(server.received().back().values("Authorization"), std::vector<std::string>{"Bearer t"});
  EXPECT_EQ(server.received().back().target, "/");
}

TEST_F(ClientTest, Bodies) {
  TestServer server(ok());
  struct Case {
    const char* what;
    const char* method;
    std::optional<std::string> body;
    std::vector<std::string> length;  // Content-Length values received
  } cases[] = {
      {"a POST body is framed by its length, nothing added", "POST", "hello", {"5"}},
      {"an empty text sends no body, like null", "POST", "", {}},
      {"null sends no body", "PUT", std::nullopt, {}},
      {"any method may carry a body", "PATCH", "{\"a\":1}", {"7"}},
      {"even GET", "GET", "q", {"1"}},
  };
  for (const auto& c : cases) {
    Request request = testing::get(server.url());
    request.method = c.method;
    request.body = c.body;
    auto response = testing::sendOnce(*client_, request);
    ASSERT_TRUE(response.ok()) << c.what << ": " << response.error().message;
    const Received got = server.received().back();
    EXPECT_EQ(got.method, c.method) << c.what;
    EXPECT_EQ(got.body, c.body.value_or("")) << c.what;
    EXPECT_EQ(got.values("Content-Length"), c.length) << c.what;
    EXPECT_TRUE(got.values("Content-Type").empty()) << c.what;
    EXPECT_TRUE(got.values("Expect").empty()) << c.what;
  }
}

TEST_F(ClientTest, ABodyOf40MegabytesIsSentWhole) {
  TestServer server(ok());
  Request request = testing::get(server.url());
  request.method = "POST";
  request.body = std::string(40 * 1024 * 1024, 'x');
  auto response = testing::sendOnce(*client_, request);
  ASSERT_TRUE(response.ok()) << response.error().message;
  const Received got = server.received().back();
  EXPECT_EQ(got.body.size(), request.body->size());
  EXPECT_TRUE(got.values("Expect").empty());  // no 100-continue round trip
}

TEST_F(ClientTest, ResponsesAsReported) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  TestServer server([&](const Received& request, testing::Connection& c) {
    if (request.target == "/cookies")
      c.write(answer(
          200, "",
          {{"Set-Cookie", "a"}, {"Content-Type", "x"}, {"Set-Cookie", "b"}, {"X-Request-Id", "7"}, {"date", "today"}}));
    else if (request.target == "/missing")
      c.write(answer(404, "{\"error\":\"no\"}", {{"Content-Type", "application/json"}}));
    else if (request.target == "/image")
      c.write(answer(200, png, {{"Content-Type", "image/png"}}));
    else
      c.write(answer(204, ""));
  });

  auto cookies = testing::sendOnce(*client_, testing::get(server.url("/cookies")));
  ASSERT_TRUE(cookies.ok());
  std::vector<Header> expected = {{"content-length", "0"}, {"content-type", "x"}, {"date", "today"},
                                  {"set-cookie", "a"},     {"set-cookie", "b"},   {"x-request-id", "7"}};
  EXPECT_EQ(cookies->headers, expected);

  auto missing = testing::sendOnce(*client_, testing::get(server.url("/missing")));
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "{\"error\":\"no\"}");

  auto image = testing::sendOnce(*client_, testing::get(server.url("/image")));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->encoding, "base64");
  EXPECT_EQ(image->body, "iVBORw0KGgoAAAANSUhEUg==");
  EXPECT_EQ(image->sizeBytes, 16);

  auto empty = testing::sendOnce(*client_, testing::get(server.url("/empty")));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->status, 204);
  EXPECT_EQ(empty->body, "");
  EXPECT_EQ(empty->encoding, "utf-8");
  EXPECT_EQ(empty->sizeBytes, 0);
}

TEST_F(ClientTest, PhasesOfAnAddressOverHttpThenOfAReusedConnection) {
  TestServer server(ok());
  auto first = testing::sendOnce(*client_, testing::get(server.url()));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(testing::phaseNames(*first), (std::vector<std::string>{"Connect", "Waiting", "Download"}));
  auto second = testing::sendOnce(*client_, testing::get(server.url()));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(testing::phaseNames(*second), (std::vector<std::string>{"Waiting", "Download"}));
  EXPECT_EQ(server.connections(), 1);
  for (const auto* response : {&*first, &*second}) {
    for (const auto& phase : response->phases) {
      EXPECT_GE(phase.ms, 0) << phase.name;
      double micros = phase.ms * 1000;
      EXPECT_NEAR(micros, std::round(micros), 1e-6) << phase.name << " has more than three decimals";
    }
    EXPECT_GE(response->durationMs, 0);
  }
}

// The client keeps its handles and sets on each only what differs from the
// send before: whatever that send chose, the next plain GET goes out exactly
// as from a fresh handle, and a time-out or progress of its own is not kept.
TEST_F(ClientTest, ASendCarriesNothingOverToTheNextOnTheSameHandle) {
  TestServer server([](const Received& request, testing::Connection& c) {
    if (request.target == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(80));
    // A HEAD answer has a length but no body.
    c.write(request.method == "HEAD" ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n" : answer(200, "ok"));
  });
  const std::string plainHead =
      "GET /slow HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
      "\r\nUser-Agent: Zembra/test\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate, br, zstd\r\n";
  auto with = [&](std::string method, std::function<void(Request&)> change = {}) {
    Request request = testing::get(server.url("/first"));
    request.method = std::move(method);
    if (change) change(request);
    return request;
  };
  std::filesystem::path file = std::filesystem::temp_directory_path() / ("zembra-carry-" + std::to_string(::getpid()));
  std::ofstream(file) << "file body";
  struct Case {
    const char* what;
    Request before;
    bool progress = false;
  } cases[] = {
      {"a POST with a body and a type", with("POST",
                                             [](Request& r) {
                                               r.body = "{}";
                                               r.headers = {{"Content-Type", "application/json"}, {"X-Only-Here", "1"}};
                                             })},
      {"a file sent by PUT", with("PUT", [&](Request& r) { r.file = file.string(); })},
      {"a form", with("POST",
                      [](Request& r) {
                        r.form = std::vector<send::FormPart>{{"a", "1", std::nullopt, ""}};
                      })},
      {"a HEAD", with("HEAD")},
      {"a method of its own", with("PURGE")},
      {"a short time-out and HTTP/1.1 chosen", with("GET",
                                                    [](Request& r) {
                                                      send::TransportOptions transport;
                                                      transport.timeout = std::chrono::milliseconds(40);
                                                      transport.httpVersion = send::HttpVersion::Http11;
                                                      transport.cookies = false;
                                                      r.transport = transport;
                                                    })},
      {"progress heard", with("GET"), true},
  };
  for (const auto& c : cases) {
    CancelToken context;
    int heard = 0;
    send::ProgressSink sink;
    if (c.progress) sink = [&](const send::Progress&) { ++heard; };
    auto before = client_->Send(context, c.before, sink);
    ASSERT_TRUE(before.ok()) << c.what << ": " << before.error().message;
    auto after = testing::sendOnce(*client_, testing::get(server.url("/slow")));
    ASSERT_TRUE(after.ok()) << "after " << c.what << ": " << after.error().message;
    EXPECT_EQ(after->body, "ok") << "after " << c.what;
    const Received got = server.received().back();
    EXPECT_EQ(got.head, plainHead) << "after " << c.what;
    EXPECT_EQ(got.body, "") << "after " << c.what;
  }
  std::filesystem::remove(file);
}

// Bad input is refused with a clear message before anything is sent.
TEST_F(ClientTest, BadRequestsAreRefused) {
  TestServer server(ok());
  std::string base = server.url();
  const std::string fullUrl = "Enter a full URL, like http://localhost:3000 or https://api.example.com.";
  struct Case {
    const char* what;
    std::string method, url;
    std::vector<Header> headers;
    std::string message;
  } cases[] = {
      {"a space inside the method", "GE T", base, {}, "Use an HTTP method such as GET or POST."},
      {"a new line in the method", "GET\r\nX: y", base, {}, "Use an HTTP method such as GET or POST."},
      {"no scheme, so no host", "GET", "localhost:3000", {}, fullUrl},
      {"not a URL", "GET", "not a url", {}, fullUrl},
      {"empty", "GET", "", {}, fullUrl},
      {"no host", "GET", "http:///path", {}, fullUrl},
      {"a space in the host", "GET", "http://a b/", {}, fullUrl},
      {"a NUL byte", "GET", base + std::string("x\0y", 3), {}, fullUrl},
      {"a new line", "GET", base + "x\r\nX-Injected: 1", {}, fullUrl},
      {"another scheme", "GET", "ftp://host/x", {}, "Only http and https URLs can be sent."},
      {"a new line in a header name",
       "GET",
       base,
       {{"X-A\nX-Injected", "1"}},
       "The request failed: invalid header field name \"X-A\\x0aX-Injected\""},
      {"a space in a header name",
       "GET",
       base,
       {{"Bad Name", "1"}},
       "The request failed: invalid header field name \"Bad Name\""},
      {"a control character in a header name",
       "GET",
       base,
       {{std::string("X\0A", 3), "1"}},
       "The request failed: invalid header field name \"X\\x00A\""},
      {"a new line in a header value",
       "GET",
       base,
       {{"X-A", "1\r\nX-Injected: 2"}},
       "The request failed: invalid header field value for \"X-A\""},
  };
  for (const auto& c : cases) {
    Request request;
    request.method = c.method;
    request.url = c.url;
    request.headers = c.headers;
    auto response = testing::sendOnce(*client_, request);
    ASSERT_FALSE(response.ok()) << c.what;
    EXPECT_EQ(response.error().code, "upstream") << c.what;
    EXPECT_EQ(response.error().message, c.message) << c.what;
  }
  EXPECT_TRUE(server.received().empty());
}

TEST_F(ClientTest, OddButValidInputIsSentSafely) {
  TestServer server(ok());
  // A very long method is a valid token: sent, and the answer is whatever the
  // server says.
  Request longMethod = testing::get(server.url());
  longMethod.method = std::string(10'000, 'M');
  auto response = testing::sendOnce(*client_, longMethod);
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(server.received().back().method, longMethod.method);

  // Spaces in the path and query are escaped, never sent raw.
  auto spaced = testing::sendOnce(*client_, testing::get(server.url("/a b?q=x y")));
  ASSERT_TRUE(spaced.ok()) << spaced.error().message;
  EXPECT_EQ(server.received().back().target, "/a%20b?q=x%20y");
}

}  // namespace
}  // namespace zembra
