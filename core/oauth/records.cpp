/*
 * Turns the OAuth 2.0 records into JSON and back, checking what comes in. The readers stop at the
 * first problem and return an error instead of a half-filled record, while the writers cannot
 * fail. Settings are only read and tokens only written; a device authorization goes both ways, so
 * its reader and writer must agree on their keys.
 */
#include "oauth/records.h"

namespace zembra::oauth {
namespace {

// Puts the same opening before each settings error, so the callers pass only what is wrong.
Error bad(std::string_view what) { return plainError("read the OAuth 2.0 settings: " + std::string(what)); }

// Names are compared exactly, case included. An empty name matches none of them and is refused, so
// the default grant of Settings is never used silently.
Result<Grant> grantOf(std::string_view name) {
  if (name == "authorization_code") return Grant::AuthorizationCode;
  if (name == "client_credentials") return Grant::ClientCredentials;
  if (name == "password") return Grant::Password;
  if (name == "device_code") return Grant::DeviceCode;
  if (name == "refresh_token") return Grant::RefreshToken;
  return bad("grantType is not a grant this client knows");
}

}  // namespace

// Checks the form of the record, not whether it suffices for its grant: a token address left empty
// is no error here.
Result<Settings> settingsFromJson(const json::Value& value) {
  if (!value.isObject()) return bad("the settings must be an object");
  Settings settings;
  // Read as text like the rest and turned into their enum values once the loop is done.
  std::string grant, clientAuth;
  struct Field {
    std::string_view key;
    std::string& into;
  };
  // Each entry refers to the string it fills, in `settings` or one of the two locals, so a new
  // text setting needs just one more row. The table must not outlive those strings.
  const Field fields[] = {{"grantType", grant},
                          {"authUrl", settings.authUrl},
                          {"tokenUrl", settings.tokenUrl},
                          {"deviceUrl", settings.deviceUrl},
                          {"clientId", settings.clientId},
                          {"clientSecret", settings.clientSecret},
                          {"username", settings.username},
                          {"password", settings.password},
                          {"scope", settings.scope},
                          {"audience", settings.audience},
                          {"resource", settings.resource},
                          {"clientAuth", clientAuth},
                          {"refreshToken", settings.refreshToken}};
  for (const Field& field : fields)
    if (auto read = json::readText(value, field.key, field.into); !read) return bad(read.error().message);
  auto parsed = grantOf(grant);
  if (!parsed) return std::move(parsed).error();
  settings.grant = *parsed;
  // Empty is accepted and means basic; any other unknown word is refused rather than quietly taken
  // for basic.
  if (clientAuth != "" && clientAuth != "basic" && clientAuth != "body") return bad("clientAuth must be basic or body");
  settings.clientAuth = clientAuth == "body" ? ClientAuth::Body : ClientAuth::Basic;
  // A missing member and a null both mean that there are no extra parameters.
  if (const json::Value* extra = value.find("extraParams"); extra && !extra->isNull()) {
    if (!extra->isArray()) return bad("extraParams must be a list");
    for (const json::Value& row : extra->asArray()) {
      if (!row.isObject()) return bad("each extra parameter must be an object");
      std::string name, text;
      if (auto read = json::readText(row, "name", name); !read) return bad(read.error().message);
      if (auto read = json::readText(row, "value", text); !read) return bad(read.error().message);
      // Rows without a name are dropped, but only after both members are read, so a malformed
      // value is still reported. Order and repeated names are kept.
      if (!name.empty()) settings.extraParams.emplace_back(std::move(name), std::move(text));
    }
  }
  return settings;
}

// The access and refresh tokens are written in full; no masking is done here, and `raw` is passed
// on as it stands.
json::Value toJson(const Token& token) {
  json::Array phases;
  for (const send::Phase& phase : token.phases)
    phases.push_back(json::Object{{"name", phase.name}, {"ms", json::millis(phase.ms)}});
  // Null tells "the server did not say" apart from a lifetime of zero.
  json::Value expiresIn = token.expiresIn ? json::Value(json::millis(*token.expiresIn)) : json::Value(nullptr);
  return json::Object{{"accessToken", token.accessToken},
                      {"refreshToken", token.refreshToken},
                      {"tokenType", token.tokenType},
                      {"expiresIn", std::move(expiresIn)},
                      {"scope", token.scope},
                      {"raw", token.raw},
                      {"status", token.status},
                      {"durationMs", json::millis(token.durationMs)},
                      {"phases", std::move(phases)}};
}

// Reads what toJson below wrote, once the caller hands it back for polling. Any fault gives the
// same message, without naming the member.
Result<DeviceAuthorization> deviceFromJson(const json::Value& value) {
  auto refuse = [] { return plainError("read the device authorization: it must carry its codes and times"); };
  if (!value.isObject()) return refuse();
  DeviceAuthorization device;
  // Only the first entry spells out the pair type; the others take it from there.
  for (auto [key, into] : {std::pair<std::string_view, std::string*>{"deviceCode", &device.deviceCode},
                           {"userCode", &device.userCode},
                           {"verificationUri", &device.verificationUri},
                           {"verificationUriComplete", &device.verificationUriComplete}}) {
    const json::Value* member = value.find(key);
    // All four must be present as strings. An address may be empty, as the complete one is when
    // the server gave none, but its key may not be missing.
    if (!member || !member->isString()) return refuse();
    *into = member->asString();
  }
  const json::Value* expiresIn = value.find("expiresIn");
  const json::Value* interval = value.find("interval");
  // The interval is required here, unlike in the server's answer, because startDevice has already
  // put the default in.
  if (!expiresIn || !expiresIn->toDouble() || !interval || !interval->toDouble()) return refuse();
  device.expiresIn = *expiresIn->toDouble();
  device.interval = *interval->toDouble();
  // An interval of 0 passes, as pollDevice raises it to its own minimum. A lifetime of 0 does not,
  // since there would be no time to poll.
  if (device.deviceCode.empty() || device.expiresIn <= 0 || device.interval < 0) return refuse();
  return device;
}

// The keys are those deviceFromJson reads, not the server's spelling: "deviceCode" here is
// "device_code" in the endpoint's answer. Renaming one means changing both functions.
json::Value toJson(const DeviceAuthorization& device) {
  return json::Object{{"deviceCode", device.deviceCode},
                      {"userCode", device.userCode},
                      {"verificationUri", device.verificationUri},
                      {"verificationUriComplete", device.verificationUriComplete},
                      {"expiresIn", json::millis(device.expiresIn)},
                      {"interval", json::millis(device.interval)}};
}

}  // namespace zembra::oauth
