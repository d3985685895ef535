// Low-level MD4 and MD5 are what NTLM and Digest are made of; OpenSSL 3
// keeps them for such uses.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "auth_servers.h"

#include <openssl/hmac.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <algorithm>
#include <map>

#include "base/base64.h"
#include "base/crypto.h"
#include "send/aws_signature.h"

namespace zembra::testing {
namespace {

// The Digest handler issues these same values in each challenge and compares what comes back with
// them, so it needs no state between requests.
constexpr std::string_view kNonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
constexpr std::string_view kOpaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
constexpr std::string_view kRealm = "zembra@test";
// Eight bytes, none of them zero, so the view built from the literal covers them all.
constexpr std::string_view kServerChallenge = "\x01\x23\x45\x67\x89\xab\xcd\xef";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string header(const Received& request, std::string_view name) {
  auto values = request.values(name);
  return values.empty() ? std::string() : values.front();
}

std::string denied(std::vector<std::pair<std::string, std::string>> headers = {}) {
  return answer(401, "denied", std::move(headers));
}

std::string welcome() { return answer(200, "welcome"); }

// Returns hex text. Any name other than exactly "SHA-256" is hashed with MD5.
std::string hashHex(std::string_view algorithm, std::string_view text) {
  if (algorithm == "SHA-256") return crypto::hex(crypto::sha256(text));
  unsigned char digest[MD5_DIGEST_LENGTH];
  MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return crypto::hex(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
}

// The parameters of a Digest authorisation: name=value or name="value", comma separated.
std::map<std::string, std::string> digestParameters(std::string_view text) {
  // Names are lowered and a repeated name keeps its last value. A quoted value runs to the next
  // quote, so a comma inside it survives: nc=00000001, uri="/a,b" gives nc as 00000001 and uri as
  // /a,b. Text without a further '=' ends the parse.
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
    size_t equals = text.find('=', at);
    if (equals == std::string_view::npos) break;
    std::string name = lower(text.substr(at, equals - at));
    at = equals + 1;
    std::string value;
    if (at < text.size() && text[at] == '"') {
      size_t close = text.find('"', at + 1);
      // Without a closing quote, close is npos and the count stays huge, so substr clamps it and
      // takes the rest of the text.
      value = std::string(text.substr(at + 1, close - at - 1));
      at = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      size_t comma = text.find(',', at);
      value = std::string(text.substr(at, comma - at));
      at = comma == std::string_view::npos ? text.size() : comma;
    }
    out[name] = value;
  }
  return out;
}

// Little-endian, with a zero high byte after each character: "ab" becomes 61 00 62 00. This holds
// for ASCII only.
std::string utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Returns the 16 raw bytes, not hex, because the result serves as a key or is compared with bytes
// from the wire.
std::string hmacMd5(std::string_view key, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
       bytes.size(), digest, &length);
  return std::string(reinterpret_cast<char*>(digest), length);
}

// Little-endian. The casts to unsigned char keep a byte of 0x80 or more from being sign-extended
// over the other half. The caller makes sure that both bytes exist.
uint16_t read16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}
// The upper half is widened to 32 bits before the shift, so its top bit never lands in the sign
// bit of an int.
uint32_t read32(std::string_view bytes, size_t at) { return read16(bytes, at) | uint32_t{read16(bytes, at + 2)} << 16; }

// A security buffer of an NTLM message: length, room and offset of a payload.
std::string_view field(std::string_view message, size_t at) {
  // The eight bytes are a length in the first two, the room in the next two, which is not read,
  // and an offset in the last four. Checking the offset first keeps the subtraction below from
  // wrapping. A buffer that points outside the message gives an empty view. The result points into
  // the message, which must outlive it.
  if (at + 8 > message.size()) return {};
  uint16_t length = read16(message, at);
  uint32_t offset = read32(message, at + 4);
  if (offset > message.size() || length > message.size() - offset) return {};
  return message.substr(offset, length);
}

void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}
void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value & 0xffff));
  put16(out, static_cast<uint16_t>(value >> 16));
}

