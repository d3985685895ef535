#include "store/damage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "base/files.h"

namespace zembra::store {
namespace {

// The write-ahead log's layout, from SQLite's file format: a 32-byte header
// (magic, version, page size, checkpoint sequence, two salts, two checksum
// words), then frames of a 24-byte header (page number, the database's size
// in pages for a commit frame and 0 otherwise, the two salts, two checksum
// words) and one page. Each checksum runs over what came before it.
constexpr size_t kLogHeader = 32, kFrameHeader = 24;
constexpr uint32_t kMagicLittle = 0x377f0682, kMagicBig = 0x377f0683;

uint32_t bigEndian(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint32_t littleEndian(const unsigned char* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

struct Checksum {
  uint32_t s0 = 0, s1 = 0;
  bool operator==(const Checksum&) const = default;
};

// SQLite's checksum over `size` bytes (a multiple of 8), continuing `sum`.
Checksum checksum(Checksum sum, const unsigned char* data, size_t size, bool big) {
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint32_t x0 = big ? bigEndian(data + i) : littleEndian(data + i);
    uint32_t x1 = big ? bigEndian(data + i + 4) : littleEndian(data + i + 4);
    sum.s0 += x0 + sum.s1;
    sum.s1 += x1 + sum.s0;
  }
  return sum;
}

Checksum stored(const unsigned char* p) { return {bigEndian(p), bigEndian(p + 4)}; }

using files::fileError;

Status writeNew(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fileError("create", path, errno);
  return files::writeDurably(fd, bytes, path);
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

bool logIsDamaged(std::string_view log) {
  auto* bytes = reinterpret_cast<const unsigned char*>(log.data());
  if (log.size() < kLogHeader) return false;  // nothing was ever logged
  uint32_t magic = bigEndian(bytes);
  uint32_t pageSize = bigEndian(bytes + 8);
  bool validPageSize = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
  size_t frameSize = kFrameHeader + (validPageSize ? pageSize : 0);
  bool holdsFrames = validPageSize && log.size() >= kLogHeader + frameSize;
  // A header SQLite cannot use makes it ignore every frame after it.
  if (magic != kMagicLittle && magic != kMagicBig) return holdsFrames;
  bool big = magic == kMagicBig;
  Checksum sum = checksum({}, bytes, 24, big);
  if (!(sum == stored(bytes + 24))) return holdsFrames;
  if (!holdsFrames) return false;

  // Each frame is checked against the running sum the frame before it
  // stored, so one damaged frame does not hide whether the ones after it
  // are whole. Frames with other salts are left over from an earlier round
  // of the log and are not part of it.
  bool broken = false;
  Checksum previous = sum;
  for (size_t at = kLogHeader; at + frameSize <= log.size(); at += frameSize) {
    const unsigned char* frame = bytes + at;
    bool ours = std::memcmp(frame + 8, bytes + 16, 8) == 0;
    Checksum own = checksum(checksum(previous, frame, 8, big), frame + kFrameHeader, pageSize, big);
    bool whole = ours && own == stored(frame + 16);
    if (!whole) broken = true;
    if (broken && whole && bigEndian(frame + 4) != 0) return true;  // a commit SQLite would drop
    previous = stored(frame + 16);
  }
  return false;
}

Result<bool> keepDamagedCopies(const std::string& database, bool existed) {
  struct stat info {};
  if (::stat(database.c_str(), &info) != 0) return fileError("look at", database, errno);
  std::string logPath = database + "-wal";
  std::string log = TRY(files::readWhole(logPath)).value_or("");
  bool emptied = existed && info.st_size == 0;
  if (!emptied && !logIsDamaged(log)) return false;

  auto db = TRY(files::readWhole(database));
  std::string suffix = ".damaged-" + utcStamp();
  for (int attempt = 2; ::access((database + suffix).c_str(), F_OK) == 0; ++attempt)
    suffix = ".damaged-" + utcStamp() + "-" + std::to_string(attempt);
  TRY(writeNew(database + suffix, db.value_or("")));
  if (!log.empty()) TRY(writeNew(logPath + suffix, log));
  return true;
}

}  // namespace zembra::store
