// Undoes the content codings of a response body while it streams in, under a
// hard limit on the decoded size, so a small compressed bomb stops early.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zembra::send {

inline constexpr size_t kBodyLimit = 52'428'800;  // 50 MiB of decoded bytes
// The most codings undone in one body, as libcurl allows: a longer chain is
// refused rather than given a decoder (and its buffer) per token.
inline constexpr size_t kMaxCodings = 5;

// A stream that ends before its decoder reached the end of the coded data.
inline constexpr ErrorTag kUnexpectedEof{"unexpected EOF"};

// Receives bytes; an error stops the stream.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual Status write(std::string_view bytes) = 0;
};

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
  explicit BodyReader(const std::vector<std::string>& contentEncoding, size_t limit = kBodyLimit);
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  // A size the decoded body is expected to reach, to grow the buffer once.
  void expect(size_t bytes);
  // Also hands each decoded chunk to `tap` as it is kept.
  void tap(Sink& tap) { collector_.tap = &tap; }
  Status write(std::string_view raw);
  Status finish();
  std::string take() { return std::move(collector_.bytes); }

 private:
  struct Collector : Sink {
    size_t limit = 0;
    std::string bytes;
    Sink* tap = nullptr;
    Status write(std::string_view chunk) override;
  };

  Collector collector_;
  std::vector<std::unique_ptr<Layer>> layers_;  // the first undoes the last coding applied
  bool identity_ = true;
  bool tooManyCodings_ = false;  // a body under it cannot be decompressed
};

// The same chain over a body held in memory.
Result<std::string> readBody(const std::vector<std::string>& contentEncoding, std::string_view raw,
                             size_t limit = kBodyLimit);

}  // namespace zembra::send
