#include "shell/gtk/shell.h"

#include <glib-unix.h>

#include <csignal>
#include <filesystem>

#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/context_menu.h"
#include "shell/gtk/menu.h"
#include "shell/gtk/navigation.h"
#include "shell/gtk/zoom.h"

namespace zembra::shell {
namespace {

constexpr int kWidth = 1360;
constexpr int kHeight = 860;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 600;

// Local storage and the like live beside the user's data, so a development
// data folder keeps its own page preferences.
GObjectPtr<WebKitWebContext> webContext(const std::string& dataDir) {
  std::string base = (std::filesystem::path(dataDir) / "webview").string();
  std::string cache = (std::filesystem::path(dataDir) / "webview" / "cache").string();
  auto data = adopt(webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                                    cache.c_str(), nullptr));
  return adopt(webkit_web_context_new_with_website_data_manager(data.get()));
}

}  // namespace

Shell::Shell(ShellSettings settings, const bridge::Dispatcher& dispatcher, App& app, FilePanels& panels)
    : settings_(std::move(settings)), app_(app), panels_(panels), bridge_(dispatcher) {
  g_set_application_name("Zembra");
  application_ = adopt(gtk_application_new(settings_.applicationId.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect(application_.get(), "startup", G_CALLBACK(startup), this);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(activate), this);
  g_signal_connect(application_.get(), "shutdown", G_CALLBACK(shutdown), this);
  if (settings_.onFirstCall) bridge_.onFirstCall(settings_.onFirstCall);
}

Shell::~Shell() {
  for (guint source : signalSources_) g_source_remove(source);
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  g_signal_handlers_disconnect_by_data(application_.get(), this);
  if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
  panels_.stop();
  bridge_.stop();
}

int Shell::run(const char* program) {
  char* argv[] = {const_cast<char*>(program), nullptr};
  return g_application_run(G_APPLICATION(application_.get()), 1, argv);
}

// Only the first copy starts up; a second one hands over in activate.
void Shell::startup(GApplication* application, gpointer data) {
  auto& self = *static_cast<Shell*>(data);
  // The page's first call is Load; reading the workspace now overlaps it
  // with the window and the web process starting.
  self.app_.preload();
  self.context_ = webContext(self.settings_.dataDir);
  registerAssetScheme(self.context_.get(), self.settings_.policy);
  if (self.settings_.automation == Automation::On) {
    webkit_web_context_set_automation_allowed(self.context_.get(), TRUE);
    g_signal_connect(self.context_.get(), "automation-started", G_CALLBACK(automationStarted), data);
  }
  // Ending by signal saves and closes the store like closing the window does.
  for (int signal : {SIGTERM, SIGINT})
    self.signalSources_.push_back(g_unix_signal_add(
        signal,
        +[](gpointer shell) -> gboolean {
          static_cast<Shell*>(shell)->quit();
          return G_SOURCE_CONTINUE;
        },
        data));
  installMenu(GTK_APPLICATION(application),
              MenuTarget{[&self] { return self.window_; }, [&self] { return self.view_; }, [&self] { self.quit(); }});
}

void Shell::activate(GApplication*, gpointer data) {
  auto& self = *static_cast<Shell*>(data);
  if (self.window_)
    self.restoreWindow();
  else
    self.createWindow();
}

void Shell::shutdown(GApplication*, gpointer data) {
  auto& self = *static_cast<Shell*>(data);
  // Waiting callers first, so no worker is left blocked on a panel.
  self.panels_.stop();
  self.bridge_.stop();
  self.app_.close();
}

void Shell::automationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Zembra");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver gets the main window's view rather than a new one.
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                     auto& self = *static_cast<Shell*>(data);
                     if (!self.window_) self.createWindow();
                     return self.view_;
                   }),
                   data);
}

void Shell::createWindow() {
  GtkWidget* window = gtk_application_window_new(application_.get());
  window_ = GTK_WINDOW(window);
  gtk_widget_set_name(window, "main");
  gtk_window_set_role(window_, "main");
  gtk_window_set_title(window_, "Zembra");
  gtk_window_set_default_size(window_, kWidth, kHeight);
  GdkGeometry minimum{};
  minimum.min_width = kMinWidth;
  minimum.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& self = *static_cast<Shell*>(data);
                     self.panels_.attach(nullptr);
                     self.closeGuard_.watch(nullptr);
                     self.window_ = nullptr;
                     self.view_ = nullptr;
                   }),
                   this);
  // The close button (and the menu's Close Window) first lets the page save.
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<Shell*>(data)->closeWindow();
                     return TRUE;
                   }),
                   this);

  auto content = adopt(webkit_user_content_manager_new());
  bridge_.attach(content.get());
  bool automated = settings_.automation == Automation::On;
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                            content.get(), "is-controlled-by-automation", automated, nullptr));
  view_ = WEBKIT_WEB_VIEW(view);
  guardNavigation(view_, settings_.webAppUrl);
  guardContextMenu(view_);
  reportZoom(view_);
  WebKitSettings* preferences = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(preferences, automated);
  webkit_settings_set_enable_back_forward_navigation_gestures(preferences, FALSE);
  // The page (or the driver) closing the view closes the window at once: a
  // driver expects it gone when its command returns. The user's ways to close
  // (the close button, Close Window, Quit, Ctrl+Q) let the page save first.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  // The page names the window after its active tab; "Zembra" until it does.
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* page, GParamSpec*, gpointer data) {
                     const char* title = webkit_web_view_get_title(page);
                     gtk_window_set_title(GTK_WINDOW(data), title && *title ? title : "Zembra");
                   }),
                   window);
  gtk_container_add(GTK_CONTAINER(window), view);
  panels_.attach(window_);
  closeGuard_.watch(view_);

  webkit_web_view_load_uri(view_, kStartUri);
  gtk_widget_show_all(window);
  gtk_window_present(window_);
}

void Shell::closeWindow() {
  closeGuard_.request([this] {
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  });
}

void Shell::quit() {
  closeGuard_.request([this] { g_application_quit(G_APPLICATION(application_.get())); });
}

// A second start brings the window back: out of full screen, no longer
// maximised or minimised, and in front.
void Shell::restoreWindow() {
  gtk_window_unfullscreen(window_);
  gtk_window_unmaximize(window_);
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

}  // namespace zembra::shell
