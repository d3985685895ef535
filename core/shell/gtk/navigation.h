// Keeps the window on our own page: the main frame never shows another
// address, whatever a link, a script or a dropped file asks for, and no page
// opens a window of its own. Frames stay governed by the content policy.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace zembra::shell {

// Whether `uri` is one of the pages the asset scheme serves us (zembra://app/…).
bool isOwnPage(std::string_view uri);

// Whether a navigation of some frame to `uri` may start. The view cannot tell
// a frame's navigation from the main frame's before the answer comes, so this
// lets through what frames load (web addresses, about:, data: and blob:) and
// stops the rest (files, other schemes) before anything is read.
bool mayStartNavigation(std::string_view uri);

// Connects the policy to `view`.
void guardNavigation(WebKitWebView* view);

}  // namespace zembra::shell
