/*
 * Runs the OAuth 2.0 exchanges that end in a token. Each public function checks the settings
 * first, sends its form fields to an endpoint through post, and hands failures back as Result
 * errors. requestToken, authorize and pollDevice leave it to tokenOf to read the token endpoint's
 * answer, while startDevice picks its members out here. Nothing is kept between calls: the caller
 * carries the DeviceAuthorization from startDevice to pollDevice, and the verifier, state and
 * listener of authorize live only as long as that call.
 */
#include "oauth/flows.h"

#include <condition_variable>
#include <mutex>

#include "base/crypto.h"
#include "base/percent.h"
#include "oauth/endpoint.h"
#include "oauth/loopback.h"
#include "send/explain.h"

namespace zembra::oauth {
namespace {

constexpr std::string_view kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";
// RFC 8628: a server that says "slow_down" wants five seconds more.
constexpr double kSlowDownSeconds = 5;
// However small an interval a server names, polls are at least this far apart.
constexpr double kShortestInterval = 0.02;

// Used for a cancel during the browser wait and between device polls, so both reach the caller
// with the same code and message.
Error cancelled() { return codedError(send::kCancelled, "The request was cancelled."); }

// Sleeps for `seconds` unless the context is cancelled first; false then.
bool pause(CancelToken& context, double seconds) {
  // The callback may run on another thread, so stop is only touched under the mutex. These locals
  // are declared before the hook and so outlive it.
  std::mutex mu;
  std::condition_variable woken;
  bool stop = false;
  CancelHook hook(context, [&] {
    std::lock_guard lock(mu);
    stop = true;
    woken.notify_all();
  });
  // Taken after the hook is made and released before it is destroyed, so the callback can get the
  // mutex at either end.
  std::unique_lock lock(mu);
  // The predicate is tested before sleeping and after each wake-up: a cancel that came before the
  // wait is not missed, and a spurious wake-up does not end the pause early.
  woken.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stop; });
  return !stop;
}

// Adds the pairs to an address that may already have a query or a fragment. The fragment is cut
// off first and put back last, because parameters behind a '#' would not be sent to the server.
// With b=2, "/auth?a=1#top" becomes "/auth?a=1&b=2#top", and "/auth" becomes "/auth?b=2".
std::string withQuery(std::string url, const percent::Pairs& pairs) {
  size_t hash = url.find('#');
  std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
  if (hash != std::string::npos) url.resize(hash);
  char separator = url.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [name, value] : pairs) {
    url += separator;
    url += percent::encode(name) + "=" + percent::encode(value);
    separator = '&';
  }
  return url + fragment;
}

// A missing member and one that is not a string both give an empty string, so callers need only
// test for empty.
std::string textMember(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  return member && member->isString() ? member->asString() : std::string();
}

// The result is longer than `bytes`, since base64 spends four characters on three bytes. A failure
// of the random source is passed on, so no flow starts with a weak or empty value.
Result<std::string> randomText(size_t bytes) {
  auto random = crypto::randomBytes(bytes);
  if (!random) return wrapError("start the authorization", std::move(random).error());
  return crypto::base64Url(*random);
}

}  // namespace

// The grant only decides the first form fields; the scope, the request and the reading of the
// answer are common to the three grants served here.
Result<Token> requestToken(CancelToken& context, send::Client& client, const Settings& settings) {
  if (auto ok = checkSettings(settings); !ok) return std::move(ok).error();
  percent::Pairs pairs;
  switch (settings.grant) {
    case Grant::ClientCredentials:
      pairs = {{"grant_type", "client_credentials"}};
      break;
    case Grant::Password:
      pairs = {{"grant_type", "password"}, {"username", settings.username}, {"password", settings.password}};
      break;
    case Grant::RefreshToken:
      pairs = {{"grant_type", "refresh_token"}, {"refresh_token", settings.refreshToken}};
      break;
    // Refused before any request is made, as these two need a user to approve them: authorize and
    // startDevice with pollDevice serve them.
    case Grant::AuthorizationCode:
    case Grant::DeviceCode:
      return codedError(kOAuthError, "This grant needs the browser: get its token from the Auth tab.");
  }
  if (!settings.scope.empty()) pairs.emplace_back("scope", settings.scope);
  auto answer = post(context, client, settings, Endpoint::Token, std::move(pairs));
  if (!answer) return std::move(answer).error();
  return tokenOf(*answer, settings);
}

