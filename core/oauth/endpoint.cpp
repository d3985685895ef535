/*
 * Runs one form POST to an OAuth token or device endpoint and turns the reply into a token or a
 * sentence for the user. post builds the form and the client's proof, sends it, and hands the
 * response to readAnswer, which accepts JSON or a form and yields a JSON object. An OAuth error in
 * such an object is still a successful Answer: tokenOf decides whether it holds a token and
 * otherwise asks refusal for the wording. Server text goes through quotedText before it enters a
 * message, and the answer kept for display has its token members masked. checkSettings belongs
 * before post, which does not check the settings itself.
 */
#include "oauth/endpoint.h"

#include <algorithm>

#include "base/base64.h"
#include "json/parse.h"
#include "json/write.h"
#include "send/url.h"

namespace zembra::oauth {
namespace {

constexpr std::string_view kMask = "••••";
// Counted in bytes, not characters; the ellipsis comes on top.
constexpr size_t kLongestDescription = 200;
constexpr std::string_view kTokenMembers[] = {"access_token", "refresh_token", "id_token", "device_code"};

Error oauthError(std::string message) { return codedError(kOAuthError, std::move(message)); }

std::string_view nameOf(Endpoint endpoint) {
  switch (endpoint) {
    case Endpoint::Authorization:
      return "The authorization endpoint";
    case Endpoint::Token:
      return "The token endpoint";
    case Endpoint::Device:
      return "The device authorization endpoint";
  }
  return "The server";
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Names are compared exactly, so the caller must spell the name with the case the response stores.
std::string headerValue(const std::vector<send::Header>& headers, std::string_view name) {
  for (const send::Header& header : headers)
    if (header.name == name) return header.value;
  return {};
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The secrets of this exchange, which the server's own words may echo.
std::vector<std::string_view> secretsOf(const Settings& settings) {
  // The views point into settings, which must outlive the list. Values under four bytes are left
  // out, since masking something like "a" would riddle ordinary words with masks.
  std::vector<std::string_view> secrets;
  for (std::string_view secret : {std::string_view(settings.clientSecret), std::string_view(settings.password),
                                  std::string_view(settings.refreshToken)})
    if (secret.size() >= 4) secrets.push_back(secret);
  return secrets;
}

// A server's text fit for a sentence of ours: one line, not too long, and
// none of our secrets in it.
std::string quotedText(std::string_view text, const Settings& settings) {
  // The order matters: secrets are masked before the text is cut, because a secret lying across
  // the cut would otherwise lose its tail, no longer match, and leave its first part readable.
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  for (std::string_view secret : secretsOf(settings)) {
    // The search resumes after the mask just written, so the loop ends even if a secret were to
    // match the mask itself.
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + kMask.size()))
      out.replace(at, secret.size(), kMask);
  }
  if (out.size() > kLongestDescription) {
    // Steps back while the first byte dropped is a UTF-8 continuation byte. With "é" at offsets
    // 199 and 200, byte 200 is a continuation, so the cut moves to 199 and the whole letter goes.
    size_t cut = kLongestDescription;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;  // not inside a character
    out = out.substr(0, cut) + "…";
  }
  return std::string(trimmed(out));
}

// A missing member and one that is not text both read as empty, so callers need only one test.
std::string textMember(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  return member && member->isString() ? member->asString() : std::string();
}

// Works on its own copy, so the caller's body keeps the real tokens. Only top-level, non-empty
// text members are replaced; an empty one stays visibly empty.
json::Value masked(json::Value body) {
  for (std::string_view key : kTokenMembers)
    if (json::Value* member = body.find(key); member && member->isString() && !member->asString().empty())
      *member = std::string(kMask);
  return body;
}

// A number of seconds, also when written as text ("3600"), as some servers do.
std::optional<double> secondsOf(const json::Value* value) {
  if (!value) return std::nullopt;
  if (auto number = value->toDouble()) return *number;
  if (value->isString()) {
    // The text is read as JSON, so "3600" gives 3600 while "soon" fails to parse and gives
    // nullopt, the same as a missing member.
    auto parsed = json::parse(value->asString());
    if (parsed && parsed->isNumber()) return parsed->toDouble();
  }
  return std::nullopt;
}

// Tests run from the outside in: a blocked redirect, then bytes that are not text, then a web
// page, and only then the body's format. An error status alone does not fail here if the body is
// an object, because its "error" member is needed by refusal.
Result<Answer> readAnswer(send::Response response, Endpoint endpoint) {
  Answer answer;
  answer.status = response.status;
  answer.durationMs = response.durationMs;
  answer.phases = std::move(response.phases);
  const std::string status = " (status " + std::to_string(response.status) + ")";
  if (!response.redirectBlocked.empty())
    return oauthError(std::string(nameOf(endpoint)) +
                      " sent the request on to another site, which is not given the client's credentials.");
  if (response.encoding != "utf-8")
    return oauthError(std::string(nameOf(endpoint)) + " answered with something that is not text" + status + ".");
  std::string type = lowerCase(headerValue(response.headers, "content-type"));
  std::string_view body = trimmed(response.body);
  // The leading "<" catches pages sent with a wrong or missing content type.
  if (type.find("html") != std::string::npos || body.starts_with("<"))
    return oauthError(std::string(nameOf(endpoint)) + " answered with a web page, not a token" + status +
                      ". Check its address.");
  if (type.find("application/x-www-form-urlencoded") != std::string::npos) {
    json::Value object{json::Object{}};
    // set replaces, so the last of several fields with one name wins. The values are all text,
    // which is why secondsOf also accepts text.
    for (auto& [name, value] : percent::decodeForm(body)) object.set(name, std::move(value));
    answer.body = std::move(object);
  } else {
    auto parsed = json::parse(body);
    if (!parsed || !parsed->isObject()) {
      if (response.status >= 400)
        return oauthError(std::string(nameOf(endpoint)) + " answered with status " + std::to_string(response.status) +
                          " and no explanation.");
      return oauthError(std::string(nameOf(endpoint)) + "'s answer is not JSON" + status + ".");
    }
    answer.body = std::move(parsed).value();
  }
  // The body is written anew from its masked copy, so raw has sorted members and no white space
  // between tokens, and a form answer shows up as JSON.
  answer.raw = json::write(masked(answer.body));
  return answer;
}

}  // namespace

// Empty also when the member is not text, so such an answer is judged by its status and
// access_token alone.
std::string Answer::error() const { return textMember(body, "error"); }

Status checkAddress(std::string_view url, std::string_view what) {
  auto parsed = send::parseUrl(url);
  // An empty address gets its own, shorter sentence, so this test has to come before the one on
  // the parsed result.
  if (url.empty()) return oauthError("Enter the " + std::string(what) + ".");
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https"))
    return oauthError("Enter the " + std::string(what) + " as a full http or https address.");
  return {};
}

// Stops at the first problem, so the order here is the order in which the user is asked to fix
// fields. The token URL and client ID are needed for each grant, the rest only for the grant that
// uses them.
Status checkSettings(const Settings& settings) {
  if (auto ok = checkAddress(settings.tokenUrl, "token URL"); !ok) return ok;
  if (settings.grant == Grant::AuthorizationCode)
    if (auto ok = checkAddress(settings.authUrl, "authorization URL"); !ok) return ok;
  if (settings.grant == Grant::DeviceCode)
    if (auto ok = checkAddress(settings.deviceUrl, "device authorization URL"); !ok) return ok;
  if (trimmed(settings.clientId).empty()) return oauthError("Enter the client ID.");
  if (settings.grant == Grant::Password && trimmed(settings.username).empty())
    return oauthError("Enter the user name the token is for.");
  if (settings.grant == Grant::RefreshToken && settings.refreshToken.empty())
    return oauthError("There is no refresh token to get a new token with. Get a new token instead.");
  return {};
}

Result<Answer> post(CancelToken& context, send::Client& client, const Settings& settings, Endpoint endpoint,
                    percent::Pairs pairs) {
  send::Request request;
  request.method = "POST";
  // Callers must pass Token or Device: any other value goes to the device URL.
  request.url = endpoint == Endpoint::Token ? settings.tokenUrl : settings.deviceUrl;
  request.hasSecrets = true;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  // A confidential client proves itself with a Basic header of its form-encoded
  // id and secret (RFC 6749, 2.3.1) or with both in the body; a public one
  // only names itself.
  const bool basic = settings.clientAuth == ClientAuth::Basic && !settings.clientSecret.empty();
  if (basic) {
    std::string credentials = percent::encode(settings.clientId) + ":" + percent::encode(settings.clientSecret);
    request.headers.push_back({"Authorization", "Basic " + base64::encode(credentials)});
  } else {
    // A client set to Basic but without a secret also comes here and sends just its client_id.
    // With a Basic header neither value is added to the form.
    pairs.emplace_back("client_id", settings.clientId);
    if (!settings.clientSecret.empty()) pairs.emplace_back("client_secret", settings.clientSecret);
  }
  if (!settings.audience.empty()) pairs.emplace_back("audience", settings.audience);
  if (!settings.resource.empty()) pairs.emplace_back("resource", settings.resource);
  for (const auto& pair : settings.extraParams) pairs.push_back(pair);
  request.body = percent::encodeForm(pairs);
  auto response = client.Send(context, std::move(request));
  // When no response came at all, the engine's own error is passed on unchanged.
  if (!response) return std::move(response).error();
  return readAnswer(std::move(response).value(), endpoint);
}

Error refusal(const Answer& answer, const Settings& settings, Endpoint endpoint) {
  std::string error = answer.error();
  // The description and the displayed code are cleaned, but the comparisons below use the raw
  // error, since masking or cutting could change it.
  std::string description = quotedText(textMember(answer.body, "error_description"), settings);
  std::string code = error.empty() ? "" : " (" + quotedText(error, settings) + ")";
  std::string sentence;
  if (error == "invalid_client") {
    sentence = std::string(nameOf(endpoint)) + " did not accept the client ID or secret" + code + ".";
  } else if (error == "invalid_grant") {
    sentence = std::string(nameOf(endpoint)) + " did not accept the grant" + code +
               ": the code, password or refresh token is wrong or has expired.";
  } else if (error == "invalid_scope") {
    sentence = std::string(nameOf(endpoint)) + " did not accept the scope" + code + ".";
  } else if (error == "unauthorized_client" || error == "unsupported_grant_type") {
    sentence = "This client may not get tokens this way" + code + ".";
  } else if (error == "access_denied") {
    sentence = "The authorization was denied" + code + ".";
  } else if (error == "expired_token") {
    sentence = "The device code expired before it was approved.";
  } else if (!error.empty()) {
    // Codes without a sentence of their own land here: "slow_down" from the token endpoint gives
    // "The token endpoint refused the request (slow_down)."
    sentence = std::string(nameOf(endpoint)) + " refused the request" + code + ".";
  } else if (answer.status >= 400) {
    sentence = std::string(nameOf(endpoint)) + " answered with status " + std::to_string(answer.status) + ".";
  } else {
    // Reached with no error and a status below 400, which from tokenOf means that access_token was
    // missing, empty or not text.
    sentence = std::string(nameOf(endpoint)) + "'s answer has no access_token.";
  }
  if (!description.empty()) sentence += " The server said: “" + description + "”.";
  return oauthError(std::move(sentence));
}

Result<Token> tokenOf(const Answer& answer, const Settings& settings) {
  std::string accessToken = textMember(answer.body, "access_token");
  // Any one of the three is enough to refuse: an answer with status 200 and an "error" member is
  // turned down even if it also carries an access_token.
  if (!answer.error().empty() || answer.status >= 400 || accessToken.empty())
    return refusal(answer, settings, Endpoint::Token);
  Token token;
  token.accessToken = std::move(accessToken);
  token.refreshToken = textMember(answer.body, "refresh_token");
  token.tokenType = textMember(answer.body, "token_type");
  // Stays nullopt when the server gives no usable lifetime, which keeps "unknown" apart from a
  // lifetime of 0.
  token.expiresIn = secondsOf(answer.body.find("expires_in"));
  token.scope = textMember(answer.body, "scope");
  token.raw = answer.raw;
  token.status = answer.status;
  token.durationMs = answer.durationMs;
  token.phases = answer.phases;
  return token;
}

}  // namespace zembra::oauth
