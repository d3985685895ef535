// `zembra run` as a CI job runs it: the built executable, a collection file
// or a workspace collection, a loopback API, and what it prints, writes and
// exits with.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/parse.h"
#include "run/run_support.h"
#include "run/test_api.h"
#include "send/test_pki.h"

namespace zembra::testing {
namespace {

namespace fs = std::filesystem;

// Starts the built executable as a child process and judges each run from outside: by exit status,
// stdout, stderr, report files and what the loopback server received. A test writes its collection
// into its own folder, hands the path to run() and compares the result with api_. The expected
// statuses are 0 for a run without failures, 1 when a check or a request failed, and 2 for input
// the command refuses. api_ gathers requests for the whole test, so a test with several runs finds
// them one after another in the same list.
class RunCommand : public RunInFolder {
 protected:
  // The bare "password" names a variable without a value, so the program reads it from its
  // environment. Callers therefore pass kPasswordFromCi to run() as well; without it the command
  // ends with status 2, as the bad-input test shows.
  std::vector<std::string> apiArgs(std::vector<std::string> more = {}) {
    std::vector<std::string> args{kCollection, "--env-var", "base=" + api_.base(),
                                  "--env-var", "password",  "--no-color"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // The verdict is xmllint's exit status: 0 when the report fits the schema, non-zero when it does
  // not. --noout keeps it from echoing the document, and its complaints are left in err for the
  // failure message.
  static Ran validate(const std::string& report) {
    return runProgram({XMLLINT, "--noout", "--schema", RUN_FIXTURES "/junit.xsd", report}, {"PATH=/usr/bin:/bin"});
  }

  static inline const std::string kCollection = RUN_FIXTURES "/fixtures/test-api.postman_collection.json";
  // A NAME=value entry for the child's environment. Its name has to match the bare "password" in
  // apiArgs().
  static inline const std::string kPasswordFromCi = std::string("password=") + kApiPassword;
  TestApi api_;
};

// One of the five requests, the health check, answers 200 but fails its own test, so the whole run
// ends with 1 although each request got a response.
TEST_F(RunCommand, TheTestApiRunReportsEachRequestAndFailsOnTheFailedCheck) {
  Ran ran = run(apiArgs({"--reporters", "cli,json,junit", "--reporter-json-export", "run.json",
                         "--reporter-junit-export", "run.xml"}),
                {kPasswordFromCi});
  EXPECT_EQ(ran.status, 1) << ran.err;
  // A failed check is a result, told on stdout and in the reports; stderr stays empty for it.
  EXPECT_EQ(ran.err, "");

  // Each request as it completed, with its tests, then the summary.
  for (const char* line :
       {"✓ POST Log in  200", "    ✓ logged in", "✓ GET Items / List items  200", "    ✓ two items",
        "✓ POST Items / Create item  201", "✗ GET Health check  200", "    ✗ all healthy: ", "✓ GET Slow report  200",
        "│ requests │ 5        │ 1      │", "│ tests    │ 6        │ 1      │", "time per phase: "})
    EXPECT_TRUE(contains(ran.out, line)) << line << "\n" << ran.out;
  EXPECT_FALSE(contains(ran.out, "\x1b[")) << "--no-color";

  // What the scripts did reached the server: the token kept from the login, the header added before a send.
  auto received = api_.received();
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_TRUE(contains(received[0].body, kApiPassword));
  EXPECT_EQ(received[1].values("Authorization"), std::vector<std::string>{std::string("Bearer ") + kApiToken});
  EXPECT_EQ(received[2].values("X-Request-Id"), std::vector<std::string>{"run-1"});

  // The secret from the environment is nowhere in what the run wrote.
  std::string json = readAll(dir_ / "run.json");
  std::string junit = readAll(dir_ / "run.xml");
  // The login body above proves the password was really used, so its absence here means it was
  // masked or left out, not that it was missing from the run.
  for (const std::string* text : {&ran.out, &json, &junit}) EXPECT_FALSE(contains(*text, kApiPassword));

  Ran valid = validate((dir_ / "run.xml").string());
  EXPECT_EQ(valid.status, 0) << valid.err;
  // Suite ids count from 0, so the fifth request has id 4. The failed check counts under failures
  // and leaves errors at 0.
  EXPECT_TRUE(contains(junit, R"(<testsuite name="Health check" id="4" tests="1" failures="1" errors="0")")) << junit;

  auto report = json::parse(json);
  ASSERT_TRUE(report.ok()) << json;
  ASSERT_EQ(report->find("results")->asArray().size(), 5u);
  const json::Value& summary = *report->find("summary");
  // Numbers are compared by their literal text, so a count written as 5.0 would fail here.
  EXPECT_EQ(summary.find("requests")->asNumber().literal, "5");
  EXPECT_EQ(summary.find("failedRequests")->asNumber().literal, "1");
  EXPECT_EQ(summary.find("failedTests")->asNumber().literal, "1");
}

// tests="two" is the flaw being tried: the element names are those of a real report, but the count
// is not a number.
TEST_F(RunCommand, TheValidatorRefusesAReportThatIsNotJUnit) {
  // The negative control: the schema is strict enough to fail a bad count.
  std::string bad =
      write("bad.xml", R"(<testsuites><testsuite name="x" tests="two" failures="0" errors="0"/></testsuites>)");
  EXPECT_NE(validate(bad).status, 0);
}

TEST_F(RunCommand, BailStopsAtTheFirstFailure) {
  Ran ran = run(apiArgs({"--bail"}), {kPasswordFromCi});
  EXPECT_EQ(ran.status, 1);
  EXPECT_TRUE(contains(ran.out, "Stopped at the first failure (--bail).")) << ran.out;
  // The health check is the fourth request and the first to fail, so the list ends with /check and
  // the fifth request is not sent.
  EXPECT_EQ(api_.targets(), (std::vector<std::string>{"/login", "/items", "/items", "/check"}));
}

// Two ways to get no response: a port nobody listens on, and an answer slower than the limit of
// 100. The third request succeeds, which shows that neither failure ends the run when --bail is
// absent.
TEST_F(RunCommand, ARequestThatCannotBeSentFailsThatRequestOnly) {
  std::string file = write(
      "c.json",
      collectionOf("Mixed", {getItem("Nowhere", "http://127.0.0.1:" + std::to_string(closedPort()) + "/x"),
                             getItem("Too slow", api_.base() + "/slow"), getItem("After", api_.base() + "/after")}));
  Ran ran = run({file, "--timeout-request", "100", "--no-color", "--reporter-json-export", "run.json"});
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_TRUE(contains(ran.out, "✗ GET Nowhere  no response")) << ran.out;
  EXPECT_TRUE(contains(ran.out, "✗ GET Too slow  no response")) << ran.out;
  EXPECT_TRUE(contains(ran.out, "✓ GET After  200")) << ran.out;
  auto report = json::parse(readAll(dir_ / "run.json"));
  ASSERT_TRUE(report.ok());
  const auto& results = report->find("results")->asArray();
  ASSERT_EQ(results.size(), 3u);
  // In the JSON report, error holds text when no response came and null when one did, so a reader
  // can tell the two apart without looking at the status.
  EXPECT_TRUE(results[0].find("error")->isString());
  EXPECT_TRUE(results[1].find("error")->isString());
  EXPECT_TRUE(results[2].find("error")->isNull());
}

TEST_F(RunCommand, InsecureSkipsCertificateChecksUnlessARequestAsksForThem) {
  // A server whose certificate comes from the tests' own authority, which the run does not trust.
  const auto& pki = sharedPki();
  TestServer tls([](const Received&, Connection& c) { c.write(answer(200, "ok")); },
                 tlsWith(pki.goodCert, pki.keyFile));
  std::string url = "https://localhost:" + std::to_string(tls.port()) + "/tls";
  // Spelled out by hand because getItem() has no place for protocolProfileBehavior, which sits
  // beside "request" in the item, not inside it.
  std::string strict = R"({"name":"Strict","request":{"method":"GET","url":")" + url +
                       R"("},"protocolProfileBehavior":{"strictSSL":true}})";
  std::string file = write("tls.json", collectionOf("TLS", {getItem("Plain", url), strict}));
  Ran checked = run({file, "--no-color"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_TRUE(contains(checked.out, "✗ GET Plain  no response")) << checked.out;
  Ran insecure = run({file, "--no-color", "--insecure"});
  // Still 1 with --insecure: Plain now passes, but Strict goes on checking the certificate and
  // fails.
  EXPECT_EQ(insecure.status, 1) << insecure.err;
  EXPECT_TRUE(contains(insecure.out, "✓ GET Plain  200")) << insecure.out;
  // The file's own strictSSL is honoured over the run's --insecure.
  EXPECT_TRUE(contains(insecure.out, "✗ GET Strict  no response")) << insecure.out;
}

TEST_F(RunCommand, ShardsSplitACollectionSoEachRequestRunsOnce) {
  std::vector<std::string> items;
  for (int n = 1; n <= 10; ++n)
    items.push_back(getItem("R" + std::to_string(n), api_.base() + "/n/" + std::to_string(n)));
  std::string file = write("ten.json", collectionOf("Ten", items));
  std::vector<std::vector<std::string>> shards;
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    // The server's list grows across the three runs, so the length before a run marks where its
    // own requests begin: 0, then 4, then 7.
    size_t before = api_.targets().size();
    EXPECT_EQ(run({file, "--shard", shard, "--quiet"}).status, 0);
    auto all = api_.targets();
    // Both iterators come from the one list held in `all`; taking them from two separate calls
    // could mix two different vectors.
    shards.emplace_back(all.begin() + static_cast<long>(before), all.end());
  }
  // Every third request, from the shard's own start.
  EXPECT_EQ(shards[0], (std::vector<std::string>{"/n/1", "/n/4", "/n/7", "/n/10"}));
  EXPECT_EQ(shards[1], (std::vector<std::string>{"/n/2", "/n/5", "/n/8"}));
  EXPECT_EQ(shards[2], (std::vector<std::string>{"/n/3", "/n/6", "/n/9"}));
}

TEST_F(RunCommand, EachIterationTakesItsRowOfTheDataFile) {
  // The bars between the variables make an empty value visible: a row with no note arrives as
  // "Ünï||Köln".
  std::string echo = R"({"name":"Echo","request":{"method":"POST","url":")" + api_.base() +
                     R"(/echo","body":{"mode":"raw","raw":"{{name}}|{{note}}|{{city}}"}}})";
  std::string file = write(
      "c.json",
      R"({"info":{"name":"Data","schema":"https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},)"
      R"("variable":[{"key":"city","value":"Nowhere"}],"item":[)" +
          echo + "]}");
  // Quoted commas and quotes, UTF-8, an empty cell, a row short of a column (which then comes from the collection).
  std::string csv =
      write("rows.csv", "name,note,city\r\n\"Smith, Jane\",\"say \"\"hi\"\"\",Zürich\r\nÜnï,,Köln\r\nShort,only\r\n");
  // Values that are not strings are sent as their JSON text, 1 and true. The second object has no
  // city and so falls back to the collection's.
  std::string jsonRows = write("rows.json", R"([{"name":"A","note":1,"city":"Oslo"},{"name":"B","note":true}])");
  // No --iteration-count is given, so the data sets the number of iterations: three CSV rows, then
  // two JSON objects.
  EXPECT_EQ(run({file, "--iteration-data", csv, "--quiet"}).status, 0);
  EXPECT_EQ(run({file, "--iteration-data", jsonRows, "--quiet"}).status, 0);
  std::vector<std::string> bodies;
  for (const auto& request : api_.received()) bodies.push_back(request.body);
  // An empty cell and a missing one differ. The empty note is sent as empty text, while the short
  // row's absent city becomes the collection's "Nowhere".
  EXPECT_EQ(bodies, (std::vector<std::string>{"Smith, Jane|say \"hi\"|Zürich", "Ünï||Köln", "Short|only|Nowhere",
                                              "A|1|Oslo", "B|true|Nowhere"}));
}