// The order matters. The listener must be open before the browser is, because its port is part of
// the redirect address and the answer may come back at once. Only the SHA-256 of the verifier goes
// through the browser; the verifier itself is first sent in the token request, which proves that
// both come from the same client.
Result<Token> authorize(CancelToken& context, send::Client& client, const Settings& settings,
                        const OpenBrowser& openBrowser, std::chrono::steady_clock::duration wait) {
  if (auto ok = checkSettings(settings); !ok) return std::move(ok).error();
  auto verifier = randomText(32);  // 43 characters, as RFC 7636 asks at least
  if (!verifier) return std::move(verifier).error();
  auto state = randomText(16);
  if (!state) return std::move(state).error();
  auto listener = Loopback::open();
  if (!listener) return std::move(listener).error();
  // Kept as a copy because the listener is gone by the time of the exchange, which must name the
  // same redirect address as the authorization request.
  const std::string redirectUri = (*listener)->redirectUri();

  percent::Pairs query{{"response_type", "code"},
                       {"client_id", settings.clientId},
                       {"redirect_uri", redirectUri},
                       {"state", *state},
                       {"code_challenge", crypto::base64Url(crypto::sha256(*verifier))},
                       {"code_challenge_method", "S256"}};
  if (!settings.scope.empty()) query.emplace_back("scope", settings.scope);
  if (!settings.audience.empty()) query.emplace_back("audience", settings.audience);
  if (!settings.resource.empty()) query.emplace_back("resource", settings.resource);
  // Appended as they are, without a check for duplicates: a name already in the query is then sent
  // twice.
  for (const auto& pair : settings.extraParams) query.push_back(pair);
  if (!openBrowser) return plainError("open the browser: no opener");
  if (auto opened = openBrowser(withQuery(settings.authUrl, query)); !opened) return std::move(opened).error();

  // The deadline is counted from here, so time spent in openBrowser does not shorten the user's
  // wait.
  auto callback = (*listener)->wait(context, *state, std::chrono::steady_clock::now() + wait);
  listener->reset();  // closed before the code is exchanged: nothing listens any longer
  if (!callback) return callback.error().is(send::kCancelledSend) ? cancelled() : std::move(callback).error();
  // The state has already matched, so this is the server's own answer without a code. It is put in
  // the shape of an endpoint's answer so that refusal can word it like the others; when the server
  // named no error, "access_denied" stands in.
  if (callback->code.empty()) {
    Answer denied;
    denied.body = json::Object{{"error", callback->error.empty() ? "access_denied" : callback->error},
                               {"error_description", callback->errorDescription}};
    return refusal(denied, settings, Endpoint::Authorization);
  }
  percent::Pairs exchange{{"grant_type", "authorization_code"},
                          {"code", callback->code},
                          {"redirect_uri", redirectUri},
                          {"code_verifier", *verifier}};
  auto answer = post(context, client, settings, Endpoint::Token, std::move(exchange));
  if (!answer) return std::move(answer).error();
  return tokenOf(*answer, settings);
}

Result<DeviceAuthorization> startDevice(CancelToken& context, send::Client& client, const Settings& settings,
                                        const OpenBrowser& openBrowser) {
  if (auto ok = checkSettings(settings); !ok) return std::move(ok).error();
  percent::Pairs pairs;
  if (!settings.scope.empty()) pairs.emplace_back("scope", settings.scope);
  auto answer = post(context, client, settings, Endpoint::Device, std::move(pairs));
  if (!answer) return std::move(answer).error();
  DeviceAuthorization device;
  device.deviceCode = textMember(answer->body, "device_code");
  device.userCode = textMember(answer->body, "user_code");
  // Some servers spell it "verification_url".
  device.verificationUri = textMember(answer->body, "verification_uri");
  if (device.verificationUri.empty()) device.verificationUri = textMember(answer->body, "verification_url");
  device.verificationUriComplete = textMember(answer->body, "verification_uri_complete");
  const json::Value* expiresIn = answer->body.find("expires_in");
  const json::Value* interval = answer->body.find("interval");
  // Tested before the members are checked, so that a server's own error is reported rather than a
  // complaint about missing codes. An error member counts even with a status below 400.
  if (!answer->error().empty() || answer->status >= 400) return refusal(*answer, settings, Endpoint::Device);
  // The lifetime is required and must be above zero, since pollDevice takes its end from it. The
  // interval may be missing.
  if (device.deviceCode.empty() || device.userCode.empty() || !checkAddress(device.verificationUri, "").ok() ||
      !expiresIn || !expiresIn->toDouble() || *expiresIn->toDouble() <= 0)
    return codedError(kOAuthError,
                      "The device authorization endpoint's answer lacks the device code, the user code, the "
                      "verification address or the code's lifetime.");
  device.expiresIn = *expiresIn->toDouble();
  // Without a usable number the record's default of 5 seconds stays.
  if (interval && interval->toDouble()) device.interval = *interval->toDouble();
  // The page to approve at; the user code shown beside it is typed there
  // unless the complete address already carries it.
  std::string page =
      checkAddress(device.verificationUriComplete, "").ok() ? device.verificationUriComplete : device.verificationUri;
  if (openBrowser) (void)openBrowser(page);  // the address is shown too, so a browser that does not open costs nothing
  return device;
}

// Sleeps before each request, the first included, since the user cannot have approved yet. The
// loop ends with a token, an error, a cancel or the end of the code's lifetime.
Result<Token> pollDevice(CancelToken& context, send::Client& client, const Settings& settings,
                         const DeviceAuthorization& device) {
  if (auto ok = checkSettings(settings); !ok) return std::move(ok).error();
  // Measured on the steady clock, so a change of the system time neither cuts the polling short
  // nor prolongs it.
  const auto expiry =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(device.expiresIn));
  // An interval of 0 becomes 0.02, while 5 stays 5. Without the floor a zero interval would poll
  // in a tight loop.
  double interval = std::max(device.interval, kShortestInterval);
  while (true) {
    auto left = std::chrono::duration<double>(expiry - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    // Never sleeps past the expiry: with an interval of 5 and 3 seconds left it sleeps 3, and the
    // check below then ends the loop without another request.
    if (!pause(context, std::min(interval, left))) return cancelled();
    if (std::chrono::steady_clock::now() >= expiry) break;
    auto answer = post(context, client, settings, Endpoint::Token,
                       {{"grant_type", std::string(kDeviceGrant)}, {"device_code", device.deviceCode}});
    if (!answer) return std::move(answer).error();
    std::string error = answer->error();
    if (error == "authorization_pending") continue;
    if (error == "slow_down") {
      // The increase lasts for the rest of the polling: 5 seconds become 10 after one "slow_down"
      // and 15 after two.
      interval += kSlowDownSeconds;
      continue;
    }
    // Only the two answers above mean "ask again". Anything else, a token or a final refusal, is
    // for tokenOf to read.
    return tokenOf(*answer, settings);
  }
  return codedError(kOAuthError, "The device code expired before it was approved. Get a new token to try again.");
}

}  // namespace zembra::oauth
