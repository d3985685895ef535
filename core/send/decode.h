// Undoes the content codings of a response body while it streams in, under a
// hard limit on the decoded size, so a small compressed bomb stops early.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "send/body_buffer.h"

namespace zembra::send {

// The most codings undone in one body, as libcurl allows: a longer chain is
// refused rather than given a decoder (and its buffer) per token.
inline constexpr size_t kMaxCodings = 5;

// A stream that ends before its decoder reached the end of the coded data.
inline constexpr ErrorTag kUnexpectedEof{"unexpected EOF"};

// One coding layer: takes coded bytes, writes decoded ones to the next sink.
// A layer that never receives a byte never opens, so an empty body under any
// coding is simply empty.
class Layer : public Sink {
 public:
  // The input has ended: a layer that opened but is not at the end of its
  // coded data fails with kUnexpectedEof.
  virtual Status finish() = 0;
};

// The decoder for one Content-Encoding token (trimmed, any letter case):
// gzip, x-gzip, deflate, br and zstd; nullptr for any other token, whose bytes
// pass through as they are.
std::unique_ptr<Layer> decoder(std::string_view token, Sink& next);

// The whole chain for a response. Errors are coded records to show as they
// are (opening failure, too large), or plain ones to explain as read failures.
class BodyReader {
 public:
  // `contentEncoding`: every value of the Content-Encoding header, in order.
  explicit BodyReader(const std::vector<std::string>& contentEncoding, BodyLimits limits = {});
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  // A size the decoded body is expected to reach, to grow the buffer once.
  void expect(uint64_t bytes);
  // Also hands each decoded chunk to `tap` as it is kept.
  void tap(Sink& tap) { end_.tap = &tap; }
  Status write(std::string_view raw);
  Status finish();
  ReceivedBody take() { return collector_.take(); }

 private:
  // The chain's end: each decoded chunk is kept, then shown to the tap.
  struct End : Sink {
    explicit End(BodyBuffer& kept) : kept(&kept) {}
    BodyBuffer* kept;
    Sink* tap = nullptr;
    Status write(std::string_view chunk) override;
  };

  BodyBuffer collector_;
  End end_{collector_};
  std::vector<std::unique_ptr<Layer>> layers_;  // the first undoes the last coding applied
  bool identity_ = true;
  bool tooManyCodings_ = false;  // a body under it cannot be decompressed
};

// The same chain over a body held in memory.
Result<std::string> readBody(const std::vector<std::string>& contentEncoding, std::string_view raw,
                             size_t limit = kBodyLimit);

}  // namespace zembra::send
