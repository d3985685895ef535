/*
 * Opens files for upload and reads them by offset. UploadFile owns one descriptor, passed on by
 * moves and closed once by its last holder.
 */
#include "send/upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zembra::send {

Error unreadableFile(std::string_view path) {
  return codedError(kFileUnreadable, "The file " + std::string(path) + " could not be read.");
}

Result<UploadFile> UploadFile::open(const std::string& path) {
  // A NUL inside the path would end c_str() early and open a different file.
  if (path.empty() || path.find('\0') != std::string::npos) return unreadableFile(path);
  // Non-blocking, so that a FIFO with no writer cannot hold the send up.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return unreadableFile(path);
  struct stat info {};
  // Checking the open descriptor, not the path, ensures that the file tested is the file read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return unreadableFile(path);
  }
  return UploadFile(fd, static_cast<int64_t>(info.st_size));
}

UploadFile::UploadFile(UploadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

UploadFile& UploadFile::operator=(UploadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

UploadFile::~UploadFile() {
  if (fd_ >= 0) ::close(fd_);
}

// pread leaves the file position alone, so reads may repeat or come in any order. It may return
// fewer bytes than asked, and 0 at the end.
int64_t UploadFile::readAt(char* buffer, size_t count, int64_t offset) const {
  for (;;) {
    ssize_t n = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

std::string_view fileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace zembra::send
