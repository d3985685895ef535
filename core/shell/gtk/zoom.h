// The page zoom steps of the View menu.
#pragma once

namespace zembra::shell {

enum class ZoomStep { In, Out };

inline constexpr double kActualSize = 1.0;

// The next level from `current` in the fixed ladder (30 % to 300 %); a level
// between two rungs moves to the neighbouring rung, the ends stay put.
double nextZoomLevel(double current, ZoomStep step);

}  // namespace zembra::shell
