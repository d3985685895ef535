// The records of OAuth 2.0 that cross the bridge: the settings a token is got
// with (variables already filled), the token that comes back, and a device
// authorization in progress.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/percent.h"
#include "base/result.h"
#include "json/value.h"
#include "send/records.h"

namespace zembra::oauth {

// The code of the errors that say why no token came.
inline constexpr const char* kOAuthError = "oauth2";

enum class Grant { AuthorizationCode, ClientCredentials, Password, DeviceCode, RefreshToken };
enum class ClientAuth { Basic, Body };

struct Settings {
  Grant grant = Grant::ClientCredentials;
  std::string authUrl;
  std::string tokenUrl;
  std::string deviceUrl;
  std::string clientId;
  std::string clientSecret;
  std::string username;  // the password grant's resource owner
  std::string password;
  std::string scope;
  std::string audience;
  std::string resource;
  percent::Pairs extraParams;  // sent with the authorization and token requests
  ClientAuth clientAuth = ClientAuth::Basic;
  std::string refreshToken;  // the refresh grant's
};

struct Token {
  std::string accessToken;
  std::string refreshToken;  // empty when none was given
  std::string tokenType;
  std::optional<double> expiresIn;  // seconds, when the server said
  std::string scope;                // as granted, when the server said
  std::string raw;                  // the answer as received, its tokens masked
  int status = 0;
  double durationMs = 0;  // of the request that gave the token
  std::vector<send::Phase> phases;
};

struct DeviceAuthorization {
  std::string deviceCode;
  std::string userCode;
  std::string verificationUri;
  std::string verificationUriComplete;  // empty when the server gave none
  double expiresIn = 0;                 // seconds
  double interval = 5;                  // seconds between polls
};

// A malformed record is a plain error naming the field.
Result<Settings> settingsFromJson(const json::Value& value);
json::Value toJson(const Token& token);
Result<DeviceAuthorization> deviceFromJson(const json::Value& value);
json::Value toJson(const DeviceAuthorization& device);

}  // namespace zembra::oauth
