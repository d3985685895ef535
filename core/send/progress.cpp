#include "send/progress.h"

#include <algorithm>

namespace zembra::send {

void ProgressMeter::update(Direction direction, int64_t done, int64_t total, Clock::time_point now) {
  if (!sink_ || done <= 0) return;
  Track& track = direction == Direction::Upload ? upload_ : download_;
  if (!track.firstByte) track.firstByte = now;
  if (std::max(done, total) <= kProgressThreshold || done == track.reported) return;
  // The last byte is always told, so a bar that reaches its end shows it.
  bool finished = total > 0 && done >= total;
  if (!finished && lastReport_ && now - *lastReport_ < kProgressInterval) return;
  lastReport_ = now;
  track.reported = done;
  Progress progress;
  progress.direction = direction;
  progress.done = done;
  if (total > 0) progress.total = total;
  progress.elapsedMs = std::chrono::duration<double, std::milli>(now - *track.firstByte).count();
  sink_(progress);
}

}  // namespace zembra::send
