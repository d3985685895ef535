// The core's side of the protocol: outcomes from the helper and jobs from the
// page are checked field by field, frames are bounded, and the helper is
// looked for where it is installed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "json/parse.h"
#include "json/write.h"
#include "script/frames.h"
#include "script/locate.h"
#include "script/records.h"

namespace zembra {
namespace {

using script::Job;

// Outcomes are read against this job, because the helper's JSON carries neither the script's name
// nor which variables are secret. The third member of each variable is its secret flag: token is
// secret, plain is not. The other scopes stay empty, so a token changed in one of them has no
// secret to match.
Job jobWithSecret() {
  Job job;
  job.name = "Login › Pre-request";
  job.scopes.environment = {{"token", "old", true}, {"plain", "p", false}};
  return job;
}

// The least an outcome may hold: all four scope lists, the tests and the console. A request, a
// next request and an error are optional, so their absence is not a fault.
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
  // Stops the test here if the count is off, since the lines below index both entries.
  ASSERT_EQ(outcome->changes.environment.size(), 2u);
  // Secret follows the key's scope: the environment's token is, the collection's namesake is not.
  EXPECT_TRUE(outcome->changes.environment[0].secret);
  EXPECT_EQ(outcome->changes.environment[0].value, "new");
  // A null value reads as no value at all, which keeps it apart from a variable set to the empty
  // string.
  EXPECT_FALSE(outcome->changes.environment[1].value);
  EXPECT_FALSE(outcome->changes.collection[0].secret);
  ASSERT_TRUE(outcome->request);
  EXPECT_FALSE(outcome->request->headers[0].enabled);
  EXPECT_EQ(outcome->tests[0].status, script::TestStatus::Failed);
  // std::get throws if the entry holds the other type, so this line and the next also check that
  // "kind" picks the type and that the console keeps its order.
  EXPECT_EQ(std::get<script::LogEntry>(outcome->console[0]).level, script::ConsoleLevel::Warn);
  EXPECT_EQ(std::get<script::ExchangeEntry>(outcome->console[1]).error->code, "timeout");
  // Two levels are told apart: nextRequest is present because the script set one, while the name
  // inside it is empty because it was null. An outcome without the key leaves the outer level
  // empty instead.
  ASSERT_TRUE(outcome->nextRequest);
  EXPECT_FALSE(outcome->nextRequest->name);
  ASSERT_TRUE(outcome->error);
  // The error in the JSON names no script; this name is filled in from the job.
  EXPECT_EQ(outcome->error->script, "Login › Pre-request");
  EXPECT_EQ(outcome->error->line, 3);
  EXPECT_EQ(outcome->error->column, 7);
  EXPECT_TRUE(script::outcomeFromJson(*json::parse(kEmpty), jobWithSecret()).ok());
}

// A GraphQL body comes back with its variables and operation name as the script left them.
TEST(OutcomeRecord, KeepsThePartsOfAGraphqlBody) {
  // Inside the raw string the backslashes reach the JSON parser, so "variables" is a JSON string
  // whose text is itself JSON, not a nested object.
  auto value = json::parse(R"({"changes":{"local":[],"environment":[],"collection":[],"globals":[]},"tests":[],
    "console":[],"request":{"method":"POST","url":"u","headers":[],"body":{"mode":"graphql","content":"{ a }",
    "graphql":{"variables":"{\"n\": 12345678901234567890}","operationName":"A"}}}})");
  ASSERT_TRUE(value.ok());
  auto outcome = script::outcomeFromJson(*value, jobWithSecret());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  ASSERT_TRUE(outcome->request && outcome->request->body.graphql);
  EXPECT_EQ(outcome->request->body.mode, "graphql");
  const json::Value* variables = outcome->request->body.graphql->find("variables");
  ASSERT_TRUE(variables && variables->isString());
  // The text must come back character for character. Doubles near 12345678901234567890 are 2048
  // apart, so reading the variables as numbers and writing them again could change the value.
  EXPECT_EQ(variables->asString(), R"({"n": 12345678901234567890})");
}

// Each malformed outcome is refused with a reason, never half read.
TEST(OutcomeRecord, RefusesMalformedOutcomes) {
  // Each text breaks one rule and is otherwise well formed, so a case that is wrongly accepted
  // points at the check that let it through.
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
    // The text has to be valid JSON, so that the refusal below comes from outcomeFromJson and not
    // from the parser.
    ASSERT_TRUE(value.ok()) << c.why;
    auto outcome = script::outcomeFromJson(*value, jobWithSecret());
    EXPECT_FALSE(outcome.ok()) << c.why;
    // EXPECT_FALSE lets the loop go on after a failure, so the error is only looked at when there
    // is one.
    if (!outcome.ok()) {
      // rfind with position 0 can match only at the very start, which makes this a "begins with"
      // check; the reason after the prefix is left free.
      EXPECT_EQ(outcome.error().message.rfind("read the script outcome: ", 0), 0u) << c.why;
    }
  }
}

