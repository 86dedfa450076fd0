/*
 * Finds skin bitmaps by composed names and draws them with one colour left transparent, using
 * plain GDI raster operations. The helpers keep no state; the caller owns the bitmaps and device
 * contexts.
 */
#include "controls/Skin.h"

#include <string>

namespace skin {

// Null parts count as empty. The old bitmap is deleted before loading, so after a failure `bitmap`
// holds nothing, not its former picture.
bool LoadLook(CBitmap& bitmap, const char* base, const char* suffix) {
  const std::string name = std::string(base ? base : "") + (suffix ? suffix : "");
  if (bitmap.GetSafeHandle()) bitmap.DeleteObject();
  return bitmap.LoadBitmap(name.c_str()) != FALSE;
}

bool LoadLookOr(CBitmap& bitmap, const char* base, const char* suffix, const char* fallback) {
  return LoadLook(bitmap, base, suffix) || LoadLook(bitmap, base, fallback);
}

CSize BitmapSize(const CBitmap& bitmap) {
  BITMAP info{};
  if (!bitmap.GetSafeHandle() || !bitmap.GetBitmap(&info)) return CSize(0, 0);
  return CSize(info.bmWidth, info.bmHeight);
}

void DrawKeyed(CDC& target, int x, int y, int w, int h, CDC& source, int sx, int sy, COLORREF key) {
  if (w <= 0 || h <= 0) return;
  // Mask: white where the picture has the key colour, black elsewhere.
  CDC maskDC;
  maskDC.CreateCompatibleDC(&target);
  CBitmap mask;
  mask.CreateBitmap(w, h, 1, 1, nullptr);
  CBitmap* oldMask = maskDC.SelectObject(&mask);
  const COLORREF oldSourceBk = source.SetBkColor(key);
  maskDC.BitBlt(0, 0, w, h, &source, sx, sy, SRCCOPY);
  source.SetBkColor(oldSourceBk);

  // The picture with its key pixels blacked out.
  CDC pictureDC;
  pictureDC.CreateCompatibleDC(&target);
  CBitmap picture;
  picture.CreateCompatibleBitmap(&target, w, h);
  CBitmap* oldPicture = pictureDC.SelectObject(&picture);
  pictureDC.BitBlt(0, 0, w, h, &source, sx, sy, SRCCOPY);
  // White mask bits take the background colour and black ones the text colour. A key pixel is thus
  // ANDed to black here, and the final OR leaves the target's pixel; any other pixel survives here
  // and is ORed onto black.
  pictureDC.SetBkColor(RGB(0, 0, 0));
  pictureDC.SetTextColor(RGB(255, 255, 255));
  pictureDC.BitBlt(0, 0, w, h, &maskDC, 0, 0, SRCAND);

  // The target keeps its pixels under the key and turns black under the
  // rest; the picture is ORed in.
  const COLORREF oldBk = target.SetBkColor(RGB(255, 255, 255));
  const COLORREF oldText = target.SetTextColor(RGB(0, 0, 0));
  target.BitBlt(x, y, w, h, &maskDC, 0, 0, SRCAND);
  target.BitBlt(x, y, w, h, &pictureDC, 0, 0, SRCPAINT);
  target.SetBkColor(oldBk);
  target.SetTextColor(oldText);

  // A bitmap still selected into a device context cannot be deleted, so both are taken out before
  // the destructors run.
  pictureDC.SelectObject(oldPicture);
  maskDC.SelectObject(oldMask);
}

bool CursorLeft(CWnd& window) {
  POINT cursor{};
  GetCursorPos(&cursor);
  CRect rect;
  window.GetWindowRect(&rect);
  return !rect.PtInRect(cursor);
}

}  // namespace skin
