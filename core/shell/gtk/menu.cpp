/*
 * Ties a table of named commands to GTK actions, keyboard shortcuts and a menu model. The three
 * meet by name: an action is registered as "quit", while shortcuts and menu items refer to it as
 * "app.quit". When an action is activated, its handler asks the menu target for the window or view
 * at that moment, so the menu can be installed before either exists. A handler that finds none
 * does nothing, except the about dialog, which opens without a parent. Zoom and window states are
 * read from the widgets each time, so no copy here can go stale.
 */
#include "shell/gtk/menu.h"

#include "app/app.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/zoom.h"

namespace zembra::shell {
namespace {

using Handler = void (*)(const MenuTarget&);

struct Command {
  const char* action;  // under "app."
  Handler run;
};

// An empty getter and a getter that returns null are treated alike: the command is dropped
// silently.
void withView(const MenuTarget& target, void (*apply)(WebKitWebView*)) {
  if (WebKitWebView* view = target.view ? target.view() : nullptr) apply(view);
}
void withWindow(const MenuTarget& target, void (*apply)(GtkWindow*)) {
  if (GtkWindow* window = target.window ? target.window() : nullptr) apply(window);
}
// The command name is a template argument, so the inner lambda captures nothing and still converts
// to the plain function pointer withView takes.
template <const char* kCommand>
void editing(const MenuTarget& target) {
  withView(target, [](WebKitWebView* view) { webkit_web_view_execute_editing_command(view, kCommand); });
}

// Named arrays, because a string literal cannot itself be a template argument.
constexpr char kUndo[] = "Undo";
constexpr char kRedo[] = "Redo";
constexpr char kCut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char kCopy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char kPaste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char kSelectAll[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

void about(const MenuTarget& target) {
  GtkWindow* parent = target.window ? target.window() : nullptr;
  std::string version(kVersion);
  gtk_show_about_dialog(parent, "program-name", "Zembra", "version", version.c_str(), "comments",
                        "A fast, lightweight API client.", nullptr);
}

// A name here must match its "app." use in menuBar() and kAccelerators; GTK greys out a menu item
// whose action it cannot find.
const Command kCommands[] = {
    {"about", about},
    {"quit",
     [](const MenuTarget& t) {
       if (t.quit) t.quit();
     }},
    {"undo", editing<kUndo>},
    {"redo", editing<kRedo>},
    {"cut", editing<kCut>},
    {"copy", editing<kCopy>},
    {"paste", editing<kPaste>},
    {"select-all", editing<kSelectAll>},
    {"actual-size",
     [](const MenuTarget& t) {
       withView(t, [](WebKitWebView* v) { webkit_web_view_set_zoom_level(v, kActualSize); });
     }},
    {"zoom-in",
     [](const MenuTarget& t) {
       withView(t, [](WebKitWebView* v) {
         webkit_web_view_set_zoom_level(v, nextZoomLevel(webkit_web_view_get_zoom_level(v), ZoomStep::In));
       });
     }},
    {"zoom-out",
     [](const MenuTarget& t) {
       withView(t, [](WebKitWebView* v) {
         webkit_web_view_set_zoom_level(v, nextZoomLevel(webkit_web_view_get_zoom_level(v), ZoomStep::Out));
       });
     }},
    {"minimize", [](const MenuTarget& t) { withWindow(t, gtk_window_iconify); }},
    {"zoom-window",
     [](const MenuTarget& t) {
       withWindow(t, [](GtkWindow* w) {
         if (gtk_window_is_maximized(w))
           gtk_window_unmaximize(w);
         else
           gtk_window_maximize(w);
       });
     }},
    {"fullscreen",
     [](const MenuTarget& t) {
       withWindow(t, [](GtkWindow* w) {
         // The GdkWindow is null until the widget is realized; that counts as not full screen, so
         // the command then asks for full screen.
         GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w));
         bool full = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
         if (full)
           gtk_window_unfullscreen(w);
         else
           gtk_window_fullscreen(w);
       });
     }},
    {"close-window", [](const MenuTarget& t) { withWindow(t, gtk_window_close); }},
};

// GTK reads the keys up to a null entry, so four slots hold at most three shortcuts, as zoom-in
// has. A fourth needs a larger array.
struct Accelerator {
  const char* action;
  const char* keys[4];
};

// Only keys the page leaves alone.
const Accelerator kAccelerators[] = {
    {"app.quit", {"<Primary>q", nullptr}},
    {"app.actual-size", {"<Primary>0", "<Primary>KP_0", nullptr}},
    {"app.zoom-in", {"<Primary>plus", "<Primary>equal", "<Primary>KP_Add", nullptr}},
    {"app.zoom-out", {"<Primary>minus", "<Primary>KP_Subtract", nullptr}},
    {"app.fullscreen", {"F11", nullptr}},
};

// Appends an empty section and returns it for filling. The pointer is borrowed: it stays valid
// only as long as `menu` keeps the section.
GMenu* section(GMenu* menu) {
  GMenu* part = g_menu_new();
  g_menu_append_section(menu, nullptr, G_MENU_MODEL(part));
  g_object_unref(part);  // the menu holds it
  return part;
}

// Takes over the caller's reference to `items`; afterwards the bar keeps the submenu alive.
void submenu(GMenu* bar, const char* label, GMenu* items) {
  g_menu_append_submenu(bar, label, G_MENU_MODEL(items));
  g_object_unref(items);
}

// Returns a new reference that the caller must drop.
GMenu* menuBar() {
  GMenu* bar = g_menu_new();

  GMenu* application = g_menu_new();
  // Two section() calls make two sections, so GTK draws a separator between About and Quit.
  g_menu_append(section(application), "About Zembra", "app.about");
  g_menu_append(section(application), "Quit Zembra", "app.quit");
  submenu(bar, "Zembra", application);

  GMenu* edit = g_menu_new();
  GMenu* history = section(edit);
  g_menu_append(history, "Undo", "app.undo");
  g_menu_append(history, "Redo", "app.redo");
  GMenu* clipboard = section(edit);
  g_menu_append(clipboard, "Cut", "app.cut");
  g_menu_append(clipboard, "Copy", "app.copy");
  g_menu_append(clipboard, "Paste", "app.paste");
  g_menu_append(clipboard, "Select All", "app.select-all");
  submenu(bar, "Edit", edit);

  GMenu* view = g_menu_new();
  g_menu_append(view, "Actual Size", "app.actual-size");
  g_menu_append(view, "Zoom In", "app.zoom-in");
  g_menu_append(view, "Zoom Out", "app.zoom-out");
  submenu(bar, "View", view);

  GMenu* window = g_menu_new();
  GMenu* arrange = section(window);
  g_menu_append(arrange, "Minimize", "app.minimize");
  g_menu_append(arrange, "Zoom", "app.zoom-window");
  g_menu_append(arrange, "Toggle Full Screen", "app.fullscreen");
  g_menu_append(section(window), "Close Window", "app.close-window");
  submenu(bar, "Window", window);
  return bar;
}

// What one action needs when it fires: its own copy of the target, and the handler to run on it.
struct Bound {
  MenuTarget target;
  Handler run;
};

}  // namespace

void installMenu(GtkApplication* app, MenuTarget target) {
  GActionMap* actions = G_ACTION_MAP(app);
  for (const Command& command : kCommands) {
    // The action map takes its own reference, so this one can go at the end of each round.
    auto action = adopt(g_simple_action_new(command.action, nullptr));
    // The connection owns the Bound; its destroy notify deletes it when the handler goes away with
    // the action.
    g_signal_connect_data(
        action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
          auto* bound = static_cast<Bound*>(data);
          bound->run(bound->target);
        }),
        new Bound{target, command.run}, [](gpointer data, GClosure*) { delete static_cast<Bound*>(data); },
        GConnectFlags{});
    g_action_map_add_action(actions, G_ACTION(action.get()));
  }
  for (const Accelerator& accelerator : kAccelerators)
    gtk_application_set_accels_for_action(app, accelerator.action, accelerator.keys);

  // The application keeps its own reference to the model, so ours is released on return.
  auto bar = adopt(menuBar());
  gtk_application_set_menubar(app, G_MENU_MODEL(bar.get()));
}

}  // namespace zembra::shell
