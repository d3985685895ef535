// main.App.Send through the dev transport: the Response record as JSON, a
// coded failure, and a cancelled call that ends without a result.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "json/write.h"
#include "support/devserver.h"
#include "test_server.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;
// Drives the dev server from outside, posting a JSON call that names main.App.Send and reading the
// reply as JSON. Each call carries an id, and a separate cancel post with the same id ends it
// while it is still pending. A reply holds either a result or an error, and a cancelled call has a
// null result. Because send() waits for its reply, tests that cancel run it on another thread, and
// they cancel only after the target server has seen the request.
constexpr const char* kToken = "send-test-token";

class DevServerSendTest : public ::testing::Test {
 protected:
  void SetUp() override { server_.start(); }

  // The bridge's reply to main.App.Send of `request` under call id `id`.
  json::Value send(const std::string& id, const json::Value& request) {
    // The args list holds the request record as its one argument.
    json::Value call{json::Object{{"id", id}, {"method", "main.App.Send"}, {"args", json::Array{request}}}};
    return testing::replyJson(server_.post("call", json::write(call), 20));
  }

  // True only when the reply body is exactly the confirming JSON. No reply and a refused cancel
  // both give false.
  bool cancel(const std::string& id) {
    auto reply = server_.post("cancel", json::write(json::Value(json::Object{{"id", id}})));
    return reply && reply->body == R"({"cancelled":true})";
  }

  static json::Value request(const std::string& url) {
    return json::Object{
        {"method", "GET"}, {"url", url}, {"headers", json::Array{}}, {"body", nullptr}, {"hasSecrets", false}};
  }

  // The process id keeps test programs running side by side out of each other's directory.
  testing::DevServer server_{fs::temp_directory_path() / ("zembra-dev-send-" + std::to_string(::getpid())), kToken};
};

TEST_F(DevServerSendTest, SendAnswersTheResponseRecord) {
  testing::TestServer target([](const testing::Received&, testing::Connection& c) {
    c.write(testing::answer(201, "{\"made\":true}", {{"Content-Type", "application/json"}}));
  });
  json::Value reply = send("s1", request(target.url("/things")));
  const json::Value* result = reply.find("result");
  // Stops here if there is no result, since the lines below dereference the pointer. The message
  // prints the whole reply.
  ASSERT_TRUE(result && result->isObject()) << json::write(reply);
  EXPECT_EQ(result->find("status")->toInt(), 201);
  EXPECT_EQ(result->find("body")->asString(), "{\"made\":true}");
  EXPECT_EQ(result->find("encoding")->asString(), "utf-8");
  // The body {"made":true} is 13 bytes long, which is also the content-length expected below.
  EXPECT_EQ(result->find("sizeBytes")->toInt(), 13);
  EXPECT_TRUE(result->find("durationMs")->isNumber());
  // The key must be absent from the record, not present with a false or null value.
  EXPECT_EQ(result->find("redirectBlocked"), nullptr);
  // The target sent Content-Type with capitals, but the record gives names in lower case. The
  // comparison covers the whole list, so an extra header or another order fails.
  json::Value headers = json::Array{json::Object{{"name", "content-length"}, {"value", "13"}},
                                    json::Object{{"name", "content-type"}, {"value", "application/json"}}};
  EXPECT_EQ(*result->find("headers"), headers);
  const json::Array& phases = result->find("phases")->asArray();
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.back().find("name")->asString(), "Download");
  ASSERT_EQ(target.received().size(), 1u);
  EXPECT_EQ(target.received()[0].values("User-Agent"), std::vector<std::string>{"Zembra/0.1.0"});
}

// The same sentence stands twice, as the error's own message and inside detail beside the code,
// and both must match.
TEST_F(DevServerSendTest, AFailedSendCarriesItsCodedRecord) {
  int port = testing::closedPort();
  json::Value reply = send("s2", request("http://127.0.0.1:" + std::to_string(port) + "/"));
  std::string message =
      "Could not connect to 127.0.0.1:" + std::to_string(port) + ". Check that the server is running.";
  json::Value expected =
      json::Object{{"error", json::Object{{"message", message},
                                          {"detail", json::Object{{"code", "upstream"}, {"message", message}}}}}};
  EXPECT_EQ(json::write(reply), json::write(expected));
}

TEST_F(DevServerSendTest, ACancelledSendEndsWithoutAResult) {
  testing::TestServer silent([](const testing::Received&, testing::Connection& c) {
    while (!c.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  // Runs on its own thread because the call does not return until the cancel below. The future is
  // declared after the server, so it is destroyed first and its thread ends while the server still
  // exists.
  auto pending = std::async(std::launch::async, [&] { return send("s3", request(silent.url("/slow"))); });
  // Waits up to 500 times 10 ms, about 5 seconds, for the request to arrive, so that the cancel
  // meets a transfer in progress.
  for (int i = 0; i < 500 && silent.received().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(silent.received().size(), 1u);
  EXPECT_TRUE(cancel("s3"));
  EXPECT_EQ(json::write(pending.get()), R"({"result":null})");
}

// 64 sends held by their server at the same moment, then each cancelled: the
// dev server runs them all at once, and their cancels beside them.
TEST_F(DevServerSendTest, SixtyFourSendsRunAtOnceAndTheirCancelsToo) {
  constexpr int kSends = 64;
  std::mutex mu;
  std::condition_variable changed;
  int held = 0;
  testing::TestServer holding([&](const testing::Received&, testing::Connection& c) {
    // Guards held. The timed wait below releases the lock while it sleeps, which lets the other
    // handlers enter and count themselves; the 10 ms step is there to look at stopping() again.
    std::unique_lock lock(mu);
    // Never counted down, and no handler returns before the server stops, so 64 means that 64
    // requests are open together.
    ++held;
    changed.notify_all();
    while (!c.stopping()) changed.wait_for(lock, std::chrono::milliseconds(10));
  });
  std::vector<std::future<json::Value>> pending;
  for (int i = 0; i < kSends; ++i)
    pending.push_back(std::async(std::launch::async, [&, i] {
      return send("many" + std::to_string(i), request(holding.url("/hold/" + std::to_string(i))));
    }));
  {
    std::unique_lock lock(mu);
    // A failed expectation does not leave the test, so the cancels below still run and release the
    // pending sends. The lock is still held while the message reads held.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(15), [&] { return held == kSends; }))
        << "only " << held << " sends were in flight at once";
  }
  for (int i = 0; i < kSends; ++i) EXPECT_TRUE(cancel("many" + std::to_string(i))) << i;
  for (auto& reply : pending) EXPECT_EQ(json::write(reply.get()), R"({"result":null})");
}

}  // namespace
}  // namespace zembra
