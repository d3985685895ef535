// The OAuth 2.0 methods as the page calls them: JSON settings in, a token
// record or a coded sentence out, through the service's dispatcher, against
// the strict authorization server of the tests.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <future>

#include "app/startup.h"
#include "json/parse.h"
#include "json/write.h"
#include "oauth_server.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;

// Follows the authorization page's redirect back to the loopback listener, as a browser would.
std::string visit(const std::string& url) {
  auto split = [](const std::string& address) {
    std::string rest = address.substr(std::string("http://").size());
    size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    return std::pair{std::stoi(authority.substr(authority.find(':') + 1)), rest.substr(slash)};
  };
  auto [port, path] = split(url);
  httplib::Client server("127.0.0.1", port);
  // httplib does not follow redirects unless told to, so the 302 itself arrives here and its
  // Location can be visited as a separate step.
  auto consent = server.Get(path);
  if (!consent || consent->status != 302) return "no redirect";
  auto [loopbackPort, callback] = split(consent->get_header_value("Location"));
  httplib::Client loopback("127.0.0.1", loopbackPort);
  auto landing = loopback.Get(callback);
  return landing ? landing->body : "no landing page";
}

// Runs the real services against the test authorization server, with the platform's browser
// replaced by a callback. Tests go through call(), which takes the same method names and JSON
// arguments as the page.
class OAuthBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zembra-oauth-bridge-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    Platform platform;
    platform.openBrowser = [this](const std::string& url) -> Status {
      opened_.push_back(url);
      // The visit runs on its own thread so that openBrowser returns at once and the authorizing
      // call can go on to receive the callback. Other addresses, such as the device verification
      // page, are recorded but not fetched.
      if (url.starts_with(server_.url("/authorize"))) landing_ = std::async(std::launch::async, visit, url);
      return {};
    };
    auto services =
        startServices({dir_.string(), "https://web.example", "https://account.example"}, std::move(platform));
    ASSERT_TRUE(services.ok()) << services.error().message;
    services_ = std::move(services).value();
    // Binding comes after the services are in place, because the dispatcher is given the app they
    // own.
    bindApp(*services_.app, dispatcher_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The arguments are the text of a JSON array, one element per parameter, and must parse. Each
  // call gets a fresh token that nothing cancels, so a call ends by its own result.
  Result<json::Value> call(std::string_view method, const std::string& args) {
    CancelToken context;
    return dispatcher_.call(std::string(bridge::kServicePrefix) + std::string(method), json::parse(args).value(),
                            context);
  }

  // The text is joined without JSON escaping, so a grant or secret passed in must not contain
  // quotes or backslashes.
  std::string settings(std::string_view grant, std::string_view secret = "s3cr3t-client") {
    return R"({"grantType":")" + std::string(grant) + R"(","authUrl":")" + server_.url("/authorize") +
           R"(","tokenUrl":")" + server_.url("/token") + R"(","deviceUrl":")" + server_.url("/device") +
           R"(","clientId":"zembra","clientSecret":")" + std::string(secret) +
           R"(","scope":"read","clientAuth":"basic","extraParams":[]})";
  }

  // Members are destroyed in reverse order: the dispatcher bound to the app goes first, then the
  // services, and only then the future, the list and the server that the browser callback uses.
  testing::OAuthServer server_;
  fs::path dir_;
  std::vector<std::string> opened_;
  std::future<std::string> landing_;
  Services services_;
  bridge::Dispatcher dispatcher_;
};

TEST_F(OAuthBridgeTest, EachGrantAnswersATokenRecord) {
  auto direct = call("OAuth2Token", "[" + settings("client_credentials") + "]");
  ASSERT_TRUE(direct.ok()) << direct.error().message;
  EXPECT_TRUE(server_.accepts(direct->find("accessToken")->asString()));
  EXPECT_EQ(direct->find("scope")->asString(), "read");
  EXPECT_EQ(*direct->find("expiresIn")->toDouble(), 3600);

  auto authorized = call("OAuth2Authorize", "[" + settings("authorization_code") + "]");
  ASSERT_TRUE(authorized.ok()) << authorized.error().message;
  EXPECT_TRUE(server_.accepts(authorized->find("accessToken")->asString()));
  // get() waits for the browser thread and hands over the landing page; a future gives its result
  // once, so a second get() here would be an error.
  EXPECT_NE(landing_.get().find("You can close this window"), std::string::npos);

  auto device = call("OAuth2DeviceStart", "[" + settings("device_code") + "]");
  ASSERT_TRUE(device.ok()) << device.error().message;
  EXPECT_EQ(device->find("userCode")->asString(), "WDJB-MJHT");
  EXPECT_EQ(opened_.back(), server_.url("/device/verify"));
  // The record from the start call is written back to JSON and passed beside the settings, because
  // the poll takes both as its arguments.
  auto polled = call("OAuth2DevicePoll", "[" + settings("device_code") + "," + json::write(*device) + "]");
  ASSERT_TRUE(polled.ok()) << polled.error().message;
  EXPECT_TRUE(server_.accepts(polled->find("accessToken")->asString()));
}

TEST_F(OAuthBridgeTest, RefusalsAreCodedSentencesAndMalformedCallsPlainErrors) {
  auto refused = call("OAuth2Token", "[" + settings("client_credentials", "wrong-secret") + "]");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "oauth2");
  // The sentence may be shown to the user, so it must not repeat the secret that was refused.
  EXPECT_EQ(refused.error().message.find("wrong-secret"), std::string::npos);

  // In turn: no argument, settings that are not an object, an unknown grant type, and a device
  // record with an empty code. An empty error code is what tells these apart from a refusal, which
  // carries "oauth2".
  struct Case {
    const char* method;
    std::string args;
  } cases[] = {
      {"OAuth2Token", "[]"},
      {"OAuth2Token", R"(["client_credentials"])"},
      {"OAuth2Token", R"([{"grantType":"implicit"}])"},
      {"OAuth2DevicePoll", "[" + settings("device_code") + R"(,{"deviceCode":""}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto failed = call(c.method, c.args);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().code.empty()) << failed.error().code;
  }
}

}  // namespace
}  // namespace zembra
