/*
 * Follows a response while it arrives and posts it in batches from a thread of its own. begin
 * picks events or plain body from the Content-Type, write gathers into pending_ under mu_, and run
 * takes that batch out and gives it to sink_ with the lock released, so a slow sink does not block
 * write. An event stream gets its thread at once, a body only when a write comes kStreamAfter or
 * more after begin. Call begin, then write, then finish; bytes written before begin are ignored.
 */
#include "send/stream_tap.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/text.h"

namespace zembra::send {
namespace {

// The media type of a Content-Type value, in lower case, without parameters.
std::string mediaType(const std::vector<Header>& headers) {
  for (const Header& header : headers)
    if (text::equalsIgnoringAsciiCase(header.name, "Content-Type"))
      return text::asciiLower(text::trim(std::string_view(header.value).substr(0, header.value.find(';'))));
  return {};
}

// A missing type counts as text. Parts match anywhere, so "application/ld+json" and
// "image/svg+xml" are textual too.
bool textual(std::string_view type) {
  if (type.empty() || type.starts_with("text/")) return true;
  constexpr std::array kTextual{"json", "xml", "javascript", "yaml", "csv", "x-www-form-urlencoded", "graphql"};
  return std::any_of(kTextual.begin(), kTextual.end(),
                     [&](const char* part) { return type.find(part) != std::string_view::npos; });
}

}  // namespace

json::Value toJson(StreamBatch batch) {
  json::Object out;
  out.emplace_back("kind", batch.kind == StreamKind::Events ? "events" : "body");
  out.emplace_back("bytes", json::Value(batch.bytes));
  out.emplace_back("elapsedMs", json::millis(batch.elapsedMs));
  if (batch.kind == StreamKind::Events) out.emplace_back("events", toJson(std::move(batch.events)));
  out.emplace_back("textual", batch.textual);
  out.emplace_back("text", std::move(batch.text));
  out.emplace_back("textCut", batch.textCut);
  out.emplace_back("notes", json::Array(batch.notes.begin(), batch.notes.end()));
  return out;
}

double StreamTap::sinceStart(Clock::time_point at) const {
  return std::chrono::duration<double, std::milli>(at - start_).count();
}

void StreamTap::begin(const std::vector<Header>& headers) {
  if (!sink_) return;
  std::string type = mediaType(headers);
  std::lock_guard lock(mu_);
  begun_ = true;
  answeredAt_ = Clock::now();
  pending_.kind = type == "text/event-stream" ? StreamKind::Events : StreamKind::Body;
  pending_.textual = pending_.kind == StreamKind::Events || textual(type);
  // The new thread needs mu_ first, so it waits until begin has let go.
  if (pending_.kind == StreamKind::Events) startPoster();
}

void StreamTap::startPoster() {
  poster_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

Status StreamTap::write(std::string_view bytes) {
  if (!sink_ || bytes.empty()) return {};
  Clock::time_point now = Clock::now();
  std::lock_guard lock(mu_);
  if (!begun_) return {};
  pending_.bytes += static_cast<int64_t>(bytes.size());
  pending_.elapsedMs = sinceStart(now);
  dirty_ = true;
  appendText(bytes);
  if (pending_.kind == StreamKind::Body) {
    if (!poster_.joinable() && now - answeredAt_ >= kStreamAfter) startPoster();
    return {};
  }
  size_t first = pending_.events.size();
  parser_.feed(bytes, pending_.elapsedMs, pending_.events);
  for (size_t i = first; i < pending_.events.size(); ++i) {
    // kept_ holds the newest kKeptEvents events; a further one pushes out the oldest, which is
    // counted in dropped_.
    if (kept_.size() == kKeptEvents) {
      kept_.pop_front();
      ++dropped_;
    }
    kept_.push_back(pending_.events[i]);
  }
  if (parser_.sawInvalidUtf8() && !utf8Told_) {
    utf8Told_ = true;
    pending_.notes.emplace_back(kNotUtf8Note);
  }
  return {};
}

// An event stream's raw text is told whole (the page keeps its tail); a
// body's up to kStreamTextLimit.
void StreamTap::appendText(std::string_view bytes) {
  if (!pending_.textual || pending_.textCut) return;
  const size_t limit = pending_.kind == StreamKind::Events ? std::numeric_limits<size_t>::max() : kStreamTextLimit;
  std::string joined;
  // A character split between writes is finished here: for C3 then A9, the first write holds C3
  // back and the second decodes both. bytes then views joined, so held_ can be reassigned below.
  if (!held_.empty()) {
    joined = std::move(held_) + std::string(bytes);
    held_.clear();
    bytes = joined;
  }
  size_t whole = wholeUtf8(bytes);
  held_.assign(bytes.substr(whole));
  bool replaced = false;
  // The subtraction cannot wrap, as textCut ends the telling once textTold_ reaches the limit.
  // With 10 bytes left and 25 whole, 10 are told.
  size_t told = std::min(whole, limit - textTold_);
  pending_.text += decodeUtf8(bytes.substr(0, told), replaced);
  textTold_ += told;
  if (textTold_ >= limit) {
    pending_.textCut = true;
    held_.clear();
  }
}

// Every kStreamInterval, what arrived goes out in one post; once stopped,
// what is left goes too.
void StreamTap::run(std::stop_token stop) {
  std::unique_lock lock(mu_);
  for (bool last = false; !last;) {
    // The predicate is always false, so only the interval or a stop ends the wait; mu_ is free
    // meanwhile.
    tick_.wait_for(lock, stop, kStreamInterval, [] { return false; });
    last = stop.stop_requested();
    if (!dirty_) continue;
    StreamBatch batch = std::move(pending_);
    pending_ = {};
    // Carried over because these describe the whole stream, bytes being a running total; text,
    // events and notes start afresh.
    pending_.kind = batch.kind;
    pending_.textual = batch.textual;
    pending_.textCut = batch.textCut;
    pending_.bytes = batch.bytes;
    dirty_ = false;
    lock.unlock();
    sink_(std::move(batch));
    lock.lock();
  }
}

// Must not be called with mu_ held: run needs it for its last pass, and the join would never
// return.
void StreamTap::stop() {
  if (!poster_.joinable()) return;
  poster_.request_stop();
  poster_.join();
}

std::optional<EventLog> StreamTap::finish() {
  stop();
  std::lock_guard lock(mu_);
  if (!begun_ || pending_.kind != StreamKind::Events) return std::nullopt;
  EventLog log;
  log.events.assign(std::make_move_iterator(kept_.begin()), std::make_move_iterator(kept_.end()));
  kept_.clear();
  log.dropped = dropped_;
  log.retryMs = parser_.retryMs();
  // Asked of the parser again, since the note made in write belongs to a batch and not to the log.
  if (parser_.sawInvalidUtf8()) log.notes.emplace_back(kNotUtf8Note);
  if (parser_.endedInsideEvent()) log.notes.emplace_back(kEndedInsideEventNote);
  return log;
}

}  // namespace zembra::send
