/*
 * Sends and receives length-prefixed messages over a socket. Incoming bytes collect in the
 * reader's buffer, and whole frames are cut off its front. A socket needs the same FrameReader
 * throughout, because one read may also bring in the start of the next frame.
 */
#include "script/frames.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zembra::script {

Status writeFrame(int fd, std::string_view payload) {
  if (payload.size() > kMaxFrameBytes) return plainError("the message is too large");
  // The check above makes this cast exact. A payload of 300 bytes gives the header bytes 0, 0, 1,
  // 44.
  auto size = static_cast<uint32_t>(payload.size());
  char header[4] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
  std::string_view parts[2] = {{header, sizeof header}, payload};
  for (std::string_view part : parts) {
    while (!part.empty()) {
      ssize_t sent = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return plainError(std::string("write to the script helper: ") + std::strerror(errno));
      part.remove_prefix(static_cast<size_t>(sent));
    }
  }
  return {};
}

FrameReader::Fill FrameReader::fill(int fd) {
  char chunk[65536];
  while (true) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fill::Failed;
    if (got == 0) return Fill::Closed;
    buffer_.append(chunk, static_cast<size_t>(got));
    return Fill::Data;
  }
}

Result<std::optional<std::string>> FrameReader::next() {
  if (buffer_.size() < 4) return std::optional<std::string>();
  // Going through unsigned char keeps a byte of 0xFF at 255; a negative char would widen to
  // 0xFFFFFFFF and spoil the length.
  auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(buffer_[at])); };
  uint32_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  if (size > kMaxFrameBytes) return plainError("a message announces more than the largest allowed");
  // For a length of 300, nothing is removed until 304 bytes are here.
  if (buffer_.size() < 4 + size_t(size)) return std::optional<std::string>();
  std::string payload = buffer_.substr(4, size);
  buffer_.erase(0, 4 + size_t(size));
  return std::optional<std::string>(std::move(payload));
}

Result<std::optional<std::string>> readFrame(int fd, FrameReader& reader) {
  while (true) {
    // The buffer comes first: the frame may have arrived with an earlier read, and fill could then
    // block.
    auto frame = reader.next();
    if (!frame || *frame) return frame;
    switch (reader.fill(fd)) {
      case FrameReader::Fill::Data:
        break;
      case FrameReader::Fill::Closed:
        return std::optional<std::string>();
      case FrameReader::Fill::Failed:
        return plainError(std::string("read from the socket: ") + std::strerror(errno));
    }
  }
}

}  // namespace zembra::script
