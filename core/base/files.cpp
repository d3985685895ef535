/*
 * Reads and writes whole files through raw descriptors, turning errno into errors that name the
 * step and the path. A read or write interrupted by a signal is repeated.
 */
#include "base/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zembra::files {

Error fileError(std::string_view doing, const std::string& path, int code) {
  return plainError(std::string(doing) + " " + path + ": " + std::strerror(code));
}

Result<std::optional<std::string>> readWhole(const std::string& path, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fileError("open", path, errno);
  }
  std::string bytes;
  char chunk[65536];
  while (true) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close may change errno.
      int code = errno;
      ::close(fd);
      return fileError("read", path, code);
    }
    if (n == 0) break;
    // Checked before appending, so the text never grows past the limit; a file of exactly that
    // size passes.
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      return taggedError(kFileTooLarge);
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

Status writeDurably(int fd, std::string_view bytes, const std::string& path) {
  auto failed = [&](const char* doing) {
    int code = errno;
    ::close(fd);
    return fileError(doing, path, code);
  };
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("write");
    // A write may take only part of the bytes; the loop goes on with the rest.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failed("sync");
  // Doesn't go through failed(), which would close the descriptor a second time.
  if (::close(fd) != 0) return fileError("close", path, errno);
  return {};
}

}  // namespace zembra::files
