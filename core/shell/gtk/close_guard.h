// Closing the window or quitting asks the page first: it saves what it has
// not saved yet, and the shell waits for its answer, at most a time limit,
// before it goes ahead. A page that fails to save, or never answers, still
// lets the window close.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

namespace zembra::shell {

// The page's hook: a function of its window that saves and settles when done.
inline constexpr const char* kBeforeCloseHook = "zembraBeforeClose";
inline constexpr std::chrono::milliseconds kBeforeCloseLimit{2000};

class CloseGuard {
 public:
  explicit CloseGuard(std::chrono::milliseconds limit = kBeforeCloseLimit) : limit_(limit) {}
  ~CloseGuard();
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;

  // The page to ask; null when there is none, and then closing goes ahead at once.
  void watch(WebKitWebView* view) { view_ = view; }

  // GTK thread: asks the page, then runs `then` once, at the page's answer or
  // at the limit, whichever comes first. While a request waits, another one
  // is dropped: the first goes ahead and ends the application either way.
  void request(std::function<void()> then);

  bool waiting() const { return pending_ != nullptr; }

 private:
  struct Pending;
  static void answered(GObject* view, GAsyncResult* result, gpointer pending);
  static gboolean limitReached(gpointer pending);
  static void decide(Pending& pending);

  std::chrono::milliseconds limit_;
  WebKitWebView* view_ = nullptr;  // not owned
  Pending* pending_ = nullptr;     // owned by the page's answer, which always comes
};

}  // namespace zembra::shell
