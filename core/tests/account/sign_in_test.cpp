/*
 * Exercises the calls that sign a user in: SignIn with a password, and StartCode followed by
 * VerifyCode with an emailed code. Each test scripts an answer, makes the call, then checks the
 * request that was sent, the user or error that came back, and the item in the ring. SignIn and
 * VerifyCode store a session on success, while StartCode only returns a challenge. Failures are
 * told apart by error code, and a failed call must leave no item behind.
 */
#include <sys/stat.h>

#include <thread>

#include "fixture.h"
#include "json/write.h"

namespace zembra::testing {
namespace {

constexpr const char* kLogin = "/api/v1/auth/login";
// Shown when no answer arrives at all. The message below it is for answers that arrive but cannot
// be used.
const std::string kUnreachable = "Zembra could not be reached. Check your connection and try again.";
const std::string kNotUnderstood = "Zembra is not answering right now. Try again in a minute.";

using SignInTest = AccountTest;

TEST_F(SignInTest, SendsTheCredentialsAndKeepsTheSessionInTheRing) {
  service_.answer("POST", kLogin,
                  {200, signInAnswer("tok-1", "u1", "Ada", "ada@example.com", "2030-01-02T04:04:05.500+01:00")});
  // The blanks around both values show that they are treated differently: the email is trimmed,
  // while a password may begin or end with spaces and is sent unchanged.
  auto signedIn = client()->SignIn(context_, "  ada@example.com\t", " pass word ");
  ASSERT_TRUE(signedIn.ok()) << signedIn.error().message;
  EXPECT_EQ(signedIn->id, "u1");
  EXPECT_EQ(signedIn->name, "Ada");
  EXPECT_EQ(signedIn->email, "ada@example.com");

  auto received = service_.received();
  ASSERT_EQ(received.size(), 1u);
  const Received& login = received[0];
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.path, kLogin);
  EXPECT_EQ(login.header("User-Agent"), "Zembra Desktop/0.1.0 (linux)");
  EXPECT_EQ(login.header("Accept"), "application/json");
  EXPECT_EQ(login.header("X-Zembra-Client"), "bearer");
  EXPECT_EQ(login.header("Content-Type"), "application/json");
  // No token exists yet, so a sign-in must not send this header.
  EXPECT_FALSE(login.has("Authorization"));
  // Compact, members sorted, the email trimmed and the password as given.
  EXPECT_EQ(login.body, R"({"email":"ada@example.com","password":" pass word "})");

  // Members in the order token, expiresAt, user; the expiry in UTC.
  EXPECT_EQ(item(), storedSession("tok-1", "2030-01-02T03:04:05.5Z", "u1", "Ada", "ada@example.com"));
  // The word struct is needed because a function of the same name hides the type.
  struct stat info {};
  ASSERT_EQ(::stat(itemPath().c_str(), &info), 0);
  // Only the owner may read or write the file, since it holds the token.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A second client knows nothing of the first, so the user it returns must have come from the
  // ring.
  auto current = client()->Current();
  ASSERT_TRUE(current.ok());
  ASSERT_TRUE(current->has_value());
  EXPECT_EQ((*current)->id, "u1");
}

TEST_F(SignInTest, AnAnswerWithoutExpiryStoresTheZeroTime) {
  service_.answer("POST", kLogin, {200, signInAnswer("tok-1", "u1", "Ada", "ada@example.com", "")});
  ASSERT_TRUE(client()->SignIn(context_, "ada@example.com", "pw").ok());
  // The zero time stands for no expiry, which Check takes as a session that needs no refresh.
  EXPECT_EQ(item(), storedSession("tok-1", "0001-01-01T00:00:00Z", "u1", "Ada", "ada@example.com"));
}

TEST_F(SignInTest, TrailingSlashesOfTheAddressAreDropped) {
  service_.answer("POST", kLogin, {200, signInAnswer("tok-1", "u1", "Ada", "ada@example.com", "")});
  // If the slashes were kept, the joined path would start with several of them and miss the
  // scripted endpoint.
  ASSERT_TRUE(clientAt(service_.url() + "///")->SignIn(context_, "ada@example.com", "pw").ok());
  auto received = service_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, kLogin);
}

