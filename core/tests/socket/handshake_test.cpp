/*
 * Checks the client side of the WebSocket opening handshake without a network. A URL is split into
 * an endpoint, a Host header and a resource; these go into the request text; and the head of the
 * server's answer is judged against the key sent and the subprotocols offered. One fixed key and
 * its accept value serve both the request and the answer tests, so the expected texts can be
 * written out in full.
 */
#include "socket/handshake.h"

#include <gtest/gtest.h>

namespace zembra::socket {
namespace {

// The key of RFC 6455's own example, with the accept value it gives.
constexpr const char* kKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char* kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

TEST(Handshake, AcceptFollowsTheRfcExample) { EXPECT_EQ(acceptFor(kKey), kAccept); }

TEST(Handshake, TargetsOfUrls) {
  struct Case {
    const char* url;
    const char* host;
    const char* port;
    bool secure;
    const char* hostHeader;
    const char* resource;
  };
  for (const Case& c : {
           Case{"ws://example.com", "example.com", "80", false, "example.com", "/"},
           Case{"wss://example.com:443/chat?room=1", "example.com", "443", true, "example.com", "/chat?room=1"},
           Case{"ws://127.0.0.1:8080/a/b", "127.0.0.1", "8080", false, "127.0.0.1:8080", "/a/b"},
           Case{"ws://[::1]:9000/x", "::1", "9000", false, "[::1]:9000", "/x"},
           Case{"ws://example.com?q=1#frag", "example.com", "80", false, "example.com", "/?q=1"},
       }) {
    auto target = targetOf(c.url);
    ASSERT_TRUE(target) << c.url << ": " << target.error().message;
    EXPECT_EQ(target->endpoint.host, c.host) << c.url;
    EXPECT_EQ(target->endpoint.port, c.port) << c.url;
    EXPECT_EQ(target->endpoint.secure, c.secure) << c.url;
    EXPECT_EQ(target->host, c.hostHeader) << c.url;
    EXPECT_EQ(target->resource, c.resource) << c.url;
  }
  // A foreign scheme, a missing scheme and an empty host are refused.
  for (const char* bad : {"http://example.com/", "example.com", "ws://"}) EXPECT_FALSE(targetOf(bad)) << bad;
}

// Of the four headers passed in, Authorization alone goes through as given. The caller's
// Sec-WebSocket-Key and Upgrade are dropped, and its Sec-WebSocket-Protocol is merged into the
// offer without repeats: chat, mqtt followed by json, chat gives chat, mqtt, json.
TEST(Handshake, RequestKeepsTheHandshakeHeadersOurs) {
  auto target = *targetOf("ws://example.com:8080/chat");
  auto text = requestText(target,
                          {{"Authorization", "Bearer t"},
                           {"Sec-WebSocket-Key", "forged"},
                           {"Upgrade", "h2c"},
                           {"Sec-WebSocket-Protocol", "json, chat"}},
                          {"chat", "mqtt"}, kKey);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text,
            "GET /chat HTTP/1.1\r\nHost: example.com:8080\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Protocol: chat, mqtt, json\r\nAuthorization: Bearer t\r\n\r\n");

  // Nothing the user types can add a line of its own to the request.
  EXPECT_FALSE(requestText(target, {{"X-A", "1\r\nX-Injected: 2"}}, {}, kKey));
  // Header names and subprotocols are HTTP tokens, which cannot hold a space, so this call and the
  // next fail.
  EXPECT_FALSE(requestText(target, {{"Bad Name", "1"}}, {}, kKey));
  EXPECT_FALSE(requestText(target, {}, {"two words"}, kKey));
}

// The heads are passed without the blank line that ends them. The second row shows that header
// names and the words websocket and upgrade match in any letter case, and that Connection may list
// several words. The status is judged before the headers: a 401 with good upgrade headers still
// fails for its status.
TEST(Handshake, AnswersAreCheckedStrictly) {
  const std::string good = std::string("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ") + kAccept;
  struct Case {
    std::string head;
    const char* error;  // nullptr: accepted
  };
  const std::vector<std::string> offered{"chat", "json"};
  for (const Case& c : {
           Case{"HTTP/1.1 101 Switching Protocols\r\n" + good, nullptr},
           Case{"HTTP/1.1 101 Switching Protocols\r\nupgrade: WebSocket\r\nconnection: keep-alive, upgrade\r\n"
                "sec-websocket-accept: " +
                    std::string(kAccept),
                nullptr},
           Case{"HTTP/1.1 200 OK\r\nContent-Type: text/html",
                "The server did not switch to WebSocket: it answered 200 OK."},
           Case{"HTTP/1.1 401 Unauthorized\r\n" + good,
                "The server did not switch to WebSocket: it answered 401 Unauthorized."},
           Case{"HTTP/1.0 101 Switching Protocols\r\n" + good,
                "The server's answer is not HTTP/1.1, so it is not a WebSocket handshake."},
           Case{"SSH-2.0-OpenSSH_9.2", "The server's answer is not HTTP/1.1, so it is not a WebSocket handshake."},
           Case{"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                    std::string(kAccept),
                "The server's answer does not say \"Upgrade: websocket\"."},
           Case{"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: " +
                    std::string(kAccept),
                "The server's answer does not say \"Connection: Upgrade\"."},
           Case{"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade",
                "The server's answer has no Sec-WebSocket-Accept."},
           Case{"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                "The server's Sec-WebSocket-Accept does not match the key sent."},
           Case{"HTTP/1.1 101 Switching Protocols\r\n" + good + "\r\nSec-WebSocket-Protocol: mqtt",
                "The server chose the subprotocol \"mqtt\", which was not offered."},
           Case{"HTTP/1.1 101 Switching Protocols\r\n" + good +
                    "\r\nSec-WebSocket-Protocol: chat\r\nSec-WebSocket-Protocol: json",
                "The server chose more than one subprotocol."},
           Case{"HTTP/1.1 101 Switching Protocols\r\n" + good + "\r\nSec-WebSocket-Extensions: permessage-deflate",
                "The server turned on the extension \"permessage-deflate\", which was not asked for."},
           Case{"HTTP/1.1 101 Switching Protocols\r\n" + good + "\r\n folded",
                "The server's answer holds a header line that cannot be read."},
       }) {
    auto answer = checkAnswer(c.head, kKey, offered);
    if (!c.error) {
      EXPECT_TRUE(answer) << c.head << ": " << answer.error().message;
    } else {
      ASSERT_FALSE(answer) << c.head;
      EXPECT_EQ(answer.error().message, c.error);
    }
  }
  // json stands second in the offer, so a result that merely repeated the first offered name would
  // fail here.
  auto chosen =
      checkAnswer("HTTP/1.1 101 Switching Protocols\r\n" + good + "\r\nSec-WebSocket-Protocol: json", kKey, offered);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->protocol, "json");
}

}  // namespace
}  // namespace zembra::socket
