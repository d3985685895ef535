// Where a response body goes while it is read: memory up to kBodyLimit, past
// that a file of the cache folder up to the streamed limit. Without a cache
// folder a body past kBodyLimit is refused, as a body held in memory must be.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "send/cache_file.h"

namespace zembra::send {

inline constexpr size_t kBodyLimit = 52'428'800;  // 50 MiB of decoded bytes
inline constexpr uint64_t kStreamedLimit = uint64_t{4} << 30;

// Receives bytes; an error stops the stream.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual Status write(std::string_view bytes) = 0;
};

struct BodyLimits {
  size_t memory = kBodyLimit;
  uint64_t streamed = kStreamedLimit;  // with a cache folder
  CacheFolder* folder = nullptr;       // null: nothing past `memory` is kept
};

// A whole body: in memory, or in its cache file.
struct ReceivedBody {
  std::string bytes;                // empty when `file` holds the body
  std::unique_ptr<CacheFile> file;  // removed with the body
  uint64_t size() const { return file ? file->size() : bytes.size(); }
};

class BodyBuffer : public Sink {
 public:
  explicit BodyBuffer(BodyLimits limits) : limits_(limits) {}
  // A size the body is expected to reach, to grow the memory buffer once.
  void expect(uint64_t bytes);
  // Past the limit: the too-large record; a full disk: the disk-full one.
  // On either the file written so far is removed.
  Status write(std::string_view chunk) override;
  // The end of the body: what is still held goes to the file.
  Status flush();
  ReceivedBody take();

 private:
  Status spill();

  BodyLimits limits_;
  std::string bytes_;
  std::unique_ptr<CacheFile> file_;
  std::string pending_;  // written to the file in large pieces
};

// "The response is larger than N MB."
Error tooLarge(uint64_t limit);

// The first bytes of a body for the page: up to `count`, cut before a UTF-8
// sequence the cut would split, so text stays text.
size_t utf8Cut(std::string_view bytes, size_t count);

}  // namespace zembra::send
