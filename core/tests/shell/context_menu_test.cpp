/*
 * Checks which of WebKit's context menu entries survive the filter, by asking keepsMenuAction
 * about single actions, so no menu or display is needed. The answer rests on the action and, for
 * the inspector entry, on whether the run offers it.
 */
#include "shell/gtk/context_menu.h"

#include <gtest/gtest.h>

namespace zembra::shell {
namespace {

// The page has its own menus: WebKit's keeps only what editing text needs.
TEST(ContextMenu, KeepsEditingAndDropsNavigation) {
  // The custom action is listed among the dropped ones, so an entry is not kept merely because it
  // is no navigation.
  struct Case {
    WebKitContextMenuAction action;
    bool kept;
  } cases[] = {
      {WEBKIT_CONTEXT_MENU_ACTION_COPY, true},
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, true},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, true},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, false},
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, false},
  };
  for (const auto& c : cases) EXPECT_EQ(keepsMenuAction(c.action, Inspector::Hidden), c.kept) << c.action;
}

// The same action is asked about twice, so only the second argument can change the answer.
TEST(ContextMenu, TheInspectorOnlyInADevelopersRun) {
  EXPECT_TRUE(keepsMenuAction(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, Inspector::Offered));
  EXPECT_FALSE(keepsMenuAction(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, Inspector::Hidden));
}

}  // namespace
}  // namespace zembra::shell
