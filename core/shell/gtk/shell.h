// The window shell: the application with its single-instance identity, the
// main window with its web view, the asset scheme, the bridge and the menu.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "bridge/dispatcher.h"
#include "shell/gtk/close_guard.h"
#include "shell/gtk/file_panels.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/options.h"
#include "shell/gtk/script_bridge.h"

namespace zembra::shell {

struct ShellSettings {
  std::string applicationId;  // a valid GApplication id
  std::string policy;         // the content policy for every asset response
  std::string dataDir;        // the web view keeps its own storage below it
  std::string webAppUrl;      // the only address our page loads frames from
  Automation automation = Automation::Off;
  std::function<void()> onFirstCall;  // optional, for start-up timing
};

class Shell {
 public:
  Shell(ShellSettings settings, const bridge::Dispatcher& dispatcher, App& app, FilePanels& panels);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs until the last window closes; a second start hands over to the first
  // copy and returns 0 at once. The exit status.
  int run(const char* program);

 private:
  static void startup(GApplication*, gpointer self);
  static void activate(GApplication*, gpointer self);
  static void shutdown(GApplication*, gpointer self);
  static void automationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  void createWindow();
  void restoreWindow();
  // Both wait for the page to save what it has pending (CloseGuard).
  void closeWindow();
  void quit();

  ShellSettings settings_;
  App& app_;
  FilePanels& panels_;
  ScriptBridge bridge_;
  CloseGuard closeGuard_;
  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebContext> context_;  // made at startup, in the first copy only
  GtkWindow* window_ = nullptr;           // owned by the application while open
  WebKitWebView* view_ = nullptr;         // owned by the window
  std::vector<guint> signalSources_;
};

}  // namespace zembra::shell
