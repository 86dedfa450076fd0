// The time table's geometry in the tests: its children laid out in a panel
// of 720 x 180 pixels, a day of 1440 pixels seen 600 at a time, rows of 20.
#pragma once

#include <initializer_list>

#include "program_base/Layout.h"

namespace controls_test {

constexpr int kRowH = 20;
constexpr int kWidth = 600;

inline void PanelLayout() {
  auto put = [](int first, std::initializer_list<int> v) {
    for (int x : v) g_layoutMetrics[first++] = x;
  };
  put(82, {kWidth, kRowH, 4 * kRowH, 20, 3, 1, 4, 60, kWidth});
  put(91, {0, 0, 100, 40});                               // clock
  put(95, {110, 0, 110 + kWidth, 30});                    // time bar
  put(99, {0, 40, 100, 40 + 4 * kRowH});                  // camera list
  put(103, {110, 40, 110 + kWidth, 40 + 4 * kRowH - 1});  // record list
  put(107, {0, 125, 30, 125, 110, 125, 700, 125});        // UP, DOWN, LEFT, RIGHT
  put(115, {130, 125, 680, 141});                         // slider track
  for (int i = 0; i < 8; ++i) put(119 + 2 * i, {200 + 25 * i, 150});
  g_layoutMetrics[29] = 100;  // camera row bitmap
  g_layoutMetrics[30] = kRowH;
}

}  // namespace controls_test
