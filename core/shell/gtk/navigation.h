// Keeps the window on our own page: the main frame never shows another
// address, whatever a link, a script or a dropped file asks for, and no page
// opens a window of its own. Frames stay governed by the content policy.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace zembra::shell {

// Whether `uri` is one of the pages the asset scheme serves us (zembra://app/…).
bool isOwnPage(std::string_view uri);

// Whether a navigation of some frame to `uri` may start, `referer` being the
// page that asked for it ("" when it sent none). The view cannot tell the
// main frame's navigations from a frame's before the answer comes, so what
// is let through is what frames load: our page's own frames are the bot
// check (from `webAppUrl`) and the preview's (about:srcdoc); the pages in
// those frames load what they like over the web. Anything else, about:blank
// included, is refused before a request is made; a main-frame navigation that
// gets through is refused when its answer comes.
bool mayStartNavigation(std::string_view uri, std::string_view referer, std::string_view webAppUrl);

// Connects the policy to `view`; `webAppUrl` is the web application's address.
void guardNavigation(WebKitWebView* view, std::string webAppUrl);

}  // namespace zembra::shell
