// The window's runs through the bridge as the page calls them: the core's one
// runner over the page's workspace, each event posted as it comes, a pause
// that holds the run before its next request, a stop that cuts the slow
// request short and still answers, and bad input refused in words with
// nothing sent and nothing broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/startup.h"
#include "bridge/dispatcher.h"
#include "json/parse.h"
#include "json/write.h"
#include "run/test_api.h"
#include "run/window_runs.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;
using testing::TestApi;

// Malformed text is recorded as a failure, and a default Value comes back so that the caller can
// go on; the test fails but is not cut off here.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

// The pieces are joined into JSON text with no escaping, so no argument may hold a double quote or
// a backslash. That is why the scripts passed in as the test quote their strings with '.
std::string request(const std::string& id, const std::string& name, const std::string& method, const std::string& url,
                    const std::string& sortKey, const std::string& test) {
  return R"({"id":")" + id + R"(","collectionId":"c1","folderId":null,"name":")" + name + R"(","method":")" + method +
         R"(","url":")" + url + R"(","params":[],"headers":[],"body":{"mode":"none","content":""},)" +
         R"("auth":{"type":"none"},"sortKey":")" + sortKey + R"(","formatVersion":1,)" +
         R"("scripts":{"postResponse":{"source":")" + test + R"("}}})";
}

// A collection of the test API: a check that passes, the failing health
// check, the slow report.
std::string workspace(const std::string& base) {
  // The base address becomes the collection variable "base", which the request URLs refer to as
  // {{base}}. Of the three scripts only r2's fails, since it expects healthy to be true and the
  // server answers false; r3 has an empty one. The sort keys a, b, c give the order r1, r2, r3.
  return std::string(R"({"collections":[{"id":"c1","workspaceId":"guest","name":"Test API","sortKey":"a",)") +
         R"("variables":[{"key":"base","value":")" + base + R"(","enabled":true}]}],"folders":[],"requests":[)" +
         request("r1", "List", "GET", "{{base}}/other", "a", "pm.test('ok', () => pm.response.to.have.status(200));") +
         "," +
         request("r2", "Health", "GET", "{{base}}/check", "b",
                 "pm.test('healthy', () => pm.expect(pm.response.json().healthy).to.equal(true));") +
         "," + request("r3", "Slow", "GET", "{{base}}/slow", "c", "") +
         R"(],"environments":[],"history":[],"globals":[],"tabs":[],"meta":null})";
}