// Each answer is refused with the right error and leaves the user signed out.
TEST_F(SignInTest, FailureAnswersStoreNothing) {
  // 2 << 20 is 2097152 characters, twice the 1 MiB limit. Read in full this would have a token and
  // a user id; cut inside the token it is no longer JSON.
  std::string big = R"({"token":")" + std::string(2 << 20, 'a') + R"(","user":{"id":"u1"}})";
  // The service's own code and message are passed on only when both are there and not empty. Any
  // other unusable answer, even with status 200, becomes the code error with the fixed message.
  struct Case {
    const char* what;
    Reply reply;
    std::string code;
    std::string message;
  } cases[] = {
      {"an error record",
       {401, R"({"code":"invalid_credentials","message":"Wrong email or password.","x":1})"},
       "invalid_credentials",
       "Wrong email or password."},
      {"HTML from a proxy", {500, "<html><body>Bad gateway</body></html>", "text/html"}, "error", kNotUnderstood},
      {"an empty message", {400, R"({"code":"bad_request","message":""})"}, "error", kNotUnderstood},
      {"no code", {400, R"({"message":"Bad request."})"}, "error", kNotUnderstood},
      {"an empty failure body", {503, ""}, "error", kNotUnderstood},
      {"no token", {200, R"({"user":{"id":"u1","name":"Ada","email":"a@b.c"}})"}, "error", kNotUnderstood},
      {"a user without id", {200, signInAnswer("tok-1", "", "Ada", "a@b.c", "")}, "error", kNotUnderstood},
      {"a token that is not text", {200, R"({"token":5,"user":{"id":"u1"}})"}, "error", kNotUnderstood},
      {"an expiry that is no time",
       {200, signInAnswer("tok-1", "u1", "Ada", "a@b.c", "tomorrow")},
       "error",
       kNotUnderstood},
      {"a success that is not JSON", {200, "OK"}, "error", kNotUnderstood},
      {"a redirect, not followed",
       {302, "", "text/plain", {{"Location", "/api/v1/auth/elsewhere"}}},
       "error",
       kNotUnderstood},
      {"an answer cut at 1 MiB", {200, big}, "error", kNotUnderstood},
  };
  for (const auto& c : cases) {
    // Scripting the same endpoint again replaces the previous answer, so each pass meets only its
    // own case.
    service_.answer("POST", kLogin, c.reply);
    auto signedIn = client()->SignIn(context_, "ada@example.com", "pw");
    ASSERT_FALSE(signedIn.ok()) << c.what;
    EXPECT_EQ(signedIn.error().code, c.code) << c.what;
    EXPECT_EQ(signedIn.error().message, c.message) << c.what;
    EXPECT_EQ(item(), std::nullopt) << c.what;
  }
  // The Location of the redirect case must not have been requested.
  EXPECT_EQ(service_.count("/api/v1/auth/elsewhere"), 0u);
}

TEST_F(SignInTest, ARingThatRefusesWritesLeavesTheUserSignedOut) {
  // The folder ring does not create its folder, so writes into a missing one fail.
  ring_ = vault::folderRing((dir_ / "missing").string());
  service_.answer("POST", kLogin, {200, signInAnswer("tok-1", "u1", "Ada", "ada@example.com", "")});
  // The client is made after the ring is swapped, because client() hands over ring_ as it is at
  // that moment.
  auto account = client();
  auto signedIn = account->SignIn(context_, "ada@example.com", "pw");
  ASSERT_FALSE(signedIn.ok());
  // The service did accept the sign-in. It still fails as a whole, since a session that cannot be
  // stored is not kept.
  EXPECT_EQ(signedIn.error().code, "keychain");
  EXPECT_EQ(signedIn.error().message, "You could not be kept signed in, because this computer's keychain is locked.");
  // The same client is asked again, to show that it does not hold on to the session in memory. A
  // missing file counts as nobody signed in, not as a read error.
  auto current = account->Current();
  ASSERT_TRUE(current.ok()) << current.error().message;
  EXPECT_FALSE(current->has_value());
}

TEST_F(SignInTest, AServiceThatCannotBeReachedIsUnreachable) {
  std::string gone;
  {
    FakeAccountService stopped;
    gone = stopped.url();
  }
  auto signedIn = clientAt(gone)->SignIn(context_, "ada@example.com", "pw");
  ASSERT_FALSE(signedIn.ok());
  EXPECT_EQ(signedIn.error().code, "unreachable");
  EXPECT_EQ(signedIn.error().message, kUnreachable);
}

