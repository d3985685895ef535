/*
 * Turns account operations into HTTP requests and keeps the resulting session in the key ring, the
 * state they all share. Requests go through call, which reduces the outcome to parsed JSON or an
 * error. SignIn and VerifyCode finish in open, which stores a new session; Check asks the service
 * first and then writes back through replace or forget, which compare tokens before touching the
 * item. The mutex guards ring access only and is not held during a request. It is not recursive,
 * so read and save expect it to be held already, while load, replace, forget and open take it
 * themselves.
 */
#include "account/client.h"

#include <curl/curl.h>

#include "account/address.h"
#include "account/errors.h"
#include "account/http.h"
#include "base/text.h"
#include "json/parse.h"
#include "json/write.h"

namespace zembra::account {
namespace {

constexpr std::chrono::seconds kRefreshWindow{604800};  // 7 days
constexpr std::chrono::seconds kSignOutLimit{10};

json::Value textObject(std::initializer_list<std::pair<const char*, std::string_view>> members) {
  json::Object object;
  for (const auto& [key, value] : members) object.emplace_back(key, value);
  return object;
}

// The error record of a failure answer, when it has both members.
std::optional<Error> serviceError(const std::string& body) {
  auto value = json::parse(body);
  if (!value || !value->isObject()) return std::nullopt;
  auto code = readText(*value, "code");
  auto message = readText(*value, "message");
  // readText gives empty text for a missing or null member, so the emptiness tests are what reject
  // a record with only a code.
  if (!code || !message || code->empty() || message->empty()) return std::nullopt;
  return codedError(*code, *message);
}

}  // namespace

Result<std::unique_ptr<Client>> Client::New(std::string_view base, std::string_view version, std::string_view platform,
                                            std::shared_ptr<vault::Ring> ring, Clock now) {
  auto checked = TRY(checkBase(base));
  // Comes after the address check, so a refused address leaves no libcurl reference behind. Once
  // the client exists, its destructor gives the reference back.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return plainError("start the HTTP client");
  std::string agent = "Zembra Desktop/" + std::string(version) + " (" + std::string(platform) + ")";
  return std::unique_ptr<Client>(new Client(std::move(checked), std::move(agent), std::move(ring), std::move(now)));
}

Client::Client(std::string base, std::string agent, std::shared_ptr<vault::Ring> ring, Clock now)
    : base_(std::move(base)), agent_(std::move(agent)), ring_(std::move(ring)), now_(std::move(now)) {}

// Pairs the reference libcurl counts in New.
Client::~Client() { curl_global_cleanup(); }

Result<json::Value> Client::call(CancelToken& context, std::string_view method, std::string_view path,
                                 const std::string& token, const std::optional<json::Value>& body, Answer answer,
                                 std::chrono::milliseconds limit) {
  HttpRequest request;
  request.method = std::string(method);
  request.url = base_ + std::string(path);
  request.limit = limit;
  request.headers = {"User-Agent: " + agent_, "Accept: application/json", "X-Zembra-Client: bearer"};
  if (body) {
    request.body = json::write(*body);
    request.headers.push_back("Content-Type: application/json");
  }
  // An empty token means a request without a session, as when signing in or starting a code.
  if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);

  auto exchanged = exchange(context, request);
  if (!exchanged) {
    // Only a missing answer becomes "unreachable"; a request that could not be set up keeps its
    // own error.
    if (exchanged.error().is(kNoAnswer)) return unreachableError();
    return std::move(exchanged).error();
  }
  // Redirects are not followed, so a 302 lands here as a failure too.
  if (exchanged->status < 200 || exchanged->status > 299) {
    if (auto error = serviceError(exchanged->body)) return *std::move(error);
    return notUnderstoodError();
  }
  // Returns before parsing, so any 2xx answer counts as success whatever its body holds.
  if (answer == Answer::Ignored) return json::Value();
  auto parsed = json::parse(exchanged->body);
  if (!parsed || !(parsed->isObject() || parsed->isNull())) return notUnderstoodError();
  return std::move(parsed).value();
}

// A missing item, an unreadable session and an empty token all mean signed out. Any other ring
// failure is returned as an error, so that a ring that cannot be read is not mistaken for a
// signed-out user.
Result<std::optional<Session>> Client::read() {
  auto text = ring_->Get(std::string(kSessionItem));
  if (!text) {
    if (text.error().is(vault::kNotFound)) return std::optional<Session>();
    return std::move(text).error();
  }
  auto session = parseSession(*text);
  if (!session || session->token.empty()) return std::optional<Session>();
  return session;
}

Result<std::optional<Session>> Client::load() {
  std::lock_guard lock(mu_);
  return read();
}

Status Client::save(const Session& session) { return ring_->Set(std::string(kSessionItem), sessionText(session)); }

void Client::replace(const std::string& token, const Session& session) {
  std::lock_guard lock(mu_);
  auto stored = read();
  // A failed read is treated like a changed token: nothing is written.
  if (!stored || !stored->has_value() || (*stored)->token != token) return;
  // A failed write keeps the older session, which still signs the user in.
  (void)save(session);
}

