/*
 * Plays the authorization server over HTTP on a thread of its own while the test inspects the
 * results from another. A code stored by authorize, or a device code stored by device, is traded
 * at token for an access token, and resource accepts that token until it expires. httplib runs the
 * handlers on worker threads, so the codes, tokens, counter and recorded calls are shared state
 * behind mu_. The authorize, token and device handlers hold that lock for their whole run, and the
 * helpers clientProven, scopeAllowed and issue count on it. The lock is not recursive, so resource
 * leaves the locking to accepts.
 */
#include "oauth_server.h"

#include "base/base64.h"
#include "base/crypto.h"
#include "base/percent.h"
#include "json/value.h"
#include "json/write.h"

namespace zembra::testing {
namespace {

// A missing parameter and an empty one both come back as an empty string, so the handlers treat
// them alike.
std::string form(const httplib::Request& request, const std::string& name) {
  return request.has_param(name) ? request.get_param_value(name) : std::string();
}

// Empty pieces are skipped: "read  write" with two spaces still gives two words, and empty text
// gives none.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at);
    // Without a further space the count is npos - at, which substr cuts to what is left of the
    // text.
    if (space != at) out.push_back(text.substr(at, space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  return out;
}

}  // namespace

void oauthError(httplib::Response& response, int status, const std::string& error, const std::string& description) {
  response.status = status;
  response.set_content(json::write(json::Object{{"error", error}, {"error_description", description}}),
                       "application/json");
}

OAuthServer::OAuthServer(OAuthServerOptions options) : options_(std::move(options)) {
  server_.Get("/authorize", [this](const auto& request, auto& response) { authorize(request, response); });
  server_.Post("/token", [this](const auto& request, auto& response) { token(request, response); });
  server_.Post("/device", [this](const auto& request, auto& response) { device(request, response); });
  server_.Get("/resource", [this](const auto& request, auto& response) { resource(request, response); });
  server_.set_tcp_nodelay(true);  // small answers go out at once, not after the delayed ACK
  // Bound before the thread starts, so port_ is set before anything can read it; the system picks
  // a free port.
  port_ = server_.bind_to_any_port("127.0.0.1");
  // listen_after_bind blocks until stop(), hence the thread. The wait below lets a test connect as
  // soon as the constructor returns, and lets stop() find a running server.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

OAuthServer::~OAuthServer() {
  // Stopping comes first: it makes listen_after_bind return, and without that the join would wait
  // for ever.
  server_.stop();
  thread_.join();
}

// Needs no lock, since port_ never changes after the constructor; device calls this while it holds
// mu_.
std::string OAuthServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Stays in force for later requests until it is set again; a handler already holding the lock
// finishes under the old setting.
void OAuthServer::misbehave(Misbehaviour misbehaviour) {
  std::lock_guard lock(mu_);
  misbehaviour_ = misbehaviour;
}

// Returns a copy made under the lock, so the caller can read it while handlers go on appending.
std::vector<TokenCall> OAuthServer::tokenCalls() const {
  std::lock_guard lock(mu_);
  return tokenCalls_;
}

std::vector<std::string> OAuthServer::redirects() const {
  std::lock_guard lock(mu_);
  return redirects_;
}

// Takes mu_ itself, so it must not be called with the lock held. Expired tokens stay in the map
// and fail on the time alone.
bool OAuthServer::accepts(const std::string& token) const {
  std::lock_guard lock(mu_);
  auto found = accessTokens_.find(token);
  return found != accessTokens_.end() && found->second > std::chrono::steady_clock::now();
}

// An empty scope has no words and passes; "read admin" fails on its second word.
bool OAuthServer::scopeAllowed(const std::string& scope) const {
  for (const std::string& word : words(scope))
    if (!options_.scopes.contains(word)) return false;
  return true;
}

void OAuthServer::authorize(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mu_);
  std::string redirect = form(request, "redirect_uri");
  // Recorded before any check, so redirects() lists refused addresses too.
  redirects_.push_back(redirect);
  // Loopback redirects of any port are allowed (RFC 8252, 7.3); nothing else.
  if (!redirect.starts_with("http://127.0.0.1:") || !redirect.ends_with("/callback")) {
    response.status = 400;
    response.set_content("<html><body>Unregistered redirect address</body></html>", "text/html");
    return;
  }
  std::string state = form(request, "state");
  // Errors go back through the browser, which is why the redirect address is checked first. The
  // state is encoded here, but the query must arrive already encoded.
  auto back = [&](std::string query) {
    response.status = 302;
    response.set_header("Location", redirect + "?" + query + "&state=" + percent::encode(state));
  };
  if (misbehaviour_ == Misbehaviour::DenyConsent)
    return back("error=access_denied&error_description=The%20user%20said%20no");
  // A SHA-256 hash has 32 bytes, or 256 bits; at 6 bits a character, unpadded base64url needs 43
  // characters.
  if (form(request, "response_type") != "code" || form(request, "client_id") != options_.clientId ||
      form(request, "code_challenge_method") != "S256" || form(request, "code_challenge").size() != 43)
    return back("error=invalid_request");
  if (!scopeAllowed(form(request, "scope"))) return back("error=invalid_scope");
  // One counter numbers codes, tokens and device codes alike, so after "code-1" the next token is
  // "access-2".
  std::string code = "code-" + std::to_string(++issued_);
  // With RegisteredOther the browser still returns to the real address, and the mismatch shows
  // only when token compares the redirects.
  codes_[code] = {form(request, "code_challenge"),
                  misbehaviour_ == Misbehaviour::RegisteredOther ? "http://127.0.0.1:1/callback" : redirect,
                  form(request, "scope")};
  back("code=" + code);
}

// A Basic header replaces whatever the form says. On false the 401 is already written, so callers
// must return at once.
bool OAuthServer::clientProven(const httplib::Request& request, httplib::Response& response) {
  std::string id = form(request, "client_id"), secret = form(request, "client_secret");
  std::string authorization = request.get_header_value("Authorization");
  if (authorization.starts_with("Basic ")) {
    auto decoded = base64::decode(authorization.substr(6));
    std::string pair = decoded ? *decoded : "";
    size_t colon = pair.find(':');
    // Both halves are form-encoded before they are joined, so a colon inside the ID arrives as %3A
    // and the first plain colon is the separator.
    id = percent::decode(pair.substr(0, colon), percent::PlusIs::Space);
    secret = colon == std::string::npos ? "" : percent::decode(pair.substr(colon + 1), percent::PlusIs::Space);
  }
  if (id == options_.clientId && secret == options_.clientSecret) return true;
  std::string description = misbehaviour_ == Misbehaviour::EchoSecret
                                ? "Client authentication failed for secret " + secret + "."
                                : "Client authentication failed.";
  oauthError(response, 401, "invalid_client", description);
  return false;
}

// The caller must hold mu_. The two misbehaving answers return before a token is stored, and go
// out with httplib's default status of 200.
void OAuthServer::issue(httplib::Response& response, const std::string& scope) {
  if (misbehaviour_ == Misbehaviour::WebPage) {
    response.set_content("<!doctype html><html><body><h1>Sign in</h1></body></html>", "text/html");
    return;
  }
  if (misbehaviour_ == Misbehaviour::NoAccessToken) {
    response.set_content(R"({"token_type":"Bearer","expires_in":60})", "application/json");
    return;
  }
  int number = ++issued_;
  std::string access = "access-" + std::to_string(number), refresh = "refresh-" + std::to_string(number);
  // The lifetime may be a fraction of a second, and the clock's whole-number duration takes a
  // double only through the cast. A steady clock keeps expiry independent of changes to the system
  // time.
  accessTokens_[access] =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(options_.lifetimeSeconds));
  refreshTokens_.insert(refresh);
  response.set_content(json::write(json::Object{{"access_token", access},
                                                {"token_type", "Bearer"},
                                                {"expires_in", json::millis(options_.lifetimeSeconds)},
                                                {"refresh_token", refresh},
                                                {"scope", scope}}),
                       "application/json");
}

void OAuthServer::token(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mu_);
  TokenCall call;
  for (const auto& [name, value] : request.params) call.form[name] = value;
  call.authorization = request.get_header_value("Authorization");
  // Recorded before authentication, so tokenCalls() also shows the requests that are refused.
  tokenCalls_.push_back(call);
  if (!clientProven(request, response)) return;
  std::string grant = form(request, "grant_type"), scope = form(request, "scope");
  if (!scopeAllowed(scope)) return oauthError(response, 400, "invalid_scope", "The scope is not one of this client's.");
  if (grant == "client_credentials") return issue(response, scope);
  if (grant == "password") {
    if (form(request, "username") != options_.username || form(request, "password") != options_.password)
      return oauthError(response, 400, "invalid_grant", "The user name or password is wrong.");
    return issue(response, scope);
  }
  if (grant == "refresh_token") {
    // erase both checks and uses up the token, so a second use finds nothing; issue hands out a
    // new one.
    if (refreshTokens_.erase(form(request, "refresh_token")) == 0)
      return oauthError(response, 400, "invalid_grant", "Unknown refresh token.");
    return issue(response, scope);
  }
  if (grant == "authorization_code") {
    auto found = codes_.find(form(request, "code"));
    if (found == codes_.end()) return oauthError(response, 400, "invalid_grant", "Unknown code.");
    // Copied because the erase ends the entry. Erasing before the checks means that a failed
    // exchange uses up the code as well.
    Code code = found->second;
    codes_.erase(found);  // a code is good once
    if (code.redirect != form(request, "redirect_uri"))
      return oauthError(response, 400, "invalid_grant", "The redirect_uri does not match the one registered.");
    if (crypto::base64Url(crypto::sha256(form(request, "code_verifier"))) != code.challenge)
      return oauthError(response, 400, "invalid_grant", "The PKCE verifier does not match.");
    // The scope granted is the one stored at authorization, not the one in this request.
    return issue(response, code.scope);
  }
  if (grant == "urn:ietf:params:oauth:grant-type:device_code") {
    auto found = devices_.find(form(request, "device_code"));
    if (found == devices_.end()) return oauthError(response, 400, "invalid_grant", "Unknown device code.");
    if (misbehaviour_ == Misbehaviour::DenyDevice) return oauthError(response, 400, "access_denied", "");
    // With pendingPolls at 2, the counts 0 and 1 are answered as pending and the third poll, at 2,
    // gets the token. A negative value never reaches the count.
    if (options_.pendingPolls < 0 || found->second.polls++ < options_.pendingPolls)
      return oauthError(response, 400, "authorization_pending", "");
    devices_.erase(found);
    return issue(response, scope);
  }
  oauthError(response, 400, "unsupported_grant_type", "");
}

// No route serves the verification address: approval comes from the number of polls counted in
// token.
void OAuthServer::device(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mu_);
  if (!clientProven(request, response)) return;
  std::string code = "device-" + std::to_string(++issued_);
  devices_[code] = {};
  response.set_content(json::write(json::Object{{"device_code", code},
                                                {"user_code", "WDJB-MJHT"},
                                                {"verification_uri", url("/device/verify")},
                                                {"expires_in", json::millis(options_.deviceLifetime)},
                                                {"interval", json::millis(options_.deviceInterval)}}),
                       "application/json");
}

void OAuthServer::resource(const httplib::Request& request, httplib::Response& response) {
  std::string authorization = request.get_header_value("Authorization");
  // A Bearer header wins over the access_token parameter; 7 is the length of "Bearer " with its
  // space.
  std::string token = authorization.starts_with("Bearer ") ? authorization.substr(7) : form(request, "access_token");
  if (!accepts(token)) {
    response.status = 401;
    response.set_content(R"({"ok":false})", "application/json");
    return;
  }
  response.set_content(R"({"ok":true})", "application/json");
}

}  // namespace zembra::testing