// Cancelling tears the transfer down while the service still holds it: the
// held request would otherwise have been answered with a good sign-in.
TEST_F(SignInTest, ACancelledCallFailsAsUnreachableAtOnce) {
  service_.answer("POST", kLogin, {200, signInAnswer("tok-1", "u1", "Ada", "ada@example.com", "")});
  // Set before the call starts, so the request is sure to wait and the cancel arrives in the
  // middle of it.
  service_.hold(kLogin);
  auto account = client();
  // Empty until the thread assigns it, and read only after the join.
  std::optional<Result<account::User>> signedIn;
  std::thread call([&] { signedIn = account->SignIn(context_, "ada@example.com", "pw"); });
  ASSERT_TRUE(service_.waitUntilHeld());
  context_.cancel();
  // release() is not called, so it is the cancel that has to end the call and let this join
  // return.
  call.join();
  ASSERT_FALSE(signedIn->ok());
  EXPECT_EQ(signedIn->error().code, "unreachable");
  EXPECT_EQ(item(), std::nullopt);

  // The earlier hold covered one request only. A call that ignored this cancelled token would now
  // get the good sign-in at once, so the failure shows that the token is looked at.
  CancelToken alreadyCancelled;
  alreadyCancelled.cancel();
  auto late = account->SignIn(alreadyCancelled, "ada@example.com", "pw");
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().code, "unreachable");
}

TEST_F(SignInTest, StartCodeAsksForAChallenge) {
  const char* path = "/api/v1/auth/email/start";
  service_.answer("POST", path, {200, R"({"challengeId":"ch-1","resendAfterS":30,"extra":true})"});
  // The email is trimmed here just as in SignIn.
  auto challenge = client()->StartCode(context_, " new@example.com ", "bot-token");
  ASSERT_TRUE(challenge.ok()) << challenge.error().message;
  EXPECT_EQ(challenge->id, "ch-1");
  EXPECT_EQ(challenge->resendAfterSeconds, 30);
  // Written back, the challenge has the service's member names and only the members the client
  // knows, so extra is gone.
  EXPECT_EQ(json::write(account::toJson(*challenge)), R"({"challengeId":"ch-1","resendAfterS":30})");
  auto received = service_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].body, R"({"email":"new@example.com","turnstileToken":"bot-token"})");
  EXPECT_FALSE(received[0].has("Authorization"));

  // An answer without an id or with a wait of 1.5 seconds is unusable and gets the general code,
  // while a complete error record keeps its own.
  struct Case {
    const char* what;
    Reply reply;
    std::string code;
  } failures[] = {
      {"no challenge id", {200, R"({"resendAfterS":30})"}, "error"},
      {"a wait that is not whole", {200, R"({"challengeId":"ch-1","resendAfterS":1.5})"}, "error"},
      {"the service's record",
       {429, R"({"code":"too_many_attempts","message":"Wait a minute."})"},
       "too_many_attempts"},
  };
  for (const auto& c : failures) {
    service_.answer("POST", path, c.reply);
    auto failed = client()->StartCode(context_, "new@example.com", "bot-token");
    ASSERT_FALSE(failed.ok()) << c.what;
    EXPECT_EQ(failed.error().code, c.code) << c.what;
  }
  // Asking for a code signs nobody in, whether it works or not.
  EXPECT_EQ(item(), std::nullopt);
}

TEST_F(SignInTest, VerifyCodeFinishesASignIn) {
  const char* path = "/api/v1/auth/email/verify";
  // The name is empty on purpose: a user without a name is accepted, whereas one without an id is
  // refused.
  service_.answer("POST", path, {200, signInAnswer("tok-2", "u2", "", "new@example.com", "2030-05-06T07:08:09Z")});
  auto user = client()->VerifyCode(context_, "ch-1", "123456", "a long password");
  ASSERT_TRUE(user.ok()) << user.error().message;
  EXPECT_EQ(user->id, "u2");
  auto received = service_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].body, R"({"challengeId":"ch-1","code":"123456","password":"a long password"})");
  // From here on the session is the same as one from SignIn, stored in the same form.
  EXPECT_EQ(item(), storedSession("tok-2", "2030-05-06T07:08:09Z", "u2", "", "new@example.com"));

  service_.answer("POST", path, {400, R"({"code":"expired_code","message":"That code has expired."})"});
  auto expired = client()->VerifyCode(context_, "ch-1", "123456", "a long password");
  ASSERT_FALSE(expired.ok());
  EXPECT_EQ(expired.error().code, "expired_code");
  EXPECT_EQ(expired.error().message, "That code has expired.");
}

}  // namespace
}  // namespace zembra::testing
