#include "shell/gtk/zoom.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "shell/gtk/bridge_relay.h"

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

std::string zoomReportScript(double level) {
  char number[32];
  std::snprintf(number, sizeof number, "%.4g", level);
  return std::string("document.documentElement.setAttribute('data-zembra-zoom','") + number + "');";
}

namespace {

void tell(WebKitWebView* view) {
  std::string script = zoomReportScript(webkit_web_view_get_zoom_level(view));
  // In the bridge's own world: the page's scripts cannot call into it, but they share the DOM.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

void reportZoom(WebKitWebView* view) {
  g_signal_connect(view, "notify::zoom-level",
                   G_CALLBACK(+[](WebKitWebView* page, GParamSpec*, gpointer) { tell(page); }), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* page, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) tell(page);
                   }),
                   nullptr);
}

}  // namespace zembra::shell
