// The text/event-stream format read as it arrives: lines ended by CR, LF or
// CRLF (a pair split between two chunks included), a leading BOM dropped,
// comments skipped, `data` lines joined, `id` kept from event to event and
// `retry` read when it is all digits. Bytes that are not UTF-8 become U+FFFD,
// as a browser decodes the stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zembra::send {

struct StreamEvent {
  std::string id;    // the last event id so far, empty when none was given
  std::string type;  // "message" unless the event named its own
  std::string data;
  double atMs = 0;  // when its ending blank line arrived, since the send began
};

// What an event stream brought, as the response keeps it: the latest events
// (`dropped` counts the earlier ones let go) and what went wrong in words.
struct EventLog {
  std::vector<StreamEvent> events;
  int64_t dropped = 0;
  std::vector<std::string> notes;
  std::optional<int64_t> retryMs;
};

class EventStreamParser {
 public:
  // The next bytes of the stream; each event they complete is appended to `out`.
  void feed(std::string_view bytes, double atMs, std::vector<StreamEvent>& out);
  // The stream has ended: true when an event (or a line) was left unfinished,
  // which is dropped, as the format asks.
  bool endedInsideEvent() const { return !line_.empty() || !data_.empty() || !type_.empty(); }
  bool sawInvalidUtf8() const { return invalidUtf8_; }
  // The reconnection time the server asked for, in milliseconds.
  std::optional<int64_t> retryMs() const { return retryMs_; }

 private:
  void feedLines(std::string_view bytes, double atMs, std::vector<StreamEvent>& out);
  void takeLine(std::string_view line, double atMs, std::vector<StreamEvent>& out);
  std::string text(std::string_view bytes);

  std::string head_;  // the stream's first bytes, until they are known to be a BOM or not
  bool started_ = false;
  bool afterCr_ = false;  // the last chunk ended with CR: an LF first in the next belongs to it
  std::string line_;      // an unfinished line
  std::string data_, type_, lastId_;
  std::optional<int64_t> retryMs_;
  bool invalidUtf8_ = false;
};

// Bytes as UTF-8 text: each invalid sequence is replaced by U+FFFD, as the
// WHATWG decoder does; `replaced` is set when one was.
std::string decodeUtf8(std::string_view bytes, bool& replaced);
// How many leading bytes end on a whole character; a sequence cut at the end
// may be completed by the next chunk.
size_t wholeUtf8(std::string_view bytes);

}  // namespace zembra::send
