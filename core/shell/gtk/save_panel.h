// The save panel, shown on the GTK thread for a bridge worker that waits for
// the user's answer; other calls go on meanwhile.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace zembra::shell {

class SavePanels {
 public:
  SavePanels() = default;
  SavePanels(const SavePanels&) = delete;
  SavePanels& operator=(const SavePanels&) = delete;

  // GTK thread: the window the panels are attached to (null before it exists).
  void attach(GtkWindow* window);

  // Worker thread: the chosen path, nullopt when the user cancelled. Blocks
  // until the user answers or the shell stops.
  Result<std::optional<std::string>> choose(const std::string& fileName);

  // GTK thread, at shutdown: closes open panels; every waiting caller and any
  // later one gets a cancelled answer.
  void stop();

  struct Request;

 private:
  static int show(void* data);
  void finish(const std::shared_ptr<Request>& request, std::optional<std::string> path);

  std::mutex mu_;
  bool stopped_ = false;
  GtkWindow* window_ = nullptr;  // borrowed; the shell owns the window
  std::vector<std::shared_ptr<Request>> waiting_;
};

}  // namespace zembra::shell
