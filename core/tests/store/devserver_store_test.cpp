// Load and Save through the dev transport, against the built dev server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "json/write.h"
#include "support/devserver.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;
constexpr const char* kToken = "store-test-token";

// One dev server per test on a fresh data folder.
class DevServerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { server_.start(); }

  // The call's reply as JSON: {"result": …} or {"error": {…}}.
  json::Value call(const std::string& method, const std::string& args) {
    return testing::replyJson(server_.post("call", testing::bridgeCall(method, args)));
  }

  testing::DevServer server_{
      fs::temp_directory_path() / ("zembra-dev-store-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name()),
      kToken};
};

TEST_F(DevServerStoreTest, LoadOnAFreshFolderGivesSixEmptyListsAndNullMeta) {
  json::Value reply = call("Load", "[false]");
  EXPECT_EQ(json::write(reply),
            R"({"result":{"collections":[],"environments":[],"folders":[],"history":[],"meta":null,"requests":[],)"
            R"("tabs":[]}})");
  EXPECT_TRUE(fs::exists(server_.dataDir() / "workspace.db"));
}

TEST_F(DevServerStoreTest, SaveThenLoadRoundTrips) {
  ASSERT_EQ(json::write(call("Load", "[false]")).find("error"), std::string::npos);
  std::string workspace =
      R"({"collections":[{"id":"col1","name":"API","variables":[{"key":"k","secret":true,"value":"s3cr3t"}]}],)"
      R"("folders":null,"requests":[{"name":"Get","id":"req1","auth":{"type":"bearer","token":"tok-123"},"n":1.50},)"
      R"({"id":"req0","auth":{"token":"{{token}}"}}],"meta":{"activeTabId":"tab1"}})";
  json::Value saved = call("Save", "[" + workspace + "]");
  ASSERT_EQ(json::write(saved), R"({"result":null})");

  // The dev folder keeps the key beside the data, in a file of its own.
  EXPECT_TRUE(fs::exists(server_.dataDir() / "development.secrets-key"));
  json::Value loaded = call("Load", "[false]");
  EXPECT_EQ(json::write(loaded),
            R"({"result":{"collections":[{"id":"col1","name":"API","variables":[{"key":"k","secret":true,)"
            R"("value":"s3cr3t"}]}],"environments":[],"folders":[],"history":[],"meta":{"activeTabId":"tab1"},)"
            R"("requests":[{"auth":{"token":"tok-123","type":"bearer"},"id":"req1","n":1.50,"name":"Get"},)"
            R"({"auth":{"token":"{{token}}"},"id":"req0"}],"tabs":[]}})");
}

TEST_F(DevServerStoreTest, SaveBeforeLoadIsRefused) {
  json::Value reply = call("Save", R"([{"requests":[{"id":"r1"}]}])");
  EXPECT_EQ(json::write(reply), R"({"error":{"message":"the workspace is not loaded"}})");
}

TEST_F(DevServerStoreTest, StorageFailuresCarryTheirCode) {
  ASSERT_EQ(json::write(call("Load", "[false]")).find("error"), std::string::npos);
  ASSERT_EQ(json::write(call("Save", R"([{"requests":[{"id":"r1","auth":{"token":"t"}}]}])")), R"({"result":null})");
  fs::remove(server_.dataDir() / "development.secrets-key");
  // The running vault keeps its cipher; a new process would not.
  EXPECT_EQ(json::write(call("Load", "[false]")).find("error"), std::string::npos);

  json::Value bad = call("Save", R"([{"requests":[{"id":42}]}])");
  EXPECT_EQ(json::write(bad), R"({"error":{"message":"a row in requests has no id"}})");
}

TEST_F(DevServerStoreTest, LockedSecretsAreReportedAsLocked) {
  ASSERT_EQ(json::write(call("Load", "[false]")).find("error"), std::string::npos);
  ASSERT_EQ(json::write(call("Save", R"([{"requests":[{"id":"r1","auth":{"token":"t"}}]}])")), R"({"result":null})");
  // A new process without the key item.
  server_.stop();
  fs::remove(server_.dataDir() / "development.secrets-key");
  server_.start();
  EXPECT_EQ(json::write(call("Load", "[false]")),
            R"({"error":{"detail":{"code":"locked","message":"the saved secrets could not be unlocked: not in the )"
            R"(keychain"},"message":"the saved secrets could not be unlocked: not in the keychain"}})");
  EXPECT_EQ(json::write(call("Load", "[true]")),
            R"({"result":{"collections":[],"environments":[],"folders":[],"history":[],"meta":null,)"
            R"("requests":[{"auth":{"token":""},"id":"r1"}],"tabs":[]}})");
}

TEST_F(DevServerStoreTest, AnUnreadableDatabaseIsAStorageFailure) {
  server_.stop();
  fs::create_directories(server_.dataDir());
  std::string garbage(8192, 'x');
  FILE* file = std::fopen((server_.dataDir() / "workspace.db").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(garbage.data(), 1, garbage.size(), file);
  std::fclose(file);
  server_.start();
  EXPECT_EQ(
      json::write(call("Load", "[false]")),
      R"({"error":{"detail":{"code":"storage","message":"file is not a database"},"message":"file is not a database"}})");
  EXPECT_EQ(json::write(call("Save", "[{}]")), R"({"error":{"message":"the workspace is not loaded"}})");
}

}  // namespace
}  // namespace zembra
