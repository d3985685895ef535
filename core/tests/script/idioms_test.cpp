// Script idioms taken from real collections, each run for real: the request
// goes to a loopback server, the script runs in the helper, and what the
// script set is used by the next request or checked at the server.
#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <ctime>
#include <functional>
#include <map>
#include <regex>

#include "script_fixture.h"
#include "send/test_server.h"

namespace zembra {
namespace {

using script::Event;
using script::Job;
using script::Outcome;
using script::TestStatus;
using testing::answer;
using testing::logLines;
using testing::Received;
using testing::TestServer;

// Used at both ends: scripts get it as the environment's "secret", and the server signs with it to
// check what they sent.
constexpr const char* kSigningKey = "k3y-for-signing";

// Computes the signature with OpenSSL, independently of the crypto-js code under test. The result
// is lowercase hex, 64 characters for the 32 bytes of SHA-256, and is compared as plain text, so
// the case of the letters matters.
std::string hmacHex(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    // Two digits with a leading zero, so byte 10 gives "0a" and not "a"; the third char holds the
    // terminating zero.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// The test service: a login that hands out a token, an endpoint that wants
// it, one that checks a signature, and a catalogue item.
void serve(const Received& request, testing::Connection& connection) {
  // Keeps no state between requests: the answer depends on the request alone, so the idioms can
  // call it in any order.
  const std::string& path = request.target;
  // A missing header reads as empty text, which fails the comparisons below without a case of its
  // own.
  auto header = [&](std::string_view name) {
    auto values = request.values(name);
    return values.empty() ? std::string() : values.front();
  };
  std::vector<std::pair<std::string, std::string>> json = {{"Content-Type", "application/json"}};
  if (path == "/login") {
    // The body is compared as exact text, so a script must write the keys in this order with no
    // spaces, which is what JSON.stringify gives for { user, password }.
    bool good = request.method == "POST" && request.body == R"({"user":"ann","password":"pw"})";
    connection.write(good ? answer(200, R"({"token":"tok-123","expiresIn":3600})", json)
                          : answer(401, R"({"error":"bad login"})", json));
  } else if (path == "/me") {
    bool good = header("Authorization") == "Bearer tok-123";
    connection.write(good ? answer(200, R"({"name":"Ann"})", json) : answer(401, R"({"error":"no token"})", json));
  } else if (path == "/signed") {
    // The signature is computed over the body as it arrived, so a script must sign the text with
    // its variables already filled in. A request id has to be there as well, whatever its value.
    bool good = header("X-Signature") == hmacHex(kSigningKey, request.body) && !header("X-Request-Id").empty();
    connection.write(answer(good ? 200 : 401, good ? R"({"ok":true})" : R"({"ok":false})", json));
  } else if (path == "/items/1") {
    // The list is built anew for each request, so the trace header goes out with this answer
    // alone.
    json.emplace_back("X-Trace", "t-1");
    connection.write(answer(200, R"({"id":1,"name":"lamp","price":9.5,"tags":["a","b"]})", json));
  } else {
    // The GraphQL idiom's /graphql ends here too; it checks what was sent, not this answer.
    connection.write(answer(404, "{}", json));
  }
}

// Plays the app's part around the scripts. environment_ is the state that links the steps: job()
// hands it to a script, apply() takes the script's changes back into it, and fill() reads it for
// the next request on the wire.
class IdiomsTest : public testing::ScriptSuite {
 protected:
  IdiomsTest() : server_(serve) {
    // The port is known once the server exists, so the environment is filled in the body, after
    // server_ has been built.
    environment_ = {{"base", "http://127.0.0.1:" + std::to_string(server_.port())}, {"secret", kSigningKey, true}};
  }

  // {{name}} filled from the environment, as the interface fills a request before it is sent.
  std::string fill(std::string text) const {
    for (const auto& variable : environment_) {
      std::string reference = "{{" + variable.key + "}}";
      for (size_t at; (at = text.find(reference)) != std::string::npos;)
        text.replace(at, reference.size(), variable.value);
    }
    return text;
  }

  void apply(const std::vector<script::VariableChange>& changes) {
    // A set is a removal followed by an append, so a name stays unique; a change without a value
    // is just the removal. The secret mark is carried along, which keeps the value masked for
    // later scripts.
    for (const auto& change : changes) {
      std::erase_if(environment_, [&](const script::Variable& v) { return v.key == change.key; });
      if (change.value) environment_.push_back({change.key, *change.value, change.secret});
    }
  }

  Job job(std::string source, Event event, script::ScriptRequest request) {
    Job job;
    job.name = "Idiom";
    job.source = std::move(source);
    job.event = event;
    // A copy of the environment as it is now, so changes have to be applied before the next job is
    // made.
    job.scopes.environment = environment_;
    job.iterationData = {{"user", "ann"}};
    job.request = std::move(request);
    job.info = {"Idiom", "req_1", 0, 1};
    return job;
  }

  // A send as the app makes it: the pre-request script (if any) may change the
  // request and the variables, then the request is filled and sent, then the
  // post-response script (if any) sees the response.
  struct Sent {
    // Either outcome stays at its default when there was no script for that side.
    Outcome before, after;
    send::Response response;
  };
  Sent send(script::ScriptRequest request, const std::string& preRequest, const std::string& postResponse) {
    Sent sent;
    if (!preRequest.empty()) {
      sent.before = run(job(preRequest, Event::PreRequest, request));
      EXPECT_FALSE(sent.before.error) << sent.before.error->message;
      // Applied before the request is filled, so that a variable set by the pre-request script
      // reaches the request it precedes.
      apply(sent.before.changes.environment);
      // The script's version replaces the request where there is one. It still holds its {{...}}
      // references, since filling happens below, on the way to the wire.
      if (sent.before.request) request = *sent.before.request;
    }
    send::Request wire{request.method, fill(request.url), {},          std::nullopt, std::nullopt, std::nullopt,
                       false,          std::nullopt,      std::nullopt};
    // Disabled headers are not sent; in the others both key and value may hold references.
    for (const auto& row : request.headers)
      if (row.enabled) wire.headers.push_back({fill(row.key), fill(row.value)});
    if (request.body.mode != "none") wire.body = fill(request.body.content);
    auto response = testing::sendOnce(*client_, wire);
    // A failed send is recorded without stopping: the response stays at its default, and the
    // post-response script still runs on it.
    EXPECT_TRUE(response.ok()) << response.error().message;
    if (response.ok()) sent.response = *response;
    if (!postResponse.empty()) {
      // The script after the response gets the request as the first script left it, with its
      // references unfilled.
      Job after = job(postResponse, Event::Test, request);
      after.response = sent.response;
      sent.after = run(after);
      EXPECT_FALSE(sent.after.error) << sent.after.error->message;
      apply(sent.after.changes.environment);
    }
    return sent;
  }

  // A request with a body gets the mode "json"; without one the default body is kept. The path is
  // put behind {{base}}, which fill() resolves.
  static script::ScriptRequest request(std::string method, std::string path, std::string body = "") {
    script::ScriptRequest out;
    out.method = std::move(method);
    out.url = "{{base}}" + std::move(path);
    if (!body.empty()) out.body = {"json", std::move(body), std::nullopt, std::nullopt};
    return out;
  }

  std::string variable(const std::string& key) const {
    for (const auto& v : environment_)
      if (v.key == key) return v.value;
    return "<none>";
  }

  // Anything but a pass is printed as failed, so a skipped test would show up here as a failure.
  static std::vector<std::string> results(const Outcome& outcome) {
    std::vector<std::string> out;
    for (const auto& test : outcome.tests)
      out.push_back(test.name + (test.status == TestStatus::Passed ? ": passed" : ": failed - " + test.message));
    return out;
  }

  TestServer server_;
  std::vector<script::Variable> environment_;
};

// The idioms run in the order of the table on one fixture, so the environment and the server's
// list of requests carry over from one to the next. An idiom that needs a clean start has to make
// it itself.
TEST_F(IdiomsTest, EachRunsAgainstALoopbackServer) {
  struct Idiom {
    const char* name;
    std::function<void()> check;
  } idioms[] = {
      {"a token from the login answer, set and used by the next request",
       [&] {
         auto login = send(request("POST", "/login", R"({"user":"ann","password":"pw"})"), "",
                           "const body = pm.response.json();\n"
                           "pm.environment.set('token', body.token);\n"
                           "pm.test('logged in', () => pm.response.to.have.status(200));");
         EXPECT_EQ(results(login.after), std::vector<std::string>{"logged in: passed"});
         EXPECT_EQ(variable("token"), "tok-123");
         // Qualified because the new local variable has the same name as the function and hides it
         // from its own initializer on.
         auto request = IdiomsTest::request("GET", "/me");
         request.headers = {{"Authorization", "Bearer {{token}}", true, std::nullopt}};
         auto me = send(request, "", "pm.test('me', () => pm.expect(pm.response.json().name).to.eql('Ann'))");
         // The server answers 200 only to exactly "Bearer tok-123", so this shows that the token
         // went from the login's answer through the environment into the header.
         EXPECT_EQ(me.response.status, 200);
         EXPECT_EQ(results(me.after), std::vector<std::string>{"me: passed"});
       }},
      {"status, header and JSON body assertions, passing and failing with their messages",
       [&] {
         // Passing and failing forms stand side by side, checked against the fixed item: status
         // 200, price 9.5, tags a and b.
         auto item = send(request("GET", "/items/1"), "", R"(
           pm.test('status', () => pm.response.to.have.status(200));
           pm.test('wrong status', () => pm.response.to.have.status(201));
           pm.test('success', () => pm.response.to.be.success);
           pm.test('not found', () => pm.response.to.be.notFound);
           pm.test('header', () => pm.response.to.have.header('X-Trace', 't-1'));
           pm.test('wrong header', () => pm.response.to.have.header('X-Trace', 't-2'));
           pm.test('missing header', () => pm.expect(pm.response).to.have.header('X-Missing'));
           pm.test('json body', () => pm.response.to.have.jsonBody('tags[1]', 'b'));
           pm.test('wrong json body', () => pm.response.to.have.jsonBody('name', 'desk'));
           pm.test('json value', () => pm.expect(pm.response.json().price).to.be.above(10));
           pm.test('deep', () => pm.expect(pm.response.json().tags).to.eql(['a', 'c']));
           pm.test('time', () => pm.expect(pm.response.responseTime).to.be.below(10000));
         )");
         EXPECT_EQ(
             results(item.after),
             (std::vector<std::string>{
                 "status: passed",
                 "wrong status: failed - AssertionError: expected response to have status code 201 but got 200",
                 "success: passed",
                 "not found: failed - AssertionError: expected response to be 404 Not Found but got 200 OK",
                 "header: passed",
                 "wrong header: failed - AssertionError: expected response header 'X-Trace' to be 't-2' but got 't-1'",
                 "missing header: failed - AssertionError: expected response to have header 'X-Missing'",
                 "json body: passed",
                 "wrong json body: failed - AssertionError: expected response body property 'name' to equal "
                 "'desk' but got 'lamp'",
                 "json value: failed - AssertionError: expected 9.5 to be above 10",
                 "deep: failed - AssertionError: expected [ 'a', 'b' ] to deeply equal [ 'a', 'c' ]",
                 "time: passed",
             }));
       }},
      {"pm.sendRequest logs in before the request, and the exchange is in the console",
       [&] {
         // The first idiom left a valid token behind, which would let the request through without
         // any login. It is replaced by an empty one marked secret, so a 200 can only come from
         // the script's own login.
         std::erase_if(environment_, [](const script::Variable& v) { return v.key == "token"; });
         environment_.push_back({"token", "", true});
         auto request = IdiomsTest::request("GET", "/me");
         request.headers = {{"Authorization", "Bearer {{token}}", true, std::nullopt}};
         // The token is set inside the callback, so the script's outcome must wait for the
         // exchange to finish; otherwise the request would go out with an empty token.
         auto me = send(request, R"(
           pm.sendRequest({
             url: pm.environment.get('base') + '/login',
             method: 'POST',
             header: { 'Content-Type': 'application/json' },
             body: { mode: 'raw', raw: JSON.stringify({ user: pm.iterationData.get('user'), password: 'pw' }) },
           }, (error, response) => {
             pm.environment.set('token', response.json().token);
             console.log('login', response.code);
           });
         )",
                        "pm.test('me', () => pm.response.to.have.status(200))");
         EXPECT_EQ(me.response.status, 200);
         // Two entries are in the console but one line comes back here: logLines leaves the
         // exchange out.
         EXPECT_EQ(logLines(me.before), std::vector<std::string>{"login {\"type\":\"number\",\"value\":\"200\"}"});
         ASSERT_EQ(me.before.console.size(), 2u);
         // The exchange comes before the line its callback logged. Its body arrived before the
         // token was stored in the variable, and still has to be masked.
         const auto& exchange = std::get<script::ExchangeEntry>(me.before.console[0]);
         EXPECT_EQ(exchange.request.method, "POST");
         EXPECT_EQ(exchange.request.url, server_.url("/login"));
         ASSERT_TRUE(exchange.response);
         EXPECT_EQ(exchange.response->status, 200);
         // The token went into a secret variable: the console shows it masked.
         EXPECT_EQ(exchange.response->body, R"({"token":"••••","expiresIn":3600})");
         EXPECT_EQ(results(me.after), std::vector<std::string>{"me: passed"});
       }},
      {"pm.sendRequest with a GraphQL body posts its query and variables as JSON",
       [&] {
         send(request("GET", "/me"), R"(
           pm.sendRequest({
             url: pm.environment.get('base') + '/graphql',
             method: 'POST',
             body: { mode: 'graphql', graphql: { query: '{ user(id: $id) { name } }', variables: { id: 7 } } },
           }, () => {});
         )",
              "");
         const auto received = server_.received();
         // Earlier idioms have filled the list too, so the place is counted from the end: the last
         // request is the GET of /me, and the one before it is the script's.
         ASSERT_GE(received.size(), 2u);
         const auto& asked = received[received.size() - 2];
         EXPECT_EQ(asked.target, "/graphql");
         EXPECT_EQ(asked.body, R"({"query":"{ user(id: $id) { name } }","variables":{"id":7}})");
         // The script names no content type, so the one value seen here was added for it.
         EXPECT_EQ(asked.values("Content-Type"), std::vector<std::string>{"application/json"});
       }},
      {"an HMAC signature made with crypto-js in a pre-request script, verified by the server",
       [&] {
         // The body is signed as it will be sent: amount is set first, then replaceIn turns
         // {"amount":"{{amount}}"} into {"amount":"12.50"}, the same text fill() makes later.
         // Signing the raw template would give another digest and a 401.
         auto signedRequest = send(request("POST", "/signed", R"({"amount":"{{amount}}"})"), R"(
           pm.environment.set('amount', '12.50');
           const body = pm.variables.replaceIn(pm.request.body.raw);
           const signature = CryptoJS.HmacSHA256(body, pm.environment.get('secret')).toString(CryptoJS.enc.Hex);
           pm.request.headers.add({ key: 'X-Signature', value: signature });
           pm.request.headers.add({ key: 'X-Request-Id', value: require('uuid').v4() });
         )",
                                   "pm.test('verified', () => pm.response.to.be.ok)");
         EXPECT_EQ(signedRequest.response.status, 200);
         EXPECT_EQ(results(signedRequest.after), std::vector<std::string>{"verified: passed"});
         ASSERT_EQ(server_.received().back().target, "/signed");
         // Compared with the digest computed here as well, so the check does not rest on the
         // server's answer alone.
         EXPECT_EQ(server_.received().back().values("X-Signature").front(),
                   hmacHex(kSigningKey, R"({"amount":"12.50"})"));
       }},
      {"moment timestamps",
       [&] {
         // 2024 is a leap year, so two days after 28 February is 1 March; passing over the 29th
         // would give the 2nd.
         auto stamped = send(request("GET", "/items/1"), R"(
           const moment = require('moment');
           pm.environment.set('now', moment().valueOf());
           pm.environment.set('day', moment.utc().format('YYYY-MM-DD'));
           pm.environment.set('expires', moment.utc('2024-02-28T10:00:00Z').add(2, 'days').toISOString());
         )",
                             "");
         (void)stamped;
         // std::time counts whole seconds and moment milliseconds, hence the factor of 1000. The
         // tolerance of 5000 ms covers the cut-off fraction and the time the run took.
         double now = static_cast<double>(std::time(nullptr)) * 1000;
         EXPECT_NEAR(std::strtod(variable("now").c_str(), nullptr), now, 5000);
         char day[16];
         std::time_t seconds = std::time(nullptr);
         // Formatted in UTC, as the script did with moment.utc; local time could give another day.
         std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&seconds));
         EXPECT_EQ(variable("day"), day);
         EXPECT_EQ(variable("expires"), "2024-03-01T10:00:00.000Z");
       }},
      {"JSON schema checks with ajv and tv4",
       [&] {
         // The second argument of pm.expect is put before the failure's own text, which brings the
         // validator's reason into the result. Both validators keep the errors of their latest
         // check, so the reason is read after validating.
         auto item = send(request("GET", "/items/1"), "", R"(
           const schema = { type: 'object', required: ['id', 'name'],
                            properties: { id: { type: 'integer' }, name: { type: 'string' }, price: { type: 'number' } } };
           const Ajv = require('ajv');
           const ajv = new Ajv({ allErrors: true });
           pm.test('ajv', () => pm.expect(ajv.validate(schema, pm.response.json()), ajv.errorsText()).to.be.true);
           pm.test('ajv fails', () => {
             const valid = ajv.validate({ type: 'object', required: ['missing'] }, pm.response.json());
             pm.expect(valid, ajv.errorsText()).to.be.true;
           });
           pm.test('tv4', () => pm.expect(tv4.validate(pm.response.json(), schema)).to.be.true);
           pm.test('tv4 fails', () => {
             pm.expect(tv4.validate(pm.response.json(), { properties: { id: { type: 'string' } } }), tv4.error && tv4.error.message).to.be.true;
           });
           pm.test('jsonSchema', () => pm.response.to.have.jsonSchema(schema));
         )");
         EXPECT_EQ(results(item.after),
                   (std::vector<std::string>{
                       "ajv: passed",
                       "ajv fails: failed - AssertionError: data must have required property 'missing': expected false "
                       "to be true",
                       "tv4: passed",
                       "tv4 fails: failed - AssertionError: Invalid type: number (expected string): expected false to "
                       "be true",
                       "jsonSchema: passed",
                   }));
       }},
      {"legacy tests[...] and postman.setEnvironmentVariable",
       [&] {
         // The script declares its own data although older collections also find the iteration
         // data under that name, and responseBody.has is a string method added for them; both must
         // work.
         auto legacy = send(request("GET", "/items/1"), "", R"(
           tests['Status code is 200'] = responseCode.code === 200;
           tests['Has a name'] = responseBody.has('lamp');
           var data = JSON.parse(responseBody);
           postman.setEnvironmentVariable('itemId', data.id);
           tests['Trace header'] = postman.getResponseHeader('X-Trace') === 't-1';
         )");
         EXPECT_EQ(results(legacy.after), (std::vector<std::string>{"Status code is 200: passed", "Has a name: passed",
                                                                    "Trace header: passed"}));
         // The id is the number 1 in the body and is stored as text.
         EXPECT_EQ(variable("itemId"), "1");
       }},
  };
  for (const Idiom& idiom : idioms) {
    // Names the idiom in failures reported from inside its function. A fatal assertion there
    // returns from that function alone, so the idioms after it still run.
    SCOPED_TRACE(idiom.name);
    idiom.check();
  }
}

}  // namespace
}  // namespace zembra
