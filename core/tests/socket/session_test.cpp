// Connections against a real peer (peer.py on Python's websockets package),
// plain and over TLS.
#include "socket/session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "base/base64.h"
#include "send/test_pki.h"
#include "support/process.h"

namespace zembra::socket {
namespace {

using namespace std::chrono_literals;

// Owns the Python child process that plays the server. The constructor blocks until the child
// reports its port, and url() builds on that port, so a test asserts ready() before it connects.
class Peer {
 public:
  explicit Peer(std::vector<std::string> options) : process_(arguments(std::move(options))) {
    auto line = process_.readLine(20s);
    // The port is what follows the ten characters of "listening ". Without such a line port_ stays
    // empty and ready() is false.
    if (line && line->starts_with("listening ")) port_ = line->substr(10);
  }
  std::string url(std::string_view scheme, std::string_view path = "/") const {
    return std::string(scheme) + "://" + (scheme == "wss" ? "localhost" : "127.0.0.1") + ":" + port_ +
           std::string(path);
  }
  bool ready() const { return !port_.empty(); }

 private:
  static std::vector<std::string> arguments(std::vector<std::string> options) {
    // The interpreter and the script go in front, so the test's options arrive as the script's own
    // arguments.
    options.insert(options.begin(), {SOCKET_PYTHON, SOCKET_PEER});
    return options;
  }
  testing::ChildProcess process_;
  std::string port_;
};

// A session run on its own thread, as the bridge runs the opening call.
class Client {
 public:
  explicit Client(OpenRequest request) : request_(std::move(request)) {
    // The thread starts in the constructor's body, when all the members it uses are already built.
    thread_ = std::thread([this] {
      SessionSink sink{[this](const Opened& opened) {
                         std::lock_guard lock(mu_);
                         opened_ = opened;
                         changed_.notify_all();
                       },
                       [this](const std::vector<Message>& messages) {
                         std::lock_guard lock(mu_);
                         ++batches_;
                         messages_.insert(messages_.end(), messages.begin(), messages.end());
                         changed_.notify_all();
                       }};
      // run() lasts as long as the connection, so mu_ is taken after it returns. Held across the
      // call, it would block the callbacks above, which lock it themselves.
      auto result = session_.run(context_, request_, sink);
      std::lock_guard lock(mu_);
      result_.emplace(std::move(result));
      changed_.notify_all();
    });
  }
  ~Client() {
    // Cancelling comes first because join() waits for run() to return, which an open connection
    // need not do by itself.
    context_.cancel();
    thread_.join();
  }

  Session& session() { return session_; }
  CancelToken& context() { return context_; }
  // Waits until `ready` holds (or the connection ended); false on time-out.
  template <typename Ready>
  bool waitFor(Ready ready, std::chrono::seconds limit = 20s) {
    std::unique_lock lock(mu_);
    // The predicate runs with mu_ held, so it may read the fields directly but must not call a
    // method that locks. The end of the connection also stops the wait; the second ready() then
    // tells whether the awaited state was reached.
    return changed_.wait_for(lock, limit, [&] { return ready() || result_.has_value(); }) && ready();
  }
  bool open() {
    return waitFor([this] { return opened_.has_value(); });
  }
  // The incoming messages once `count` are in.
  std::vector<Message> incoming(size_t count) {
    // waitFor has released the lock when it returns, hence the new one below. After a time-out or
    // an early end fewer than count messages come back, so callers check the size.
    waitFor([&] { return countIncoming() >= count; });
    std::lock_guard lock(mu_);
    std::vector<Message> in;
    for (const auto& message : messages_)
      if (message.incoming) in.push_back(message);
    return in;
  }
  // Blocks until run() has returned, so something has to end the connection first: a close, a
  // command to the peer, a cancel or a failed handshake. An error result means it never opened; a
  // value describes how it closed.
  const Result<Ended>& ended() {
    waitFor([this] { return result_.has_value(); });
    return *result_;
  }
  Opened opened() {
    std::lock_guard lock(mu_);
    return opened_.value_or(Opened{});
  }
  size_t batches() {
    std::lock_guard lock(mu_);
    return batches_;
  }
  std::vector<Message> all() {
    std::lock_guard lock(mu_);
    return messages_;
  }

