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

  // Written beside the item, made durable, then renamed over it: a crash at
  // any moment leaves the old item or the new one, never a part of either.
  Status Set(const std::string& name, const std::string& text) override {
    std::string file = path(name);
    std::string written = file + ".new";
    int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fileError("open", written, errno);
    auto failed = [&](const char* doing, const std::string& what) {
      int code = errno;
      if (fd >= 0) ::close(fd);
      ::unlink(written.c_str());
      return fileError(doing, what, code);
    };
    for (size_t done = 0; done < text.size();) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed("write", written);
      done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return failed("sync", written);
    if (::close(fd) != 0) {
      fd = -1;
      return failed("close", written);
    }
    fd = -1;
    if (::rename(written.c_str(), file.c_str()) != 0) return failed("replace", file);
    // The rename itself must survive a crash too.
    int folder = ::open(dir_.empty() ? "." : dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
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
