// The push channel: events the core posts to the page beside the answers to
// its calls. Each is {event, id, data} (bridge/messages.h writes it), `id`
// being the call it belongs to, so the page listens by call id. A transport
// owns one Outbox and carries what is posted to it to the page in order: the
// window's relay asks for the next batch, the dev transport streams them on
// one long-lived response.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace zembra::bridge {

// Events no transport took; past this many the oldest go, so a page that
// stopped listening costs a bounded amount.
inline constexpr size_t kOutboxCapacity = 4096;

class Outbox {
 public:
  explicit Outbox(size_t capacity = kOutboxCapacity) : capacity_(capacity) {}
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Any thread. Ignored once closed.
  void post(std::string text);
  // What was posted and not yet taken, oldest first; waits up to `timeout`
  // for the first one. Empty when the time ran out or the outbox closed.
  std::vector<std::string> take(std::chrono::milliseconds timeout);
  // Runs after each post, on the posting thread and outside the lock (the
  // window hands itself a wake-up); set before any post.
  void onPosted(std::function<void()> listener) { onPosted_ = std::move(listener); }
  // Wakes every taker for good.
  void close();
  bool closed() const;

 private:
  const size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable posted_;
  std::deque<std::string> queue_;
  bool closed_ = false;
  std::function<void()> onPosted_;
};

// What a running call may post: events under its own id. Posts nothing when
// the transport has no outbox. The count goes with the call's reply, so the
// page can wait for events that travel on another channel than the reply.
class Events {
 public:
  Events() = default;
  Events(Outbox* outbox, std::string id) : outbox_(outbox), id_(std::move(id)) {}
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // Any thread.
  void post(std::string_view event, json::Value data) const;
  // `data` already written as one line of JSON: for records posted thousands
  // of times a second, where building values first would cost more than the
  // rest of the work.
  void postWritten(std::string_view event, std::string_view data) const;
  // How many were handed to the outbox so far.
  size_t posted() const { return posted_.load(); }

 private:
  Outbox* outbox_ = nullptr;
  std::string id_;
  mutable std::atomic<size_t> posted_ = 0;
};

}  // namespace zembra::bridge
