// DCs over pixels that belong to someone else (internal to the platform
// layers): the windows layer makes its window DCs with these, DirectDraw its
// surface DCs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "desktop/desktop.h"
#include "win32/gdi.h"

namespace vistrel::win32 {

// Where a DC draws. `pixels` must be 24 or 32 bpp. Device (0,0) lies at
// (originX, originY) of the view; `clip` lists rectangles in view
// coordinates outside which nothing is drawn (empty = the whole view).
// `onChange`, when set, runs after every call that may have changed pixels
// (on the drawing thread, with no GDI lock held).
// `surface`, for a window's target, is the top-level surface `pixels` lie in,
// held so that a drawer on another thread never outlives it; a window resize
// moves the pixels, so such a drawer checks them again under a
// desktop::SurfacePixelsLock before it writes (see stillTheSame).
struct DrawTarget {
  desktop::PixelView pixels;
  std::shared_ptr<desktop::Surface> surface;
  int originX = 0, originY = 0;
  std::vector<RECT> clip;
  std::function<void()> onChange;
};

// A DC drawing into `target`, with default attributes. `owner` is what
// WindowFromDC answers.
HDC makeDC(const DrawTarget& target, HWND owner = nullptr);
// True while `target`'s pixels are still where its surface keeps them (the
// window was not resized since). Call with a desktop::SurfacePixelsLock held;
// a target without a surface is always the same.
inline bool stillTheSame(const DrawTarget& target) {
  return !target.surface ||
         (target.surface->bits() == target.pixels.bits && target.surface->width() == target.pixels.width &&
          target.surface->height() == target.pixels.height);
}
// Points an existing DC at new pixels, origin or clip (a window moved or was
// resized, a surface was restored); the DC's attributes, objects and clip
// region stay.
void retargetDC(HDC hdc, const DrawTarget& target);
// Ends a DC made by makeDC (or makeScreenDC); the objects selected into it are
// deselected, not deleted.
void destroyDC(HDC hdc);
// The screen DC (GetDC(NULL)): drawing into it shows nothing; reading from it
// (BitBlt from the screen, GetPixel) reads the composed desktop.
HDC makeScreenDC();
// True for a DC made by makeDC or makeScreenDC (what ReleaseDC may end).
bool isTargetDC(HDC hdc);

}  // namespace vistrel::win32