// Fixture that joins a loopback server, the app's services, the runner and the bridge. A test goes
// in through call(), as the page would, and reads the effects from the answer, from the posted
// events and from the targets the server received.
class WindowRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's directories; remove_all then clears what an earlier process with the same id may
    // have left.
    dir_ = fs::temp_directory_path() / ("zembra-window-runs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    auto services = startServices({(dir_ / "data").string(), "https://web.example", "https://account.example"}, {});
    ASSERT_TRUE(services.ok()) << services.error().message;
    services_ = std::move(services).value();
    // The runner is built on the app, and bindRuns ties it to the dispatcher, so the services must
    // have started before this step.
    runs_ = std::make_unique<run::Runs>(*services_.app);
    run::bindRuns(*runs_, dispatcher_);
  }
  // Things are let go in the reverse of the order they lean on each other: the calls, whose
  // dispatcher is bound to the runner, then the runner, then the app it was built on. The
  // directory goes last because the app's data lies in it.
  void TearDown() override {
    calls_.reset();
    runs_.reset();
    services_.app->close();
    fs::remove_all(dir_);
  }

  // RunCollection as the page sends it, with the given members over the defaults.
  json::Value runRequest(const std::string& id, std::string_view extra = "") {
    // The extra members are appended after the defaults, so an overridden key stands in the text
    // twice and the tests count on the later one winning. With "requests":["r3","r1","r2"] as
    // extra, the run goes in that order, not r1, r2, r3.
    std::string text = R"({"runId":")" + id + R"(","workspace":)" + workspace(api_.base()) +
                       R"(,"collection":"c1","folder":null,"environment":null,"requests":["r1","r2","r3"],)" +
                       R"("iterations":1,"dataFile":null,"delayMs":0,"bail":false,"keepChanges":false)";
    if (!extra.empty()) text += "," + std::string(extra);
    return parsed(text + "}");
  }

  // Blocks until the method has answered, so a test that must act during a run makes this call on
  // another thread.
  Result<json::Value> call(const std::string& callId, std::string_view method, json::Value args) {
    return calls_->run(callId, std::string(kServicePrefixText) + std::string(method), json::Value(std::move(args)));
  }

  // The "run" events posted so far, by their type.
  std::vector<std::string> eventTypes() {
    // Reads what has been posted by now, with a wait of zero. As a side effect the payloads of
    // "result" events are added to results_, so a test calls this before it looks there.
    std::vector<std::string> types;
    for (auto& text : outbox_.take(std::chrono::milliseconds(0))) {
      json::Value line = parsed(text);
      EXPECT_EQ(line.find("event")->asString(), "run");
      const json::Value* type = line.find("data")->find("type");
      types.push_back(type->asString());
      if (type->asString() == "result") results_.push_back(*line.find("data")->find("result"));
    }
    return types;
  }

  std::string dataFile(const std::string& name, const std::string& text) {
    fs::path path = dir_ / name;
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the path is handed out.
    std::ofstream(path) << text;
    return path.string();
  }

  static constexpr std::string_view kServicePrefixText = "main.App.";
  fs::path dir_;
  TestApi api_;
  Services services_;
  std::unique_ptr<run::Runs> runs_;
  bridge::Dispatcher dispatcher_;
  bridge::Outbox outbox_;
  // Declared after dispatcher_ and outbox_ because its initializer takes both.
  std::unique_ptr<bridge::Calls> calls_ = std::make_unique<bridge::Calls>(dispatcher_, &outbox_);
  std::vector<json::Value> results_;
};

TEST_F(WindowRunsTest, ARunPostsEachResultAsItComesAndAnswersItsSummary) {
  auto answer = call("c-1", "RunCollection", json::Array{runRequest("run-1")});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // The answer has already come back, so the whole series must be there: one iteration with three
  // results between "start" and "end".
  EXPECT_EQ(eventTypes(), (std::vector<std::string>{"start", "iteration", "result", "result", "result", "end"}));
  ASSERT_EQ(results_.size(), 3u);
  EXPECT_FALSE(results_[0].find("failed")->asBool()) << json::write(results_[0]);
  EXPECT_TRUE(results_[1].find("failed")->asBool());
  // The result carries its response for the window's viewer.
  EXPECT_EQ(results_[1].find("response")->find("body")->asString(), R"({"healthy":false})");
  const json::Value* summary = answer->find("summary");
  // Numbers are compared as their JSON text. Three requests ran and one failed, the health check;
  // "stopped" stays null for a run that reached its end.
  EXPECT_EQ(summary->find("requests")->asNumber().literal, "3");
  EXPECT_EQ(summary->find("failedRequests")->asNumber().literal, "1");
  EXPECT_TRUE(answer->find("stopped")->isNull());
  EXPECT_EQ(api_.targets(), (std::vector<std::string>{"/other", "/check", "/slow"}));
}

