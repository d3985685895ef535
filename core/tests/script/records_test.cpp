// The core's side of the protocol: outcomes from the helper are checked field
// by field, frames are bounded, and the helper is looked for where it is
// installed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "json/parse.h"
#include "script/frames.h"
#include "script/locate.h"
#include "script/records.h"

namespace zembra {
namespace {

using script::Job;

Job jobWithSecret() {
  Job job;
  job.name = "Login › Pre-request";
  job.scopes.environment = {{"token", "old", true}, {"plain", "p", false}};
  return job;
}

constexpr const char* kEmpty =
    R"({"changes":{"local":[],"environment":[],"collection":[],"globals":[]},"tests":[],"console":[]})";

TEST(OutcomeRecord, ReadsAWholeOutcome) {
  auto value = json::parse(R"({
    "changes": {"local": [], "environment": [{"key": "token", "value": "new"}, {"key": "plain", "value": null}],
                "collection": [{"key": "token", "value": "c"}], "globals": []},
    "request": {"method": "GET", "url": "u", "headers": [{"key": "A", "value": "1", "enabled": false}],
                "body": {"mode": "urlencoded", "content": "a=1", "rows": [{"key": "a", "value": "1", "enabled": true}]}},
    "tests": [{"name": "t", "status": "failed", "message": "m"}],
    "console": [{"kind": "log", "level": "warn", "values": [{"type": "string", "value": "x"}]},
                {"kind": "exchange", "request": {"method": "GET", "url": "u", "headers": [], "body": null},
                 "error": {"code": "timeout", "message": "Too slow."}}],
    "nextRequest": {"name": null},
    "error": {"message": "TypeError: x", "line": 3, "column": 7}})");
  ASSERT_TRUE(value.ok());
  auto outcome = script::outcomeFromJson(*value, jobWithSecret());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  ASSERT_EQ(outcome->changes.environment.size(), 2u);
  // Secret follows the key's scope: the environment's token is, the collection's namesake is not.
  EXPECT_TRUE(outcome->changes.environment[0].secret);
  EXPECT_EQ(outcome->changes.environment[0].value, "new");
  EXPECT_FALSE(outcome->changes.environment[1].value);
  EXPECT_FALSE(outcome->changes.collection[0].secret);
  ASSERT_TRUE(outcome->request);
  EXPECT_FALSE(outcome->request->headers[0].enabled);
  EXPECT_EQ(outcome->tests[0].status, script::TestStatus::Failed);
  EXPECT_EQ(std::get<script::LogEntry>(outcome->console[0]).level, script::ConsoleLevel::Warn);
  EXPECT_EQ(std::get<script::ExchangeEntry>(outcome->console[1]).error->code, "timeout");
  ASSERT_TRUE(outcome->nextRequest);
  EXPECT_FALSE(outcome->nextRequest->name);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->script, "Login › Pre-request");
  EXPECT_EQ(outcome->error->line, 3);
  EXPECT_EQ(outcome->error->column, 7);
  EXPECT_TRUE(script::outcomeFromJson(*json::parse(kEmpty), jobWithSecret()).ok());
}

// Each malformed outcome is refused with a reason, never half read.
TEST(OutcomeRecord, RefusesMalformedOutcomes) {
  struct Case {
    const char* why;
    const char* text;
  } cases[] = {
      {"not an object", "[]"},
      {"no changes", R"({"tests":[],"console":[]})"},
      {"a scope missing", R"({"changes":{"local":[],"environment":[],"collection":[]},"tests":[],"console":[]})"},
      {"a change value of the wrong type",
       R"({"changes":{"local":[{"key":"a","value":1}],"environment":[],"collection":[],"globals":[]},"tests":[],"console":[]})"},
      {"an unknown test status",
       R"({"changes":{"local":[],"environment":[],"collection":[],"globals":[]},"tests":[{"name":"t","status":"maybe","message":""}],"console":[]})"},
      {"an unknown console level",
       R"({"changes":{"local":[],"environment":[],"collection":[],"globals":[]},"tests":[],"console":[{"kind":"log","level":"loud","values":[]}]})"},
      {"an unknown body mode",
       R"({"changes":{"local":[],"environment":[],"collection":[],"globals":[]},"tests":[],"console":[],"request":{"method":"GET","url":"u","headers":[],"body":{"mode":"file","content":""}}})"},
      {"a fractional line",
       R"({"changes":{"local":[],"environment":[],"collection":[],"globals":[]},"tests":[],"console":[],"error":{"message":"m","line":1.5,"column":1}})"},
      {"a negative column",
       R"({"changes":{"local":[],"environment":[],"collection":[],"globals":[]},"tests":[],"console":[],"error":{"message":"m","line":1,"column":-1}})"},
  };
  for (const Case& c : cases) {
    auto value = json::parse(c.text);
    ASSERT_TRUE(value.ok()) << c.why;
    auto outcome = script::outcomeFromJson(*value, jobWithSecret());
    EXPECT_FALSE(outcome.ok()) << c.why;
    if (!outcome.ok()) {
      EXPECT_EQ(outcome.error().message.rfind("read the script outcome: ", 0), 0u) << c.why;
    }
  }
}

TEST(Frames, ArriveWholeHoweverTheyAreSplit) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_TRUE(script::writeFrame(pair[0], "first").ok());
  ASSERT_TRUE(script::writeFrame(pair[0], std::string(100000, 'x')).ok());
  ASSERT_TRUE(script::writeFrame(pair[0], "").ok());
  ::close(pair[0]);
  script::FrameReader reader;
  std::vector<size_t> sizes;
  while (true) {
    auto frame = script::readFrame(pair[1], reader);
    ASSERT_TRUE(frame.ok());
    if (!*frame) break;
    sizes.push_back((*frame)->size());
  }
  ::close(pair[1]);
  EXPECT_EQ(sizes, (std::vector<size_t>{5, 100000, 0}));
}

TEST(Frames, AnOversizedFrameIsAnErrorBeforeItIsRead) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const char header[4] = {'\x7f', '\xff', '\xff', '\xff'};
  ASSERT_EQ(::write(pair[0], header, 4), 4);
  script::FrameReader reader;
  auto frame = script::readFrame(pair[1], reader);
  EXPECT_FALSE(frame.ok());
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(HelperLocation, InstalledUnderLibexecElseBesideTheProgram) {
  EXPECT_EQ(script::helperCandidates("/usr/bin/zembra"),
            (std::vector<std::string>{"/usr/libexec/zembra/zembra-script", "/usr/bin/zembra-script"}));
  EXPECT_EQ(script::helperCandidates("/home/me/zembra/build/zembra"),
            (std::vector<std::string>{"/home/me/zembra/libexec/zembra/zembra-script",
                                      "/home/me/zembra/build/zembra-script"}));
}

}  // namespace
}  // namespace zembra
