// The save and open panels, shown on the GTK thread for a bridge worker that
// waits for the user's answer; other calls go on meanwhile.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace zembra::shell {

class FilePanels {
 public:
  FilePanels() = default;
  FilePanels(const FilePanels&) = delete;
  FilePanels& operator=(const FilePanels&) = delete;

  // GTK thread: the window the panels are attached to (null before it exists).
  void attach(GtkWindow* window);

  // Worker thread: the chosen path, nullopt when the user cancelled. Blocks
  // until the user answers or the shell stops.
  Result<std::optional<std::string>> chooseSave(const std::string& fileName);
  Result<std::optional<std::string>> chooseOpen();

  // GTK thread, at shutdown: closes open panels; every waiting caller and any
  // later one gets a cancelled answer.
  void stop();

  struct Request;

 private:
  Result<std::optional<std::string>> choose(GtkFileChooserAction action, const std::string& fileName);
  static int show(void* data);
  void finish(const std::shared_ptr<Request>& request, std::optional<std::string> path);

  std::mutex mu_;
  bool stopped_ = false;
  GtkWindow* window_ = nullptr;  // borrowed; the shell owns the window
  std::vector<std::shared_ptr<Request>> waiting_;
};

}  // namespace zembra::shell
