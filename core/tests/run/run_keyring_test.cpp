// A workspace run opens its secrets with the key in the system keyring, as
// the window does; without a keyring service (as on most CI machines) an
// exported file still runs, and a workspace run says what it needs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/startup.h"
#include "json/parse.h"
#include "run/run_support.h"
#include "run/test_api.h"
#include "vault/secret_service.h"

namespace zembra::testing {
namespace {

namespace fs = std::filesystem;

class RunWithKeyring : public SecretServiceSuite<Keyring::kRunning> {
 protected:
  void SetUp() override {
    SecretServiceSuite::SetUp();
    if (IsSkipped()) return;
    dir_ = fs::temp_directory_path() / ("zembra-run-keyring-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A workspace, as the window saves it, whose environment holds a secret.
  void saveWorkspace() {
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::unsetenv("ZEMBRA_DATA_DIR");
    auto services = startServices({}, {});
    ASSERT_TRUE(services.ok()) << services.error().message;
    ASSERT_TRUE(services->app->Load(false).ok());
    std::string body = std::string(R"({\"user\":\"ada\",\"password\":\"{{password}}\"})");
    auto workspace = json::parse(
        R"({"collections":[{"id":"col1","workspaceId":"guest","name":"Keyed","variables":[]}],"folders":[],)"
        R"("requests":[{"id":"req1","name":"Log in","method":"POST","url":")" +
        api_.base() + R"(/login","params":[],"headers":[],"body":{"mode":"json","content":")" + body +
        R"("},"auth":{"type":"none"},"collectionId":"col1","folderId":null,"sortKey":"a0","formatVersion":1}],)"
        R"("environments":[{"id":"env1","workspaceId":"guest","name":"CI","variables":[)"
        R"({"key":"password","value":")" +
        std::string(kApiPassword) +
        R"(","enabled":true,"secret":true}]}],)"
        R"("history":[],"globals":[],"tabs":[],"meta":null})");
    ASSERT_TRUE(workspace.ok()) << workspace.error().message;
    auto saved = services->app->Save(*workspace);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    services->app->close();
  }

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
  saveWorkspace();
  Ran opened = run({"Keyed", "--environment", "CI", "--no-color"}, std::getenv("DBUS_SESSION_BUS_ADDRESS"));
  EXPECT_EQ(opened.status, 0) << opened.err << opened.out;
  EXPECT_TRUE(contains(opened.out, "✓ POST Log in  200")) << opened.out;
  EXPECT_FALSE(contains(opened.out, kApiPassword));
  ASSERT_EQ(api_.received().size(), 1u);
  EXPECT_TRUE(contains(api_.received()[0].body, kApiPassword));

  Ran locked = run({"Keyed", "--environment", "CI"}, "unix:path=/nonexistent/bus");
  EXPECT_EQ(locked.status, 2);
  EXPECT_TRUE(contains(locked.err, "the keyring is needed to run its collections")) << locked.err;
  EXPECT_EQ(api_.received().size(), 1u);
}

TEST_F(RunWithKeyring, AnExportedFileRunsWithoutAKeyring) {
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
