// `zembra run` getting OAuth 2.0 tokens itself: the built executable, an
// exported collection whose auth is OAuth 2.0, the tests' strict
// authorization server (it checks the grant, the client and the scope, and
// its resource checks the bearer), and what the run prints and writes, which
// must never show a token or a secret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oauth_server.h"
#include "run/run_support.h"
#include "run/test_api.h"
#include "send/test_pki.h"

namespace zembra::testing {
namespace {

// Runs exported collections whose auth block names a test server's token endpoint, and checks both
// ends: the token calls the server recorded and what the command printed and wrote. OAuthFields
// holds what varies between tests, oauth2Auth() turns it into the auth text, and runWithReports()
// starts the command with the client secret in its environment. expectSealed() then searches the
// output and both report files, so it belongs after a run made by runWithReports().
constexpr const char* kClientSecret = "s3cr3t-client";

// The defaults describe a grant the server accepts, so a test changes just the field it is about.
// tokenUrl starts empty because a server's port is known only once it runs; each test fills it in.
// Designated initialisers must follow the order of these fields.
struct OAuthFields {
  std::string grant = "client_credentials";
  // An explicit initialiser, so that leaving the field out of a designated list is plainly
  // intended.
  std::string tokenUrl = {};
  std::string secret = "{{clientSecret}}";
  std::string scope = "read";
};

// A Postman oauth2 auth block.
std::string oauth2Auth(const OAuthFields& fields) {
  // Values are pasted in without escaping, so they must not contain quotes or backslashes.
  auto row = [](std::string_view key, std::string_view value) {
    return R"({"key":")" + std::string(key) + R"(","value":")" + std::string(value) + R"("})";
  };
  // The user name and password are present for every grant, though they matter to the password
  // grant. "header" as client authentication is what makes the client's credentials arrive as a
  // Basic header.
  return R"({"type":"oauth2","oauth2":[)" + row("grant_type", fields.grant) + "," +
         row("accessTokenUrl", fields.tokenUrl) + "," + row("authUrl", fields.tokenUrl) + "," +
         row("clientId", "zembra") + "," + row("clientSecret", fields.secret) + "," + row("username", "alice") + "," +
         row("password", "wonderland") + "," + row("scope", fields.scope) + "," +
         row("client_authentication", "header") + "]}";
}

// The resource checks the bearer, so a 200 here means the token was accepted, not just that an
// answer came.
const char* const kStatusTest = R"("pm.test('authorised', () => pm.response.to.have.status(200));")";

class RunOAuth : public RunInFolder {
 protected:
  // Collection auth inherited by two requests at the top and one in a folder.
  std::string inheritingCollection(const OAuthFields& fields) {
    std::string resource = server_.url("/resource");
    // The folder has no auth of its own, so its request must look past it to the collection's.
    std::string folder = R"({"name":"Nested","item":[)" + getItem("Third", resource, kStatusTest) + "]}";
    return write("oauth.json", collectionOf("Guarded",
                                            {getItem("First", resource, kStatusTest),
                                             getItem("Second", resource, kStatusTest), folder},
                                            R"("auth":)" + oauth2Auth(fields) + ","));
  }

  Ran runWithReports(const std::string& file) {
    // The bare clientSecret is read from the environment entry below and fills the
    // {{clientSecret}} placeholder of the auth block. The report names are relative, and the child
    // runs in dir_, where expectSealed() looks for them.
    return run({file, "--env-var", "clientSecret", "--no-color", "--reporter-json-export", "run.json",
                "--reporter-junit-export", "run.xml"},
               {std::string("clientSecret=") + kClientSecret});
  }

  // Neither the secret nor any token the server issued is in what the run printed or wrote.
  void expectSealed(const Ran& ran) {
    // readAll() gives empty text for a file that is not there, so these checks mean something only
    // once both reports were written.
    for (const std::string& text : {ran.out, ran.err, readAll(dir_ / "run.json"), readAll(dir_ / "run.xml")}) {
      EXPECT_FALSE(contains(text, kClientSecret)) << text;
      // The server numbers its tokens, as in refresh-1, so searching for the prefix covers each of
      // them.
      EXPECT_FALSE(contains(text, "access-")) << text;
      EXPECT_FALSE(contains(text, "refresh-")) << text;
    }
  }

  std::vector<std::string> grantsAsked() const {
    std::vector<std::string> grants;
    for (const TokenCall& call : server_.tokenCalls()) grants.push_back(call.form.at("grant_type"));
    return grants;
  }

