// A response read as it arrives, told to the page while it streams: an event
// stream event by event (and its raw text) from its first byte, any other
// body (its size, and its text for text types) once it has taken longer than
// a second. Posts are
// coalesced and made at most every kStreamInterval, from a thread of the
// tap's own, so the engine's thread only parses and appends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "send/decode.h"
#include "send/event_stream.h"
#include "send/records.h"

namespace zembra::send {

inline constexpr std::chrono::milliseconds kStreamInterval{50};
// A body other than an event stream is shown as it streams once it takes this long.
inline constexpr std::chrono::milliseconds kStreamAfter{1000};
// The text of a streaming body told to the page (an event stream's is told
// whole); the whole body still arrives with the answer.
inline constexpr size_t kStreamTextLimit = 1 << 20;
// The events a response keeps: the latest ones.
inline constexpr size_t kKeptEvents = 50'000;

inline constexpr const char* kNotUtf8Note =
    "The stream is not valid UTF-8: the bytes that are not are shown as \xEF\xBF\xBD.";
inline constexpr const char* kEndedInsideEventNote =
    "The stream ended inside an event: that unfinished event is not listed.";

enum class StreamKind { Events, Body };

// What arrived since the last post.
struct StreamBatch {
  StreamKind kind = StreamKind::Body;
  std::vector<StreamEvent> events;
  int64_t bytes = 0;     // decoded bytes so far
  bool textual = false;  // the text is told: an event stream or a text type
  std::string text;      // the text since the last post
  bool textCut = false;  // no more text is told: kStreamTextLimit was reached
  double elapsedMs = 0;  // since the send began
  std::vector<std::string> notes;
};

using StreamSink = std::function<void(StreamBatch)>;

// The page's form of a batch: the events, or the body's size and text.
json::Value toJson(StreamBatch batch);

class StreamTap : public Sink {
 public:
  using Clock = std::chrono::steady_clock;

  StreamTap(StreamSink sink, Clock::time_point start) : sink_(std::move(sink)), start_(start) {}
  StreamTap(const StreamTap&) = delete;
  StreamTap& operator=(const StreamTap&) = delete;
  // Posts what is still pending.
  ~StreamTap() override { stop(); }

  bool wanted() const { return static_cast<bool>(sink_); }
  // The head of the answer whose body is shown; its type decides how it is told.
  void begin(const std::vector<Header>& headers);
  // The decoded body as it arrives, on the engine's thread.
  Status write(std::string_view bytes) override;
  // The body is whole: the last post is made, and an event stream gives its log.
  std::optional<EventLog> finish();

 private:
  void stop();
  void run(std::stop_token stop);
  void startPoster();
  void appendText(std::string_view bytes);
  double sinceStart(Clock::time_point at) const;

  StreamSink sink_;
  const Clock::time_point start_;
  std::mutex mu_;  // guards everything below but the poster
  std::condition_variable_any tick_;
  bool begun_ = false;
  Clock::time_point answeredAt_;
  EventStreamParser parser_;
  std::string held_;  // the start of a character cut at a chunk's end
  size_t textTold_ = 0;
  StreamBatch pending_;
  bool dirty_ = false;
  bool utf8Told_ = false;
  std::deque<StreamEvent> kept_;
  int64_t dropped_ = 0;
  std::jthread poster_;
};

}  // namespace zembra::send