Status Client::forget(const std::string& token) {
  std::lock_guard lock(mu_);
  auto stored = TRY(read());
  // Another token means a newer session took the place of this one, so leaving it alone counts as
  // success.
  if (!stored || stored->token != token) return {};
  return ring_->Delete(std::string(kSessionItem));
}

Result<User> Client::open(CancelToken& context, std::string_view path, const json::Value& body) {
  auto answer = TRY(call(context, "POST", path, {}, body, Answer::Wanted));
  auto token = readText(answer, "token");
  auto user = readUser(answer.find("user"));
  auto expiry = readExpiry(answer);
  // The readers return empty values for missing members, hence the tests for an empty token and
  // user id. A missing expiry is accepted.
  if (!token || !user || !expiry || token->empty() || user->id.empty()) return notUnderstoodError();

  Session session{*token, *expiry, *user};
  std::lock_guard lock(mu_);
  // No copy of the session is kept in memory, so a sign-in that cannot be stored is reported as
  // failed.
  if (!save(session)) return keychainError();
  return session.user;
}

Result<std::optional<User>> Client::Current() {
  auto session = TRY(load());
  if (!session) return std::optional<User>();
  return std::optional<User>(session->user);
}

// Asks the service who the user is, refreshes the token if its expiry is near, and stores whatever
// changed. Failures after the session was loaded fall back to the stored user, except a rejected
// session, which is removed, and a ring error during that removal, which is returned.
Result<std::optional<User>> Client::Check(CancelToken& context) {
  auto loaded = TRY(load());
  if (!loaded) return std::optional<User>();
  const Session stored = std::move(*loaded);

  auto answer = call(context, "GET", "/api/v1/auth/session", stored.token, std::nullopt, Answer::Wanted);
  if (!answer) {
    // Only this code signs the user out. Other errors, such as no connection or a garbled answer,
    // prove nothing about the session.
    if (answer.error().code == "unauthenticated") {
      TRY(forget(stored.token));
      return std::optional<User>();
    }
    return std::optional<User>(stored.user);
  }
  auto user = readUser(answer->find("user"));
  if (!user) return std::optional<User>(stored.user);

  Session checked = stored;
  // An answer without a user id must not overwrite the stored user with an empty one.
  if (!user->id.empty()) checked.user = *user;

  Instant now = Instant::from(now_());
  // With an expiry on the 10th at noon, a check at noon on the 4th refreshes, since the 10th is
  // before the 11th; one at noon on the 2nd does not. A session without an expiry is not
  // refreshed.
  if (!stored.expiresAt.isZero() && stored.expiresAt < now.plus(kRefreshWindow)) {
    auto refreshed = call(context, "POST", "/api/v1/auth/refresh", stored.token, std::nullopt, Answer::Wanted);
    // A failed or incomplete refresh is ignored, and the current token stays in use.
    if (refreshed) {
      auto token = readText(*refreshed, "token");
      auto expiry = readExpiry(*refreshed);
      if (token && expiry && !token->empty()) {
        checked.token = *token;
        checked.expiresAt = *expiry;
      }
    }
  }

  // Takes the old token, because that is what the ring still holds; after a refresh the new one
  // would match nothing and the update would be dropped.
  if (checked != stored) replace(stored.token, checked);
  return std::optional<User>(checked.user);
}

Result<User> Client::SignIn(CancelToken& context, std::string_view email, std::string_view password) {
  // The email is trimmed, but the password is sent exactly as given.
  return open(context, "/api/v1/auth/login", textObject({{"email", text::trim(email)}, {"password", password}}));
}

Result<Challenge> Client::StartCode(CancelToken& context, std::string_view email, std::string_view botToken) {
  auto body = textObject({{"email", text::trim(email)}, {"turnstileToken", botToken}});
  auto answer = TRY(call(context, "POST", "/api/v1/auth/email/start", {}, body, Answer::Wanted));
  auto id = readText(answer, "challengeId");
  if (!id || id->empty()) return notUnderstoodError();
  Challenge challenge{*id, 0};
  // The wait is optional: missing or null leaves 0, while a value that is not an integer fails the
  // call.
  if (const json::Value* wait = answer.find("resendAfterS"); wait && !wait->isNull()) {
    auto seconds = wait->toInt();
    if (!seconds) return notUnderstoodError();
    challenge.resendAfterSeconds = *seconds;
  }
  return challenge;
}

Result<User> Client::VerifyCode(CancelToken& context, std::string_view challengeId, std::string_view code,
                                std::string_view password) {
  return open(context, "/api/v1/auth/email/verify",
              textObject({{"challengeId", challengeId}, {"code", code}, {"password", password}}));
}

Status Client::SignOut(CancelToken& context) {
  // Loaded before the deletion, because the logout request needs the token. A failed load does not
  // stop the deletion.
  auto loaded = load();
  {
    // This scope releases the mutex before the logout request, which may take up to ten seconds
    // and would otherwise block other session operations.
    std::lock_guard lock(mu_);
    TRY(ring_->Delete(std::string(kSessionItem)));
  }
  if (loaded && loaded->has_value()) {
    // The service is told as a courtesy; the session is already gone here.
    (void)call(context, "POST", "/api/v1/auth/logout", (*loaded)->token, std::nullopt, Answer::Ignored, kSignOutLimit);
  }
  return {};
}

}  // namespace zembra::account
