// Messages between the core and the script helper, on one socket: a 4-byte
// big-endian length, then that many bytes of JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::script {

// The helper is told to drop a larger frame, and the core treats one as a
// broken helper; both are far above what a script job carries.
inline constexpr uint32_t kMaxFrameBytes = 512u << 20;

// Writes the whole frame; a peer that hung up is an error, never a SIGPIPE.
Status writeFrame(int fd, std::string_view payload);

// Collects bytes as they arrive and hands out whole frames.
class FrameReader {
 public:
  enum class Fill { Data, Closed, Failed };

  // One read of what the socket holds (blocking when it holds nothing).
  Fill fill(int fd);
  // The next whole frame, if one has arrived.
  Result<std::optional<std::string>> next();

 private:
  std::string buffer_;
};

// Blocks until a whole frame arrives; nullopt when the peer closed the socket.
Result<std::optional<std::string>> readFrame(int fd, FrameReader& reader);

}  // namespace zembra::script