TEST_F(RunCommand, FormAndFileBodiesSendTheFileAsItIsOnDisk) {
  // The length is given because the bytes hold a NUL: without it the string would stop after
  // "raw". The count is 3 + 1 + 5 + 1 + 2 = 12, and must follow any change to the literal.
  const std::string bytes("raw\0bytes\xff\r\n", 12);
  std::string upload = write("upload.bin", bytes);
  std::string form = R"({"name":"Form","request":{"method":"POST","url":")" + api_.base() +
                     R"(/form","body":{"mode":"formdata","formdata":[{"key":"note","value":"{{word}}","type":"text"},)"
                     R"({"key":"doc","type":"file","src":")" +
                     upload + R"("}]}}})";
  std::string body = R"({"name":"File","request":{"method":"POST","url":")" + api_.base() +
                     R"(/file","body":{"mode":"file","file":{"src":")" + upload + R"("}}}})";
  std::string file = write("c.json", collectionOf("Files", {form, body}));
  Ran ran = run({file, "--env-var", "word=filled", "--no-color"});
  EXPECT_EQ(ran.status, 0) << ran.err << ran.out;

  auto received = api_.received();
  ASSERT_EQ(received.size(), 2u);
  auto formType = received[0].values("Content-Type");
  ASSERT_EQ(formType.size(), 1u);
  EXPECT_TRUE(formType[0].starts_with("multipart/form-data; boundary=")) << formType[0];
  EXPECT_TRUE(contains(received[0].body, "name=\"note\"\r\n\r\nfilled\r\n")) << received[0].body;
  EXPECT_TRUE(contains(received[0].body, "name=\"doc\"; filename=\"upload.bin\"")) << received[0].body;
  // The part's content lies between the blank line after its headers and the line break before the
  // next boundary. The file ends in a line break of its own, which has to survive next to that
  // one.
  EXPECT_TRUE(contains(received[0].body, "\r\n\r\n" + bytes + "\r\n--")) << received[0].body;
  EXPECT_EQ(received[1].body, bytes);
  // The collection names no content type for the file body, so this is the default the run
  // supplies.
  EXPECT_EQ(received[1].values("Content-Type"), std::vector<std::string>{"application/octet-stream"});
}

