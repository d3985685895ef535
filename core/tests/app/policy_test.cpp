/*
 * Checks the content security policy built for a page, the headers that carry it, and the lookup
 * and media types of the embedded assets. The policy tests compute their expected script hashes
 * with OpenSSL and compare them with the script-src part of the policy text. One of them runs on
 * the embedded index page itself, so a change in its number of inline scripts shows up here.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <regex>
#include <vector>

#include "app/assets.h"
#include "app/policy.h"
#include "base/base64.h"

namespace zembra::policy {
namespace {

// Captures what follows "script-src " up to the next semicolon. A policy without that directive
// records a failure and gives an empty string.
std::string scriptSources(const std::string& policy) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(policy, match, std::regex("script-src ([^;]*)")));
  return match[1];
}

std::string hashOf(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The 32 raw digest bytes are encoded, not their hex form, and passed with their size because a
  // digest may contain zero bytes.
  return "'sha256-" + base64::encode({reinterpret_cast<const char*>(digest), sizeof digest}) + "'";
}

TEST(Policy, DirectivesInOrder) {
  auto policy = contentSecurityPolicy("<html></html>", "https://web.example");
  ASSERT_TRUE(policy.ok());
  EXPECT_EQ(*policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
            "font-src 'self'; connect-src 'self'; worker-src 'self'; frame-src https://web.example; "
            "object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'");
}

// Only attribute-less inline scripts are hashed, byte for byte between the tags.
TEST(Policy, InlineScriptHashes) {
  // A script with any of the attributes shown gets no hash, nor does an upper-case tag or one that
  // is not closed. Line breaks inside the tags count as part of the hashed text.
  struct Case {
    const char* page;
    std::vector<std::string> bodies;
  } cases[] = {
      {"<script>a()</script>", {"a()"}},
      {"<script>\n  a();\n</script><script>b()</script>", {"\n  a();\n", "b()"}},
      {"<script type=\"module\" src=\"/x.js\"></script>", {}},
      {"<script type=\"text/javascript\">a()</script>", {}},
      {"<SCRIPT>a()</SCRIPT>", {}},
      {"<script>unterminated", {}},
  };
  for (const auto& c : cases) {
    auto policy = contentSecurityPolicy(c.page, "https://web.example");
    ASSERT_TRUE(policy.ok());
    std::string expected = "'self'";
    // Hashes follow 'self' in page order, so the comparison checks their order as well as their
    // values.
    for (const auto& body : c.bodies) expected += " " + hashOf(body);
    EXPECT_EQ(scriptSources(*policy), expected) << c.page;
  }
}

TEST(Policy, ChangedScriptChangesHash) {
  auto before = contentSecurityPolicy("<script>a()</script>", "https://w");
  // One added space is enough to change the hash.
  auto after = contentSecurityPolicy("<script>a( )</script>", "https://w");
  ASSERT_TRUE(before.ok() && after.ok());
  EXPECT_NE(*before, *after);
}

TEST(Policy, EmbeddedIndexPageHasExactlyOneInlineScript) {
  auto policy = contentSecurityPolicy("https://web.example");
  ASSERT_TRUE(policy.ok());
  std::string sources = scriptSources(*policy);
  size_t hashes = 0;
  // Each search starts one character past the last match, so every hash is counted once.
  for (size_t at = sources.find("'sha256-"); at != std::string::npos; at = sources.find("'sha256-", at + 1)) ++hashes;
  EXPECT_EQ(hashes, 1u) << sources;
}

TEST(Policy, WrapperSetsBothHeadersReplacingEarlierValues) {
  Headers headers{{"Content-Security-Policy", "old"}, {"Content-Type", "text/html"}};
  withPolicy("new", headers);
  EXPECT_EQ(headers["Content-Security-Policy"], "new");
  EXPECT_EQ(headers["X-Content-Type-Options"], "nosniff");
  EXPECT_EQ(headers["Content-Type"], "text/html");
}

TEST(Assets, LookupAndMediaTypes) {
  ASSERT_NE(assets::find("/"), nullptr);
  EXPECT_EQ(assets::find("/")->path, "index.html");
  // Comparing pointers shows that both paths reach the same asset, with the query ignored.
  EXPECT_EQ(assets::find("/index.html?x=1"), assets::find("/"));
  EXPECT_EQ(assets::find("/missing.js"), nullptr);
  EXPECT_EQ(assets::find("/../index.html"), nullptr);
  // A known extension decides even when the content is empty. The name "blob" has none, so its
  // first bytes decide: the PNG signature gives image/png, and unrecognised bytes fall back to
  // application/octet-stream.
  struct Case {
    const char* path;
    const char* bytes;
    const char* type;
  } cases[] = {
      {"a.js", "", "text/javascript; charset=utf-8"},
      {"a.css", "", "text/css; charset=utf-8"},
      {"a.woff2", "", "font/woff2"},
      {"manifest.webmanifest", "{}", "application/manifest+json"},
      {"_headers", "/*\n  X: y\n", "text/plain; charset=utf-8"},
      {"blob", "\x89PNG\r\n", "image/png"},
      {"blob", "\x01\x02", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(assets::mediaType(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace zembra::policy
