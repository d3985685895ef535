// The menu bar: the application menu, Edit, View (page zoom) and Window. No
// accelerator takes a key the page uses itself (Ctrl+K/S/L/T/W/Enter, and
// the editing keys, which the page's editors handle).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace zembra::shell {

struct MenuTarget {
  std::function<GtkWindow*()> window;    // null before the window exists
  std::function<WebKitWebView*()> view;  // likewise
  std::function<void()> quit;            // Quit (Ctrl+Q)
};

// Adds the actions and the menu bar to `app`; call from its startup signal.
void installMenu(GtkApplication* app, MenuTarget target);

}  // namespace zembra::shell
