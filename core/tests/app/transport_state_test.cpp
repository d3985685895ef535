// What the transport keeps of the user's: the cookie jar and the transport
// settings, across a restart, with every cookie value and every certificate
// secret sealed in the files on disk; and what the Cookies dialog may do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "json/parse.h"
#include "json/write.h"
#include "send/test_server.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;
using testing::answer;

// Reads in binary mode so the bytes searched are exactly those on disk. A file that is empty or
// cannot be opened gives an empty string.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Bad JSON records a failure and gives a default value, so the calling test goes on instead of
// reading a missing result.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

// Runs the services on a data folder of its own that outlives a restart within the test. Starting
// and loading are separate steps: SetUp does both, while restart() leaves the load to the test.
class TransportStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zembra-transport-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    start();
    ASSERT_TRUE(app().Load(false).ok());
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, and then there may be no app to close. Closing comes
    // before the folder is removed, so the app is done with its files.
    if (services_.app) app().close();
    fs::remove_all(dir_);
  }
  void start() {
    auto services = startServices({(dir_ / "data").string(), "https://web.example", "https://account.example"}, {});
    ASSERT_TRUE(services.ok()) << services.error().message;
    services_ = std::move(services).value();
  }
  void restart() {
    // The old services object lives until start() assigns the new one, so the app must be closed
    // first or two would have the same data folder open.
    app().close();
    start();
  }
  App& app() { return *services_.app; }

  // Everything the data folder holds, the database's log included.
  std::string filesOnDisk() {
    std::string all;
    for (const auto& entry : fs::directory_iterator(dir_ / "data")) all += fileText(entry.path());
    return all;
  }
  // Flattens a cookie list into "name=value;" pairs in list order, so one string comparison checks
  // names, values, order and that nothing else is there.
  std::string cookieNames(const Result<json::Value>& list) {
    EXPECT_TRUE(list.ok()) << list.error().message;
    std::string names;
    // The failure is already recorded above; without it the empty string would look like an empty
    // jar.
    if (!list) return names;
    for (const json::Value& cookie : list->asArray())
      names += cookie.find("name")->asString() + "=" + cookie.find("value")->asString() + ";";
    return names;
  }

  fs::path dir_;
  Services services_;
};

TEST_F(TransportStateTest, TheJarSurvivesARestartWithNoValueInPlainText) {
  testing::TestServer server([](const testing::Received&, testing::Connection& c) {
    // Max-Age makes this a persistent cookie; one without a lifetime would count as a session
    // cookie.
    c.write(answer(200, "", {{"Set-Cookie", "session=s3cr3t-session-value; Max-Age=3600"}}));
  });
  CancelToken first;
  auto sent = app().Send(first, bridge::Events{}, parsed(R"({"method":"GET","url":")" + server.url() + R"("})"));
  ASSERT_TRUE(sent.ok()) << sent.error().message;
  EXPECT_EQ(cookieNames(app().Cookies()), "session=s3cr3t-session-value;");

  // One added by hand, and one edited under a new name.
  auto added = app().SetCookie(parsed(R"({"name":"manual","value":"hand-made-value","domain":"api.test","path":"/"})"),
                               parsed("{}"));
  ASSERT_TRUE(added.ok()) << added.error().message;
  // The second record names the cookie being replaced; an empty one, as above, means a new cookie.
  // The list then shows "renamed" and no "manual", and the server's cookie is untouched.
  auto renamed = app().SetCookie(parsed(R"({"name":"renamed","value":"hand-made-value","domain":"api.test"})"),
                                 parsed(R"({"name":"manual","domain":"api.test","path":"/"})"));
  EXPECT_EQ(cookieNames(renamed), "session=s3cr3t-session-value;renamed=hand-made-value;");

  restart();
  EXPECT_EQ(cookieNames(app().Cookies()), "");  // nothing until the workspace is loaded
  ASSERT_TRUE(app().Load(false).ok());
  EXPECT_EQ(cookieNames(app().Cookies()), "session=s3cr3t-session-value;renamed=hand-made-value;");
  // The search runs after a restart and a load that returned both values, so they are known to be
  // stored in some form and only their plain text must be absent.
  std::string disk = filesOnDisk();
  EXPECT_EQ(disk.find("s3cr3t-session-value"), std::string::npos);
  EXPECT_EQ(disk.find("hand-made-value"), std::string::npos);

  // The stored cookie is sent after the restart.
  testing::TestServer echo([](const testing::Received& request, testing::Connection& c) {
    c.write(answer(200, request.values("Cookie").empty() ? "" : request.values("Cookie")[0]));
  });
  CancelToken context;
  auto again = app().Send(context, bridge::Events{}, parsed(R"({"method":"GET","url":")" + echo.url() + R"("})"));
  ASSERT_TRUE(again.ok() && again->has_value());
  EXPECT_EQ((**again).find("body")->asString(), "session=s3cr3t-session-value");

  // A domain limits the deletion to its own cookies; the empty record on the next call deletes the
  // rest.
  EXPECT_EQ(cookieNames(app().DeleteCookies(parsed(R"({"domain":"api.test"})"))), "session=s3cr3t-session-value;");
  EXPECT_EQ(cookieNames(app().DeleteCookies(parsed("{}"))), "");
  // A second restart shows that the deletions reached the disk and not just the jar in memory.
  restart();
  ASSERT_TRUE(app().Load(false).ok());
  EXPECT_EQ(cookieNames(app().Cookies()), "");
}

