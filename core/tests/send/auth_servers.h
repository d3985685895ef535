// Handlers for the engine's test server that check an authorisation the way a
// real server does: Digest (RFC 7616, qop "auth"), NTLM (NTLMv2 responses,
// as MS-NLMP describes them) and AWS Signature v4 recomputed from the bytes
// received. Each answers 200 "welcome" when the request proves the password.
#pragma once

#include <string>
#include <string_view>

#include "test_server.h"

namespace zembra::testing {

// Digest: the response a client must send, for the algorithm ("MD5" or "SHA-256").
struct DigestInput {
  std::string_view algorithm, username, realm, password, method, uri, nonce, nc, cnonce, qop;
};
std::string digestResponse(const DigestInput& input);

// 401 with a Digest challenge of `algorithm` until the request answers it.
Handler digestServer(std::string algorithm, std::string username, std::string password);

// NTLM: NTOWFv1 and NTOWFv2 of MS-NLMP, and the NTProofStr of an NTLMv2 response.
std::string ntHash(std::string_view password);
std::string ntlmV2Key(std::string_view password, std::string_view user, std::string_view domain);
std::string ntProof(std::string_view key, std::string_view serverChallenge, std::string_view blob);

// The three-message handshake on one connection; `domain` is what the server
// checks the response against.
Handler ntlmServer(std::string domain, std::string username, std::string password);

// Accepts a request whose AWS signature, recomputed from what arrived, matches.
Handler awsVerifier(std::string accessKey, std::string secretKey);

}  // namespace zembra::testing
