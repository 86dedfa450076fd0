// Scroll bars shared by the scroll-bar control and the scroll bars of
// windows made with WS_VSCROLL / WS_HSCROLL: their state, geometry, drawing
// and mouse handling.
//
// A window's scroll bars are drawn by the control that owns them (edits and
// list boxes) inside its client rectangle, at the right and bottom edges;
// contentRect() gives what is left for the control's own content.
#pragma once

#include "win32/controls.h"

namespace vistrel::win32::ctl {

struct BarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int track = 0;
  UINT disabledArrows = 0;  // ESB_DISABLE_* bits
  bool tracking = false;
};

// The largest position the state allows.
int maxPos(const BarState& s);
// Applies the fields of `info` that its mask names, keeping the position in
// range. Returns the new position.
int applyInfo(BarState& s, const SCROLLINFO& info);
void fillInfo(const BarState& s, SCROLLINFO& info);

enum class BarPart { None, ArrowUp, PageUp, Thumb, PageDown, ArrowDown };

struct BarGeometry {
  RECT bar{};
  RECT arrowUp{}, arrowDown{}, thumb{}, track{};
  bool hasThumb = false;
};
BarGeometry barGeometry(const RECT& bar, bool vertical, const BarState& s);
BarPart hitBar(const BarGeometry& g, POINT p);
// Draws the bar; `pressed` is the part held down.
void drawBar(HDC dc, const BarGeometry& g, bool vertical, const BarState& s, BarPart pressed, bool enabled);
// The position a thumb dragged to point `p` stands for, given where the drag
// started (`startPoint`, `startPos`).
int dragPosition(const BarGeometry& g, bool vertical, const BarState& s, POINT startPoint, int startPos, POINT p);

// ---- window scroll bars (SB_HORZ / SB_VERT) -------------------------------------

// A copy of the window's bar state (defaults for a window without one).
BarState windowBar(HWND window, int bar);
// Whether the window shows the bar (its WS_VSCROLL / WS_HSCROLL bit).
bool windowBarShown(HWND window, int bar);
// Forgets the window's bars (its WM_NCDESTROY).
void forgetWindowBars(HWND window);
// The client rectangle without the shown bars.
RECT contentRect(HWND window);
// The rectangle of a shown bar in client coordinates (empty when hidden).
RECT windowBarRect(HWND window, int bar);
// Draws the window's shown bars (and the corner between them).
void paintWindowBars(HWND window, HDC dc);
// Mouse input over the window's bars: a press on a bar sends the window
// WM_VSCROLL / WM_HSCROLL requests (lines, pages, thumb tracking), holding
// the capture until release. True when the message was the bars'.
bool windowBarMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vistrel::win32::ctl
