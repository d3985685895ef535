#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vault/ring.h"

namespace zembra::vault {
namespace {

Error fileError(const char* doing, const std::string& path, int code) {
  return plainError(std::string(doing) + " " + path + ": " + std::strerror(code));
}

// Items as files beside the data of a development data folder.
class FolderRing final : public Ring {
 public:
  explicit FolderRing(std::string dir) : dir_(std::move(dir)) {}

  Result<std::string> Get(const std::string& name) override {
    std::string file = path(name);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return taggedError(kNotFound);
      return fileError("open", file, errno);
    }
    std::string text;
    char chunk[4096];
    while (true) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int code = errno;
        ::close(fd);
        return fileError("read", file, code);
      }
      if (n == 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
  }

  Status Set(const std::string& name, const std::string& text) override {
    std::string file = path(name);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fileError("open", file, errno);
    size_t written = 0;
    while (written < text.size()) {
      ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int code = errno;
        ::close(fd);
        return fileError("write", file, code);
      }
      written += static_cast<size_t>(n);
    }
    // The key must survive a crash right after it was first used to seal.
    if (::fsync(fd) != 0) {
      int code = errno;
      ::close(fd);
      return fileError("sync", file, code);
    }
    if (::close(fd) != 0) return fileError("close", file, errno);
    return {};
  }

  Status Delete(const std::string& name) override {
    std::string file = path(name);
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return fileError("remove", file, errno);
    return {};
  }

 private:
  std::string path(const std::string& name) const {
    std::string joined = dir_;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    return joined + "development." + name;
  }

  std::string dir_;
};

}  // namespace

std::shared_ptr<Ring> folderRing(std::string dir) { return std::make_shared<FolderRing>(std::move(dir)); }

std::shared_ptr<Ring> ringFor(const Locations& where) {
  if (where.ring == RingKind::Folder) return folderRing(where.ringName);
  return keychainRing(where.ringName);
}

}  // namespace zembra::vault
