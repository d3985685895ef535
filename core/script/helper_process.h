// One running script helper, seen from the core: started with its channel on
// descriptor 3, its messages read with a deadline, its memory watched, and
// killed (and reaped) when it is dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "script/frames.h"

namespace zembra::script {

class HelperProcess {
 public:
  // Starts `path` and waits until it says it is ready.
  static Result<std::unique_ptr<HelperProcess>> start(const std::string& path, std::chrono::milliseconds timeout);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  Status send(std::string_view message);

  // The next message, or nullopt when none came within `wait`. An error means
  // the helper is gone or broke the framing.
  Result<std::optional<std::string>> receive(std::chrono::milliseconds wait);

  // The helper's resident memory; 0 when it cannot be read.
  uint64_t residentBytes() const;

 private:
  HelperProcess(pid_t pid, int channel) : pid_(pid), channel_(channel) {}

  pid_t pid_;
  int channel_;
  FrameReader reader_;
};

}  // namespace zembra::script
