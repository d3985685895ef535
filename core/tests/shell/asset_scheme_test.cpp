/*
 * Checks how requests for the embedded interface are answered, by calling assetResponse directly
 * with a host, a path and a policy, without a web view. Found files must come back with status
 * 200, their type and a body; an unknown path or host must give a plain text 404. Both kinds of
 * answer go through expectPolicyHeaders, so an error page has to carry the same protective headers
 * as a file.
 */
#include "shell/gtk/asset_scheme.h"

#include <gtest/gtest.h>

#include "app/assets.h"

namespace zembra::shell {
namespace {

constexpr const char* kPolicy = "default-src 'self'";

const assets::File* firstAssetEnding(std::string_view extension) {
  for (const assets::File& file : assets::all())
    if (file.path.starts_with("assets/") && file.path.ends_with(extension)) return &file;
  return nullptr;
}

void expectPolicyHeaders(const AssetResponse& answer) {
  EXPECT_EQ(answer.headers.at("Content-Security-Policy"), kPolicy);
  EXPECT_EQ(answer.headers.at("X-Content-Type-Options"), "nosniff");
  // With nosniff, a response without a type would be refused for scripts and workers.
  EXPECT_FALSE(answer.headers.at("Content-Type").empty());
}

TEST(AssetScheme, ServesTheEmbeddedFilesWithTheirTypes) {
  // Script and style are found by extension, so the test does not depend on the names the embedded
  // files happen to have.
  const assets::File* script = firstAssetEnding(".js");
  const assets::File* style = firstAssetEnding(".css");
  ASSERT_TRUE(script && style) << "the embedded interface has no script or style sheet";
  struct Case {
    std::string path;
    std::string_view type;
  } cases[] = {
      {"/", "text/html; charset=utf-8"},
      {"/index.html", "text/html; charset=utf-8"},
      {"/?from=start", "text/html; charset=utf-8"},
      {"/" + std::string(script->path), "text/javascript; charset=utf-8"},
      {"/" + std::string(style->path), "text/css; charset=utf-8"},
  };
  for (const auto& c : cases) {
    AssetResponse answer = assetResponse("app", c.path, kPolicy);
    EXPECT_EQ(answer.status, 200) << c.path;
    EXPECT_EQ(answer.headers.at("Content-Type"), c.type) << c.path;
    EXPECT_FALSE(answer.body.empty()) << c.path;
    expectPolicyHeaders(answer);
  }
  EXPECT_EQ(assetResponse("app", "/", kPolicy).body, assets::find("/")->bytes);
}

TEST(AssetScheme, MissingFilesAndOtherHostsAreNotFoundWithThePolicy) {
  // The path in the third row is served for the host "app", so there the host alone causes the
  // 404. The second row names a folder prefix rather than a file.
  struct Case {
    const char* host;
    const char* path;
  } cases[] = {
      {"app", "/no/such/file.js"},
      {"app", "/assets/"},
      {"elsewhere", "/"},
      {"", "/index.html"},
  };
  for (const auto& c : cases) {
    AssetResponse answer = assetResponse(c.host, c.path, kPolicy);
    EXPECT_EQ(answer.status, 404) << c.host << c.path;
    EXPECT_EQ(answer.headers.at("Content-Type"), "text/plain; charset=utf-8");
    expectPolicyHeaders(answer);
  }
}

}  // namespace
}  // namespace zembra::shell
