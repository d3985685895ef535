/*
 * Tests which service addresses the account client accepts, how checkBase trims them, and that a
 * request to this machine ignores the proxy variables. The first two tests walk tables of cases
 * and name the failing address in each message. The last one signs in against the fixture's fake
 * service.
 */
#include <gtest/gtest.h>

#include "account/address.h"
#include "account/client.h"
#include "fixture.h"

namespace zembra::testing {
namespace {

// Only https, or http to this machine, carries a session token.
TEST(AccountAddressTest, NewAcceptsHttpsOrLoopbackHttp) {
  const std::string kHttps = "the API address must use https";
  struct Case {
    std::string base;
    std::string error;  // "" when accepted
  } cases[] = {
      {"https://api.example.com", ""},
      {"https://api.example.com:8443/prefix", ""},
      {"http://localhost", ""},
      {"http://localhost:8080", ""},
      {"http://127.0.0.1:8080", ""},
      {"http://127.9.8.7", ""},
      {"http://[::1]", ""},
      {"http://[::1]:9000", ""},
      {"ftp://api.example.com", kHttps},
      {"ftp://localhost", kHttps},
      {"http://api.example.com", kHttps},
      {"http://10.0.0.1", kHttps},
      {"http://128.0.0.1", kHttps},
      {"http://localhost.example.com", kHttps},
      {"http://[::2]", kHttps},
      {"api.example.com", R"("api.example.com" is not an API address)"},
      {"not an address", R"("not an address" is not an API address)"},
      {"", R"("" is not an API address)"},
      {"https://", R"("https://" is not an API address)"},
      {"file:///etc/passwd", R"("file:///etc/passwd" is not an API address)"},
  };
  auto ring = vault::folderRing(::testing::TempDir());
  for (const auto& c : cases) {
    auto made = account::Client::New(c.base, "0.1.0", "linux", ring);
    if (c.error.empty()) {
      EXPECT_TRUE(made.ok()) << c.base << ": " << made.error().message;
    } else {
      // An assertion that ends the test, because the next line reads the error, which an accepted
      // address doesn't have.
      ASSERT_FALSE(made.ok()) << c.base;
      EXPECT_EQ(made.error().message, c.error) << c.base;
    }
  }
}

TEST(AccountAddressTest, TrailingSlashesAreRemoved) {
  struct Case {
    const char* base;
    const char* checked;
  } cases[] = {
      {"https://api.example.com/", "https://api.example.com"},
      {"https://api.example.com///", "https://api.example.com"},
      {"https://api.example.com/v2/", "https://api.example.com/v2"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
  };
  // Any number of trailing slashes goes, but a path stays: "/v2/" becomes "/v2". An address
  // without one comes back unchanged.
  for (const auto& c : cases) {
    auto checked = account::checkBase(c.base);
    ASSERT_TRUE(checked.ok()) << c.base;
    EXPECT_EQ(*checked, c.checked);
  }
}

// libcurl must not route a loopback request through a proxy it read from the
// environment itself.
TEST_F(AccountTest, ALoopbackServiceIsReachedDirectlyWhateverTheProxyVariables) {
  std::string gone;
  {
    // Destroyed at the end of this block, so its address has a valid form but nothing listens
    // there any more. A sign-in sent through it as a proxy would fail.
    FakeAccountService stopped;
    gone = stopped.url();
  }
  ::setenv("http_proxy", gone.c_str(), 1);
  ::setenv("ALL_PROXY", gone.c_str(), 1);
  service_.answer("POST", "/api/v1/auth/login", {200, signInAnswer("tok-1", "u1", "Ada", "ada@example.com", "")});
  auto signedIn = client()->SignIn(context_, "ada@example.com", "pw");
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  EXPECT_TRUE(signedIn.ok()) << signedIn.error().message;
}

}  // namespace
}  // namespace zembra::testing
