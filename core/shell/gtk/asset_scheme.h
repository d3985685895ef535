// The zembra://app/ scheme that serves the embedded interface to the window,
// with the content policy on every response.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "app/policy.h"

namespace zembra::shell {

inline constexpr const char* kScheme = "zembra";
inline constexpr const char* kStartUri = "zembra://app/";

struct AssetResponse {
  int status = 200;
  std::string_view reason;
  policy::Headers headers;  // Content-Type and the policy headers
  std::string_view body;    // embedded bytes, alive for the whole process
};

// What the scheme answers for a host and path; only the host "app" is served.
AssetResponse assetResponse(std::string_view host, std::string_view path, const std::string& policy);

// Registers the scheme on `context` as secure and CORS-enabled. `policy` must
// outlive the context.
void registerAssetScheme(WebKitWebContext* context, const std::string& policy);

}  // namespace zembra::shell
