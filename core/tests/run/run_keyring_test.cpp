// A workspace run opens its secrets with the key in the system keyring, as
// the window does; without a keyring service (as on most CI machines) an
// exported file still runs, and a workspace run says what it needs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/startup.h"
#include "json/parse.h"
#include "json/write.h"
#include "run/run_support.h"
#include "run/test_api.h"
#include "send/test_pki.h"
#include "vault/secret_service.h"

namespace zembra::testing {
namespace {

namespace fs = std::filesystem;

// Saves workspaces through the application's own services in this process, then starts the command
// on the same configuration folder to see whether it can open them. saveWorkspace() has to come
// before run(), since the two share nothing but the folder under dir_ and the keyring reached over
// the session bus. The bus address given to run() decides whether the child finds the key: this
// process's own address gives it the same keyring, a path that does not exist gives it none. The
// stored requests call api_, which shows what was really sent.
class RunWithKeyring : public SecretServiceSuite<Keyring::kRunning> {
 protected:
  // The base suite goes first and may skip the test; then no folder is made and dir_ stays empty,
  // so TearDown() has nothing to remove.
  void SetUp() override {
    SecretServiceSuite::SetUp();
    if (IsSkipped()) return;
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the name, hence the removal before the folder is created.
    dir_ = fs::temp_directory_path() / ("zembra-run-keyring-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A workspace saved as the window saves it: its secrets sealed with the key in the keyring.
  void saveWorkspace(const std::string& text) {
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::unsetenv("ZEMBRA_DATA_DIR");
    // Started after the two environment changes above, so that the workspace is stored under the
    // XDG_CONFIG_HOME that run() later hands to the child.
    auto services = startServices({}, {});
    // ASSERT_ macros return from the function they stand in, so this helper has to return void,
    // and a failure here leaves the helper, not the calling test.
    ASSERT_TRUE(services.ok()) << services.error().message;
    ASSERT_TRUE(services->app->Load(false).ok());
    auto workspace = json::parse(text);
    ASSERT_TRUE(workspace.ok()) << workspace.error().message;
    auto saved = services->app->Save(*workspace);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    // This process finishes with the workspace before a test starts the command on it.
    services->app->close();
  }

  // One whose environment holds a secret.
  void saveKeyedWorkspace() {
    // The body is JSON inside a JSON string, so its quotes carry backslashes that survive the raw
    // literal. Once parsed it reads {"user":"ada","password":"{{password}}"}, and the placeholder
    // is filled from the CI environment's secret variable.
    std::string body = std::string(R"({\"user\":\"ada\",\"password\":\"{{password}}\"})");
    saveWorkspace(
        R"({"collections":[{"id":"col1","workspaceId":"guest","name":"Keyed","variables":[]}],"folders":[],)"
        R"("requests":[{"id":"req1","name":"Log in","method":"POST","url":")" +
        api_.base() + R"(/login","params":[],"headers":[],"body":{"mode":"json","content":")" + body +
        R"("},"auth":{"type":"none"},"collectionId":"col1","folderId":null,"sortKey":"a0","formatVersion":1}],)"
        R"("environments":[{"id":"env1","workspaceId":"guest","name":"CI","variables":[)"
        R"({"key":"password","value":")" +
        std::string(kApiPassword) +
        R"(","enabled":true,"secret":true}]}],)"
        R"("history":[],"globals":[],"tabs":[],"meta":null})");
  }

  // The list is the child's whole environment. HOME and XDG_CONFIG_HOME both lie under dir_, so
  // the user's own settings play no part.
  Ran run(const std::vector<std::string>& args, const std::string& bus) {
    return runZembraRun(args,
                        {"PATH=/usr/bin:/bin", "HOME=" + dir_.string(), "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                         "DBUS_SESSION_BUS_ADDRESS=" + bus},
                        dir_);
  }

  fs::path dir_;
  TestApi api_;
};

TEST_F(RunWithKeyring, AWorkspaceRunOpensItsSecretsOnlyWithTheKeyring) {
  saveKeyedWorkspace();
  Ran opened = run({"Keyed", "--environment", "CI", "--no-color"}, std::getenv("DBUS_SESSION_BUS_ADDRESS"));
  EXPECT_EQ(opened.status, 0) << opened.err << opened.out;
  EXPECT_TRUE(contains(opened.out, "✓ POST Log in  200")) << opened.out;
  EXPECT_FALSE(contains(opened.out, kApiPassword));
  ASSERT_EQ(api_.received().size(), 1u);
  // The server got the real password while the output above does not show it, so the secret was
  // opened and then kept out of the print.
  EXPECT_TRUE(contains(api_.received()[0].body, kApiPassword));

  Ran locked = run({"Keyed", "--environment", "CI"}, "unix:path=/nonexistent/bus");
  EXPECT_EQ(locked.status, 2);
  EXPECT_TRUE(contains(locked.err, "the keyring is needed to run its collections")) << locked.err;
  // Still the one request of the first run: the locked run stopped before sending anything, not
  // even with an unfilled placeholder.
  EXPECT_EQ(api_.received().size(), 1u);
}

