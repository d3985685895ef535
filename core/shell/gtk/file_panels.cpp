/*
 * Lets a worker thread ask for a file path and block until the panel on the GTK thread is
 * answered. choose queues a Request in waiting_, hands show to the default main context and
 * sleeps; the dialog's response or stop() then reaches finish, which stores the path and wakes it.
 * mu_ guards the window, the stopped flag and the waiting list, while each request's own mutex
 * guards its answer. An empty path means the panel was cancelled or the panels were stopped.
 */
#include "shell/gtk/file_panels.h"

#include <algorithm>
#include <condition_variable>

#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {

// Shared by the waiting thread, the waiting list, the invocation and the dialog's handler, so it
// lives until the last of them lets go.
struct FilePanels::Request {
  FilePanels* panels;
  GtkFileChooserAction action;
  std::string fileName;                     // proposed, for a save
  GObjectPtr<GtkFileChooserNative> dialog;  // while shown; GTK thread only
  // Guards `done` and `path`, which finish writes and the waiting thread reads.
  std::mutex mu;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::string> path;
};

namespace {

struct Invocation {
  FilePanels* panels;
  std::shared_ptr<FilePanels::Request> request;
};

}  // namespace

void FilePanels::attach(GtkWindow* window) {
  std::lock_guard lock(mu_);
  window_ = window;
}

Result<std::optional<std::string>> FilePanels::chooseSave(const std::string& fileName) {
  return choose(GTK_FILE_CHOOSER_ACTION_SAVE, fileName);
}

Result<std::optional<std::string>> FilePanels::chooseOpen() { return choose(GTK_FILE_CHOOSER_ACTION_OPEN, ""); }

Result<std::optional<std::string>> FilePanels::choose(GtkFileChooserAction action, const std::string& fileName) {
  // The panel runs on the GTK thread; waiting for it there would never end.
  if (g_main_context_is_owner(g_main_context_default()))
    return plainError("the file panel cannot wait on the window's own thread");
  auto request = std::make_shared<Request>();
  request->panels = this;
  request->action = action;
  request->fileName = fileName;
  {
    // The check and the push share one lock, so a request is either refused here or already listed
    // when stop() collects the open ones.
    std::lock_guard lock(mu_);
    if (stopped_) return std::optional<std::string>();
    waiting_.push_back(request);
  }
  // The invocation holds its own reference to the request, and the notify frees it once show has
  // run or its source is dropped.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &FilePanels::show, new Invocation{this, request},
                             [](gpointer data) { delete static_cast<Invocation*>(data); });
  std::unique_lock lock(request->mu);
  // The predicate covers an answer that came before the wait began, as well as spurious wakeups.
  request->answered.wait(lock, [&] { return request->done; });
  return request->path;
}

int FilePanels::show(void* data) {
  auto* invocation = static_cast<Invocation*>(data);
  FilePanels& panels = *invocation->panels;
  std::shared_ptr<Request> request = invocation->request;
  GtkWindow* window = nullptr;
  {
    std::lock_guard lock(panels.mu_);
    // A request stopped between being queued and being shown ends here, before a dialog exists.
    if (panels.stopped_) return G_SOURCE_REMOVE;  // stop() has answered it
    window = panels.window_;
  }
  bool saving = request->action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(saving ? "Save" : "Choose a File", window, request->action,
                                                             saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (saving) {
    gtk_file_chooser_set_current_name(chooser, request->fileName.c_str());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
  } else {
    gtk_file_chooser_set_local_only(chooser, TRUE);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  request->dialog = adopt(dialog);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
        auto& request = *static_cast<std::shared_ptr<Request>*>(data);
        std::optional<std::string> path;
        // Any other response, such as Cancel or closing the panel, leaves the path empty.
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

// Both a response and stop() may try to answer a request. Whoever removes it from waiting_ first
// wins, and the later call returns without touching the dialog or the path.
void FilePanels::finish(const std::shared_ptr<Request>& request, std::optional<std::string> path) {
  {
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
  // The waiting thread may return as soon as `done` is set; the caller's reference keeps the
  // condition variable alive for this call.
  request->answered.notify_all();
}

// Call it on the GTK thread, since finish destroys any dialog still shown.
void FilePanels::stop() {
  std::vector<std::shared_ptr<Request>> open;
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
    window_ = nullptr;
    // A copy, because finish erases from waiting_ and takes mu_ itself; calling it under this lock
    // would deadlock.
    open = waiting_;
  }
  for (const auto& request : open) finish(request, std::nullopt);
}

}  // namespace zembra::shell
