// The page zoom steps of the View menu, and telling the page the zoom.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace zembra::shell {

enum class ZoomStep { In, Out };

inline constexpr double kActualSize = 1.0;

// The next level from `current` in the fixed ladder (30 % to 300 %); a level
// between two rungs moves to the neighbouring rung, the ends stay put.
double nextZoomLevel(double current, ZoomStep step);

// The script that tells the page its zoom level: an attribute on the root
// element, which the page reads to decide its layout on the window's width at
// 100 % rather than on its zoomed width.
std::string zoomReportScript(double level);

// Keeps the page told: at every zoom change and every finished load.
void reportZoom(WebKitWebView* view);

}  // namespace zembra::shell
