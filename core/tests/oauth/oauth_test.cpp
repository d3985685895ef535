// Getting OAuth 2.0 tokens from a strict authorization server of our own:
// each grant end to end, the loopback redirect and its state check, refresh,
// and the clear sentences for servers that refuse or answer nonsense, none
// of which may carry a secret.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "base/cancel.h"
#include "json/parse.h"
#include "oauth/flows.h"
#include "oauth_server.h"
#include "send/client.h"

namespace zembra {
namespace {

using oauth::Grant;
using testing::Misbehaviour;
using testing::OAuthServer;

// The environment lookup finds nothing for any name, so variables set on the machine running the
// tests cannot reach the client through it.
std::unique_ptr<send::Client> engine() {
  send::ClientOptions options;
  options.userAgent = "Zembra/test";
  options.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  return std::move(send::Client::New(std::move(options))).value();
}

// The credentials and scopes repeat the defaults of OAuthServerOptions and must change together
// with them, or the server refuses every grant that should succeed.
oauth::Settings settingsFor(const OAuthServer& server, Grant grant) {
  oauth::Settings settings;
  settings.grant = grant;
  settings.authUrl = server.url("/authorize");
  settings.tokenUrl = server.url("/token");
  settings.deviceUrl = server.url("/device");
  settings.clientId = "zembra";
  settings.clientSecret = "s3cr3t-client";
  settings.username = "alice";
  settings.password = "wonderland";
  settings.scope = "read write";
  return settings;
}

// A status of 0 means that no HTTP answer came at all.
struct Fetched {
  int status = 0;
  std::string location;
  std::string body;
};

// A GET as a browser makes it, to an http://127.0.0.1:<port>/... address.
Fetched fetch(const std::string& url, const std::string& host = "127.0.0.1") {
  std::string rest = url.substr(std::string("http://").size());
  size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  int port = std::stoi(authority.substr(authority.find(':') + 1));
  // The connection goes to the host argument, not to the one written in the URL. Redirects are not
  // followed, so a 302 comes back with its Location for the caller to act on.
  httplib::Client client(host, port);
  client.set_connection_timeout(2);
  auto result = client.Get(rest.substr(slash));
  if (!result) return {};
  return {result->status, result->get_header_value("Location"), result->body};
}

// Only opens a connection and closes it again, without sending a request. Any failure to connect
// counts as not accepting.
bool accepting(const std::string& host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

int portOf(const std::string& redirect) {
  std::string rest = redirect.substr(std::string("http://127.0.0.1:").size());
  return std::stoi(rest.substr(0, rest.find('/')));
}

// What the browser saw and did, for the authorization code flow.
struct Browser {
  std::string authorizeUrl;
  std::future<Fetched> landing;  // the loopback page it was sent back to
  // Written by the task behind landing, as stranger is, so both may be read only after
  // landing.get() has returned.
  bool otherAddressRefused = false;
  Fetched stranger;  // a request to the loopback with a state of its own

  oauth::OpenBrowser opener() {
    return [this](const std::string& url) {
      authorizeUrl = url;
      // The visit runs as a task, so the opener reports success without waiting for the loopback
      // page to be answered.
      landing = std::async(std::launch::async, [this, url] {
        Fetched consent = fetch(url);
        // Anything but a redirect has no callback to visit. It is returned as the landing, since
        // portOf would throw on an empty address.
        if (consent.status != 302) return consent;
        int port = portOf(consent.location);
        otherAddressRefused = !accepting("127.0.0.2", port);
        stranger = fetch("http://127.0.0.1:" + std::to_string(port) + "/callback?code=forged&state=guess");
        // The genuine callback goes last, so the flow can succeed only if the forged one before it
        // did not end it.
        return fetch(consent.location);
      });
      return Status{};
    };
  }
};

// Runs the same grant twice against one server, changing only where the client's credentials
// travel.
TEST(OAuthGrants, ClientCredentialsWithEitherClientAuthentication) {
  OAuthServer server;
  auto client = engine();
  for (auto clientAuth : {oauth::ClientAuth::Basic, oauth::ClientAuth::Body}) {
    SCOPED_TRACE(clientAuth == oauth::ClientAuth::Basic ? "basic" : "body");
    oauth::Settings settings = settingsFor(server, Grant::ClientCredentials);
    settings.clientAuth = clientAuth;
    settings.audience = "https://api.test";
    // The space in the value shows that extra parameters are encoded on the way out and arrive
    // whole.
    settings.extraParams = {{"tenant", "blue sky"}};
    CancelToken context;
    auto token = oauth::requestToken(context, *client, settings);
    ASSERT_TRUE(token.ok()) << token.error().message;
    EXPECT_TRUE(server.accepts(token->accessToken));
    EXPECT_EQ(token->tokenType, "Bearer");
    // This is the server's default lifetimeSeconds, passed on through expires_in.
    EXPECT_EQ(token->expiresIn, 3600);
    EXPECT_EQ(token->scope, "read write");
    EXPECT_FALSE(token->refreshToken.empty());
    EXPECT_GT(token->durationMs, 0);
    EXPECT_FALSE(token->phases.empty());
    // The raw answer is shown, its tokens masked.
    EXPECT_EQ(token->raw.find(token->accessToken), std::string::npos);
    EXPECT_EQ(json::parse(token->raw)->find("access_token")->asString(), "••••");

    // Both rounds add to the same list, so the last entry is the one this round made.
    testing::TokenCall call = server.tokenCalls().back();
    EXPECT_EQ(call.form["grant_type"], "client_credentials");
    EXPECT_EQ(call.form["audience"], "https://api.test");
    EXPECT_EQ(call.form["tenant"], "blue sky");
    // The two checks together hold the secret to one place: Basic gives a header and no
    // client_secret in the form, Body the reverse.
    EXPECT_EQ(call.authorization.empty(), clientAuth == oauth::ClientAuth::Body);
    EXPECT_EQ(call.form.contains("client_secret"), clientAuth == oauth::ClientAuth::Body);
  }
}

TEST(OAuthGrants, PasswordAndRefresh) {
  OAuthServer server;
  auto client = engine();
  CancelToken context;
  auto token = oauth::requestToken(context, *client, settingsFor(server, Grant::Password));
  ASSERT_TRUE(token.ok()) << token.error().message;
  EXPECT_TRUE(server.accepts(token->accessToken));

  oauth::Settings refresh = settingsFor(server, Grant::RefreshToken);
  // The server numbers what it issues, so the password grant gives access-1 and refresh-1, and the
  // renewal gives access-2. The renewal also erases refresh-1, which is why the third request
  // fails.
  refresh.refreshToken = token->refreshToken;
  auto renewed = oauth::requestToken(context, *client, refresh);
  ASSERT_TRUE(renewed.ok()) << renewed.error().message;
  EXPECT_NE(renewed->accessToken, token->accessToken);
  EXPECT_TRUE(server.accepts(renewed->accessToken));
  // A refresh token is good once here: using it again is refused in words.
  auto again = oauth::requestToken(context, *client, refresh);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, "oauth2");
  // Compared whole, so the test fixes both the client's own explanation of the error code and the
  // way it quotes the server's description.
  EXPECT_EQ(again.error().message,
            "The token endpoint did not accept the grant (invalid_grant): the code, password or refresh token is "
            "wrong or has expired. The server said: “Unknown refresh token.”.");
  EXPECT_EQ(again.error().message.find(token->refreshToken), std::string::npos);
}

// The Browser helper plays the user: it follows the server's redirect to the client's listener
// while authorize waits, so the whole path runs over real sockets.
TEST(OAuthGrants, AuthorizationCodeWithPkceThroughTheLoopback) {
  OAuthServer server;
  auto client = engine();
  Browser browser;
  CancelToken context;
  auto token = oauth::authorize(context, *client, settingsFor(server, Grant::AuthorizationCode), browser.opener());
  ASSERT_TRUE(token.ok()) << token.error().message;
  EXPECT_TRUE(server.accepts(token->accessToken));
  EXPECT_EQ(token->scope, "read write");

  // Waits for the browser task to end, which the checks on stranger and otherAddressRefused below
  // depend on. A future gives its value only once, so the result is kept.
  Fetched landing = browser.landing.get();
  EXPECT_EQ(landing.status, 200);
  EXPECT_NE(landing.body.find("You can close this window"), std::string::npos);
  // A callback with another state was turned away and the flow went on.
  EXPECT_EQ(browser.stranger.status, 400);
  // The listener was on 127.0.0.1 alone, and is gone now.
  ASSERT_EQ(server.redirects().size(), 1u);
  std::string redirect = server.redirects().front();
  EXPECT_TRUE(redirect.starts_with("http://127.0.0.1:") && redirect.ends_with("/callback")) << redirect;
  EXPECT_TRUE(browser.otherAddressRefused);
  // Checked after the flow has returned, with the port taken from the redirect that the server
  // recorded.
  EXPECT_FALSE(accepting("127.0.0.1", portOf(redirect)));
  // The code was exchanged with its verifier for the same redirect address.
  testing::TokenCall call = server.tokenCalls().back();
  EXPECT_EQ(call.form["grant_type"], "authorization_code");
  EXPECT_EQ(call.form["redirect_uri"], redirect);
  // 43 characters is what 32 bytes take in unpadded base64url.
  EXPECT_EQ(call.form["code_verifier"].size(), 43u);
  EXPECT_NE(browser.authorizeUrl.find("code_challenge_method=S256"), std::string::npos);
  // The browser may see only the hash of the verifier. The verifier itself goes to the token
  // endpoint alone, so a code caught on its way through the browser is of no use without it.
  EXPECT_EQ(browser.authorizeUrl.find(call.form["code_verifier"]), std::string::npos);
}

TEST(OAuthGrants, DeviceCodeIsPolledUntilApproved) {
  OAuthServer server;
  auto client = engine();
  std::string opened;
  CancelToken context;
  oauth::Settings settings = settingsFor(server, Grant::DeviceCode);
  // Stands in for the browser: it notes the address and visits nothing, as the server approves by
  // counting polls.
  auto device = oauth::startDevice(context, *client, settings, [&](const std::string& url) {
    opened = url;
    return Status{};
  });
  ASSERT_TRUE(device.ok()) << device.error().message;
  EXPECT_EQ(device->userCode, "WDJB-MJHT");
  EXPECT_EQ(opened, server.url("/device/verify"));
  // The server's defaults ask for polls 50 ms apart and a lifetime of 2 s, so two pending answers
  // leave plenty of time before the code expires.
  auto token = oauth::pollDevice(context, *client, settings, *device);
  ASSERT_TRUE(token.ok()) << token.error().message;
  EXPECT_TRUE(server.accepts(token->accessToken));
  EXPECT_EQ(server.tokenCalls().size(), 3u);  // two pending answers, then the token
}

// Refusals and nonsense from the server: a sentence each, never a secret.
TEST(OAuthFailures, ClearSentences) {
  struct Case {
    const char* name;
    Grant grant;
    Misbehaviour misbehaviour;
    // Applied to settings that would otherwise work, so a case fails for the one thing it changes
    // or for the server's misbehaviour.
    std::function<void(oauth::Settings&)> change;
    std::string message;
  } cases[] = {
      {"wrong client secret", Grant::ClientCredentials, Misbehaviour::EchoSecret,
       [](oauth::Settings& s) { s.clientSecret = "not-the-secret"; },
       "The token endpoint did not accept the client ID or secret (invalid_client). The server said: “Client "
       "authentication failed for secret ••••.”."},
      {"wrong password", Grant::Password, Misbehaviour::None, [](oauth::Settings& s) { s.password = "guess"; },
       "The token endpoint did not accept the grant (invalid_grant): the code, password or refresh token is wrong or "
       "has expired. The server said: “The user name or password is wrong.”."},
      {"unknown scope", Grant::ClientCredentials, Misbehaviour::None, [](oauth::Settings& s) { s.scope = "admin"; },
       "The token endpoint did not accept the scope (invalid_scope). The server said: “The scope is not one of this "
       "client's.”."},
      {"a web page", Grant::ClientCredentials, Misbehaviour::WebPage, [](oauth::Settings&) {},
       "The token endpoint answered with a web page, not a token (status 200). Check its address."},
      {"no access_token", Grant::ClientCredentials, Misbehaviour::NoAccessToken, [](oauth::Settings&) {},
       "The token endpoint's answer has no access_token."},
      {"no token URL", Grant::ClientCredentials, Misbehaviour::None, [](oauth::Settings& s) { s.tokenUrl = ""; },
       "Enter the token URL."},
      {"a file as token URL", Grant::ClientCredentials, Misbehaviour::None,
       [](oauth::Settings& s) { s.tokenUrl = "file:///etc/passwd"; },
       "Enter the token URL as a full http or https address."},
      {"no refresh token", Grant::RefreshToken, Misbehaviour::None, [](oauth::Settings& s) { s.refreshToken = ""; },
       "There is no refresh token to get a new token with. Get a new token instead."},
  };
  OAuthServer server;
  auto client = engine();  // closes its connections before the server stops
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, None included, because the server is shared and would otherwise keep the
    // misbehaviour of the case before.
    server.misbehave(c.misbehaviour);
    oauth::Settings settings = settingsFor(server, c.grant);
    c.change(settings);
    CancelToken context;
    auto token = oauth::requestToken(context, *client, settings);
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.error().code, "oauth2");
    EXPECT_EQ(token.error().message, c.message);
    // The secrets are read after the change, so the search is for the values in use, such as
    // "not-the-secret", and not for the defaults.
    for (const std::string& secret : {settings.clientSecret, settings.password})
      EXPECT_EQ(token.error().message.find(secret), std::string::npos) << secret;
  }
}

