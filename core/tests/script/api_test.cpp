// The pm API and the globals of older collections, as scripts see them, each
// case run in the real helper.
#include <gtest/gtest.h>

#include "json/write.h"
#include "script_fixture.h"

namespace zembra {
namespace {

using script::Event;
using script::Job;
using script::TestStatus;
using testing::logLines;
using testing::testJob;

// Cases start from a job, run it through the suite's run() and compare the outcome: console lines,
// variable changes, test results or the request as left. No request is sent from here; the
// response the scripts read comes with the job.
class ApiTest : public testing::ScriptSuite {
 protected:
  // A job with a namesake in every scope, so precedence shows.
  static Job scoped(std::string source, Event event = Event::Test) {
    Job job = testJob(std::move(source), event);
    // "who" stands in five places, each with its own name as the value, so a logged value tells
    // where it was read. "only", "base" and "global" stand in one scope each, to show that a
    // lookup falls through to it.
    job.scopes.local = {{"who", "local"}};
    // The third member marks the token as secret, which the change list and the console masking
    // are checked against.
    job.scopes.environment = {{"who", "environment"}, {"base", "http://127.0.0.1:9"}, {"token", "t0ps3cret", true}};
    job.scopes.collection = {{"who", "collection"}, {"only", "collection"}};
    job.scopes.globals = {{"who", "globals"}, {"global", "g"}};
    // The count is a JSON number, not text, so that a script can be seen to get the type it was
    // given.
    job.iterationData = {{"who", "data"}, {"count", json::Value(3)}};
    return job;
  }
};

// Each script logs one line; the line is what the API gave it.
TEST_F(ApiTest, WhatScriptsRead) {
  struct Case {
    const char* what;
    const char* source;
    const char* line;
  } cases[] = {
      {"precedence: local, data, environment, collection, globals",
       "const v = pm.variables; console.log(v.get('who'), v.get('only'), v.get('global'), v.get('count'), "
       "v.has('nope'))",
       "local collection g {\"type\":\"number\",\"value\":\"3\"} {\"type\":\"boolean\",\"value\":false}"},
      {"precedence without the local value", "pm.variables.unset('who'); console.log(pm.variables.get('who'))", "data"},
      {"each scope reads its own",
       "console.log(pm.environment.get('who'), pm.collectionVariables.get('who'), pm.globals.get('who'), "
       "pm.iterationData.get('who'))",
       "environment collection globals data"},
      {"replaceIn fills nested references and leaves unknown ones",
       "pm.environment.set('url', '{{base}}/x'); console.log(pm.variables.replaceIn('{{url}}?q={{ who "
       "}}&u={{unknown}}'))",
       "http://127.0.0.1:9/x?q=local&u={{unknown}}"},
      {"replaceIn on one scope", "console.log(pm.collectionVariables.replaceIn('{{who}}-{{base}}'))",
       "collection-{{base}}"},
      {"dynamic variables",
       "const [g, t] = [pm.variables.replaceIn('{{$guid}}'), pm.variables.replaceIn('{{$timestamp}}')];"
       "console.log(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(g), "
       "Math.abs(t - Date.now() / 1000) < 5)",
       "{\"type\":\"boolean\",\"value\":true} {\"type\":\"boolean\",\"value\":true}"},
      {"toObject merges by precedence",
       "const o = pm.variables.toObject(); console.log(o.who, o.only, o.base, "
       "Object.keys(pm.globals.toObject()).join())",
       "local collection http://127.0.0.1:9 who,global"},
      {"the response",
       "const r = pm.response; console.log(r.code, r.status, r.responseTime, r.responseSize, "
       "r.headers.get('X-Trace'), r.json().name, r.text().length)",
       "{\"type\":\"number\",\"value\":\"200\"} OK {\"type\":\"number\",\"value\":\"13\"} "
       "{\"type\":\"number\",\"value\":\"39\"} t-1 lamp {\"type\":\"number\",\"value\":\"39\"}"},
      {"pm.info",
       "const i = pm.info; console.log(i.eventName, i.requestName, i.requestId, i.iteration, i.iterationCount)",
       "test Get item req_1 {\"type\":\"number\",\"value\":\"0\"} {\"type\":\"number\",\"value\":\"1\"}"},
      {"the legacy globals",
       "console.log(responseCode.code, responseCode.name, JSON.parse(responseBody).id, "
       "responseHeaders['Content-Type'], "
       "responseTime, environment.who, globals.global, data.who, iteration, request.method, request.url)",
       "{\"type\":\"number\",\"value\":\"200\"} OK {\"type\":\"number\",\"value\":\"1\"} application/json "
       "{\"type\":\"number\",\"value\":\"13\"} environment g data {\"type\":\"number\",\"value\":\"0\"} GET "
       "{{base}}/items/1"},
      {"postman getters",
       "console.log(postman.getEnvironmentVariable('who'), postman.getGlobalVariable('global'), "
       "postman.getResponseHeader('x-TRACE'))",
       "environment g t-1"},
      {"the libraries older scripts use without require",
       "console.log(_.chunk([1, 2, 3], 2).length, CryptoJS.MD5('a').toString(), typeof tv4.validate, "
       "cheerio.load('<b>x</b>')('b').text(), JSON.stringify(xml2Json('<a><b>1</b></a>')))",
       "{\"type\":\"number\",\"value\":\"2\"} 0cc175b9c0f1b6a831c399e269772661 function x {\"a\":{\"b\":\"1\"}}"},
      {"atob and btoa", "console.log(btoa('hi?'), atob('aGk/'), atob(' aG k= '))", "aGk/ hi? hi"},
      {"moment",
       "const moment = require('moment');"
       "console.log(moment.utc(0).add(1, 'day').format('YYYY-MM-DD'), moment(86400000).valueOf())",
       "1970-01-02 {\"type\":\"number\",\"value\":\"86400000\"}"},
      {"timers and promises run in order",
       "const seen = []; setTimeout(() => seen.push('t20'), 20); setTimeout(() => seen.push('t0'), 0);"
       "Promise.resolve().then(() => seen.push('micro')); seen.push('sync');"
       "await new Promise((done) => setTimeout(done, 40)); console.log(seen.join(','))",
       "sync,micro,t0,t20"},
      {"clearTimeout and setInterval",
       "let n = 0; const id = setInterval(() => { if (++n === 3) clearInterval(id); }, 1);"
       "clearTimeout(setTimeout(() => { n = 100; }, 5)); await new Promise((done) => setTimeout(done, 30)); "
       "console.log(n)",
       "{\"type\":\"number\",\"value\":\"3\"}"},
  };
  for (const Case& c : cases) {
    // A new job for each case, so a variable unset or set by one script is back to its start for
    // the next.
    auto outcome = run(scoped(c.source));
    // The message is built only when the assertion fails, which is when error holds something to
    // read. A script error ends the whole test, while a wrong line below lets the other cases run.
    ASSERT_FALSE(outcome.error) << c.what << ": " << outcome.error->message;
    // The whole list is compared, so an extra line fails as well as a wrong one.
    EXPECT_EQ(logLines(outcome), std::vector<std::string>{c.line}) << c.what;
  }
}

TEST_F(ApiTest, WhatScriptsChange) {
  // Covers new values, values of other types, unset, clear, a key set twice and names that do not
  // exist, through both the pm calls and the older postman ones.
  auto outcome = run(scoped(R"(
    pm.environment.set('token', 'n3wsecret');
    pm.environment.set('count', 7);
    pm.environment.set('shape', { a: [1] });
    pm.environment.unset('who');
    pm.environment.unset('never-there');
    pm.collectionVariables.set('only', 'changed');
    pm.collectionVariables.set('only', 'twice');
    pm.globals.clear();
    pm.variables.set('temp', 'x');
    postman.setEnvironmentVariable('legacy', 'y');
    postman.clearGlobalVariable('nothing');
  )"));
  ASSERT_FALSE(outcome.error) << outcome.error->message;
  // An unset variable has no value and prints as <unset>, which keeps it apart from one set to the
  // empty text: "k=<unset>; " against "k=; ".
  auto text = [](const std::vector<script::VariableChange>& changes) {
    std::string out;
    for (const auto& change : changes)
      out += change.key + "=" + change.value.value_or("<unset>") + (change.secret ? " (secret)" : "") + "; ";
    return out;
  };
  // Changes come in the order the script made them, with values as text: 7 becomes "7" and the
  // object its JSON. The token stays secret although the script passes no such mark, and unsetting
  // "never-there" leaves no entry.
  EXPECT_EQ(text(outcome.changes.environment),
            "token=n3wsecret (secret); count=7; shape={\"a\":[1]}; who=<unset>; legacy=y; ");
  // Two sets of one key leave one change with the last value.
  EXPECT_EQ(text(outcome.changes.collection), "only=twice; ");
  // clear() is reported as one unset for each variable the scope held, and clearing "nothing"
  // afterwards adds none.
  EXPECT_EQ(text(outcome.changes.globals), "who=<unset>; global=<unset>; ");
  EXPECT_EQ(text(outcome.changes.local), "temp=x; ");
}

// Tests of every kind, in the order they were declared; legacy tests come last.
TEST_F(ApiTest, TestsAndTheirResults) {
  // Some tests end later than those declared after them, through timers and promises, yet the
  // results must keep the order of declaration. The skipped test's body would throw if it ran, so
  // a result with no message shows that it did not.
  auto outcome = run(scoped(R"(
    pm.test('passes', () => pm.expect(1).to.equal(1));
    pm.test('fails', () => pm.expect(pm.response.json().id).to.equal(2));
    pm.test('throws', () => { null.x; });
    pm.test('async passes', async () => { await new Promise((done) => setTimeout(done, 5)); });
    pm.test('async fails', async () => { throw new RangeError('late'); });
    pm.test('done callback', (done) => setTimeout(() => done(), 5));
    pm.test('done with an error', (done) => setTimeout(() => done(new Error('told')), 5));
    pm.test('never finishes', () => new Promise(() => {}));
    pm.test.skip('skipped', () => { throw new Error('not run'); });
    tests['legacy true'] = responseCode.code === 200;
    tests['legacy false'] = false;
  )"));
  ASSERT_FALSE(outcome.error) << outcome.error->message;
  std::vector<std::string> got;
  for (const auto& test : outcome.tests) {
    // Whatever is neither passed nor failed is printed as skipped.
    const char* status = test.status == TestStatus::Passed   ? "passed"
                         : test.status == TestStatus::Failed ? "failed"
                                                             : "skipped";
    got.push_back(test.name + ": " + status + (test.message.empty() ? "" : " - " + test.message));
  }
  // The messages are part of what is checked. A thrown RangeError keeps its name, an Error handed
  // to done shows just its text, and a promise that stays pending becomes a failure with a
  // sentence of its own instead of holding up the script.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "passes: passed",
                     "fails: failed - AssertionError: expected 1 to equal 2",
                     "throws: failed - TypeError: null is not an object (evaluating 'null.x')",
                     "async passes: passed",
                     "async fails: failed - RangeError: late",
                     "done callback: passed",
                     "done with an error: failed - told",
                     "never finishes: failed - The test did not finish: its callback or promise never completed.",
                     "skipped: skipped",
                     "legacy true: passed",
                     "legacy false: failed",
                 }));
}

TEST_F(ApiTest, SetNextRequest) {
  struct Case {
    const char* source;
    // Two layers of optional for three outcomes: the outer one is empty when the script did not
    // call setNextRequest, and the inner one is empty when it passed null. In the last case null
    // replaces the earlier 'A', so the last call counts.
    std::optional<std::optional<std::string>> next;
  } cases[] = {
      {"1", std::nullopt},
      {"pm.execution.setNextRequest('Get user')", std::optional<std::string>("Get user")},
      {"postman.setNextRequest('A'); postman.setNextRequest(null)", std::optional<std::string>()},
  };
  for (const Case& c : cases) {
    auto outcome = run(testJob(c.source));
    // Presence is compared first, and fatally, because the lines below read through nextRequest.
    ASSERT_EQ(outcome.nextRequest.has_value(), c.next.has_value()) << c.source;
    if (c.next) {
      EXPECT_EQ(outcome.nextRequest->name, *c.next) << c.source;
    }
  }
}

// A pre-request script that leaves the request alone gives it back exactly;
// one that changes it gives back exactly its change.
TEST_F(ApiTest, TheRequestAsTheScriptLeftIt) {
  Job job = testJob("", Event::PreRequest);
  // Details that a careless round trip would lose: a query flag without "=", a reference that must
  // not be percent-encoded, a fragment, a disabled header, a description, and a space inside the
  // JSON body.
  job.request.method = "POST";
  job.request.url = "{{base}}/items?a=1&flag&b={{b}}#top";
  job.request.headers = {{"Accept", "*/*", true, "what we take"}, {"X-Off", "1", false, std::nullopt}};
  job.request.body = {"json", R"({"a": "{{b}}"})", std::nullopt, std::nullopt};
  // toJson takes a Job, so the request is put into an empty one and its member is picked out
  // again. Comparing the written text covers the fields toJson writes without naming them one by
  // one.
  auto requestText = [](const script::ScriptRequest& request) {
    Job holder;
    holder.request = request;
    return json::write(*script::toJson(holder).find("request"));
  };
  auto untouched = run(job);
  ASSERT_FALSE(untouched.error) << untouched.error->message;
  ASSERT_TRUE(untouched.request);
  // The script is empty here, so any difference would come from passing the request through the
  // helper.
  EXPECT_EQ(requestText(*untouched.request), requestText(job.request));

  job.source = R"(
    pm.request.method = 'PUT';
    pm.request.headers.add({ key: 'X-Signature', value: 'abc' });
    pm.request.headers.upsert({ key: 'accept', value: 'application/json' });
    pm.request.headers.remove('X-Off');
    pm.request.url.query.add({ key: 'page', value: '2' });
    pm.request.url.query.remove('flag');
    pm.request.body.raw = JSON.stringify({ a: 1 });
  )";
  auto changed = run(job);
  ASSERT_FALSE(changed.error) << changed.error->message;
  ASSERT_TRUE(changed.request);
  EXPECT_EQ(changed.request->method, "PUT");
  // "flag" is gone and page=2 joins the end of the query but stays before #top; {{b}} keeps its
  // braces, so it can still be filled later.
  EXPECT_EQ(changed.request->url, "{{base}}/items?a=1&b={{b}}&page=2#top");
  // Two headers came in, X-Signature was added and X-Off removed, which leaves Accept and
  // X-Signature.
  ASSERT_EQ(changed.request->headers.size(), 2u);
  // The upsert was given 'accept' and found Accept without regard to case. It replaces the value
  // and keeps the old spelling and description, where a second header would have made three.
  EXPECT_EQ(changed.request->headers[0].key, "Accept");
  EXPECT_EQ(changed.request->headers[0].value, "application/json");
  EXPECT_EQ(changed.request->headers[0].description, "what we take");
  EXPECT_EQ(changed.request->headers[1].key, "X-Signature");
  EXPECT_EQ(changed.request->body.mode, "json");
  EXPECT_EQ(changed.request->body.content, R"({"a":1})");