TEST_F(TransportStateTest, ACookieTheJarRefusesChangesNothing) {
  ASSERT_TRUE(app().SetCookie(parsed(R"({"name":"kept","value":"1","domain":"api.test"})"), parsed("{}")).ok());
  // 10 MiB is far beyond the 4096 bytes allowed for name and value together.
  std::string huge = std::string(10 * 1024 * 1024, 'v');
  json::Value big = parsed(R"({"name":"big","domain":"api.test"})");
  big.set("value", huge);
  // The edit names "kept" as the cookie to replace, so this fails if the old cookie is removed
  // before the new one is accepted.
  auto refused = app().SetCookie(big, parsed(R"({"name":"kept","domain":"api.test","path":"/"})"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "invalid_cookie");
  EXPECT_EQ(refused.error().message, "A cookie's name and value together can hold at most 4096 bytes.");
  EXPECT_EQ(cookieNames(app().Cookies()), "kept=1;");
  // The page's malformed records are refused in words, not taken for cookies.
  EXPECT_FALSE(app().SetCookie(parsed(R"({"name":5})"), parsed("{}")).ok());
  // The cookie itself is fine here; the call is refused because the second argument is an array
  // and not a record.
  EXPECT_FALSE(app().SetCookie(parsed(R"({"name":"a","domain":"a.test"})"), parsed("[]")).ok());
}

// The workspace's transport settings are a document of their own, with the
// proxy's password and the client certificate's secrets sealed.
TEST_F(TransportStateTest, TransportSettingsAreStoredWithTheirSecretsSealed) {
  // Four distinct secret texts are used, one per sealed field, so a failed search below names the
  // field that reached the disk in plain text.
  json::Value workspace = parsed(R"({"settings":[{"id":"transport","verify":false,"timeoutMs":1000,
    "proxy":{"mode":"custom","url":"http://proxy.test:3128","username":"me","password":"proxy-password-value"},
    "clientCertificates":[{"id":"c1","host":"api.test","certificate":"-----BEGIN CERTIFICATE-----",
      "key":"private-key-contents","pkcs12":"pkcs12-contents","passphrase":"passphrase-value"}]}]})");
  ASSERT_TRUE(app().Save(workspace).ok());
  // After the restart the values can only come from the files, so reading them back shows that the
  // sealed secrets can be opened again.
  restart();
  auto reply = app().Load(false);
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  // Read as the page reads the reply: the stored documents cross as their texts.
  auto loaded = json::parse(json::write(*reply));
  ASSERT_TRUE(loaded.ok());
  const json::Value* settings = loaded->find("settings");
  ASSERT_TRUE(settings && settings->isArray() && settings->asArray().size() == 1u);
  const json::Value& document = settings->asArray()[0];
  EXPECT_EQ(document.find("proxy")->find("password")->asString(), "proxy-password-value");
  const json::Value& certificate = document.find("clientCertificates")->asArray()[0];
  EXPECT_EQ(certificate.find("key")->asString(), "private-key-contents");
  EXPECT_EQ(certificate.find("passphrase")->asString(), "passphrase-value");
  std::string disk = filesOnDisk();
  for (const char* secret : {"proxy-password-value", "private-key-contents", "pkcs12-contents", "passphrase-value"})
    EXPECT_EQ(disk.find(secret), std::string::npos) << secret;
  // Finding this text also shows that the document was among the bytes searched; otherwise the
  // searches above would pass on files that never held it.
  EXPECT_NE(disk.find("BEGIN CERTIFICATE"), std::string::npos);  // a certificate is no secret
}

}  // namespace
}  // namespace zembra
