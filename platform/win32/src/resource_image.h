// Icons and cursors of resource modules as the rest of the layer sees them.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/dialog.h"

namespace vistrel::win32::img {

// The pixels of an icon or cursor: width * height values 0xAARRGGBB, rows
// top-down, straight (not premultiplied) alpha.
struct IconImage {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  bool isIcon = true;
  std::vector<std::uint32_t> argb;
};

// The image behind a handle made here (resource icons and cursors,
// CreateIconIndirect); null for the system icons and cursors and for
// anything else.
const IconImage* iconImage(HICON icon);

// An icon (cursor false) or cursor from the module's RT_ICON / RT_CURSOR
// entry at its own size (cx, cy 0) or scaled to cx x cy. The same request
// gives the same handle. Null with the lookup's error (ERROR_BAD_FORMAT for
// damaged data).
HICON loadResourceIcon(HINSTANCE instance, LPCSTR name, bool cursor, int cx = 0, int cy = 0);

// A bitmap from the module's RT_BITMAP entry: a DIB section or a 32-bpp
// device bitmap, at its own size or stretched to cx x cy.
HBITMAP loadResourceBitmap(HINSTANCE instance, LPCSTR name, bool dibSection, int cx = 0, int cy = 0);

}  // namespace vistrel::win32::img