  // Form rows: changed through the list, and the encoded content kept in step.
  job.request.body = {"urlencoded", "x=1", std::vector<script::Row>{{"x", "1", true, std::nullopt}}, std::nullopt};
  // The space in the key is encoded as "+", while the braces of {{v}} stay plain so that the
  // reference still works. The content must follow the rows: x=1 becomes x=1&y+z={{v}}.
  job.source = "pm.request.body.urlencoded.add({ key: 'y z', value: '{{v}}' });";
  auto form = run(job);
  ASSERT_TRUE(form.request);
  EXPECT_EQ(form.request->body.mode, "urlencoded");
  EXPECT_EQ(form.request->body.content, "x=1&y+z={{v}}");
  ASSERT_TRUE(form.request->body.rows);
  EXPECT_EQ(form.request->body.rows->size(), 2u);
}

// What one script does to the global object and the built-ins is gone for the next.
TEST_F(ApiTest, ScriptsDoNotLeakIntoEachOther) {
  // The line this script logs shows that its changes took hold, 'broken' from trim and 4 from the
  // prototype. Without that, a clean second run would prove nothing.
  auto first = run(testJob(R"(
    leaked = 1; globalThis.alsoLeaked = 2; var local = 3;
    Array.prototype.extra = 4; String.prototype.trim = () => 'broken'; Math.random = () => 5;
    JSON.parse = () => 'broken'; _ = 'replaced'; pm.environment.set('x', 1);
    console.log(' a '.trim(), [].extra);
  )"));
  EXPECT_EQ(logLines(first), std::vector<std::string>{"broken {\"type\":\"number\",\"value\":\"4\"}"});
  // typeof gives the bare word undefined, while a missing value itself is logged as
  // {"type":"undefined"}. The variable x is missing too: a script's changes are handed back in its
  // outcome and do not reach the next job by themselves.
  auto second = run(
      testJob("console.log(typeof leaked, typeof alsoLeaked, typeof local, [].extra, ' a '.trim(), Math.random() < 1, "
              "JSON.parse('1'), typeof _.chunk, pm.environment.get('x'))"));
  EXPECT_EQ(logLines(second), std::vector<std::string>{"undefined undefined undefined {\"type\":\"undefined\"} a "
                                                       "{\"type\":\"boolean\",\"value\":true} "
                                                       "{\"type\":\"number\",\"value\":\"1\"} function "
                                                       "{\"type\":\"undefined\"}"});
}

// Logged values keep their structure; secrets never reach the console.
TEST_F(ApiTest, TheConsole) {
  // The token is read twice, first with the value the job brought and then with one set by the
  // script itself, and neither may show.
  auto outcome = run(scoped(R"(
    const cyclic = { name: 'c' }; cyclic.self = cyclic;
    console.info({ n: 1, list: [true, null, undefined], when: new Date(0), f: function named() {} }, cyclic);
    console.warn('token is', pm.environment.get('token'));
    pm.environment.set('token', 'fr3shsecret');
    console.error(`now ${pm.environment.get('token')}`, new TypeError('bad'));
  )"));
  ASSERT_FALSE(outcome.error) << outcome.error->message;
  ASSERT_EQ(outcome.console.size(), 3u);
  // The console holds log entries and exchanges in one variant; std::get throws if the entry is of
  // the other kind.
  const auto& info = std::get<script::LogEntry>(outcome.console[0]);
  EXPECT_EQ(info.level, script::ConsoleLevel::Info);
  ASSERT_EQ(info.values.size(), 2u);
  // Structure survives that JSON.stringify would drop: undefined inside a list, a date as a date,
  // and a function by its name.
  EXPECT_EQ(json::write(info.values[0]),
            R"({"className":"Object","entries":[{"key":"n","value":{"type":"number","value":"1"}},)"
            R"({"key":"list","value":{"className":"Array","items":[{"type":"boolean","value":true},{"type":"null"},)"
            R"({"type":"undefined"}],"length":3,"type":"array"}},{"key":"when","value":{"type":"date","value":)"
            R"("1970-01-01T00:00:00.000Z"}},{"key":"f","value":{"name":"named","type":"function"}}],"more":0,)"
            R"("type":"object"})");
  // The object refers to itself, and the inner reference is written as a marker so that the
  // writing comes to an end.
  EXPECT_EQ(json::write(info.values[1]),
            R"({"className":"Object","entries":[{"key":"name","value":{"type":"string","value":"c"}},)"
            R"({"key":"self","value":{"type":"circular"}}],"more":0,"type":"object"})");
  EXPECT_EQ(std::get<script::LogEntry>(outcome.console[1]).level, script::ConsoleLevel::Warn);
  auto lines = logLines(outcome);
  EXPECT_EQ(lines[1], "token is ••••");
  // rfind from position 0 tests for a prefix; the text of the TypeError that follows is left open.
  EXPECT_EQ(lines[2].rfind("now ••••", 0), 0u) << lines[2];

  // Past the limits: a long text is cut and says how long it was, and a flood of entries ends in a note.
  auto flood = run(testJob("console.log('x'.repeat(200000)); for (let i = 0; i < 1200; i++) console.log(i);"));
  // The script logs 1 long text and 1200 numbers, 1201 entries in all. 1000 are kept and the
  // closing note makes 1001.
  ASSERT_EQ(flood.console.size(), 1001u);
  const auto& cut = std::get<script::LogEntry>(flood.console[0]).values[0];
  // The text is all ASCII, so bytes and characters agree: 100000 are kept, and "length" still
  // tells the full 200000.
  EXPECT_EQ(cut.find("value")->asString().size(), 100000u);
  EXPECT_EQ(cut.find("length")->toInt(), 200000);
  EXPECT_EQ(logLines(flood).back(), "The script wrote more to the console than is kept; the rest was left out.");
}

}  // namespace
}  // namespace zembra