 private:
  // The caller holds mu_.
  size_t countIncoming() const {
    return static_cast<size_t>(std::count_if(messages_.begin(), messages_.end(), [](auto& m) { return m.incoming; }));
  }
  OpenRequest request_;
  Session session_;
  CancelToken context_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::optional<Opened> opened_;
  std::vector<Message> messages_;
  size_t batches_ = 0;
  std::optional<Result<Ended>> result_;
  std::thread thread_;
};

OpenRequest requestTo(std::string url, std::vector<std::string> protocols = {}) {
  OpenRequest request;
  request.url = std::move(url);
  request.protocols = std::move(protocols);
  return request;
}

const testing::TestPki& pki() { return testing::sharedPki(); }

// Text, binary and a ping go out and come back; the chosen subprotocol is
// the one the peer picked of those offered.
void roundTrip(const OpenRequest& request) {
  Client client(request);
  ASSERT_TRUE(client.open()) << (client.ended() ? "" : client.ended().error().message);
  EXPECT_EQ(client.opened().protocol, "json");
  // The length is explicit because the data starts with a zero byte, where a C string would end:
  // three raw bytes and six characters make 9.
  std::string binary("\x00\xff\x10 bytes", 9);
  ASSERT_TRUE(client.session().send(Kind::Text, R"({"hello":"wörld"})"));
  ASSERT_TRUE(client.session().send(Kind::Binary, binary));
  ASSERT_TRUE(client.session().send(Kind::Ping, "are you there"));
  auto in = client.incoming(3);
  ASSERT_EQ(in.size(), 3u);
  // The peer answers the ping at once, ahead of its echoes.
  auto pong = std::find_if(in.begin(), in.end(), [](const Message& m) { return m.kind == Kind::Pong; });
  ASSERT_NE(pong, in.end());
  EXPECT_EQ(pong->data, "are you there");
  // With the pong gone, the two echoes are left in the order they were sent.
  in.erase(pong);
  EXPECT_EQ(in[0].kind, Kind::Text);
  EXPECT_EQ(in[0].data, R"({"hello":"wörld"})");
  EXPECT_EQ(in[1].kind, Kind::Binary);
  EXPECT_EQ(in[1].data, binary);
  // What went out is in the log too, before its echo.
  auto all = client.all();
  ASSERT_GE(all.size(), 4u);
  EXPECT_FALSE(all[0].incoming);
  EXPECT_EQ(all[0].data, R"({"hello":"wörld"})");

  ASSERT_TRUE(client.session().close(1000, "done"));
  const auto& ended = client.ended();
  ASSERT_TRUE(ended) << ended.error().message;
  EXPECT_EQ(ended->code, 1000);
  EXPECT_EQ(ended->reason, "done");
  // This side began the close, so byServer is false although the peer answered it.
  EXPECT_FALSE(ended->byServer);
  EXPECT_EQ(ended->error, "");
  // Once the session has ended, a send is refused instead of being queued.
  EXPECT_FALSE(client.session().send(Kind::Text, "late"));
}

TEST(Session, RoundTripsOverPlainTcp) {
  Peer peer({"--protocols", "json,chat"});
  ASSERT_TRUE(peer.ready());
  // mqtt is offered first, but the peer knows json and chat, so json is the name both share and
  // the one roundTrip expects.
  roundTrip(requestTo(peer.url("ws"), {"mqtt", "json"}));
}

TEST(Session, RoundTripsOverTlsWithTheAddedCa) {
  Peer peer({"--protocols", "json", "--cert", pki().goodCert, "--key", pki().keyFile});
  ASSERT_TRUE(peer.ready());
  auto request = requestTo(peer.url("wss"), {"json"});
  // The added CA is what makes the peer's certificate acceptable; the next test uses the same
  // certificate without it and is refused.
  request.transport.caCertificates.push_back({send::Material::Kind::File, pki().caFile});
  roundTrip(request);
}

TEST(Session, RefusesAnUntrustedCertificateUnlessVerifyingIsOff) {
  Peer peer({"--cert", pki().goodCert, "--key", pki().keyFile});
  ASSERT_TRUE(peer.ready());
  {
    Client client(requestTo(peer.url("wss")));
    ASSERT_FALSE(client.ended());
    EXPECT_EQ(client.ended().error().message,
              "The server's certificate was refused: unable to get local issuer certificate.");
  }
  auto request = requestTo(peer.url("wss"));
  request.transport.verify = false;
  Client client(request);
  EXPECT_TRUE(client.open());
  EXPECT_EQ(client.opened().tls, "TLSv1.3");
}

TEST(Session, ShowsTheServersCloseCodeAndReason) {
  Peer peer({});
  ASSERT_TRUE(peer.ready());
  Client client(requestTo(peer.url("ws")));
  ASSERT_TRUE(client.open());
  // The peer takes this text as a command and closes with the code 4001 and the remaining words as
  // the reason.
  ASSERT_TRUE(client.session().send(Kind::Text, "!close 4001 going away now"));
  const auto& ended = client.ended();
  ASSERT_TRUE(ended) << ended.error().message;
  EXPECT_EQ(ended->code, 4001);
  EXPECT_EQ(ended->reason, "going away now");
  EXPECT_TRUE(ended->byServer);
  EXPECT_EQ(ended->error, "");
}

TEST(Session, TakesAFloodInOrderAndInFewBatches) {
  Peer peer({});
  ASSERT_TRUE(peer.ready());
  Client client(requestTo(peer.url("ws")));
  ASSERT_TRUE(client.open());
  constexpr size_t kCount = 100000;
  ASSERT_TRUE(client.session().send(Kind::Text, "!flood " + std::to_string(kCount)));
  auto in = client.incoming(kCount);
  ASSERT_EQ(in.size(), kCount);
  // This samples 11 messages, from 0 to 99730 in steps of 9973. The last one, 99999, is not on
  // that step and is checked apart.
  for (size_t i = 0; i < kCount; i += 9973) EXPECT_EQ(in[i].data, "m" + std::to_string(i));
  EXPECT_EQ(in.back().data, "m" + std::to_string(kCount - 1));
  // Batched by time: a page gets a handful of updates, not one per message.
  EXPECT_LT(client.batches(), 200u);
}

TEST(Session, BadInputFromTheServerEndsTheConnectionInWords) {
  struct Case {
    const char* command;
    int code;
    const char* error;
  };
  Peer peer({});
  ASSERT_TRUE(peer.ready());
  for (const Case& c : {
           Case{"!big", 1009, "The server sent a message over the 16 MB limit; the connection was closed."},
           Case{"!badutf8", 1007, "The server sent text that is not valid UTF-8; the connection was closed."},
       }) {
    Client client(requestTo(peer.url("ws")));
    ASSERT_TRUE(client.open());
    ASSERT_TRUE(client.session().send(Kind::Text, c.command));
    const auto& ended = client.ended();
    // The connection had opened before the bad message came, so ended holds a value, with the
    // fault in its code and error fields, and not an error result.
    ASSERT_TRUE(ended) << c.command << ": " << ended.error().message;
    EXPECT_EQ(ended->code, c.code) << c.command;
    EXPECT_EQ(ended->error, c.error);
    // A count of 0 is met at once, so this does not wait. Nothing more can arrive after ended()
    // has returned, and the bad message must not show up in the log.
    EXPECT_TRUE(client.incoming(0).empty()) << c.command;
  }
}

TEST(Session, HandshakeFailuresAreErrors) {
  Peer badAccept({"--bad-accept"});
  ASSERT_TRUE(badAccept.ready());
  Peer protocols({"--protocols", "chat"});
  ASSERT_TRUE(protocols.ready());
  struct Case {
    std::string url;
    std::vector<std::string> protocols;
    const char* error;
  };
  for (const Case& c : {
           Case{badAccept.url("ws"), {}, "The server's Sec-WebSocket-Accept does not match the key sent."},
           Case{protocols.url("ws"), {}, nullptr},
           Case{"ws://127.0.0.1:1/", {}, "Could not connect to 127.0.0.1 port 1: Connection refused."},
           Case{"http://127.0.0.1/", {}, "A WebSocket URL starts with ws:// or wss://."},
       }) {
    Client client(requestTo(c.url, c.protocols));
    // A null error marks the case that must open: the peer knows chat, yet a client that offers no
    // subprotocol still connects.
    if (!c.error) {
      EXPECT_TRUE(client.open()) << c.url;
      continue;
    }
    ASSERT_FALSE(client.ended()) << c.url;
    EXPECT_EQ(client.ended().error().message, c.error);
  }
}

TEST(Session, CancellingDropsTheConnectionAtOnce) {
  Peer peer({});
  ASSERT_TRUE(peer.ready());
  Client client(requestTo(peer.url("ws")));
  ASSERT_TRUE(client.open());
  auto started = std::chrono::steady_clock::now();
  client.context().cancel();
  const auto& ended = client.ended();
  ASSERT_TRUE(ended);
  // A cancel after opening is a normal end with code 1001, not an error result.
  EXPECT_EQ(ended->code, 1001);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(Session, RefusesWhatCannotBeSent) {
  Peer peer({});
  ASSERT_TRUE(peer.ready());
  Client client(requestTo(peer.url("ws")));
  ASSERT_TRUE(client.open());
  // The byte c3 opens a two-byte sequence, but 28 is not a continuation byte, so the text is
  // invalid. The ping below is one byte over its limit of 125, and 1006 lies outside both
  // permitted ranges of close codes.
  EXPECT_EQ(client.session().send(Kind::Text, "\xc3\x28").error().message, "A text message must be valid UTF-8.");
  EXPECT_EQ(client.session().send(Kind::Ping, std::string(126, 'p')).error().message,
            "A ping carries at most 125 bytes.");
  EXPECT_EQ(client.session().close(1006, "").error().message, "A close code is 1000, or from 3000 to 4999.");
}

}  // namespace
}  // namespace zembra::socket
