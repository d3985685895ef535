/*
 * Builds the Content-Security-Policy value and puts it into a response's headers. The index page
 * is scanned for inline scripts and the hash of each goes into script-src, so a browser runs an
 * inline script only if its text is exactly what was hashed. The policy therefore has to be built
 * from the same bytes that are served as the page.
 */
#include "app/policy.h"

#include <openssl/sha.h>

#include <vector>

#include "app/assets.h"
#include "base/base64.h"

namespace zembra::policy {
namespace {

// Matches just the bare tag; a script element with attributes, such as src, gets no hash.
constexpr std::string_view kOpen = "<script>";
constexpr std::string_view kClose = "</script>";

std::vector<std::string> inlineScriptHashes(std::string_view page) {
  std::vector<std::string> hashes;
  size_t at = 0;
  while ((at = page.find(kOpen, at)) != std::string_view::npos) {
    size_t start = at + kOpen.size();
    size_t end = page.find(kClose, start);
    // An unclosed script ends the scan, and the hashes found before it are kept.
    if (end == std::string_view::npos) break;
    std::string_view body = page.substr(start, end - start);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // The digest covers everything between the tags, white space and line breaks included, because
    // the browser hashes the same span.
    SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
    hashes.push_back("'sha256-" + base64::encode({reinterpret_cast<const char*>(digest), sizeof digest}) + "'");
    at = end + kClose.size();
  }
  return hashes;
}

}  // namespace

Result<std::string> contentSecurityPolicy(std::string_view indexPage, std::string_view webAppUrl) {
  std::string scripts = "script-src 'self'";
  for (const std::string& hash : inlineScriptHashes(indexPage)) scripts += " " + hash;
  const std::string directives[] = {
      "default-src 'self'",
      scripts,
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: blob:",
      "font-src 'self'",
      "connect-src 'self'",
      "worker-src 'self'",
      "frame-src " + std::string(webAppUrl),
      "object-src 'none'",
      "base-uri 'self'",
      "form-action 'none'",
      "frame-ancestors 'none'",
  };
  std::string policy;
  for (const std::string& directive : directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive;
  }
  return policy;
}

Result<std::string> contentSecurityPolicy(std::string_view webAppUrl) {
  const assets::File* index = assets::find("/index.html");
  if (!index) return plainError("read the embedded index page: file does not exist");
  return contentSecurityPolicy(index->bytes, webAppUrl);
}

void withPolicy(const std::string& policy, Headers& headers) {
  headers["Content-Security-Policy"] = policy;
  headers["X-Content-Type-Options"] = "nosniff";
}

}  // namespace zembra::policy
