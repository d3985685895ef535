// Response bodies too large for memory, each in a file of the cache folder
// that lives exactly as long as the body it holds: a file is removed when its
// owner goes (replaced, closed, cancelled, failed) and, for a run that ended
// without going, when the next run prepares the folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::send {

inline constexpr const char* kDiskFull = "disk_full";
inline constexpr const char* kDiskFullMessage = "There is not enough disk space to keep this response.";

class CacheFile {
 public:
  CacheFile(CacheFile&& other) noexcept;
  CacheFile& operator=(CacheFile&& other) noexcept;
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;
  ~CacheFile();  // closes and removes the file

  const std::string& path() const { return path_; }
  uint64_t size() const { return size_; }
  // A full disk or quota is the disk-full record, to show as it is.
  Status append(std::string_view bytes);
  // Up to `count` bytes from `offset`.
  Result<std::string> read(uint64_t offset, size_t count) const;
  // The whole file into `path`, created or truncated (0644); a failure
  // removes what was written.
  Status copyTo(const std::string& path) const;

 private:
  friend class CacheFolder;
  CacheFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void release();

  int fd_ = -1;
  std::string path_;
  uint64_t size_ = 0;
};

class CacheFolder {
 public:
  explicit CacheFolder(std::string path) : path_(std::move(path)) {}
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;

  const std::string& path() const { return path_; }
  // Makes the folder (and its parents) only we may enter, and removes the
  // body files an earlier run left in it. Refuses a folder that is a link or
  // belongs to another user.
  Status prepare();
  // A new empty file (0600) under a name of our own.
  Result<CacheFile> create();

 private:
  std::string path_;
  std::atomic<uint64_t> serial_{0};
};

// Writes `bytes` to a new or truncated file at `path` (0644), with the
// disk-full record for a full disk; a failure removes what was written.
Status saveBytes(const std::string& path, std::string_view bytes);

}  // namespace zembra::send
