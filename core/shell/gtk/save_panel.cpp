/*
 * Lets a worker thread ask for a save path while the dialog itself lives on the GTK thread.
 * choose() lists a request, queues show() on the main context and sleeps on the request's
 * condition variable. The dialog's response, or stop(), goes through finish(), which takes the
 * request off the list, destroys the dialog and wakes the worker. The panels' mutex guards the
 * list, the window and the stopped flag, while each request's own mutex guards its answer; the two
 * are not held together.
 */
#include "shell/gtk/save_panel.h"

#include <algorithm>
#include <condition_variable>

#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {

// Shared by the waiting worker, the queued invocation, the waiting list and the dialog's handler,
// so it lives until the last of them lets go. `mu` guards `done` and `path`.
struct SavePanels::Request {
  SavePanels* panels;
  std::string fileName;
  GObjectPtr<GtkFileChooserNative> dialog;  // while shown; GTK thread only
  std::mutex mu;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::string> path;
};

namespace {

struct Invocation {
  SavePanels* panels;
  std::shared_ptr<SavePanels::Request> request;
};

}  // namespace

void SavePanels::attach(GtkWindow* window) {
  std::lock_guard lock(mu_);
  window_ = window;
}

Result<std::optional<std::string>> SavePanels::choose(const std::string& fileName) {
  // The panel runs on the GTK thread; waiting for it there would never end.
  if (g_main_context_is_owner(g_main_context_default()))
    return plainError("the save panel cannot wait on the window's own thread");
  auto request = std::make_shared<Request>();
  request->panels = this;
  request->fileName = fileName;
  {
    // Checking the flag and joining the list under one lock leaves no gap: a request is either
    // refused here or seen by stop().
    std::lock_guard lock(mu_);
    if (stopped_) return std::optional<std::string>();
    waiting_.push_back(request);
  }
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &SavePanels::show, new Invocation{this, request},
                             [](gpointer data) { delete static_cast<Invocation*>(data); });
  std::unique_lock lock(request->mu);
  // The predicate covers an answer that comes before the wait begins, as well as spurious
  // wake-ups.
  request->answered.wait(lock, [&] { return request->done; });
  return request->path;
}

int SavePanels::show(void* data) {
  auto* invocation = static_cast<Invocation*>(data);
  SavePanels& panels = *invocation->panels;
  std::shared_ptr<Request> request = invocation->request;
  GtkWindow* window = nullptr;
  {
    std::lock_guard lock(panels.mu_);
    if (panels.stopped_) return G_SOURCE_REMOVE;  // stop() has answered it
    window = panels.window_;
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Save", window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_current_name(chooser, request->fileName.c_str());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The request now owns the dialog, whose handler in turn holds the request. finish() breaks this
  // cycle by moving the dialog out.
  request->dialog = adopt(dialog);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
        auto& request = *static_cast<std::shared_ptr<Request>*>(data);
        std::optional<std::string> path;
        // Any other response, or a choice without a local file name, leaves the path empty, which
        // the worker reads as cancelled.
        if (response == GTK_RESPONSE_ACCEPT) {
          GCharPtr chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
          if (chosen) path = chosen.get();
        }
        request->panels->finish(request, std::move(path));
      }),
      new std::shared_ptr<Request>(request),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Request>*>(data); }, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

void SavePanels::finish(const std::shared_ptr<Request>& request, std::optional<std::string> path) {
  {
    // Removal from the list decides who answers: a second call for the same request finds nothing
    // and returns, so the first answer stands.
    std::lock_guard lock(mu_);
    auto found = std::find(waiting_.begin(), waiting_.end(), request);
    if (found == waiting_.end()) return;  // answered already
    waiting_.erase(found);
  }
  // Dropping the dialog disconnects its handler, which may hold the last other
  // reference to the request; `request` (the caller's) keeps it alive here.
  if (GObjectPtr<GtkFileChooserNative> dialog = std::move(request->dialog))
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.get()));
  {
    std::lock_guard lock(request->mu);
    request->path = std::move(path);
    request->done = true;
  }
  request->answered.notify_all();
}

void SavePanels::stop() {
  std::vector<std::shared_ptr<Request>> open;
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
    window_ = nullptr;
    // Copied because finish() erases from the list and locks mu_ itself, which would deadlock if
    // called under this lock. A request whose dialog was not yet made is simply answered.
    open = waiting_;
  }
  for (const auto& request : open) finish(request, std::nullopt);
}

}  // namespace zembra::shell
