#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/files.h"
#include "vault/ring.h"

namespace zembra::vault {
namespace {

using files::fileError;

// Items as files beside the data of a development data folder.
class FolderRing final : public Ring {
 public:
  explicit FolderRing(std::string dir) : dir_(std::move(dir)) {}

  Result<std::string> Get(const std::string& name) override {
    auto text = TRY(files::readWhole(path(name)));
    if (!text) return taggedError(kNotFound);
    return std::move(*text);
  }

  // Written beside the item, made durable, then renamed over it: a crash at
  // any moment leaves the old item or the new one, never a part of either.
  Status Set(const std::string& name, const std::string& text) override {
    std::string file = path(name);
    std::string written = file + ".new";
    int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fileError("open", written, errno);
    if (auto durable = files::writeDurably(fd, text, written); !durable) {
      ::unlink(written.c_str());
      return durable;
    }
    if (::rename(written.c_str(), file.c_str()) != 0) {
      int code = errno;
      ::unlink(written.c_str());
      return fileError("replace", file, code);
    }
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

}  // namespace zembra::vault