TEST_F(RunCommand, SetNextRequestLoopsJumpsAndStops) {
  // Each piece is a quoted JSON string, one line of the script, since getItem() pastes the text
  // into the "exec" array. The JavaScript uses single quotes so that nothing needs escaping.
  std::string loop =
      R"("const n = Number(pm.collectionVariables.get('n') || 0) + 1;", "pm.collectionVariables.set('n', n);",)"
      R"("pm.execution.setNextRequest(n < 3 ? 'A' : 'D');")";
  std::string file =
      write("c.json", collectionOf("Flow", {getItem("A", api_.base() + "/A"), getItem("B", api_.base() + "/B", loop),
                                            getItem("C", api_.base() + "/C"),
                                            getItem("D", api_.base() + "/D", R"("postman.setNextRequest(null);")"),
                                            getItem("E", api_.base() + "/E")}));
  EXPECT_EQ(run({file, "--quiet"}).status, 0);
  // B counts its visits in n. At 1 and 2 it jumps back to A, at 3 it goes on to D, so C is passed
  // over. D then sets null, which ends the run before E.
  EXPECT_EQ(api_.targets(), (std::vector<std::string>{"/A", "/B", "/A", "/B", "/A", "/B", "/D"}));
}

TEST_F(RunCommand, BadInputIsOneClearLineAndStatusTwo) {
  std::string notCollection = write("other.json", R"({"hello":"world"})");
  std::string badCsv = write("bad.csv", "name,note\nok,1\n\"broken,2\n");
  // A folder with a file's name: the path exists, but reading it as a file fails, which is a
  // different message from a missing file.
  fs::create_directory(dir_ / "folder.json");
  // intent labels a failing case in the test output; message is a part of the expected stderr
  // line, not the whole of it.
  struct Case {
    const char* intent;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases{
      {"a name no collection of the workspace has", {"Nope"}, "No collection named “Nope” in the workspace."},
      {"a file that is not there", {"missing/c.json"}, "there is no collection file missing/c.json."},
      {"a file that cannot be read", {(dir_ / "folder.json").string()}, "cannot read the collection file"},
      {"a file that is no collection", {notCollection}, "The file is not a Postman collection."},
      {"a malformed CSV line",
       {kCollection, "--iteration-data", badCsv},
       "Line 3 of the data file is not valid CSV: a quoted value is not closed."},
      {"a folder the collection does not have",
       {kCollection, "--folder", "Nope"},
       "No folder named “Nope” in “Test API”."},
      {"a shard past the count", {kCollection, "--shard", "4/3"}, "--shard takes I/N"},
      {"no iterations", {kCollection, "--iteration-count", "0"}, "--iteration-count takes a whole number"},
      {"an unknown option", {kCollection, "--frobnicate"}, "unknown option --frobnicate"},
      {"a secret to read that is not set", {kCollection, "--env-var", "password"}, "password is not set"},
  };
  for (const auto& c : cases) {
    // Run without extra environment, which is what leaves "password" unset in the last case.
    Ran ran = run(c.args);
    EXPECT_EQ(ran.status, 2) << c.intent;
    EXPECT_TRUE(ran.err.starts_with("zembra: ") && contains(ran.err, c.message)) << c.intent << ": " << ran.err;
    // Exactly one newline means one finished line, with no usage text or second message after it.
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << c.intent << ": " << ran.err;
  }
  EXPECT_TRUE(api_.received().empty());
}

TEST_F(RunCommand, ARunLoadsNothingOfTheWindow) {
  // The dynamic loader names every library it maps; GTK and WebKitGTK are the window's alone.
  Ran ran = run({"--help"}, {"LD_DEBUG=libs"});
  EXPECT_EQ(ran.status, 0);
  // Guards the checks below: with an empty trace, looking for absent libraries would pass without
  // proving anything.
  EXPECT_TRUE(contains(ran.err, "libcurl")) << "LD_DEBUG reported nothing";
  for (const char* library : {"libgtk-3", "libwebkit2gtk", "zembra-window"}) EXPECT_FALSE(contains(ran.err, library));
}

TEST_F(RunCommand, HelpListsEveryOption) {
  // Help that was asked for goes to stdout with status 0, unlike the usage errors above, which go
  // to stderr with 2.
  Ran ran = run({"--help"});
  EXPECT_EQ(ran.status, 0);
  for (const char* option : {"--environment", "--iteration-count", "--iteration-data", "--folder", "--env-var",
                             "--delay-request", "--timeout-request", "--bail", "--insecure", "--reporters",
                             "--reporter-json-export", "--reporter-junit-export", "--shard", "--no-color", "--quiet"})
    EXPECT_TRUE(contains(ran.out, option)) << option;
}

}  // namespace
}  // namespace zembra::testing