// The page's job reads back as the job the helper is handed: nothing is lost
// or made up on the way.
TEST(JobRecord, ThePagesJobIsTheHelpersJob) {
  // The delimiter "job" is needed because the script source contains a parenthesis followed by a
  // quote, which would end a plain raw string early.
  constexpr const char* kText = R"job({
    "name": "Login › Post-response", "source": "pm.test('x', () => {})", "event": "test",
    "scopes": {"local": [], "environment": [{"key": "token", "value": "t", "secret": true}],
               "collection": [{"key": "base", "value": "http://h"}], "globals": []},
    "iterationData": {"n": 1, "tags": ["a"]},
    "request": {"method": "POST", "url": "{{base}}/login", "headers": [{"key": "A", "value": "1", "enabled": false}],
                "body": {"mode": "json", "content": "{}"}},
    "response": {"status": 201, "headers": [{"name": "content-type", "value": "application/json"}],
                 "body": "{}", "encoding": "utf-8", "durationMs": 12.5, "sizeBytes": 2, "phases": []},
    "info": {"requestName": "Login", "requestId": "req_1", "iteration": 0, "iterationCount": 1},
    "timeLimitMs": 250})job";
  auto job = script::jobFromJson(*json::parse(kText));
  ASSERT_TRUE(job.ok()) << job.error().message;
  EXPECT_EQ(job->event, script::Event::Test);
  EXPECT_TRUE(job->scopes.environment[0].secret);
  // The collection's variable has no "secret" key at all, and a missing flag reads as not secret.
  EXPECT_FALSE(job->scopes.collection[0].secret);
  EXPECT_EQ(job->timeLimit, std::chrono::milliseconds(250));
  ASSERT_TRUE(job->response);
  EXPECT_EQ(job->response->status, 201);
  // What the helper gets carries every field the page gave.
  auto again = script::jobFromJson(script::toJson(*job));
  ASSERT_TRUE(again.ok()) << again.error().message;
  // Comparing the written texts covers the whole job at once: whatever toJson writes, jobFromJson
  // must read back, or the second text would differ from the first.
  EXPECT_EQ(json::write(script::toJson(*again)), json::write(script::toJson(*job)));
}

// A page that sends nonsense gets a reason, and the helper never sees it.
TEST(JobRecord, RefusesMalformedJobs) {
  const std::string scopes = R"("scopes":{"local":[],"environment":[],"collection":[],"globals":[]})";
  const std::string request =
      R"("request":{"method":"GET","url":"u","headers":[],"body":{"mode":"none","content":""}})";
  const std::string info = R"("info":{"requestName":"r","requestId":"","iteration":0,"iterationCount":1})";
  // Builds a job from the valid pieces above. The extra text lands after iterationData, just
  // before the closing brace, so it must bring its own leading comma: ,"timeLimitMs":0 gives
  // "iterationData":{},"timeLimitMs":0}.
  auto job = [&](const std::string& extra, const std::string& event = "test") {
    return R"({"name":"n","source":"","event":")" + event + "\"," + scopes + "," + request + "," + info +
           R"(,"iterationData":{})" + extra + "}";
  };
  struct Case {
    const char* why;
    // Owns its text, unlike the outcome cases, because most of these are joined at run time and a
    // bare pointer would outlive the temporary string.
    std::string text;
  } cases[] = {
      {"not an object", "[]"},
      {"an unknown event", job("", "later")},
      {"a time limit of zero", job(R"(,"timeLimitMs":0)")},
      {"a time limit of an hour", job(R"(,"timeLimitMs":3600000)")},
      {"a response of the wrong type", job(R"(,"response":"ok")")},
      {"a response with an unknown encoding",
       job(R"(,"response":{"status":200,"headers":[],"body":"","encoding":"utf-16","durationMs":1,"sizeBytes":0})")},
      {"a scope missing", R"({"name":"n","source":"","event":"test","scopes":{"local":[]},)" + request + "," + info +
                              R"(,"iterationData":{}})"},
      {"a variable value that is not text",
       R"({"name":"n","source":"","event":"test","scopes":{"local":[{"key":"a","value":1}],"environment":[],)"
       R"("collection":[],"globals":[]},)" +
           request + "," + info + R"(,"iterationData":{}})"},
  };
  // The unbroken job must be accepted first; otherwise the cases below could be refused for a
  // fault in the shared pieces. It also shows that the time limit and the response may be left
  // out.
  ASSERT_TRUE(script::jobFromJson(*json::parse(job(""))).ok());
  for (const Case& c : cases) {
    auto value = json::parse(c.text);
    ASSERT_TRUE(value.ok()) << c.why;
    auto read = script::jobFromJson(*value);
    EXPECT_FALSE(read.ok()) << c.why;
    if (!read.ok()) {
      EXPECT_EQ(read.error().message.rfind("read the script job: ", 0), 0u) << c.why;
    }
  }
}