TEST(OAuthFailures, TheBrowserFlowsEndInWords) {
  // The browser comes back to the loopback, but with a refusal or a code
  // issued for another address; the landing page shows either way.
  struct Refusal {
    const char* name;
    Misbehaviour misbehaviour;
    std::string message;
  } refusals[] = {
      {"denied consent", Misbehaviour::DenyConsent,
       "The authorization was denied (access_denied). The server said: “The user said no”."},
      {"redirect address mismatch", Misbehaviour::RegisteredOther,
       "The token endpoint did not accept the grant (invalid_grant): the code, password or refresh token is wrong or "
       "has expired. The server said: “The redirect_uri does not match the one registered.”."},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    // A new server for each refusal, so no codes or misbehaviour carry over.
    OAuthServer server;
    auto client = engine();
    server.misbehave(c.misbehaviour);
    Browser browser;
    CancelToken context;
    auto token = oauth::authorize(context, *client, settingsFor(server, Grant::AuthorizationCode), browser.opener());
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.error().message, c.message);
    // The page must appear even though the flow failed: both refusals reach the callback with the
    // right state, one with an error and one with a code that is refused at the exchange.
    EXPECT_NE(browser.landing.get().body.find("You can close this window"), std::string::npos);
  }
  {
    SCOPED_TRACE("no answer from the browser, then cancelled");
    OAuthServer server;
    auto client = engine();
    CancelToken context;
    std::string redirect;
    // Takes the address but never visits it, so no callback can arrive and only the time limit or
    // the cancel ends the flow.
    auto opener = [&](const std::string& url) {
      redirect = url;
      return Status{};
    };
    auto timedOut = oauth::authorize(context, *client, settingsFor(server, Grant::AuthorizationCode), opener,
                                     std::chrono::milliseconds(100));
    ASSERT_FALSE(timedOut.ok());
    EXPECT_EQ(timedOut.error().message,
              "No authorization came back from the browser in time. Get a new token to try again.");
    // The future has to be kept: a discarded one would wait in its destructor, and the cancel
    // would then come before authorize had even started.
    auto cancelling = std::async(std::launch::async, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      context.cancel();
    });
    // No time limit is passed here, so the default applies, and it must be longer than the 50 ms
    // before the cancel.
    auto cancelled = oauth::authorize(context, *client, settingsFor(server, Grant::AuthorizationCode), opener);
    ASSERT_FALSE(cancelled.ok());
    // A code of its own sets cancelling apart from the OAuth failures, which carry "oauth2".
    EXPECT_EQ(cancelled.error().code, "cancelled");
  }
  {
    SCOPED_TRACE("a device code never approved, then one denied");
    testing::OAuthServerOptions options;
    // A negative count keeps every poll pending, so only the lifetime of 0.3 s can end the
    // polling.
    options.pendingPolls = -1;
    options.deviceLifetime = 0.3;
    OAuthServer server(options);
    auto client = engine();
    CancelToken context;
    oauth::Settings settings = settingsFor(server, Grant::DeviceCode);
    // Without an opener the device flow must still start; the caller then has the user code and
    // address to show.
    auto device = oauth::startDevice(context, *client, settings, nullptr);
    ASSERT_TRUE(device.ok()) << device.error().message;
    auto started = std::chrono::steady_clock::now();
    auto token = oauth::pollDevice(context, *client, settings, *device);
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.error().message, "The device code expired before it was approved. Get a new token to try again.");
    // The clock starts only after the device answer has arrived, so the bound sits 10 ms below the
    // 300 ms lifetime.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(290));
    // At 50 ms apart, 300 ms has room for about six polls; asking for three leaves slack on a slow
    // machine.
    EXPECT_GE(server.tokenCalls().size(), 3u);

    server.misbehave(Misbehaviour::DenyDevice);
    // Uses a fresh device code, as the first has expired. The server checks for denial before it
    // counts polls, so the endless pending set above does not hide it. Its description is empty,
    // so the message quotes nothing.
    auto denied = oauth::pollDevice(context, *client, settings, *oauth::startDevice(context, *client, settings, {}));
    ASSERT_FALSE(denied.ok());
    EXPECT_EQ(denied.error().message, "The authorization was denied (access_denied).");
  }
}

