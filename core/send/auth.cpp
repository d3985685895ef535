/*
 * Turns a request's JSON auth record into an Auth and sets libcurl up to answer Digest or NTLM
 * challenges with it. An absent or null value gives an empty optional, a malformed one an error
 * prefixed by badAuth, a good one a filled record. applyChallengeAuth puts such a record on an
 * easy handle, which it leaves untouched for AwsV4.
 */
#include "send/auth.h"

namespace zembra::send {
namespace {

Error badAuth(std::string_view what) { return plainError("read the request: auth " + std::string(what)); }

}  // namespace

Result<std::optional<Auth>> authFromJson(const json::Value* value) {
  if (!value || value->isNull()) return std::optional<Auth>();
  Auth auth;
  if (!value->isObject()) return badAuth("must be an object");
  std::string type;
  if (auto read = json::readText(*value, "type", type); !read) return badAuth(read.error().message);
  if (type == "digest") {
    auth.kind = Auth::Kind::Digest;
  } else if (type == "ntlm") {
    auth.kind = Auth::Kind::Ntlm;
  } else if (type == "awsv4") {
    auth.kind = Auth::Kind::AwsV4;
  } else {
    // The match is exact, so an empty type or "Digest" ends here and Auth's default kind is not
    // taken up silently.
    return badAuth("type must be digest, ntlm or awsv4");
  }
  struct Field {
    std::string_view key;
    std::string& into;
  };
  // Each row holds a reference into auth, so the loop fills the record in place and the move out
  // must come after it.
  const Field fields[] = {{"username", auth.username},   {"password", auth.password},
                          {"domain", auth.domain},       {"accessKey", auth.accessKey},
                          {"secretKey", auth.secretKey}, {"sessionToken", auth.sessionToken},
                          {"region", auth.region},       {"service", auth.service}};
  for (const Field& field : fields)
    if (auto read = json::readText(*value, field.key, field.into); !read) return badAuth(read.error().message);
  return std::optional<Auth>(std::move(auth));
}

void applyChallengeAuth(CURL* easy, const Auth& auth) {
  // The else below treats whatever is not Digest as NTLM, so AwsV4 has to leave first.
  if (auth.kind != Auth::Kind::Digest && auth.kind != Auth::Kind::Ntlm) return;
  if (auth.kind == Auth::Kind::Digest) {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_DIGEST));
    curl_easy_setopt(easy, CURLOPT_USERNAME, auth.username.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NTLM));
    // libcurl copies the text: "DOMAIN\user" is how it takes a domain.
    std::string user = auth.domain.empty() ? auth.username : auth.domain + "\\" + auth.username;
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
    // NTLM authenticates a connection, which HTTP/2 shares between requests.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  }
  curl_easy_setopt(easy, CURLOPT_PASSWORD, auth.password.c_str());
}

}  // namespace zembra::send
