/*
 * Exercises a client's stored session: reading it with Current, confirming and renewing it with
 * Check, and dropping it with SignOut. Tests write a session straight into the ring's file, script
 * the fake service, make the call, then compare the file and the recorded requests. Where the time
 * left matters, the clock is fixed, so the outcome does not depend on the day the tests run. The
 * race tests hold a Check's request on a second thread while another call changes the item, then
 * look at what is left.
 */
#include <thread>

#include "fixture.h"

namespace zembra::testing {
namespace {

using namespace std::chrono;

constexpr const char* kSession = "/api/v1/auth/session";
constexpr const char* kRefresh = "/api/v1/auth/refresh";
constexpr const char* kLogout = "/api/v1/auth/logout";

// The fixed "now" of these tests: 2030-01-01T00:00:00Z.
system_clock::time_point fixedNow() { return sys_days{year{2030} / 1 / 1}; }

// The extra plan member stands for parts of the answer that the client has to pass over.
std::string sessionAnswer(const std::string& id, const std::string& name, const std::string& email) {
  return R"({"user":{"id":")" + id + R"(","name":")" + name + R"(","email":")" + email + R"("},"plan":"free"})";
}

class SessionTest : public AccountTest {
 protected:
  // Writes the item without going through a client, so a test can start from any token and expiry.
  // The user is the same each time.
  void signedInAs(const std::string& token, const std::string& expiresAt) {
    setItem(storedSession(token, expiresAt, "u1", "Ada", "ada@example.com"));
  }
  std::unique_ptr<account::Client> fixedClient() { return client(fixedNow); }
};

TEST_F(SessionTest, CurrentNeedsNoNetworkAndIgnoresExpiry) {
  signedInAs("tok-1", "2001-01-01T00:00:00Z");
  std::string gone;
  {
    // Only the address outlives this block. Calls made to it afterwards find no service, which is
    // how these tests go offline.
    FakeAccountService stopped;
    gone = stopped.url();
  }
  auto current = clientAt(gone)->Current();
  ASSERT_TRUE(current.ok()) << current.error().message;
  ASSERT_TRUE(current->has_value());
  EXPECT_EQ(**current, (account::User{"u1", "Ada", "ada@example.com"}));
  EXPECT_TRUE(service_.received().empty());
}

// Whatever is in the item, a session without a token is nobody signed in,
// and the item is left as it was.
TEST_F(SessionTest, AnUnreadableItemMeansSignedOut) {
  // The texts fail at different depths: no JSON, JSON of the wrong kind, an empty or missing
  // token, a bad expiry, a user that is no object. The last two do have a token, so one bad member
  // is enough to reject the whole session.
  const char* items[] = {
      "",
      "not json",
      "[]",
      R"({"token":"","expiresAt":"0001-01-01T00:00:00Z","user":{"id":"u1"}})",
      R"({"expiresAt":"0001-01-01T00:00:00Z","user":{"id":"u1"}})",
      R"({"token":"tok-1","expiresAt":"soon","user":{"id":"u1"}})",
      R"({"token":"tok-1","user":"Ada"})",
  };
  auto account = fixedClient();
  for (const char* text : items) {
    setItem(text);
    auto current = account->Current();
    ASSERT_TRUE(current.ok()) << text;
    EXPECT_FALSE(current->has_value()) << text;
    auto checked = account->Check(context_);
    ASSERT_TRUE(checked.ok()) << text;
    EXPECT_FALSE(checked->has_value()) << text;
    // Reading must not repair or delete the item, so the text has to be the same after both calls.
    EXPECT_EQ(item(), text);
  }
  // Without a usable token there is nothing to ask about, so Check succeeds without a request.
  EXPECT_TRUE(service_.received().empty());
}

TEST_F(SessionTest, AnItemThatCannotBeReadIsAnError) {
  // Unlike an item with unusable text, which counts as nobody signed in, a failed read is passed
  // on as an error by both calls.
  std::filesystem::create_directory(itemPath());  // reading a folder fails
  auto account = fixedClient();
  EXPECT_FALSE(account->Current().ok());
  EXPECT_FALSE(account->Check(context_).ok());
}

TEST_F(SessionTest, CheckAsksWithTheTokenAndTakesTheServicesUserDetails) {
  signedInAs("tok-1", "2030-06-01T00:00:00Z");
  // Name and email differ from the stored ones while the id is the same, so the assertions can
  // tell which side the details came from. The expiry is five months after the fixed now, so no
  // refresh adds a second request.
  service_.answer("GET", kSession, {200, sessionAnswer("u1", "Ada Lovelace", "ada@example.org")});
  auto checked = fixedClient()->Check(context_);
  ASSERT_TRUE(checked.ok()) << checked.error().message;
  EXPECT_EQ(**checked, (account::User{"u1", "Ada Lovelace", "ada@example.org"}));
  auto received = service_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].header("Authorization"), "Bearer tok-1");
  EXPECT_FALSE(received[0].has("Content-Type"));
  // Check writes the new details back to the ring, with the token and expiry unchanged.
  EXPECT_EQ(item(), storedSession("tok-1", "2030-06-01T00:00:00Z", "u1", "Ada Lovelace", "ada@example.org"));

