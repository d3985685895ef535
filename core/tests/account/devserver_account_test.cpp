// The account methods through the dev transport, against the fake service,
// with the real start-up, folder ring and bridge in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "fake_service.h"
#include "support/devserver.h"

namespace zembra::testing {
namespace {

namespace fs = std::filesystem;
constexpr const char* kBridgeToken = "bridge-token";
constexpr const char* kSecret = "tok-Sekrit-4242";

class DevServerAccountTest : public ::testing::Test {
 protected:
  // The process is started here, once every member is built, and after its data folder exists.
  void SetUp() override {
    fs::create_directories(server_.dataDir());
    server_.start();
  }

  // The reply body of one bridge call; every reply is kept for the log check.
  std::string call(const std::string& method, const std::string& args = "[]") {
    // The arguments are the text of a JSON array in the method's order. A call that got no reply
    // yields the text "no reply", so a comparison fails with something readable instead of reading
    // an empty optional.
    auto reply = server_.post("call", bridgeCall(method, args));
    std::string body = reply ? reply->body : "no reply";
    replies_.push_back(body);
    return body;
  }

  // Reads until no line comes within 200 ms. The limit applies to each line, not to the whole, and
  // the lines are used up, so this belongs after the last call of a test.
  std::vector<std::string> remainingOutput() {
    std::vector<std::string> lines;
    while (auto line = server_.process().readLine(std::chrono::milliseconds(200))) lines.push_back(*line);
    return lines;
  }

  bool sessionStored() const { return fs::exists(server_.dataDir() / "development.session"); }

