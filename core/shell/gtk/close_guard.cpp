#include "shell/gtk/close_guard.h"

#include <string>
#include <utility>

#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {

struct CloseGuard::Pending {
  CloseGuard* guard;  // null once decided, or when the guard is gone
  std::function<void()> then;
  GObjectPtr<GCancellable> cancellable;
  guint timer = 0;
};

CloseGuard::~CloseGuard() {
  if (!pending_) return;
  // The answer still comes and frees the request; it finds nothing to do.
  pending_->guard = nullptr;
  if (pending_->timer) g_source_remove(std::exchange(pending_->timer, 0));
  g_cancellable_cancel(pending_->cancellable.get());
}

void CloseGuard::request(std::function<void()> then) {
  if (pending_) return;
  if (!view_) {
    then();
    return;
  }
  auto* pending = new Pending{this, std::move(then), adopt(g_cancellable_new())};
  pending_ = pending;
  pending->timer = g_timeout_add(static_cast<guint>(limit_.count()), limitReached, pending);
  // A page without the hook (still loading, or not ours) has nothing to save.
  std::string body = std::string("const hook = window.") + kBeforeCloseHook +
                     "; return typeof hook === \"function\" ? await hook() : true;";
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 pending->cancellable.get(), answered, pending);
}

void CloseGuard::answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  // The answer's value only says whether the page saved; it closes either way.
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) g_error_free(error);
  decide(*pending);
}

gboolean CloseGuard::limitReached(gpointer data) {
  auto& pending = *static_cast<Pending*>(data);
  pending.timer = 0;
  decide(pending);
  return G_SOURCE_REMOVE;
}

void CloseGuard::decide(Pending& pending) {
  CloseGuard* guard = std::exchange(pending.guard, nullptr);
  if (!guard) return;
  if (pending.timer) g_source_remove(std::exchange(pending.timer, 0));
  g_cancellable_cancel(pending.cancellable.get());
  guard->pending_ = nullptr;
  std::function<void()> then = std::move(pending.then);
  then();
}

}  // namespace zembra::shell