  OAuthServer server_;
};

TEST_F(RunOAuth, OneTokenServesEveryRequestThatInheritsItForTheWholeRun) {
  Ran ran = runWithReports(inheritingCollection({.tokenUrl = server_.url("/token")}));
  EXPECT_EQ(ran.status, 0) << ran.err << ran.out;
  for (const char* name : {"First", "Second", "Nested / Third"})
    EXPECT_TRUE(contains(ran.out, std::string("✓ GET ") + name + "  200")) << ran.out;
  auto calls = server_.tokenCalls();
  // Three requests at two levels, one call to the token endpoint.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].form.at("grant_type"), "client_credentials");
  EXPECT_EQ(calls[0].form.at("scope"), "read");
  EXPECT_TRUE(calls[0].authorization.starts_with("Basic ")) << calls[0].authorization;
  expectSealed(ran);
}

TEST_F(RunOAuth, ATokenPastItsExpiryIsRenewedWithItsRefreshToken) {
  // Tokens that live 5 s are within the renewal margin at once, so each request renews the one before.
  OAuthServer shortLived({.lifetimeSeconds = 5});
  std::string resource = shortLived.url("/resource");
  // The password grant is used because its answer brings a refresh token, which the later calls
  // depend on.
  OAuthFields fields{.grant = "password", .tokenUrl = shortLived.url("/token")};
  std::string file =
      write("refresh.json", collectionOf("Renewed",
                                         {getItem("One", resource, kStatusTest), getItem("Two", resource, kStatusTest),
                                          getItem("Three", resource, kStatusTest)},
                                         R"("auth":)" + oauth2Auth(fields) + ","));
  Ran ran = runWithReports(file);
  EXPECT_EQ(ran.status, 0) << ran.err << ran.out;
  auto calls = shortLived.tokenCalls();
  // The chain is: One logs in and gets refresh-1, Two trades it for refresh-2, Three trades that
  // in turn. A run that kept the first refresh token would send refresh-1 again in the third call.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].form.at("grant_type"), "password");
  EXPECT_EQ(calls[1].form.at("grant_type"), "refresh_token");
  EXPECT_EQ(calls[1].form.at("refresh_token"), "refresh-1");
  EXPECT_EQ(calls[2].form.at("refresh_token"), "refresh-2");
  expectSealed(ran);
}

TEST_F(RunOAuth, ATokenThatCannotBeGotFailsItsRequestsInWordsAndTheRunGoesOn) {
  // said is looked for on the console and in the JUnit file alike; tokenCalls tells a refusal by
  // the server (1) from a grant turned down before any call is made (0).
  struct Case {
    const char* what;
    OAuthFields fields;
    Misbehaviour misbehaviour;
    const char* said;
    size_t tokenCalls;
  };
  // Each case's token URL is its own server's.
  const Case cases[] = {
      {"a wrong client secret",
       {.secret = "not-the-secret"},
       Misbehaviour::None,
       "did not accept the client ID or secret",
       1},
      {"a scope the client may not have", {.scope = "admin"}, Misbehaviour::None, "did not accept the scope", 1},
      {"a web page for an answer", {}, Misbehaviour::WebPage, "answered with a web page", 1},
      {"a grant that needs a browser",
       {.grant = "authorization_code"},
       Misbehaviour::None,
       "the authorization code grant needs a browser, which a command-line run does not open",
       0},
  };
  TestApi api;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // A new server for each case, so its call count starts at zero and one case's misbehaviour
    // does not reach the next.
    OAuthServer server;
    server.misbehave(test.misbehaviour);
    // A copy, since the table is const and the URL is known only now that the server is up.
    OAuthFields fields = test.fields;
    fields.tokenUrl = server.url("/token");
    // The auth sits on this request alone, so Plain needs no token and can succeed whatever
    // happens to Guarded.
    std::string guarded = R"({"name":"Guarded","request":{"method":"GET","url":")" + server.url("/resource") +
                          R"(","auth":)" + oauth2Auth(fields) + "}}";
    std::string file = write("refused.json", collectionOf("Refused", {guarded, getItem("Plain", api.base() + "/ok")}));
    Ran ran = runWithReports(file);
    EXPECT_EQ(ran.status, 1) << ran.err << ran.out;
    EXPECT_TRUE(contains(ran.out, "✗ GET Guarded  no response")) << ran.out;
    EXPECT_TRUE(contains(ran.out, test.said)) << ran.out;
    // Each run writes the reports under the same names, so this reads the current case's file.
    EXPECT_TRUE(contains(readAll(dir_ / "run.xml"), test.said));
    EXPECT_TRUE(contains(ran.out, "✓ GET Plain  200")) << ran.out;
    EXPECT_EQ(server.tokenCalls().size(), test.tokenCalls);
    // A token that could not be got is a failed request, not a command error: status 1 and an
    // empty stderr.
    EXPECT_EQ(ran.err, "");
    expectSealed(ran);
  }
}

TEST_F(RunOAuth, TheTokenRequestIsSentWithTheRunsTransport) {
  // A token endpoint whose certificate comes from the tests' own authority, which a run does not trust.
  const auto& pki = sharedPki();
  TestServer tls(
      [](const Received& request, Connection& c) {
        // The grant is checked so that the 200 in the second run also proves the form was sent
        // properly over TLS.
        bool right = contains(request.body, "grant_type=client_credentials");
        c.write(right ? answer(200, std::string(R"({"access_token":")") + kApiToken + R"(","token_type":"Bearer"})",
                               {{"Content-Type", "application/json"}})
                      : answer(400, R"({"error":"unsupported_grant_type"})", {{"Content-Type", "application/json"}}));
      },
      tlsWith(pki.goodCert, pki.keyFile));
  TestApi api;
  OAuthFields fields{.tokenUrl = "https://localhost:" + std::to_string(tls.port()) + "/token"};
  std::string items = R"({"name":"Items","request":{"method":"GET","url":")" + api.base() + R"(/items","auth":)" +
                      oauth2Auth(fields) + "}}";
  std::string file = write("tls.json", collectionOf("TLS", {items}));

  // The value is given inline, as this server does not look at the client secret.
  Ran checked = run({file, "--env-var", "clientSecret=x", "--no-color"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_TRUE(contains(checked.out, "✗ GET Items  no response")) << checked.out;
  EXPECT_TRUE(contains(checked.out, "certificate")) << checked.out;
  // Without a token the request itself is held back, so the API sees nothing.
  EXPECT_TRUE(api.received().empty());

  // Same file and secret; --insecure is the one difference, so the token call must obey it just as
  // ordinary requests do.
  Ran insecure = run({file, "--env-var", "clientSecret=x", "--no-color", "--insecure"});
  EXPECT_EQ(insecure.status, 0) << insecure.err << insecure.out;
  EXPECT_TRUE(contains(insecure.out, "✓ GET Items  200")) << insecure.out;
  EXPECT_FALSE(contains(insecure.out, kApiToken));
}

}  // namespace
}  // namespace zembra::testing