  // Must stay declared before server_, whose initialiser asks it for its address; members are
  // destroyed in reverse, so the service also outlives the server. The slash added to the address
  // there makes these tests cover its trimming too, since the service matches paths exactly.
  FakeAccountService service_;
  // Both output streams, so the test sees every line the core writes.
  DevServer server_{fs::temp_directory_path() / ("zembra-dev-account-" + std::to_string(::getpid())),
                    kBridgeToken,
                    {"--account-url", service_.url() + "/"},
                    DevServerOutput::kBothStreams};
  std::vector<std::string> replies_;
};

// Follows one session from no account to sign-in, check and sign-out, looking at the replies, the
// stored session file and the requests the service received.
TEST_F(DevServerAccountTest, SignInAccountAndSignOutEndToEnd) {
  service_.answer("POST", "/api/v1/auth/login",
                  {200, signInAnswer(kSecret, "u1", "Ada", "ada@example.com", "2099-01-01T00:00:00Z")});
  // The name differs from the one in the sign-in answer, "Ada L" against "Ada", so the reply to
  // CheckAccount shows that it comes from this answer and not from what sign-in stored.
  service_.answer("GET", "/api/v1/auth/session",
                  {200, R"({"user":{"id":"u1","name":"Ada L","email":"ada@example.com"}})"});
  service_.answer("POST", "/api/v1/auth/logout", {204, ""});

  EXPECT_EQ(call("Account"), R"({"result":null})");
  EXPECT_EQ(call("SignIn", R"(["ada@example.com","pw"])"),
            R"({"result":{"email":"ada@example.com","id":"u1","name":"Ada"}})");
  EXPECT_TRUE(sessionStored());
  EXPECT_EQ(call("Account"), R"({"result":{"email":"ada@example.com","id":"u1","name":"Ada"}})");
  EXPECT_EQ(call("CheckAccount"), R"({"result":{"email":"ada@example.com","id":"u1","name":"Ada L"}})");
  EXPECT_EQ(call("SignOut"), R"({"result":null})");
  EXPECT_FALSE(sessionStored());
  EXPECT_EQ(call("Account"), R"({"result":null})");

  auto received = service_.received();
  // Six calls but three requests: the three Account calls are answered without asking the service.
  // The count is asserted because the lines below index into the list.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].header("User-Agent"), "Zembra Desktop/0.1.0 (linux)");
  EXPECT_EQ(received[1].header("Authorization"), std::string("Bearer ") + kSecret);
  EXPECT_EQ(received[2].path, "/api/v1/auth/logout");
  EXPECT_EQ(received[2].header("Authorization"), std::string("Bearer ") + kSecret);

  // The token did travel, as the Authorization headers above show, so its absence from the replies
  // and the output is a real result.
  for (const auto& reply : replies_) EXPECT_EQ(reply.find(kSecret), std::string::npos) << reply;
  for (const auto& line : remainingOutput()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

// Failures reach the page as {code, message} records, without the token.
TEST_F(DevServerAccountTest, FailuresCrossAsCodedRecords) {
  // The empty last argument leaves expiresAt out of the answer, so this also covers a session
  // without an expiry.
  service_.answer("POST", "/api/v1/auth/login", {200, signInAnswer(kSecret, "u1", "Ada", "ada@example.com", "")});
  ASSERT_EQ(call("SignIn", R"(["ada@example.com","pw"])"),
            R"({"result":{"email":"ada@example.com","id":"u1","name":"Ada"}})");

  // Replaces the answer given above for the same method and path, so the next SignIn is refused.
  service_.answer("POST", "/api/v1/auth/login",
                  {401, R"({"code":"invalid_credentials","message":"Wrong email or password."})"});
  EXPECT_EQ(call("SignIn", R"(["ada@example.com","wrong"])"),
            R"({"error":{"detail":{"code":"invalid_credentials","message":"Wrong email or password."},)"
            R"("message":"Wrong email or password."}})");
  // An HTML body holds no code or message to pass on, so the page gets the general code "error"
  // and a fixed sentence, with nothing of the body in it.
  service_.answer("POST", "/api/v1/auth/email/start", {500, "<html>down</html>", "text/html"});
  EXPECT_EQ(
      call("StartEmailCode", R"(["ada@example.com","bot"])"),
      R"({"error":{"detail":{"code":"error","message":"Zembra is not answering right now. Try again in a minute."},)"
      R"("message":"Zembra is not answering right now. Try again in a minute."}})");
  service_.answer("POST", "/api/v1/auth/email/start", {200, R"({"challengeId":"ch-1","resendAfterS":30})"});
  EXPECT_EQ(call("StartEmailCode", R"(["ada@example.com","bot"])"),
            R"({"result":{"challengeId":"ch-1","resendAfterS":30}})");
  service_.answer("POST", "/api/v1/auth/email/verify",
                  {400, R"({"code":"invalid_code","message":"That code is not right."})"});
  // Looks only for the code, which must come through unchanged from the service's body.
  EXPECT_NE(call("VerifyEmailCode", R"(["ch-1","000000","a long password"])").find(R"("code":"invalid_code")"),
            std::string::npos);

  // The service no longer knows the session: the check signs out.
  service_.answer("GET", "/api/v1/auth/session", {401, R"({"code":"unauthenticated","message":"Sign in again."})"});
  // Here a 401 is not passed on as an error, unlike the refused SignIn above: the result is null,
  // as when nobody is signed in.
  EXPECT_EQ(call("CheckAccount"), R"({"result":null})");
  EXPECT_FALSE(sessionStored());

  for (const auto& reply : replies_) EXPECT_EQ(reply.find(kSecret), std::string::npos) << reply;
  for (const auto& line : remainingOutput()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

// Runs the command directly, without the fixture, since this start is meant to fail. Both streams
// are read, so the message is found whichever one it is written to.
TEST(DevServerAccountStartTest, AnAccountAddressThatIsNotHttpsEndsTheStart) {
  ChildProcess server(devServerCommand(::testing::TempDir(), {"--account-url", "http://account.example.com"},
                                       DevServerOutput::kBothStreams));
  auto line = server.readLine();
  ASSERT_TRUE(line.has_value());
  // The pattern must match the whole line: a date and time, checked by shape only, then the
  // message with nothing after it. Being the first line read, it also shows that nothing was
  // printed before it.
  EXPECT_TRUE(std::regex_match(*line, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d the API address must use https)")))
      << *line;
}

}  // namespace
}  // namespace zembra::testing