TEST_F(WindowRunsTest, PauseHoldsTheRunBeforeItsNextRequestAndStopCutsTheSlowOneShort) {
  // The slow report first: the pause comes while it is under way.
  auto paused = std::async(std::launch::async, [&] {
    // std::launch::async forces a thread of its own. A deferred call would not start before get(),
    // and the loop below would wait for a request that is never sent.
    return call("c-2", "RunCollection", json::Array{runRequest("run-2", R"("requests":["r3","r1","r2"])")});
  });
  while (api_.targets().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(call("c-3", "PauseRun", json::Array{json::Value("run-2"), json::Value(true)}).ok());
  // 400 ms for the slow answer plus 200 ms more: by then an unpaused run would have sent its
  // second request.
  std::this_thread::sleep_for(testing::kSlowAnswer + std::chrono::milliseconds(200));
  EXPECT_EQ(api_.targets().size(), 1u) << "a paused run sends nothing more";
  ASSERT_TRUE(call("c-4", "PauseRun", json::Array{json::Value("run-2"), json::Value(false)}).ok());
  auto answer = paused.get();
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // The order is that of the "requests" list, not of the sort keys, which would put /slow last.
  EXPECT_EQ(api_.targets(), (std::vector<std::string>{"/slow", "/other", "/check"}));

  // Stopped while the slow report is under way: it answers at once, with what it did.
  auto stopped = std::async(std::launch::async, [&] {
    return call("c-5", "RunCollection", json::Array{runRequest("run-3", R"("requests":["r1","r3","r2"])")});
  });
  while (api_.targets().size() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The fifth target is this run's slow request: three came from the first run, then /other, then
  // /slow. The clock therefore starts while the server is still holding its answer.
  auto started = std::chrono::steady_clock::now();
  auto stop = call("c-6", "StopRun", json::Array{json::Value("run-3")});
  ASSERT_TRUE(stop.ok());
  EXPECT_TRUE(stop->asBool());
  auto ended = stopped.get();
  ASSERT_TRUE(ended.ok()) << ended.error().message;
  // Waiting for the slow answer would take about the server's 400 ms, so a shorter time shows that
  // the request was cut.
  EXPECT_LT(std::chrono::steady_clock::now() - started, testing::kSlowAnswer);
  EXPECT_EQ(ended->find("stopped")->asString(), "stopped");
  // Only r1 counts: the request that was cut is left out of the summary, and r2 was not sent.
  EXPECT_EQ(ended->find("summary")->find("requests")->asNumber().literal, "1");
  EXPECT_EQ(api_.targets().size(), 5u) << "nothing is sent after the stop";
  // Neither names a run that has ended.
  EXPECT_FALSE(call("c-7", "StopRun", json::Array{json::Value("run-3")})->asBool());
  EXPECT_FALSE(call("c-8", "PauseRun", json::Array{json::Value("run-3"), json::Value(true)})->asBool());
}

TEST_F(WindowRunsTest, BadInputIsRefusedInWordsWithNothingSent) {
  // The extra members override the defaults of runRequest, and the message is a part of the text
  // expected, not the whole.
  struct Case {
    const char* what;
    std::string extra;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unknown collection", R"("collection":"nope")", "No collection named “nope” in the workspace."},
      {"malformed CSV", R"("dataFile":")" + dataFile("bad.csv", "user,password\nada,\"open\nbob,x\n") + "\"",
       "Line 2 of the data file"},
      {"JSON not an array", R"("dataFile":")" + dataFile("object.json", R"({"user":"ada"})") + "\"", "array"},
      {"missing data file", R"("dataFile":")" + (dir_ / "none.csv").string() + "\"", "There is no data file"},
      {"unknown request", R"("requests":["r1","gone"])", "no longer in the collection"},
      {"no request chosen", R"("requests":[])", "No request is chosen to run."},
      {"no run id", R"("runId":"")", "The run has no id."},
      {"no workspace", R"("workspace":null)", "The run names no collection of the workspace."},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Call ids differ, bad-0 to bad-7, but the run id stays "run-bad" except where the case blanks
    // it. The good run at the end takes the same id, which would fail if a refusal kept it held.
    auto answer = call("bad-" + std::to_string(n++), "RunCollection", json::Array{runRequest("run-bad", c.extra)});
    ASSERT_FALSE(answer.ok()) << c.what;
    EXPECT_EQ(answer.error().code, "run-refused") << c.what;
    EXPECT_NE(answer.error().message.find(c.message), std::string::npos) << c.what << ": " << answer.error().message;
  }
  EXPECT_TRUE(api_.targets().empty());
  // The service goes on: the same id runs once nothing holds it.
  auto good = call("good", "RunCollection", json::Array{runRequest("run-bad")});
  EXPECT_TRUE(good.ok()) << good.error().message;
}

}  // namespace
}  // namespace zembra
