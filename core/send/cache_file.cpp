/*
 * Keeps large response bodies in files of a private folder and writes bodies out to paths the
 * caller names. CacheFolder::prepare makes the folder and clears old body files; create then hands
 * out an empty CacheFile, which owns its descriptor and its file until it is moved from or
 * destroyed. Bytes are added through append and come back through read or copyTo, which pass their
 * own offsets and so leave the write position alone. SavedFile guards the targets of copyTo and
 * saveBytes: a target whose close was not reached, or failed, is removed.
 */
#include "send/cache_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "base/files.h"

namespace zembra::send {
namespace {

constexpr std::string_view kPrefix = "body-";

Error writeError(std::string_view doing, const std::string& path, int code) {
  if (code == ENOSPC || code == EDQUOT) return codedError(kDiskFull, kDiskFullMessage);
  return files::fileError(doing, path, code);
}

Status writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return writeError("write", path, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Tries the folder itself first and goes up only on ENOENT. With only /a present, /a/b/c fails,
// the call for /a/b succeeds, and the second mkdir makes c. EEXIST counts as success, also when
// another process was quicker, but it does not prove that the name is a folder; prepare checks
// that.
Status makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
  if (errno != ENOENT) return files::fileError("create the folder", path, errno);
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return files::fileError("create the folder", path, ENOENT);
  TRY(makeFolder(path.substr(0, slash)));
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return files::fileError("create the folder", path, errno);
}

}  // namespace

CacheFile::CacheFile(CacheFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

CacheFile& CacheFile::operator=(CacheFile&& other) noexcept {
  // Without this test a self-assignment would release, and so delete, the very file it is meant to
  // keep.
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    size_ = other.size_;
  }
  return *this;
}

CacheFile::~CacheFile() { release(); }

void CacheFile::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
  fd_ = -1;
}

Status CacheFile::append(std::string_view bytes) {
  // size_ grows only after all the bytes are written, so read and copyTo do not reach into the
  // part left by a failed append.
  TRY(writeAll(fd_, bytes, path_));
  size_ += bytes.size();
  return {};
}

Result<std::string> CacheFile::read(uint64_t offset, size_t count) const {
  if (offset >= size_) return std::string();
  // Clipped to what is stored: with size_ 10, offset 8 and count 5, two bytes are read. The check
  // above keeps the subtraction from wrapping.
  count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return files::fileError("read", path_, errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

// A file being saved: removed again unless it was written to the end.
class SavedFile {
 public:
  static Result<SavedFile> open(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return files::fileError("open", path, errno);
    return SavedFile(fd, path);
  }
  SavedFile(SavedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
  SavedFile(const SavedFile&) = delete;
  SavedFile& operator=(const SavedFile&) = delete;
  SavedFile& operator=(SavedFile&&) = delete;
  ~SavedFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  Status close() {
    // The descriptor is given up before the result is known, so the destructor cannot close it
    // again. The error code is saved because unlink may change errno.
    int code = ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    if (code == 0) return {};
    ::unlink(path_.c_str());
    return writeError("close", path_, code);
  }

 private:
  SavedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

Status CacheFile::copyTo(const std::string& path) const {
  auto out = TRY(SavedFile::open(path));
  // In the kernel, without the bytes passing through this process.
  off_t offset = 0;
  while (static_cast<uint64_t>(offset) < size_) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(size_ - static_cast<uint64_t>(offset), 1u << 30));
    ssize_t n = ::sendfile(out.fd(), fd_, &offset, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return writeError("write", path, errno);
    // No bytes although size_ promises more means the cache file was cut short; without this
    // return the loop would not end.
    if (n == 0) return files::fileError("read", path_, EIO);
  }
  return out.close();
}

Status saveBytes(const std::string& path, std::string_view bytes) {
  auto out = TRY(SavedFile::open(path));
  TRY(writeAll(out.fd(), bytes, path));
  return out.close();
}

Status CacheFolder::prepare() {
  TRY(makeFolder(path_));
  struct stat info {};
  // lstat looks at the name itself, so a link is seen as a link and refused below, even when it
  // leads to a folder.
  if (::lstat(path_.c_str(), &info) != 0) return files::fileError("open the folder", path_, errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return plainError("the cache folder " + path_ + " is not a folder of this user");
  // An existing folder may be open to others: 0755 & 077 leaves 055, so it is narrowed to 0700.
  if ((info.st_mode & 077) != 0 && ::chmod(path_.c_str(), 0700) != 0)
    return files::fileError("protect the folder", path_, errno);
  struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
  };
  std::unique_ptr<DIR, CloseFolder> folder(::opendir(path_.c_str()));
  if (!folder) return files::fileError("open the folder", path_, errno);
  while (dirent* entry = ::readdir(folder.get())) {
    std::string_view name = entry->d_name;
    if (name.starts_with(kPrefix)) ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
  }
  return {};
}

Result<CacheFile> CacheFolder::create() {
  // The process id keeps two processes sharing a folder apart; the serial,
  // the files of one process.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Each attempt takes a new serial: process 812 tries body-812-0, then body-812-1. O_EXCL turns
    // a name already taken into EEXIST, which leads to the next attempt.
    std::string path =
        path_ + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(serial_.fetch_add(1));
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return CacheFile(fd, std::move(path));
    if (errno == ENOENT)
      TRY(makeFolder(path_));  // removed since start-up
    else if (errno != EEXIST)
      return writeError("create", path, errno);
  }
  return plainError("create a file in the cache folder " + path_ + ": no free name");
}

}  // namespace zembra::send
