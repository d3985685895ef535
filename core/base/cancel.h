// A call's cancellation token: cancelling it runs the registered callbacks at
// once, so a transfer can be torn down mid-way. The bridge gives one to each
// call; the subsystems that take it know nothing of the bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace zembra {

class CancelToken {
 public:
  CancelToken() = default;
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  bool cancelled() const;
  // Idempotent; callbacks run on the cancelling thread, outside the lock.
  void cancel();

  // Runs `callback` when the context is cancelled (at once if it already is).
  // Returns a handle for removeOnCancel, 0 when it ran at once.
  uint64_t onCancel(std::function<void()> callback);
  void removeOnCancel(uint64_t handle);

 private:
  mutable std::mutex mu_;
  bool cancelled_ = false;
  uint64_t nextHandle_ = 1;
  std::map<uint64_t, std::function<void()>> callbacks_;
};

// Keeps a cancel callback registered for the lifetime of a scope.
class CancelHook {
 public:
  CancelHook(CancelToken& context, std::function<void()> callback)
      : context_(context), handle_(context.onCancel(std::move(callback))) {}
  ~CancelHook() {
    if (handle_ != 0) context_.removeOnCancel(handle_);
  }
  CancelHook(const CancelHook&) = delete;
  CancelHook& operator=(const CancelHook&) = delete;

 private:
  CancelToken& context_;
  uint64_t handle_;
};

}  // namespace zembra
