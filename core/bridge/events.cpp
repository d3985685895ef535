/*
 * Carries event texts from posting threads to a taker through a bounded queue under one mutex.
 * Events wraps the data with its call's id, and Outbox queues the text and wakes the takers, one
 * of which empties the queue in one go.
 */
#include "bridge/events.h"

#include "bridge/messages.h"

namespace zembra::bridge {

void Outbox::post(std::string text) {
  {
    std::lock_guard lock(mu_);
    if (closed_) return;
    // At a capacity of 2, posting c after a and b leaves b and c.
    if (queue_.size() >= capacity_) queue_.pop_front();
    queue_.push_back(std::move(text));
  }
  posted_.notify_all();
  if (onPosted_) onPosted_();
}

std::vector<std::string> Outbox::take(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  // The predicate is tested before waiting too, so texts already queued, or a closed outbox,
  // return at once.
  posted_.wait_for(lock, timeout, [this] { return closed_ || !queue_.empty(); });
  std::vector<std::string> taken(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  return taken;
}

void Outbox::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    queue_.clear();
  }
  posted_.notify_all();
}

bool Outbox::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

void Events::post(std::string_view event, json::Value data) const {
  if (!outbox_) return;
  outbox_->post(eventText(event, id_, std::move(data)));
  posted_.fetch_add(1);
}

void Events::postWritten(std::string_view event, std::string_view data) const {
  if (!outbox_) return;
  outbox_->post(eventTextWritten(event, id_, data));
  posted_.fetch_add(1);
}

}  // namespace zembra::bridge
