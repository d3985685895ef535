#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bridge/dispatcher.h"
#include "bridge/messages.h"
#include "json/parse.h"
#include "json/write.h"

namespace zembra::bridge {
namespace {

json::Value args(std::string_view text) { return json::parse(text).value(); }

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatcher_.add("Echo", [](CancelToken&, const Events&, const json::Array& a) -> Result<json::Value> {
      return json::Value(a);
    });
    dispatcher_.add("Fail", [](CancelToken&, const Events&, const json::Array&) -> Result<json::Value> {
      return codedError("storage", "disk on fire");
    });
    // Posts its argument as an event, as a send posts its progress.
    dispatcher_.add("Tell", [](CancelToken&, const Events& events, const json::Array& a) -> Result<json::Value> {
      events.post("told", a.at(0));
      return json::Value(nullptr);
    });
    // Waits until its context is cancelled, the way a long send does.
    dispatcher_.add("Wait", [this](CancelToken& context, const Events&, const json::Array&) -> Result<json::Value> {
      std::atomic<bool> done = false;
      CancelHook hook(context, [&] { done = true; });
      started_ = true;
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return json::Value("ended");
    });
  }
  Dispatcher dispatcher_;
  std::atomic<bool> started_ = false;
};

TEST_F(DispatcherTest, RoutesByFullNameAndChecksArguments) {
  CancelToken context;
  auto echoed = dispatcher_.call("main.App.Echo", args("[1,\"a\"]"), context);
  ASSERT_TRUE(echoed.ok());
  EXPECT_EQ(json::write(*echoed), "[1,\"a\"]");

  struct Case {
    const char* method;
    const char* arguments;
  } failures[] = {
      {"main.App.Nope", "[]"},    // unknown method
      {"Echo", "[]"},             // missing service prefix
      {"main.Other.Echo", "[]"},  // another service
      {"main.App.Echo", "{}"},    // arguments not a list
      {"main.App.Echo", "null"},
  };
  for (const auto& f : failures) {
    auto reply = dispatcher_.call(f.method, args(f.arguments), context);
    ASSERT_FALSE(reply.ok()) << f.method;
    EXPECT_TRUE(reply.error().code.empty());
  }
}

TEST_F(DispatcherTest, FailureBodies) {
  EXPECT_EQ(json::write(failureBody(codedError("storage", "disk on fire"))),
            R"({"detail":{"code":"storage","message":"disk on fire"},"message":"disk on fire"})");
  EXPECT_EQ(json::write(failureBody(plainError("the workspace is not loaded"))),
            R"({"message":"the workspace is not loaded"})");
}

