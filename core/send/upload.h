// The files a request body reads from disk at send time: a form's file rows
// and a whole-file body. Only their paths cross the bridge; the bytes are
// read by libcurl (a form) or by the exchange (a file body) as they go out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::send {

inline constexpr const char* kFileUnreadable = "file_unreadable";

// An open file to send, checked to be a regular file; closed when it goes.
class UploadFile {
 public:
  // "The file PATH could not be read." for anything that is not a regular
  // file this process may read (missing, a folder, a device, no permission).
  static Result<UploadFile> open(const std::string& path);
  UploadFile(UploadFile&& other) noexcept;
  UploadFile& operator=(UploadFile&& other) noexcept;
  UploadFile(const UploadFile&) = delete;
  UploadFile& operator=(const UploadFile&) = delete;
  ~UploadFile();

  int64_t size() const { return size_; }
  // Up to `count` bytes from `offset`; -1 when the read failed.
  int64_t readAt(char* buffer, size_t count, int64_t offset) const;

 private:
  UploadFile(int fd, int64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  int64_t size_ = 0;
};

Error unreadableFile(std::string_view path);

// The last part of a path, as a form names the file it sends.
std::string_view fileNameOf(std::string_view path);

}  // namespace zembra::send