// The challenge: unicode, NTLM, always sign, extended session security and
// target information (which makes clients answer with NTLMv2).
std::string challengeMessage(std::string_view domain) {
  // A fixed head of 48 bytes is followed by the target name and then the target information, both
  // found through offsets in the head. For "WORKGROUP" the name takes 18 bytes at offset 48, and
  // the information takes 2 + 2 + 18 + 4 = 26 bytes at offset 66.
  std::string target = utf16(domain);
  std::string info;
  put16(info, 2);  // MsvAvNbDomainName
  put16(info, static_cast<uint16_t>(target.size()));
  info += target;
  // The end marker is a pair of a 16-bit id and a 16-bit length, both zero, so one 32-bit zero
  // writes it.
  put32(info, 0);  // MsvAvEOL
  constexpr uint32_t kFlags = 0x00000001 | 0x00000004 | 0x00000200 | 0x00008000 | 0x00010000 | 0x00080000 | 0x00800000;
  // 8 signature, 4 type, 8 target buffer, 4 flags, 8 challenge, 8 reserved and 8 information
  // buffer make 48. A field added to the head must change this number too, or both offsets point
  // to the wrong place.
  constexpr uint32_t kHeadSize = 48;
  // The explicit length keeps the terminating zero, which belongs to the signature. Built from the
  // bare literal, the string would stop after seven bytes.
  std::string out("NTLMSSP\0", 8);
  put32(out, 2);
  put16(out, static_cast<uint16_t>(target.size()));
  put16(out, static_cast<uint16_t>(target.size()));
  put32(out, kHeadSize);
  put32(out, kFlags);
  out += kServerChallenge;
  out.append(8, '\0');
  put16(out, static_cast<uint16_t>(info.size()));
  put16(out, static_cast<uint16_t>(info.size()));
  put32(out, kHeadSize + static_cast<uint32_t>(target.size()));
  return out + target + info;
}

// Keeps the low byte of each pair, which reverses utf16 for ASCII. An odd last byte is dropped.
std::string fromUtf16(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += bytes[i];
  return out;
}

}  // namespace

// Both inner hashes enter the outer one as hex text, not as raw digests. The body takes no part in
// qop "auth".
std::string digestResponse(const DigestInput& in) {
  std::string ha1 =
      hashHex(in.algorithm, std::string(in.username) + ":" + std::string(in.realm) + ":" + std::string(in.password));
  std::string ha2 = hashHex(in.algorithm, std::string(in.method) + ":" + std::string(in.uri));
  return hashHex(in.algorithm, ha1 + ":" + std::string(in.nonce) + ":" + std::string(in.nc) + ":" +
                                   std::string(in.cnonce) + ":" + std::string(in.qop) + ":" + ha2);
}

Handler digestServer(std::string algorithm, std::string username, std::string password) {
  // Captures by copy, because the handler is called after digestServer has returned.
  return [=](const Received& request, Connection& connection) {
    std::string challenge = "Digest realm=\"" + std::string(kRealm) + "\", qop=\"auth\", algorithm=" + algorithm +
                            ", nonce=\"" + std::string(kNonce) + "\", opaque=\"" + std::string(kOpaque) + "\"";
    std::string authorization = header(request, "Authorization");
    if (!authorization.starts_with("Digest ")) {
      connection.write(denied({{"WWW-Authenticate", challenge}}));
      return;
    }
    auto p = digestParameters(std::string_view(authorization).substr(7));
    // A missing parameter reads as an empty string through operator[] and so fails its comparison.
    // The expected response is built from the server's own values and the request line; only nc
    // and cnonce come from the client. The uri must equal the whole target, query included.
    bool proven = p["username"] == username && p["realm"] == kRealm && p["nonce"] == kNonce && p["opaque"] == kOpaque &&
                  p["qop"] == "auth" && p["uri"] == request.target && lower(p["algorithm"]) == lower(algorithm) &&
                  p["response"] == digestResponse({algorithm, username, kRealm, password, request.method,
                                                   request.target, kNonce, p["nc"], p["cnonce"], "auth"});
    connection.write(proven ? welcome() : denied({{"WWW-Authenticate", challenge}}));
  };
}

