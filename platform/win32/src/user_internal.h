// What the windows layer offers the rest of the platform (GDI, the bus,
// DirectDraw): where a window's pixels are and how to say they changed
// (internal to the platform layers).
#pragma once

#include "win32/types.h"

namespace vistrel::desktop {
class Surface;
}

namespace vistrel::win32 {

struct DrawTarget;

// The pixels a DC of `window` draws into: its top-level window's surface,
// with device (0,0) at the window's (clientArea false) or its client area's
// (clientArea true) top-left corner, clipped to the part of the window that
// is visible inside its ancestors, minus the children of windows with
// WS_CLIPCHILDREN (unless `clipChildren` is false: a DirectDraw clipper's
// list is the window's visible region, which its children do not cut).
// `onChange` marks the top-level window dirty. False for a window that is not
// one of this process's.
bool windowDrawTarget(HWND window, bool clientArea, DrawTarget& out, bool clipChildren = true);
// The window's rectangle in screen coordinates (GetWindowRect without the
// error code).
bool windowScreenRect(HWND window, RECT& out);
// The surface of the window's top-level window (null when the window is not
// ours). The pointer stays valid while the top-level window exists; its size
// follows the window.
desktop::Surface* topLevelSurface(HWND window);
// The window's pixels changed: the desktop composes again.
void markDirty(HWND window);
// True for a live window of this process.
bool isLocalWindow(HWND window);

}  // namespace vistrel::win32
