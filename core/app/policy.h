// The content security policy of the embedded pages: nothing from outside but
// the web application's frame, and exactly the index page's inline scripts.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::policy {

// From the index page's text and the web application's address.
Result<std::string> contentSecurityPolicy(std::string_view indexPage, std::string_view webAppUrl);
// The same, reading "index.html" from the embedded files.
Result<std::string> contentSecurityPolicy(std::string_view webAppUrl);

// The headers every asset response carries, replacing earlier values.
using Headers = std::map<std::string, std::string>;
void withPolicy(const std::string& policy, Headers& headers);

}  // namespace zembra::policy