// The page learns which changed keys are secret and what stopped a script.
TEST(OutcomeRecord, ThePageReadsSecretsAndWhatStoppedTheScript) {
  auto outcome = script::outcomeFromJson(*json::parse(R"({
    "changes": {"local": [], "environment": [{"key": "token", "value": "new"}, {"key": "plain", "value": null}],
                "collection": [], "globals": []},
    "tests": [], "console": [], "error": {"message": "TypeError: x", "line": 3, "column": 7}})"),
                                         jobWithSecret());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  // Compared as exact text, so key order counts: the writer puts keys in alphabetical order,
  // whatever order the helper used. Each change gains its secret flag, a null value stays null,
  // and the error gains the kind "script" and the job's name. Absent optional parts, such as the
  // request, are not written.
  EXPECT_EQ(json::write(script::toJson(*outcome)),
            R"({"changes":{"collection":[],"environment":[{"key":"token","secret":true,"value":"new"},)"
            R"({"key":"plain","secret":false,"value":null}],"globals":[],"local":[]},"console":[],)"
            R"("error":{"column":7,"kind":"script","line":3,"message":"TypeError: x","script":"Login › Pre-request"},)"
            R"("tests":[]})");
}

// All frames are written before any is read, on one thread, so together they must fit in the
// socket's buffer; a much larger payload could leave writeFrame waiting for a reader that never
// comes.
TEST(Frames, ArriveWholeHoweverTheyAreSplit) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_TRUE(script::writeFrame(pair[0], "first").ok());
  ASSERT_TRUE(script::writeFrame(pair[0], std::string(100000, 'x')).ok());
  // An empty frame is a real message and must not be mistaken for the end of the stream.
  ASSERT_TRUE(script::writeFrame(pair[0], "").ok());
  ::close(pair[0]);
  script::FrameReader reader;
  std::vector<size_t> sizes;
  while (true) {
    auto frame = script::readFrame(pair[1], reader);
    ASSERT_TRUE(frame.ok());
    // A good result with no frame in it means the other end closed between frames. The empty frame
    // sent above arrives as a frame of size 0 instead, so the loop passes it and records the 0.
    if (!*frame) break;
    sizes.push_back((*frame)->size());
  }
  ::close(pair[1]);
  EXPECT_EQ(sizes, (std::vector<size_t>{5, 100000, 0}));
}

TEST(Frames, AnOversizedFrameIsAnErrorBeforeItIsRead) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // As a length this is over two billion in either byte order.
  const char header[4] = {'\x7f', '\xff', '\xff', '\xff'};
  ASSERT_EQ(::write(pair[0], header, 4), 4);
  script::FrameReader reader;
  // No payload follows and the writing end stays open, so a reader that waited for the announced
  // bytes would hang here. The error has to come from the four header bytes alone.
  auto frame = script::readFrame(pair[1], reader);
  EXPECT_FALSE(frame.ok());
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(HelperLocation, InstalledUnderLibexecElseBesideTheProgram) {
  // From /usr/bin/zembra the folder is /usr/bin: the first candidate goes up one level and into
  // libexec/zembra, the second stays in the folder. The order is part of the result, and both
  // paths are listed whether or not the files exist.
  EXPECT_EQ(script::helperCandidates("/usr/bin/zembra"),
            (std::vector<std::string>{"/usr/libexec/zembra/zembra-script", "/usr/bin/zembra-script"}));
  // The same rule in a build folder: one level above build is /home/me/zembra, so libexec is
  // looked for there.
  EXPECT_EQ(script::helperCandidates("/home/me/zembra/build/zembra"),
            (std::vector<std::string>{"/home/me/zembra/libexec/zembra/zembra-script",
                                      "/home/me/zembra/build/zembra-script"}));
}

}  // namespace
}  // namespace zembra