  // An answer whose user has no id keeps the stored details.
  service_.answer("GET", kSession, {200, sessionAnswer("", "Someone", "")});
  // This is a new client, so the name it returns comes from the item the first Check rewrote, not
  // from the answer naming Someone.
  checked = fixedClient()->Check(context_);
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ((*checked)->name, "Ada Lovelace");
}

// Offline or confused, the stored user stays signed in and the item stays.
TEST_F(SessionTest, CheckKeepsTheStoredUserWhenTheServiceFails) {
  // The 403 carries a complete error record and still does not sign the user out. Compare the 401
  // with the code unauthenticated in the next test, which does.
  struct Case {
    const char* what;
    Reply reply;
  } cases[] = {
      {"a server error", {500, "<html>oops</html>", "text/html"}},
      {"another error code", {403, R"({"code":"suspended","message":"Your account is suspended."})"}},
      {"an unreadable success", {200, R"({"user":"Ada"})"}},
  };
  const std::string stored = storedSession("tok-1", "2030-06-01T00:00:00Z", "u1", "Ada", "ada@example.com");
  for (const auto& c : cases) {
    // Each case starts from the same item, so a change made in one cannot show up in the next.
    setItem(stored);
    service_.answer("GET", kSession, c.reply);
    auto checked = fixedClient()->Check(context_);
    ASSERT_TRUE(checked.ok()) << c.what;
    ASSERT_TRUE(checked->has_value()) << c.what;
    EXPECT_EQ((*checked)->id, "u1") << c.what;
    EXPECT_EQ(item(), stored) << c.what;
  }

  std::string gone;
  {
    FakeAccountService stopped;
    gone = stopped.url();
  }
  // clientAt uses the real clock unless given one, so the fixed clock is passed here to keep the
  // stored expiry far ahead.
  auto offline = clientAt(gone, fixedNow)->Check(context_);
  ASSERT_TRUE(offline.ok());
  ASSERT_TRUE(offline->has_value());
  EXPECT_EQ(item(), stored);
}

TEST_F(SessionTest, CheckAnsweredUnauthenticatedSignsOut) {
  signedInAs("tok-1", "2030-06-01T00:00:00Z");
  service_.answer("GET", kSession, {401, R"({"code":"unauthenticated","message":"Please sign in again."})"});
  auto checked = fixedClient()->Check(context_);
  ASSERT_TRUE(checked.ok()) << checked.error().message;
  // Being signed out by the service is a success with no user, not an error.
  EXPECT_FALSE(checked->has_value());
  // The item is deleted, not overwritten with an empty session.
  EXPECT_EQ(item(), std::nullopt);
}

