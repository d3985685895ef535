#include "shell/gtk/zoom.h"

#include <algorithm>
#include <array>

namespace zembra::shell {
namespace {

constexpr std::array kLevels{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this count as equal, so 0.67 and 2/3 are the same rung.
constexpr double kTolerance = 0.005;

}  // namespace

double nextZoomLevel(double current, ZoomStep step) {
  if (step == ZoomStep::In) {
    for (double level : kLevels)
      if (level > current + kTolerance) return level;
    return std::max(current, kLevels.back());
  }
  for (auto level = kLevels.rbegin(); level != kLevels.rend(); ++level)
    if (*level < current - kTolerance) return *level;
  return std::min(current, kLevels.front());
}

}  // namespace zembra::shell
