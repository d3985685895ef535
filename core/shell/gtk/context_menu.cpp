/*
 * Trims WebKit's context menu each time it is about to open. guardContextMenu connects filterMenu
 * to the view's signal; filterMenu first drops the items that keepsMenuAction refuses, then tidies
 * the separators this leaves behind. The order matters, since only the first pass shows which
 * separators have lost their neighbours.
 */
#include "shell/gtk/context_menu.h"

namespace zembra::shell {
namespace {

gboolean filterMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Read at each opening, so a change of the setting takes effect at the next menu.
  Inspector inspector = webkit_settings_get_enable_developer_extras(settings) ? Inspector::Offered : Inspector::Hidden;
  // Walk from the end, so that removing an item leaves the ones still to visit in place.
  for (int at = static_cast<int>(webkit_context_menu_get_n_items(menu)) - 1; at >= 0; --at) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, static_cast<unsigned>(at));
    bool separator = webkit_context_menu_item_is_separator(item);
    if (!separator && !keepsMenuAction(webkit_context_menu_item_get_stock_action(item), inspector))
      webkit_context_menu_remove(menu, item);
  }
  // Separators left at an edge or next to another separate nothing.
  bool previousWasSeparator = true;
  // Starting with the flag true makes a leading separator count as a repeat. For example,
  // separator, Copy, separator: the first goes, Copy moves to position 0 and is kept, and the
  // second goes as the last item.
  for (unsigned at = 0; at < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, at);
    bool separator = webkit_context_menu_item_is_separator(item);
    bool last = at + 1 == webkit_context_menu_get_n_items(menu);
    if (separator && (previousWasSeparator || last)) {
      webkit_context_menu_remove(menu, item);
      // The position stays as it is, because the removal has moved the next item into it.
      continue;
    }
    previousWasSeparator = separator;
    ++at;
  }
  // TRUE: no menu is shown.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

bool keepsMenuAction(WebKitContextMenuAction action, Inspector inspector) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return inspector == Inspector::Offered;
    // This is an allow list: an action not named above is dropped, including any that a newer
    // WebKit adds.
    default:
      return false;
  }
}

void guardContextMenu(WebKitWebView* view) { g_signal_connect(view, "context-menu", G_CALLBACK(filterMenu), nullptr); }

}  // namespace zembra::shell