// A session is refreshed once it expires within 7 days (or has expired),
// never when it has no expiry.
TEST_F(SessionTest, CheckRefreshesASessionCloseToItsExpiry) {
  // With now at 2030-01-01T00:00:00Z the limit falls on 2030-01-08T00:00:00Z. An expiry one
  // millisecond before it refreshes and one exactly on it does not. The zero time needs its own
  // rule, as it would otherwise count as long past.
  struct Case {
    const char* expiresAt;
    bool refreshes;
  } cases[] = {
      {"2030-01-04T00:00:00Z", true},      // 3 days ahead
      {"2029-12-01T00:00:00Z", true},      // already past
      {"2030-01-07T23:59:59.999Z", true},  // just inside 7 days
      {"2030-01-08T00:00:00Z", false},     // exactly 7 days
      {"2030-01-31T00:00:00Z", false},     // 30 days ahead
      {"0001-01-01T00:00:00Z", false},     // none given
  };
  service_.answer("GET", kSession, {200, sessionAnswer("u1", "Ada", "ada@example.com")});
  // The refresh answer has a token and an expiry but no user, so the user in the new item must
  // come from what was already known.
  service_.answer("POST", kRefresh, {200, R"({"token":"tok-2","session":{"expiresAt":"2030-02-01T00:00:00Z"}})"});
  for (const auto& c : cases) {
    signedInAs("tok-1", c.expiresAt);
    // The service keeps its record of requests across the cases, so only the increase belongs to
    // this one.
    size_t before = service_.count(kRefresh);
    auto checked = fixedClient()->Check(context_);
    ASSERT_TRUE(checked.ok()) << c.expiresAt;
    EXPECT_EQ(service_.count(kRefresh) - before, c.refreshes ? 1u : 0u) << c.expiresAt;
    // Token and expiry are replaced together. A case without a refresh must leave both as they
    // were.
    std::string expected = c.refreshes ? storedSession("tok-2", "2030-02-01T00:00:00Z", "u1", "Ada", "ada@example.com")
                                       : storedSession("tok-1", c.expiresAt, "u1", "Ada", "ada@example.com");
    EXPECT_EQ(item(), expected) << c.expiresAt;
  }
  auto received = service_.received();
  ASSERT_FALSE(received.empty());
  // The first case refreshes, so request 0 is its session check and request 1 its refresh. Keep a
  // refreshing case at the head of the table, or index 1 becomes another GET.
  const Received& refresh = received[1];
  EXPECT_EQ(refresh.path, kRefresh);
  EXPECT_EQ(refresh.method, "POST");
  // The refresh is authorized with the old token, the one being replaced.
  EXPECT_EQ(refresh.header("Authorization"), "Bearer tok-1");
  EXPECT_FALSE(refresh.has("Content-Type"));
  EXPECT_EQ(refresh.body, "");
}

TEST_F(SessionTest, AFailedRefreshKeepsTheSession) {
  // In turn: a refusal, a success without a token, and a success whose expiry is no time. The last
  // has a good new token, which must not be stored on its own.
  const char* answers[] = {
      R"({"code":"unauthenticated","message":"No."})",
      R"({"session":{"expiresAt":"2030-02-01T00:00:00Z"}})",
      R"({"token":"tok-2","session":{"expiresAt":"later"}})",
  };
  service_.answer("GET", kSession, {200, sessionAnswer("u1", "Ada", "ada@example.com")});
  const std::string stored = storedSession("tok-1", "2030-01-04T00:00:00Z", "u1", "Ada", "ada@example.com");
  for (const char* answer : answers) {
    setItem(stored);
    // Every answer begins with a brace and a quote, so index 2 is the first letter of the first
    // member name. Only the one starting with "code" has a c there, and it is sent as a 401; the
    // others go out as 200.
    service_.answer("POST", kRefresh, {answer[2] == 'c' ? 401 : 200, answer});
    auto checked = fixedClient()->Check(context_);
    ASSERT_TRUE(checked.ok()) << answer;
    // The code unauthenticated ends the session when it answers the session request, but not when
    // it answers a refresh.
    EXPECT_TRUE(checked->has_value()) << answer;
    EXPECT_EQ(item(), stored) << answer;
  }
}

TEST_F(SessionTest, SignOutForgetsTheSessionThenTellsTheService) {
  signedInAs("tok-1", "2030-06-01T00:00:00Z");
  // The service fails on purpose: SignOut still has to succeed and remove the item.
  service_.answer("POST", kLogout, {500, "down"});
  ASSERT_TRUE(fixedClient()->SignOut(context_).ok());
  EXPECT_EQ(item(), std::nullopt);
  auto received = service_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, kLogout);
  EXPECT_EQ(received[0].method, "POST");
  // The client is new, so it can only have the token from the item. SignOut must therefore read
  // the item before deleting it.
  EXPECT_EQ(received[0].header("Authorization"), "Bearer tok-1");
  EXPECT_FALSE(received[0].has("Content-Type"));
}

TEST_F(SessionTest, SignOutWorksOfflineAndWhenSignedOut) {
  signedInAs("tok-1", "2030-06-01T00:00:00Z");
  std::string gone;
  {
    FakeAccountService stopped;
    gone = stopped.url();
  }
  ASSERT_TRUE(clientAt(gone)->SignOut(context_).ok());
  EXPECT_EQ(item(), std::nullopt);

  // The item is already gone here. Signing out again is no error, and with no token there is
  // nothing to tell the service.
  ASSERT_TRUE(fixedClient()->SignOut(context_).ok());
  EXPECT_TRUE(service_.received().empty());

  // An unreadable item is removed all the same, without telling the service.
  setItem("not json");
  ASSERT_TRUE(fixedClient()->SignOut(context_).ok());
  EXPECT_EQ(item(), std::nullopt);
  EXPECT_TRUE(service_.received().empty());
}