TEST_F(DispatcherTest, CancelEndsTheRunningCallsContext) {
  Calls calls(dispatcher_);
  Result<json::Value> reply = json::Value();
  std::thread caller([&] { reply = calls.run("7", "main.App.Wait", args("[]")); });
  while (!started_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(calls.cancel("8"));
  // A second call under a pending id is refused without running.
  EXPECT_FALSE(calls.run("7", "main.App.Echo", args("[]")).ok());
  EXPECT_TRUE(calls.cancel("7"));
  caller.join();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(json::write(*reply), "\"ended\"");
  EXPECT_FALSE(calls.cancel("7"));  // the entry is gone once the call replied
}

// An id is pending from the moment it is opened, before its call runs: a
// cancel or a stop that comes first still reaches the call, which then ends
// at once.
TEST_F(DispatcherTest, ACallIsCancellableFromTheMomentItIsOpened) {
  Calls calls(dispatcher_);
  auto opened = calls.open("7");
  ASSERT_TRUE(opened.ok());
  EXPECT_FALSE(calls.open("7").ok());
  EXPECT_TRUE(calls.cancel("7"));
  auto reply = calls.run(std::move(opened).value(), "main.App.Wait", args("[]"));
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(json::write(*reply), "\"ended\"");
  EXPECT_FALSE(calls.cancel("7"));

  auto first = calls.open("a");
  auto second = calls.open("b");
  ASSERT_TRUE(first.ok() && second.ok());
  calls.cancelAll();
  EXPECT_EQ(json::write(*calls.run(std::move(second).value(), "main.App.Wait", args("[]"))), "\"ended\"");
  EXPECT_EQ(json::write(*calls.run(std::move(first).value(), "main.App.Wait", args("[]"))), "\"ended\"");
  EXPECT_TRUE(calls.open("a").ok());  // free again once answered; the Call goes at once
}

// A call's events carry its own id, in the order posted; an outbox keeps a
// bounded number for a page that does not listen, and a closed one wakes its
// taker and keeps nothing.
TEST_F(DispatcherTest, EventsGoOutUnderTheCallsId) {
  Outbox outbox(2);
  int wakeups = 0;
  outbox.onPosted([&] { ++wakeups; });
  Calls calls(dispatcher_, &outbox);
  ASSERT_TRUE(calls.run("c1", "main.App.Tell", args("[1]")).ok());
  ASSERT_TRUE(calls.run("c2", "main.App.Tell", args("[{\"a\":2}]")).ok());
  EXPECT_EQ(wakeups, 2);
  EXPECT_EQ(outbox.take(std::chrono::milliseconds(0)),
            (std::vector<std::string>{R"({"data":1,"event":"told","id":"c1"})",
                                      R"({"data":{"a":2},"event":"told","id":"c2"})"}));
  for (const char* n : {"[1]", "[2]", "[3]"}) ASSERT_TRUE(calls.run("c3", "main.App.Tell", args(n)).ok());
  EXPECT_EQ(
      outbox.take(std::chrono::milliseconds(0)),
      (std::vector<std::string>{R"({"data":2,"event":"told","id":"c3"})", R"({"data":3,"event":"told","id":"c3"})"}));

  std::vector<std::string> taken{"not yet"};
  std::thread taker([&] { taken = outbox.take(std::chrono::minutes(1)); });
  outbox.close();
  taker.join();
  EXPECT_TRUE(taken.empty());
  ASSERT_TRUE(calls.run("c4", "main.App.Tell", args("[4]")).ok());
  EXPECT_TRUE(outbox.take(std::chrono::milliseconds(0)).empty());

  // Without an outbox events go nowhere, and the call is unaffected.
  Calls quiet(dispatcher_);
  EXPECT_TRUE(quiet.run("c5", "main.App.Tell", args("[5]")).ok());
}

// The reply says how many events its call posted, so that a page can wait
// for events that travel apart from the reply; none is said when none went.
TEST_F(DispatcherTest, TheReplyCountsTheEventsItsCallPosted) {
  dispatcher_.add("TellEach", [](CancelToken&, const Events& events, const json::Array& a) -> Result<json::Value> {
    for (const json::Value& each : a) events.post("told", each);
    return codedError("storage", "told and failed");
  });
  Outbox outbox;
  Calls calls(dispatcher_, &outbox);
  EXPECT_EQ(calls.answer("c1", "main.App.Tell", args("[1]")), R"({"events":1,"result":null})");
  EXPECT_EQ(json::parse(calls.answer("c2", "main.App.TellEach", args("[1,2,3]")))->find("events")->toDouble(), 3);
  EXPECT_EQ(calls.answer("c3", "main.App.Echo", args("[]")), R"({"result":[]})");
  EXPECT_EQ(outbox.take(std::chrono::milliseconds(0)).size(), 4u);
  // Nothing reached a page when there is no outbox: nothing to wait for.
  Calls quiet(dispatcher_);
  EXPECT_EQ(quiet.answer("c4", "main.App.Tell", args("[5]")), R"({"result":null})");
}

TEST(CancelToken, CallbacksRunOnceAndLateOnesAtOnce) {
  CancelToken context;
  int runs = 0;
  uint64_t removed = context.onCancel([&] { runs += 100; });
  context.removeOnCancel(removed);
  context.onCancel([&] { ++runs; });
  context.cancel();
  context.cancel();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(context.onCancel([&] { ++runs; }), 0u);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(context.cancelled());
}

}  // namespace
}  // namespace zembra::bridge