// Each text is valid JSON with a wrong shape or value, so the parse result is used directly and
// the refusal must come from settingsFromJson, naming the field at fault.
TEST(OAuthRecords, MalformedSettingsAreRefusedByField) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"([])", "read the OAuth 2.0 settings: the settings must be an object"},
      {R"({"grantType":"implicit"})", "read the OAuth 2.0 settings: grantType is not a grant this client knows"},
      {R"({"grantType":"password","tokenUrl":3})", "read the OAuth 2.0 settings: tokenUrl must be text"},
      {R"({"grantType":"password","clientAuth":"header"})",
       "read the OAuth 2.0 settings: clientAuth must be basic or body"},
      {R"({"grantType":"password","extraParams":{}})", "read the OAuth 2.0 settings: extraParams must be a list"},
      {R"({"grantType":"password","extraParams":[{"name":"a","value":1}]})",
       "read the OAuth 2.0 settings: value must be text"},
  };
  for (const auto& c : cases) {
    auto settings = oauth::settingsFromJson(*json::parse(c.json));
    ASSERT_FALSE(settings.ok()) << c.json;
    EXPECT_EQ(settings.error().message, c.message);
  }
  auto read = oauth::settingsFromJson(*json::parse(
      R"({"grantType":"client_credentials","clientAuth":"body","extraParams":[{"name":"a","value":"1"},{"name":"","value":"x"}]})"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->clientAuth, oauth::ClientAuth::Body);
  // Two pairs go in and one comes out: an entry with an empty name is dropped without an error,
  // even when it has a value.
  EXPECT_EQ(read->extraParams, (percent::Pairs{{"a", "1"}}));
}

}  // namespace
}  // namespace zembra
