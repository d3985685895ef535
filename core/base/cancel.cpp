/*
 * Keeps cancel callbacks by handle under a mutex and runs them outside it, on the thread that
 * cancels or, when already cancelled, on the one registering.
 */
#include "base/cancel.h"

#include <vector>

namespace zembra {

bool CancelToken::cancelled() const {
  std::lock_guard lock(mu_);
  return cancelled_;
}

void CancelToken::cancel() {
  std::map<uint64_t, std::function<void()>> toRun;
  {
    std::lock_guard lock(mu_);
    if (cancelled_) return;
    cancelled_ = true;
    // Emptied under the lock, so a callback can call removeOnCancel without deadlock.
    toRun.swap(callbacks_);
  }
  for (auto& [handle, callback] : toRun) callback();
}

uint64_t CancelToken::onCancel(std::function<void()> callback) {
  {
    std::lock_guard lock(mu_);
    if (!cancelled_) {
      uint64_t handle = nextHandle_++;
      callbacks_.emplace(handle, std::move(callback));
      return handle;
    }
  }
  callback();
  return 0;
}

void CancelToken::removeOnCancel(uint64_t handle) {
  std::lock_guard lock(mu_);
  callbacks_.erase(handle);
}

}  // namespace zembra
