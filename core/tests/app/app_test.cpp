/*
 * Drives the app through its public calls, with the save panel and the browser replaced by
 * callbacks that answer from a script and note what they were asked. SetUp starts the services on
 * a fresh data folder, and restart() closes them and starts again on the same folder, which is how
 * tests see what was really stored. Workspace tests save a request id as a marker and read it back
 * to learn which state a Load returned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "json/parse.h"
#include "json/write.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;

// A save panel stand-in: answers with a fixed choice and records what it was asked.
struct PanelScript {
  // Three layers: unset until a test fills it in, then an error if the panel could not be shown,
  // then an empty choice if the user cancelled.
  std::optional<Result<std::optional<std::string>>> answer;
  std::vector<std::string> proposed;
  std::vector<std::string> opened;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zembra-app-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Platform platform;
    // The callbacks hold the fixture, not a copy of the script, so a test can change the answer
    // after SetUp.
    platform.chooseSavePath = [this](const std::string& name) -> Result<std::optional<std::string>> {
      script_.proposed.push_back(name);
      // A test must set the answer before any SaveFile that gets as far as the panel.
      return *script_.answer;
    };
    platform.openBrowser = [this](const std::string& url) -> Status {
      script_.opened.push_back(url);
      return {};
    };
    auto services = startServices({(dir_ / "data").string(), "https://web.example", "https://account.example"},
                                  std::move(platform));
    ASSERT_TRUE(services.ok()) << services.error().message;
    services_ = std::move(services).value();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A later start of the program on the same data folder.
  void restart() {
    // The old app is closed first, as both starts use the same data folder.
    app().close();
    // The platform is empty this time, so the scripted panel and browser are not available after a
    // restart.
    auto services = startServices({(dir_ / "data").string(), "https://web.example", "https://account.example"}, {});
    ASSERT_TRUE(services.ok()) << services.error().message;
    services_ = std::move(services).value();
  }

  App& app() { return *services_.app; }

  fs::path dir_;
  PanelScript script_;
  Services services_;
};

TEST_F(AppTest, SaveFileWritesTheChosenPathWithUserReadableMode) {
  std::string target = (dir_ / "out.json").string();
  script_.answer = std::optional<std::string>(target);
  auto saved = app().SaveFile("exports/nested/report.json", "eyJhIjoxfQ==");
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_TRUE(*saved);
  // Only the last part of the given path is proposed as the file name.
  EXPECT_EQ(script_.proposed, std::vector<std::string>{"report.json"});
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"a\":1}");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(
      info.st_mode & 0777, 0644 & ~[] {
        // The mask can only be read by setting it, so it is set to 0 and put back. With a mask of
        // 022 the expected mode is 0644, with 077 it is 0600.
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
      }());
}

TEST_F(AppTest, SaveFileOutcomes) {
  // A cancelled panel is not an error.
  script_.answer = std::optional<std::string>();
  // The script now has an answer whose choice is empty. That gives success with the value false,
  // while a saved file gives true.
  auto cancelled = app().SaveFile("a.txt", "YQ==");
  ASSERT_TRUE(cancelled.ok());
  EXPECT_FALSE(*cancelled);

  // Bad base64 fails before any panel is shown.
  script_.proposed.clear();
  EXPECT_FALSE(app().SaveFile("a.txt", "not base64!").ok());
  EXPECT_TRUE(script_.proposed.empty());

  // A panel that cannot be shown.
  script_.answer = Result<std::optional<std::string>>(plainError("no display"));
  // The panel's own message is kept, with the step that failed put before it.
  auto broken = app().SaveFile("a.txt", "YQ==");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "open the save dialog: no display");

  // A failed write makes the call fail.
  script_.answer = std::optional<std::string>((dir_ / "missing" / "a.txt").string());
  // The missing parent folder is not created for the user.
  EXPECT_FALSE(app().SaveFile("a.txt", "YQ==").ok());
}

TEST_F(AppTest, BrowserPagesAndWebAddress) {
  EXPECT_EQ(app().WebApp(), "https://web.example");
  ASSERT_TRUE(app().OpenSignUp().ok());
  ASSERT_TRUE(app().OpenForgotPassword().ok());
  EXPECT_EQ(script_.opened, (std::vector<std::string>{"https://web.example/login?from=desktop&tab=signup",
                                                      "https://web.example/login?from=desktop&tab=forgot"}));
}

TEST_F(AppTest, SaveBeforeLoadAndAfterClose) {
  json::Value workspace{json::Object{}};
  auto before = app().Save(workspace);
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error().message, "the workspace is not loaded");
  // A plain error has a message but no code for the page to act on.
  EXPECT_TRUE(before.error().code.empty());
  app().close();
  EXPECT_EQ(app().Save(workspace).error().message, "the workspace is not loaded");
}

json::Value workspaceWith(const std::string& requestId) {
  return json::parse(R"({"requests":[{"id":")" + requestId + R"(","name":"R"}]})").value();
}

// Read as the page reads the reply: the stored documents cross as their texts.
std::string requestIdsOf(const Result<json::Value>& loaded) {
  // An error becomes text too, so a failed load shows its message in the comparison instead of
  // ending the test.
  if (!loaded) return "error: " + loaded.error().message;
  std::string ids;
  json::Value record = json::parse(json::write(*loaded)).value();
  for (const auto& request : record.find("requests")->asArray()) ids += request.find("id")->asString() + ";";
  return ids;
}

TEST_F(AppTest, PreloadAnswersOnlyThePagesFirstPlainLoad) {
  // Save is refused until a Load has succeeded, so the folder is loaded first even though it is
  // empty.
  ASSERT_TRUE(app().Load(false).ok());
  ASSERT_TRUE(app().Save(workspaceWith("r1")).ok());
  restart();
  app().preload();
  EXPECT_EQ(requestIdsOf(app().Load(false)), "r1;");
  ASSERT_TRUE(app().Save(workspaceWith("r2")).ok());
  // The preloaded state was used up by the first Load. Handing it out again would return r1 here.
  EXPECT_EQ(requestIdsOf(app().Load(false)), "r2;");

  // Dropping locked secrets is always a fresh read.
  restart();
  app().preload();
  EXPECT_EQ(requestIdsOf(app().Load(true)), "r2;");
  ASSERT_TRUE(app().Save(workspaceWith("r3")).ok());
  // Load(true) must also discard the preload. If it stayed waiting, this plain Load would return
  // the older r2.
  EXPECT_EQ(requestIdsOf(app().Load(false)), "r3;");
}

TEST_F(AppTest, PreloadLeavesSaveBeforeLoadRefusedAndClosesWhenNotTaken) {
  ASSERT_TRUE(app().Load(false).ok());
  ASSERT_TRUE(app().Save(workspaceWith("r1")).ok());
  restart();
  app().preload();
  // The page has not seen the workspace yet, so a preload does not count as loaded for Save.
  EXPECT_EQ(app().Save(workspaceWith("r2")).error().message, "the workspace is not loaded");
  // Still r1, so the refused save wrote nothing, and it did not use up the preload either.
  EXPECT_EQ(requestIdsOf(app().Load(false)), "r1;");

  restart();
  app().preload();
  // Closing has to let go of what the unused preload opened, so that the next start can read the
  // same folder.
  restart();  // closed with the preload never taken
  app().preload();
  EXPECT_EQ(requestIdsOf(app().Load(false)), "r1;");
}

TEST_F(AppTest, PreloadReportsAFolderThatCannotBeOpened) {
  app().close();
  fs::remove_all(dir_ / "data");
  std::ofstream(dir_ / "data") << "a file where the data folder should be";
  // The start itself succeeds, so the blocked folder only comes to light when the workspace is
  // opened.
  restart();
  app().preload();
  // preload() returns nothing to check here; its failure has to reach the page through the Load
  // that follows.
  auto loaded = app().Load(false);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().code, "storage");
}

}  // namespace
}  // namespace zembra
