// Scripts that run away: past the time limit, past the memory cap, or while
// the user cancels. Each is stopped with a message, the helper is replaced,
// and the next script runs as if nothing happened.
#include <gtest/gtest.h>

#include <thread>

#include "script_fixture.h"
#include "send/test_server.h"

namespace zembra {
namespace {

using script::ScriptError;
using testing::helperProcesses;
using testing::logLines;
using testing::testJob;

class LimitsTest : public testing::ScriptSuite {
 protected:
  explicit LimitsTest(uint64_t memoryLimitBytes = uint64_t(1) << 30) : ScriptSuite(memoryLimitBytes) {}

  // The helper, once a first job has started it.
  std::vector<pid_t> runningHelper() {
    run(testJob("1"));
    auto helpers = helperProcesses();
    EXPECT_EQ(helpers.size(), 1u);
    return helpers;
  }

  // The next script after a stopped one works, in a helper of its own.
  void expectFreshHelperWorks(const std::vector<pid_t>& before) {
    auto outcome = run(testJob("console.log('still here')"));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(logLines(outcome), std::vector<std::string>{"still here"});
    auto now = helperProcesses();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now, before);
  }
};

TEST_F(LimitsTest, AnEndlessLoopIsStoppedAtItsLimit) {
  auto before = runningHelper();
  auto job = testJob("pm.test('first', () => {}); while (true) {}");
  job.timeLimit = std::chrono::milliseconds(250);
  auto started = std::chrono::steady_clock::now();
  auto outcome = run(job);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, ScriptError::Kind::TimeLimit);
  EXPECT_EQ(outcome.error->message, "The script ran longer than 0.25 s and was stopped.");
  EXPECT_EQ(outcome.error->script, job.name);
  EXPECT_LT(took, std::chrono::seconds(2));
  expectFreshHelperWorks(before);
}

// Waiting in a timer counts against the limit too; a whole-second limit reads without decimals.
TEST_F(LimitsTest, ATimerPastTheLimitIsStoppedToo) {
  auto job = testJob("setTimeout(() => console.log('late'), 5000)");
  job.timeLimit = std::chrono::milliseconds(1000);
  auto outcome = run(job);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->message, "The script ran longer than 1 s and was stopped.");
}

// Time spent on the core's sends does not count, but the script's own time between them does.
TEST_F(LimitsTest, AScriptThatOnlySendsIsStoppedToo) {
  testing::TestServer server(
      [](const testing::Received&, testing::Connection& c) { c.write(testing::answer(200, "ok")); });
  auto job = testJob("for (;;) await pm.sendRequest('" + server.url("/again") + "');");
  job.timeLimit = std::chrono::milliseconds(200);
  auto started = std::chrono::steady_clock::now();
  auto outcome = run(job);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, ScriptError::Kind::TimeLimit);
  EXPECT_GT(server.received().size(), 10u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

class MemoryTest : public LimitsTest {
 protected:
  MemoryTest() : LimitsTest(uint64_t(384) << 20) {}
};

TEST_F(MemoryTest, AMemoryBombIsStoppedAtTheCap) {
  auto before = runningHelper();
  auto job = testJob("const hoard = []; while (true) hoard.push(new Array(1 << 20).fill(1.5));");
  job.timeLimit = std::chrono::seconds(30);
  auto outcome = run(job);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, ScriptError::Kind::MemoryLimit);
  EXPECT_EQ(outcome.error->message, "The script used more than 384 MB of memory and was stopped.");
  expectFreshHelperWorks(before);
}

TEST_F(LimitsTest, CancellingStopsARunningScriptAtOnce) {
  auto job = testJob("setTimeout(() => {}, 20000)");
  job.timeLimit = std::chrono::seconds(30);
  CancelToken context;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    context.cancel();
  });
  auto started = std::chrono::steady_clock::now();
  auto outcome = engine_->run(context, job);
  canceller.join();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().code, "cancelled");
  EXPECT_EQ(outcome.error().message, "The request was cancelled.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_FALSE(run(testJob("1")).error);
}

// Jobs from several threads take turns in the one helper; each gets its own outcome.
TEST_F(LimitsTest, JobsFromSeveralThreadsTakeTurns) {
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      auto outcome = run(testJob("setTimeout(() => console.log('" + std::to_string(i) + "'), 20)"));
      auto lines = logLines(outcome);
      seen[i] = lines.empty() ? "" : lines[0];
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(helperProcesses().size(), 1u);
}

// A helper that was killed while idle is replaced when the next job comes.
TEST_F(LimitsTest, AHelperKilledWhileIdleIsReplaced) {
  auto before = runningHelper();
  ASSERT_FALSE(before.empty());
  ::kill(before[0], SIGKILL);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  expectFreshHelperWorks(before);
}

TEST(ScriptEngineStart, AMissingHelperIsAnErrorNotACrash) {
  auto client = testing::testClient();
  script::EngineOptions options = testing::engineOptions();
  options.helperPath = "/nonexistent/zembra-script";
  script::ScriptEngine engine(*client, options);
  CancelToken context;
  auto outcome = engine.run(context, testing::testJob("1"));
  ASSERT_FALSE(outcome.ok());
  EXPECT_NE(outcome.error().message.find("start the script helper"), std::string::npos) << outcome.error().message;
}

}  // namespace
}  // namespace zembra
