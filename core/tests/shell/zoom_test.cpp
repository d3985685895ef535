/*
 * Checks which zoom level follows from a level on, between or beyond the rungs, and the exact
 * script that reports a level to the page.
 */
#include "shell/gtk/zoom.h"

#include <gtest/gtest.h>

namespace zembra::shell {
namespace {

TEST(Zoom, StepsAlongTheLadder) {
  struct Case {
    double from;
    ZoomStep step;
    double to;
  } cases[] = {
      {1.0, ZoomStep::In, 1.1},
      {1.0, ZoomStep::Out, 0.9},
      {0.67, ZoomStep::Out, 0.5},
      {2.0 / 3.0, ZoomStep::In, 0.8},  // counts as the 0.67 rung
      {1.05, ZoomStep::In, 1.1},       // between rungs: to the next one up
      {1.05, ZoomStep::Out, 1.0},
      // The ends stay put, also beyond them.
      {3.0, ZoomStep::In, 3.0},
      {0.3, ZoomStep::Out, 0.3},
      {4.0, ZoomStep::In, 4.0},
      {4.0, ZoomStep::Out, 3.0},
      {0.1, ZoomStep::Out, 0.1},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(nextZoomLevel(c.from, c.step), c.to) << c.from << (c.step == ZoomStep::In ? " in" : " out");
}

TEST(Zoom, TheReportWritesTheLevelAsANumber) {
  EXPECT_EQ(zoomReportScript(1.5), "document.documentElement.setAttribute('data-zembra-zoom','1.5');");
  EXPECT_EQ(zoomReportScript(1.0), "document.documentElement.setAttribute('data-zembra-zoom','1');");
  // The level is rounded at the fourth decimal, so 0.66666… becomes 0.6667, while trailing zeros
  // go: 1.0 is written as 1.
  EXPECT_EQ(zoomReportScript(2.0 / 3.0), "document.documentElement.setAttribute('data-zembra-zoom','0.6667');");
}

}  // namespace
}  // namespace zembra::shell
