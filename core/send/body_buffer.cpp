#include "send/body_buffer.h"

#include <algorithm>

#include "send/records.h"

namespace zembra::send {
namespace {

// One write call per this many bytes: fewer system calls than libcurl's
// pieces of 16 KiB, with little held.
constexpr size_t kFilePiece = 1 << 20;

}  // namespace

Error tooLarge(uint64_t limit) {
  return codedError(kResponseTooLarge, "The response is larger than " + std::to_string(limit / (1024 * 1024)) + " MB.");
}

void BodyBuffer::expect(uint64_t bytes) {
  if (bytes <= limits_.memory) bytes_.reserve(static_cast<size_t>(bytes));
}

Status BodyBuffer::write(std::string_view chunk) {
  if (!file_) {
    if (chunk.size() <= limits_.memory - bytes_.size()) {
      bytes_.append(chunk);
      return {};
    }
    if (!limits_.folder) return tooLarge(limits_.memory);
    TRY(spill());
  }
  if (chunk.size() > limits_.streamed - file_->size() - pending_.size()) {
    file_.reset();
    return tooLarge(limits_.streamed);
  }
  pending_.append(chunk);
  return pending_.size() >= kFilePiece ? flush() : Status{};
}

// The bytes held so far become the start of the file, and memory is let go.
Status BodyBuffer::spill() {
  auto created = limits_.folder->create();
  if (!created) return std::move(created).error();
  file_ = std::make_unique<CacheFile>(std::move(created).value());
  pending_.reserve(kFilePiece * 2);
  Status written = bytes_.size() <= limits_.streamed ? file_->append(bytes_) : tooLarge(limits_.streamed);
  std::string().swap(bytes_);
  if (!written) file_.reset();
  return written;
}

Status BodyBuffer::flush() {
  if (!file_ || pending_.empty()) return {};
  auto written = file_->append(pending_);
  pending_.clear();
  if (!written) file_.reset();
  return written;
}

ReceivedBody BodyBuffer::take() {
  ReceivedBody body;
  body.file = std::move(file_);
  body.bytes = std::move(bytes_);
  return body;
}

size_t utf8Cut(std::string_view bytes, size_t count) {
  if (count >= bytes.size()) return bytes.size();
  // Step back over continuation bytes to the start of the sequence the cut is in.
  size_t at = count;
  for (int back = 0; back < 3 && at > 0 && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; ++back) --at;
  return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80 ? count : at;
}

}  // namespace zembra::send
