// The menu on a real GtkApplication and web view (needs a display, which the
// test run provides).
#include "shell/gtk/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <utility>

#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {
namespace {

// One application for the suite: a registered application stays exported on
// the session bus for the rest of the process.
class Menu : public ::testing::Test {
 protected:
  // Failure is left in the statics for SetUp to read: without a display app_ stays null and the
  // tests skip, while a failed registration leaves app_ set and view_ null, so they fail with the
  // stored message.
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) return;
    app_ = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    // Menus and actions work on a registered application, as in the shell's startup.
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
      failure_ = error->message;
      g_error_free(error);
      return;
    }
    // A new widget starts with a floating reference; sinking it makes the suite the owner, which
    // TearDownTestSuite releases.
    view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    // The menu is installed once and its callbacks read the statics when called. They offer no
    // window, and quitting only adds to a counter, so the test process keeps running.
    installMenu(app_,
                MenuTarget{[] { return static_cast<GtkWindow*>(nullptr); }, [] { return view_; }, [] { ++quits_; }});
  }
  static void TearDownTestSuite() {
    if (view_) g_object_unref(std::exchange(view_, nullptr));
    if (app_) g_object_unref(std::exchange(app_, nullptr));
  }
  void SetUp() override {
    if (!app_) GTEST_SKIP() << "no display";
    ASSERT_TRUE(view_) << "cannot register the application: " << failure_;
  }

  // Returns the detailed names bound to a key, such as "app.quit", or an empty list when the key
  // is free. The names are copied before the array is freed.
  static std::vector<std::string> actionsFor(const char* accelerator) {
    std::vector<std::string> names;
    char** actions = gtk_application_get_actions_for_accel(app_, accelerator);
    for (char** a = actions; a && *a; ++a) names.emplace_back(*a);
    g_strfreev(actions);
    return names;
  }

  // The application's own action group knows its actions without the "app." prefix that
  // accelerators and menu items use, hence "quit" here but "app.quit" there.
  static void activate(const char* action) { g_action_group_activate_action(G_ACTION_GROUP(app_), action, nullptr); }

  static inline GtkApplication* app_ = nullptr;
  static inline WebKitWebView* view_ = nullptr;
  static inline std::string failure_;
  static inline int quits_ = 0;
};

TEST_F(Menu, BarOrderAndViewItems) {
  GMenuModel* bar = gtk_application_get_menubar(app_);
  ASSERT_NE(bar, nullptr);
  auto label = [](GMenuModel* model, int index) {
    GCharPtr text;
    char* raw = nullptr;
    // The "s" format hands back a newly allocated string, which the smart pointer then frees. An
    // item without a label leaves the pointer null and reads as an empty string.
    g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_LABEL, "s", &raw);
    text.reset(raw);
    return std::string(text ? text.get() : "");
  };
  std::vector<std::string> top;
  for (int i = 0; i < g_menu_model_get_n_items(bar); ++i) top.push_back(label(bar, i));
  EXPECT_EQ(top, (std::vector<std::string>{"Zembra", "Edit", "View", "Window"}));

  // Index 2 is the View menu in the order just checked. The link comes with a reference of its
  // own, released once the labels are copied.
  GMenuModel* view = g_menu_model_get_item_link(bar, 2, G_MENU_LINK_SUBMENU);
  ASSERT_NE(view, nullptr);
  std::vector<std::string> items;
  for (int i = 0; i < g_menu_model_get_n_items(view); ++i) items.push_back(label(view, i));
  g_object_unref(view);
  EXPECT_EQ(items, (std::vector<std::string>{"Actual Size", "Zoom In", "Zoom Out"}));
}

TEST_F(Menu, ZoomKeys) {
  struct Case {
    const char* accelerator;
    const char* action;
  } cases[] = {
      {"<Primary>0", "app.actual-size"},  {"<Primary>plus", "app.zoom-in"},   {"<Primary>equal", "app.zoom-in"},
      {"<Primary>KP_Add", "app.zoom-in"}, {"<Primary>minus", "app.zoom-out"}, {"<Primary>KP_Subtract", "app.zoom-out"},
  };
  for (const auto& c : cases) EXPECT_EQ(actionsFor(c.accelerator), std::vector<std::string>{c.action}) << c.accelerator;
}

// The page binds these itself; a menu accelerator would swallow them first.
TEST_F(Menu, LeavesThePageItsKeys) {
  // No action at all may be bound to these keys, so an accelerator added to the menu for one of
  // them fails here.
  for (const char* accelerator :
       {"<Primary>k", "<Primary>s", "<Primary>l", "<Primary>t", "<Primary>w", "<Primary>Return", "<Primary>KP_Enter",
        "<Primary><Shift>k", "<Primary>z", "<Primary>c", "<Primary>v", "<Primary>x", "<Primary>a"})
    EXPECT_TRUE(actionsFor(accelerator).empty()) << accelerator;
}

// Quitting is the shell's to do: it lets the page save first.
TEST_F(Menu, QuitAsksTheShell) {
  EXPECT_EQ(actionsFor("<Primary>q"), std::vector<std::string>{"app.quit"});
  // The counter is shared by the suite and never reset, so the test compares it with its earlier
  // value rather than with 1.
  int before = quits_;
  activate("quit");
  EXPECT_EQ(quits_, before + 1);
}

TEST_F(Menu, ZoomActionsChangeThePageZoom) {
  // Each step builds on the one before. Zooming in twice gives 1.1 and then 1.25, not 1.2, so the
  // levels are not evenly spaced. The final reset leaves the shared view at its normal size for
  // other tests.
  struct Step {
    const char* action;
    double level;
  } steps[] = {
      {"zoom-in", 1.1},  {"zoom-in", 1.25}, {"actual-size", 1.0},
      {"zoom-out", 0.9}, {"zoom-out", 0.8}, {"actual-size", 1.0},
  };
  for (const auto& step : steps) {
    activate(step.action);
    // The level is read straight after the action, without running the main loop, so the action
    // has to set it before returning.
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view_), step.level) << step.action;
  }
}

}  // namespace
}  // namespace zembra::shell
