// Load and Save through the dev transport, against the built dev server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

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
  // Calls get 30 s: a Load of a 20 MB workspace under the sanitizers on a
  // loaded machine can pass the client's usual 10 s.
  json::Value call(const std::string& method, const std::string& args) {
    return testing::replyJson(server_.post("call", testing::bridgeCall(method, args), 30));
  }

  testing::DevServer server_{
      fs::temp_directory_path() / ("zembra-dev-store-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name()),
      kToken};
};

TEST_F(DevServerStoreTest, LoadOnAFreshFolderGivesEveryListEmptyAndNullMeta) {
  json::Value reply = call("Load", "[false]");
  EXPECT_EQ(json::write(reply),
            R"({"result":{"collections":[],"environments":[],"folders":[],"globals":[],"meta":null,"requests":[],)"
            R"("settings":[],"tabs":[]}})");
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
            R"("value":"s3cr3t"}]}],"environments":[],"folders":[],"globals":[],"meta":{"activeTabId":"tab1"},)"
            R"("requests":[{"auth":{"token":"tok-123","type":"bearer"},"id":"req1","n":1.50,"name":"Get"},)"
            R"({"auth":{"token":"{{token}}"},"id":"req0"}],"settings":[],"tabs":[]}})");
}

// Load leaves the history to LoadHistory, so the first drawing does not wait
// for it; a Save made before the history was read (no history member) keeps
// the stored entries, while an empty list still clears them.
TEST_F(DevServerStoreTest, HistoryIsReadApartAndKeptBySavesWithoutIt) {
  EXPECT_EQ(json::write(call("LoadHistory", "[]")), R"({"error":{"message":"the workspace is not loaded"}})");
  ASSERT_NE(call("Load", "[false]").find("result"), nullptr);
  const std::string history =
      R"("history":[{"id":"his1","snapshot":{"auth":{"token":"tok-1","type":"bearer"}}},{"id":"his2"}])";
  ASSERT_EQ(json::write(call("Save", R"([{"requests":[{"id":"r1"}],)" + history + "}]")), R"({"result":null})");
  const std::string entries =
      R"({"result":[{"id":"his1","snapshot":{"auth":{"token":"tok-1","type":"bearer"}}},{"id":"his2"}]})";

  struct Step {
    const char* saved;    // what the page saves after a fresh Load
    const char* history;  // what LoadHistory answers then
  };
  for (const Step& step : {Step{R"([{"requests":[{"id":"r2"}]}])", entries.c_str()},
                           Step{R"([{"requests":[{"id":"r2"}],"history":null}])", R"({"result":[]})"}}) {
    json::Value loaded = call("Load", "[false]");
    ASSERT_NE(loaded.find("result"), nullptr);
    EXPECT_EQ(loaded.find("result")->find("history"), nullptr);
    ASSERT_EQ(json::write(call("Save", step.saved)), R"({"result":null})");
    EXPECT_EQ(json::write(call("LoadHistory", "[]")), step.history) << step.saved;
    EXPECT_EQ(json::write(*call("Load", "[false]").find("result")->find("requests")), R"([{"id":"r2"}])");
  }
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
            R"({"result":{"collections":[],"environments":[],"folders":[],"globals":[],"meta":null,)"
            R"("requests":[{"auth":{"token":""},"id":"r1"}],"settings":[],"tabs":[]}})");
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