std::string ntHash(std::string_view password) {
  std::string text = utf16(password);
  unsigned char digest[MD4_DIGEST_LENGTH];
  MD4(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// Only the user name is put in upper case. The domain goes in as given, so its case matters:
// "User" and "Domain" are hashed as "USERDomain" in UTF-16.
std::string ntlmV2Key(std::string_view password, std::string_view user, std::string_view domain) {
  std::string upper(user);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return hmacMd5(ntHash(password), utf16(upper) + utf16(domain));
}

// The blob is chosen by the client, so a server has to hash the very bytes it received after its
// own challenge.
std::string ntProof(std::string_view key, std::string_view serverChallenge, std::string_view blob) {
  return hmacMd5(key, std::string(serverChallenge) + std::string(blob));
}

Handler ntlmServer(std::string domain, std::string username, std::string password) {
  // The message type alone decides the step, and nothing is remembered between requests. That
  // works because the challenge is constant: the last message can be checked without knowing which
  // challenge was sent before.
  return [=](const Received& request, Connection& connection) {
    std::string authorization = header(request, "Authorization");
    if (!authorization.starts_with("NTLM ")) {
      connection.write(denied({{"WWW-Authenticate", "NTLM"}}));
      return;
    }
    auto message = base64::decode(std::string_view(authorization).substr(5));
    // Twelve bytes are the signature and the type, so the read at offset 8 stays inside the
    // message.
    if (!message || message->size() < 12 || message->compare(0, 8, std::string("NTLMSSP\0", 8)) != 0) {
      connection.write(answer(400, "bad message"));
      return;
    }
    uint32_t type = read32(*message, 8);
    if (type == 1) {
      // The status is still 401 here, since the handshake is only half done; the client answers on
      // the same connection.
      connection.write(denied({{"WWW-Authenticate", "NTLM " + base64::encode(challengeMessage(domain))}}));
      return;
    }
    // The type 3 message holds its security buffers at fixed places: the NT response at 20, the
    // domain at 28 and the user at 36.
    std::string_view response = field(*message, 20);
    std::string user = fromUtf16(field(*message, 36));
    std::string given = fromUtf16(field(*message, 28));
    // An NTLMv2 response is a 16-byte proof followed by the blob it covers. The size check comes
    // before the substr calls, which would throw on a response shorter than 16 bytes.
    bool proven =
        type == 3 && response.size() > 16 && user == username && given == domain &&
        ntProof(ntlmV2Key(password, user, given), kServerChallenge, response.substr(16)) == response.substr(0, 16);
    // A failed proof gets a 401 without WWW-Authenticate, so the client is not offered another
    // round.
    connection.write(proven ? welcome() : denied());
  };
}

Handler awsVerifier(std::string accessKey, std::string secretKey) {
  return [=](const Received& request, Connection& connection) {
    std::string authorization = header(request, "Authorization");
    // Takes the text from after the name up to the next comma, or to the end for the last part. A
    // missing part gives an empty string, which the checks below turn down.
    auto part = [&](std::string_view name) {
      size_t at = authorization.find(name);
      if (at == std::string::npos) return std::string();
      at += name.size();
      return authorization.substr(at, authorization.find(',', at) - at);
    };
    std::string credential = part("Credential="), signedHeaders = part("SignedHeaders="), given = part("Signature=");
    // AK/date/region/service/aws4_request
    std::vector<std::string> scope;
    // The condition is <= so that an empty piece still counts: an empty credential gives one empty
    // piece, and a trailing slash adds one. Five pieces are required before scope[2] and scope[3]
    // are used.
    for (size_t at = 0; at <= credential.size();) {
      size_t slash = credential.find('/', at);
      scope.push_back(credential.substr(at, slash - at));
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    if (!authorization.starts_with("AWS4-HMAC-SHA256 ") || scope.size() != 5 || scope[0] != accessKey) {
      connection.write(answer(403, "no signature"));
      return;
    }
    send::aws::Message message;
    message.method = request.method;
    std::string_view target = request.target;
    size_t question = target.find('?');
    message.path = target.substr(0, question);
    message.query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // Only the headers the client says it signed are gathered, so others, such as ones added on
    // the way out, do not disturb the result. A header that arrived several times is added once
    // for each value.
    for (size_t at = 0; at <= signedHeaders.size();) {
      size_t semicolon = signedHeaders.find(';', at);
      std::string name = signedHeaders.substr(at, semicolon - at);
      for (const std::string& value : request.values(name)) message.headers.push_back({name, value});
      if (semicolon == std::string::npos) break;
      at = semicolon + 1;
    }
    // A declared payload hash is used as it stands, which lets UNSIGNED-PAYLOAD take part in the
    // signature as a literal. Without the header, the body that arrived is hashed.
    std::string payload = header(request, "X-Amz-Content-Sha256");
    if (payload.empty()) payload = crypto::hex(crypto::sha256(request.body));
    // Region and service come from the client's own scope, so one verifier serves requests for any
    // region and service.
    send::aws::Credentials credentials{accessKey, secretKey, "", scope[2], scope[3]};
    auto canonical = send::aws::canonicalRequest(message, payload, scope[3]);
    bool proven = canonical.signedHeaders == signedHeaders &&
                  send::aws::signatureOf(canonical.request, header(request, "X-Amz-Date"), credentials) == given;
    connection.write(proven ? welcome() : answer(403, "signature does not match"));
  };
}

}  // namespace zembra::testing
