// The window's right-click menu: the page draws its own menus, so WebKit's is
// cut down to the editing items a text field needs. Navigation (Back, Forward,
// Reload, Stop), opening links, frames or images elsewhere and downloads are
// never offered; the inspector only in a developer's run.
#pragma once

#include <webkit2/webkit2.h>

namespace zembra::shell {

enum class Inspector { Offered, Hidden };

// Whether WebKit's menu keeps an item of this stock action.
bool keepsMenuAction(WebKitContextMenuAction action, Inspector inspector);

// Connects the filter to `view`; a menu with nothing left is not shown.
void guardContextMenu(WebKitWebView* view);

}  // namespace zembra::shell