// SIGTERM and SIGINT end the run with the store closed: SQLite removes its
// log only when the last connection closes cleanly.
TEST_F(DevServerStoreTest, AStopSignalClosesTheStore) {
  for (int signal : {SIGTERM, SIGINT}) {
    server_.start();
    ASSERT_NE(call("Load", "[false]").find("result"), nullptr);
    ASSERT_EQ(json::write(call("Save", R"([{"requests":[{"id":"r1"}]}])")), R"({"result":null})");
    ASSERT_TRUE(fs::exists(server_.dataDir() / "workspace.db-wal"));
    int status = server_.process().signalAndWait(signal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal << ": status " << status;
    EXPECT_FALSE(fs::exists(server_.dataDir() / "workspace.db-wal")) << "signal " << signal;
  }
}

// A workspace of `count` requests, each with a bearer token and a body of
// `bodyBytes`, named by `tag`.
std::string workspaceOf(const std::string& tag, int count, size_t bodyBytes) {
  std::string requests;
  for (int i = 0; i < count; ++i) {
    if (i > 0) requests += ",";
    requests += R"({"id":")" + tag + std::to_string(i) + R"(","auth":{"type":"bearer","token":"t-)" + tag + R"("},)" +
                R"("body":")" + std::string(bodyBytes, 'b') + R"("})";
  }
  return R"({"requests":[)" + requests + R"(],"meta":{"tag":")" + tag + R"("}})";
}

// The ids of the requests a Load answers, or the error it gave.
std::string loadedIds(const json::Value& reply) {
  const json::Value* result = reply.find("result");
  if (!result) return json::write(reply);
  std::string ids;
  for (const json::Value& request : result->find("requests")->asArray()) ids += request.find("id")->asString() + " ";
  return ids;
}

// The process is killed at moments spread over a 20 MB save: the next start
// finds the workspace as it was before that save or as it was after it,
// never anything between, and its secrets open.
TEST_F(DevServerStoreTest, AKilledSaveLeavesTheOldWorkspaceOrTheNew) {
  const std::string before = workspaceOf("old", 2, 10), after = workspaceOf("new", 4, 5 * 1024 * 1024);
  const std::string oldIds = "old0 old1 ", newIds = "new0 new1 new2 new3 ";
  // How long the save takes whole, here, so the kills fall all over it.
  ASSERT_NE(call("Load", "[false]").find("result"), nullptr);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(json::write(call("Save", "[" + after + "]")), R"({"result":null})");
  auto whole = std::chrono::steady_clock::now() - started;
  int sawOld = 0, sawNew = 0;
  for (int tenth : {1, 4, 7, 11}) {
    server_.start();
    json::Value loaded = call("Load", "[false]");
    ASSERT_NE(loaded.find("result"), nullptr) << json::write(loaded).substr(0, 200);
    ASSERT_EQ(json::write(call("Save", "[" + before + "]")), R"({"result":null})");
    std::thread saving([&] { (void)server_.post("call", testing::bridgeCall("Save", "[" + after + "]"), 30); });
    std::this_thread::sleep_for(whole * tenth / 10);
    ::kill(server_.process().pid(), SIGKILL);
    saving.join();
    server_.start();
    std::string ids = loadedIds(call("Load", "[false]"));
    EXPECT_TRUE(ids == oldIds || ids == newIds) << "killed at " << tenth << "/10 of the save: " << ids;
    sawOld += ids == oldIds;
    sawNew += ids == newIds;
  }
  std::printf("  a save of %.0f ms killed four times: %d found the old workspace, %d the new one\n",
              std::chrono::duration<double, std::milli>(whole).count(), sawOld, sawNew);
}

// The first save makes the key. Killed at any moment of it, the next start
// finds the key whole or not at all, and loads.
TEST_F(DevServerStoreTest, AKilledFirstSaveLeavesTheKeyWholeOrAbsent) {
  const std::string first = workspaceOf("first", 4, 2 * 1024 * 1024);
  const fs::path key = server_.dataDir() / "development.secrets-key";
  for (int delayMs : {0, 5, 15, 30, 60, 120}) {
    server_.stop();
    fs::remove_all(server_.dataDir());
    server_.start();
    ASSERT_NE(call("Load", "[false]").find("result"), nullptr);
    std::thread saving([&] { (void)server_.post("call", testing::bridgeCall("Save", "[" + first + "]"), 30); });
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(server_.process().pid(), SIGKILL);
    saving.join();
    if (fs::exists(key)) {
      EXPECT_EQ(fs::file_size(key), 44u) << "killed after " << delayMs << " ms";
    }
    server_.start();
    std::string ids = loadedIds(call("Load", "[false]"));
    EXPECT_TRUE(ids.empty() || ids == "first0 first1 first2 first3 ") << "killed after " << delayMs << " ms: " << ids;
  }
}

}  // namespace
}  // namespace zembra
