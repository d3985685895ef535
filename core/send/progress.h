// How far a send's transfer has come, told as it goes: at most ten times a
// second, and only for a direction that moves more than a megabyte, so small
// exchanges post nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace zembra::send {

inline constexpr int64_t kProgressThreshold = 1 << 20;
inline constexpr std::chrono::milliseconds kProgressInterval{100};

enum class Direction { Upload, Download };

struct Progress {
  Direction direction = Direction::Download;
  int64_t done = 0;
  std::optional<int64_t> total;  // when the length is known
  double elapsedMs = 0;          // since the direction's first byte
};

using ProgressSink = std::function<void(const Progress&)>;

// Turns libcurl's running counts into reports for the sink.
class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ProgressMeter(ProgressSink sink) : sink_(std::move(sink)) {}

  bool wanted() const { return static_cast<bool>(sink_); }
  // libcurl's counts for one direction; a total of 0 is unknown. The sink
  // runs on the calling thread.
  void update(Direction direction, int64_t done, int64_t total, Clock::time_point now = Clock::now());

 private:
  struct Track {
    std::optional<Clock::time_point> firstByte;
    int64_t reported = -1;
  };

  ProgressSink sink_;
  Track upload_, download_;
  std::optional<Clock::time_point> lastReport_;
};

}  // namespace zembra::send