// Collection auth of OAuth 2.0 (client credentials), its client secret sealed
// in the store, and a token endpoint whose certificate only the authority
// added in the workspace's settings vouches for.
TEST_F(RunWithKeyring, AWorkspaceCollectionGetsItsTokenOverTheWorkspaceTransport) {
  const auto& pki = sharedPki();
  TestServer tokens(
      [](const Received&, Connection& c) {
        // A lifetime of 3600 seconds far outlasts the run, so the second request has no reason to
        // ask for another token.
        c.write(answer(200, std::string(R"({"access_token":")") + kApiToken + R"(","expires_in":3600})",
                       {{"Content-Type", "application/json"}}));
      },
      tlsWith(pki.internalCert, pki.keyFile));
  std::string tokenUrl = "https://localhost:" + std::to_string(tokens.port()) + "/token";
  // The stored form wraps each secret in an object with a "value"; those this grant does not use
  // are present but empty.
  std::string secret = R"({"value":"s3cr3t-client"})", empty = R"({"value":""})";
  std::string oauth2 =
      R"({"type":"oauth2","grantType":"client_credentials","authUrl":"","tokenUrl":")" + tokenUrl +
      R"(","deviceUrl":"","clientId":"zembra","clientSecret":)" + secret + R"(,"username":"","userPassword":)" + empty +
      R"(,"scope":"read","audience":"","resource":"","extraParams":[],"clientAuth":"basic","tokenIn":"header",)"
      R"("headerPrefix":"Bearer","queryName":"access_token","accessToken":)" +
      empty + R"(,"refreshToken":)" + empty + R"(,"tokenType":"","expiresAt":null,"grantedScope":""})";
  // Both requests say "inherit" and name col2, so their auth is the collection's block above.
  auto request = [&](const char* id, const char* name, const char* key) {
    return R"({"id":")" + std::string(id) + R"(","name":")" + name + R"(","method":"GET","url":")" + api_.base() +
           R"(/items","params":[],"headers":[],"body":{"mode":"none"},"auth":{"type":"inherit"},)"
           R"("collectionId":"col2","folderId":null,"sortKey":")" +
           key + R"(","formatVersion":1})";
  };
  // verify stays true, so the token endpoint is reached through the added authority and not by
  // skipping the check. The PEM text goes through json::write because its line breaks must be
  // escaped inside a JSON string.
  saveWorkspace(
      R"({"collections":[{"id":"col2","workspaceId":"guest","name":"Tokened","variables":[],"auth":)" + oauth2 +
      R"(}],"folders":[],"requests":[)" + request("r1", "List", "a0") + "," + request("r2", "List again", "a1") +
      R"(],"environments":[],"history":[],"globals":[],"tabs":[],"meta":null,)"
      R"("settings":[{"id":"transport","verify":true,"caCertificates":[{"id":"ca1","name":"internal.pem","pem":)" +
      json::write(json::Value(readAll(pki.internalCaFile))) + "}]}]}");

  Ran ran = run({"Tokened", "--no-color"}, std::getenv("DBUS_SESSION_BUS_ADDRESS"));
  EXPECT_EQ(ran.status, 0) << ran.err << ran.out;
  EXPECT_TRUE(contains(ran.out, "✓ GET List  200")) << ran.out;
  EXPECT_TRUE(contains(ran.out, "✓ GET List again  200")) << ran.out;
  auto asked = tokens.received();
  // Two requests, one token call: the token is fetched once and used again.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(contains(asked[0].body, "grant_type=client_credentials")) << asked[0].body;
  // "clientAuth":"basic" puts the client ID and secret in this header, so changing either one
  // above changes the expected text.
  EXPECT_EQ(asked[0].values("Authorization"),
            std::vector<std::string>{"Basic emVtYnJhOnMzY3IzdC1jbGllbnQ="});  // zembra:s3cr3t-client
  for (const std::string& text : {ran.out, ran.err}) {
    EXPECT_FALSE(contains(text, "s3cr3t-client"));
    EXPECT_FALSE(contains(text, kApiToken));
  }
}

TEST_F(RunWithKeyring, AnExportedFileRunsWithoutAKeyring) {
  // Both variables come with their values on the command line and no workspace was saved, so
  // nothing in this run needs a key. An empty stderr shows that the unreachable bus is not even
  // mentioned.
  Ran ran = run({RUN_FIXTURES "/fixtures/test-api.postman_collection.json", "--env-var", "base=" + api_.base(),
                 "--env-var", std::string("password=") + kApiPassword, "--quiet"},
                "unix:path=/nonexistent/bus");
  // The collection's health check fails; everything else passes.
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(api_.received().size(), 5u);
}

}  // namespace
}  // namespace zembra::testing
