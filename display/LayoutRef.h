// The layout table of the main window's controls, as the display reads it
// (entries 135-138 the split-screen view, 139-142 the single view, both in
// the main window's client coordinates). The table belongs to the controls;
// the display holds a stand-by definition that the controls' own replaces.
#pragma once

constexpr int kLayoutMetricsCount = 291;
extern int g_layoutMetrics[kLayoutMetricsCount];
