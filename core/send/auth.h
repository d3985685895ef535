// The authorisations the engine applies itself, grouped in one record of the
// request: Digest and NTLM answer the server's challenge through libcurl, and
// AWS Signature v4 signs each hop exactly as it is sent.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "base/result.h"
#include "json/value.h"

namespace zembra::send {

struct Auth {
  enum class Kind { Digest, Ntlm, AwsV4 };
  Kind kind = Kind::Digest;
  // Digest and NTLM.
  std::string username;
  std::string password;
  std::string domain;  // NTLM only; empty when the user name carries none
  // AWS Signature v4.
  std::string accessKey;
  std::string secretKey;
  std::string sessionToken;  // empty without temporary credentials
  std::string region;
  std::string service;
};

// The request's `auth` member; absent or null reads as none. A malformed
// record is a plain error naming the field.
Result<std::optional<Auth>> authFromJson(const json::Value* value);

// Sets libcurl's own challenge handling for Digest and NTLM; nothing for the
// other kinds.
void applyChallengeAuth(CURL* easy, const Auth& auth);

}  // namespace zembra::send
