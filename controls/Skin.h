// Skin bitmaps and how the skinned controls draw them.
//
// A skin bitmap is a bitmap resource found by name in the resource chain
// (the resource library first). A control derives the names of its looks
// from its base name by a suffix ("_U", "_D", "_SLIDER_U", "_BACK", ...).
#pragma once

#include <afxwin.h>

namespace skin {

// Loads base + suffix into `bitmap`; false when no such bitmap exists.
bool LoadLook(CBitmap& bitmap, const char* base, const char* suffix);
// Loads base + suffix, else base + fallback.
bool LoadLookOr(CBitmap& bitmap, const char* base, const char* suffix, const char* fallback);
// Size of a loaded bitmap (0 x 0 for none).
CSize BitmapSize(const CBitmap& bitmap);

// Draws the w x h picture at (sx, sy) of `source` onto `target` at (x, y),
// leaving the target's pixels where the picture is exactly `key` (mask
// composition: a monochrome mask with the key as its background colour).
void DrawKeyed(CDC& target, int x, int y, int w, int h, CDC& source, int sx, int sy, COLORREF key);

// True when the cursor has left `window` (the hover timers' test).
bool CursorLeft(CWnd& window);

}  // namespace skin