TEST_F(SessionTest, SignOutReportsARingThatCannotDelete) {
  std::filesystem::create_directory(itemPath());
  std::filesystem::create_directory(itemPath() / "inside");  // a non-empty folder cannot be unlinked
  // A service that cannot be told is ignored, but a ring that cannot delete is reported, because
  // the item is still there.
  EXPECT_FALSE(fixedClient()->SignOut(context_).ok());
}

// A Check the service holds must not undo what finished while it waited.
class SessionRaceTest : public SessionTest {
 protected:
  // Runs Check with the service holding its session request, runs `meanwhile`
  // once the request is held, then lets the service answer.
  void checkAround(const std::function<void(account::Client&)>& meanwhile) {
    // Three days are left, so this Check goes on to refresh after its session answer. It thus has
    // two chances to write over the item: with the renamed user and with the new token.
    signedInAs("tok-1", "2030-01-04T00:00:00Z");
    service_.answer("GET", kSession, {200, sessionAnswer("u1", "Ada Renamed", "ada@example.com")});
    service_.answer("POST", kRefresh, {200, R"({"token":"tok-1b","session":{"expiresAt":"2030-02-01T00:00:00Z"}})"});
    // The hold must be set before the thread starts, or the request could be answered before
    // `meanwhile` has run.
    service_.hold(kSession);
    auto account = fixedClient();
    // Both threads use the same client. The result of this Check is dropped, as the tests judge
    // the race by the item.
    std::thread check([&] { (void)account->Check(context_); });
    ASSERT_TRUE(service_.waitUntilHeld());
    meanwhile(*account);
    service_.release();
    check.join();
    EXPECT_EQ(service_.count(kRefresh), 1u);  // the check went all the way
  }
};

TEST_F(SessionRaceTest, ASignOutDuringACheckStays) {
  checkAround([this](account::Client& account) {
    // A token of its own keeps this call apart from the one the waiting Check was given.
    CancelToken other;
    ASSERT_TRUE(account.SignOut(other).ok());
  });
  // The late answers are good ones, yet neither may bring the deleted item back.
  EXPECT_EQ(item(), std::nullopt);
}

TEST_F(SessionRaceTest, ASignInAsAnotherUserDuringACheckStays) {
  // checkAround scripts only the session and refresh answers, so the sign-in answer is set up here
  // first.
  service_.answer("POST", "/api/v1/auth/login",
                  {200, signInAnswer("tok-9", "u9", "Grace", "grace@example.com", "2030-03-01T00:00:00Z")});
  checkAround([this](account::Client& account) {
    CancelToken other;
    ASSERT_TRUE(account.SignIn(other, "grace@example.com", "pw").ok());
  });
  // The item must be wholly the new session, with no trace of the renamed user or of the refreshed
  // token.
  EXPECT_EQ(item(), storedSession("tok-9", "2030-03-01T00:00:00Z", "u9", "Grace", "grace@example.com"));
}

// Written out instead of using checkAround, which expects one refresh. A Check that is refused
// stops before that.
TEST_F(SessionRaceTest, AnUnauthenticatedCheckDoesNotSignOutANewerSession) {
  signedInAs("tok-1", "2030-06-01T00:00:00Z");
  service_.answer("GET", kSession, {401, R"({"code":"unauthenticated","message":"Please sign in again."})"});
  service_.answer("POST", "/api/v1/auth/login", {200, signInAnswer("tok-9", "u9", "Grace", "grace@example.com", "")});
  service_.hold(kSession);
  auto account = fixedClient();
  // The optional lets the result be declared empty here and filled in by the thread. Read it only
  // after the join.
  std::optional<Result<std::optional<account::User>>> checked;
  std::thread check([&] { checked = account->Check(context_); });
  ASSERT_TRUE(service_.waitUntilHeld());
  CancelToken other;
  ASSERT_TRUE(account->SignIn(other, "grace@example.com", "pw").ok());
  service_.release();
  check.join();
  ASSERT_TRUE(checked->ok());
  // Check reports the outcome for the token it asked about, so it returns no user, but it must
  // leave the newer item in the ring.
  EXPECT_FALSE(checked->value().has_value());
  EXPECT_EQ(item(), storedSession("tok-9", "0001-01-01T00:00:00Z", "u9", "Grace", "grace@example.com"));
}

}  // namespace
}  // namespace zembra::testing
