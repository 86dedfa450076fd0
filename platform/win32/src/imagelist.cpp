// Image lists: images of one size kept as 32-bit pixels with a transparency
// mask, drawn through ordinary GDI blits (mask with SRCAND, then the image
// with its transparent pixels black with SRCPAINT).
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "win32/errors.h"

namespace {

// Both arrays hold cx * cy entries, with pixel (x, y) at y * cx + x in each. The size itself is
// kept only in the list, so an image can be read only together with the list it belongs to.
struct Image {
  std::vector<std::uint32_t> px;  // 0x00RRGGBB, top row first
  std::vector<std::uint8_t> clear;  // 1 where transparent
};

// An HIMAGELIST is the address of one of these cast to a handle. A `bk` of CLR_NONE means that
// drawing leaves the target visible through transparent pixels.
struct ImageList {
  int cx = 0, cy = 0;
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  std::vector<Image> images;
};

std::mutex gLock;
// Addresses of the lists that exist now; a handle counts as valid only while its address is in
// here.
std::set<ImageList*> gLists;

// Compares the address without dereferencing it, so a stale or made-up handle yields null. The
// lock covers the set, not the contents of a list, and is released on return: a list must not be
// destroyed while another call still uses it.
ImageList* lookup(HIMAGELIST h) {
  auto* p = reinterpret_cast<ImageList*>(h);
  std::lock_guard lock(gLock);
  return gLists.count(p) ? p : nullptr;
}

BITMAPINFO info32(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// The pixels of a bitmap as 32-bit words, top row first.
bool readBitmap(HBITMAP bitmap, int& w, int& h, std::vector<std::uint32_t>& out) {
  BITMAP bm{};
  if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  w = bm.bmWidth;
  h = bm.bmHeight;
  // Rows of 32-bit pixels need no padding, so w * h words are exactly what GetDIBits fills.
  out.assign(static_cast<size_t>(w) * h, 0);
  BITMAPINFO bi = info32(w, h);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), out.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // A partial read counts as a failure.
  return lines == h;
}

// Cuts a strip into images; `clearOf` tells for pixel (x, y) of the strip
// whether it is transparent.
template <class ClearFn>
int addStrip(ImageList& list, int w, int h, const std::vector<std::uint32_t>& px, ClearFn clearOf) {
  // Columns left over at the right are dropped: a strip 50 wide with cx 16 gives 3 images and
  // ignores 2 columns. A strip narrower than one image adds nothing and gives -1.
  int count = w / list.cx;
  if (count <= 0) return -1;
  int first = static_cast<int>(list.images.size());
  for (int i = 0; i < count; ++i) {
    Image img;
    img.px.assign(static_cast<size_t>(list.cx) * list.cy, 0);
    img.clear.assign(static_cast<size_t>(list.cx) * list.cy, 0);
    // Rows below cy are cut off; if the strip is shorter than cy, the remaining rows keep the
    // zeros from above, which means black and opaque.
    for (int y = 0; y < list.cy && y < h; ++y)
      for (int x = 0; x < list.cx; ++x) {
        int sx = i * list.cx + x;
        std::uint32_t p = px[static_cast<size_t>(y) * w + sx] & 0x00FFFFFFu;
        // Without ILC_MASK every pixel is stored as opaque, whatever `clearOf` would say. It is
        // passed the raw word, top byte included, so it has to mask that byte off itself.
        bool clear = (list.flags & ILC_MASK) && clearOf(sx, y, px[static_cast<size_t>(y) * w + sx]);
        img.px[static_cast<size_t>(y) * list.cx + x] = p;
        img.clear[static_cast<size_t>(y) * list.cx + x] = clear ? 1 : 0;
      }
    list.images.push_back(std::move(img));
  }
  return first;
}

// COLORREF keeps red in the low byte while the stored pixels keep blue there, so the two are
// swapped: 0x00112233 becomes 0x00332211. The top byte is dropped.
std::uint32_t pxOf(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// Mixes each channel separately, rounding down: 0 and 255 at 25 percent give 255 * 25 / 100 = 63.
// The top byte of the result is zero.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int percentB) {
  auto mix = [&](int shift) {
    int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    return static_cast<std::uint32_t>((ca * (100 - percentB) + cb * percentB) / 100) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

// Copies a 32-bit top-down picture to the DC at (x, y) with `rop`.
void blitPixels(HDC dc, int x, int y, int w, int h, const std::vector<std::uint32_t>& px, DWORD rop) {
  BITMAPINFO bi = info32(w, h);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) return;
  // The section has room for exactly w * h words, so `px` must not be longer than that.
  std::copy(px.begin(), px.end(), static_cast<std::uint32_t*>(bits));
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(dc, x, y, w, h, mem, 0, 0, rop);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

}  // namespace

void InitCommonControls() {}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// `initial` only reserves room; the list starts with no images. The last parameter is ignored
// because the vector grows by itself. The list is registered only after its fields are set.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* list = new ImageList;
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  if (initial > 0) list->images.reserve(static_cast<size_t>(initial));
  std::lock_guard lock(gLock);
  gLists.insert(list);
  return reinterpret_cast<HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST h) {
  auto* p = reinterpret_cast<ImageList*>(h);
  {
    std::lock_guard lock(gLock);
    // Whoever removes the address from the set gets to delete the list, so a second destroy, or an
    // unknown handle, returns FALSE and frees nothing.
    if (!gLists.erase(p)) return FALSE;
  }
  delete p;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
  ImageList* list = lookup(h);
  return list ? static_cast<int>(list->images.size()) : 0;
}

// Shrinking drops images from the end. Growing appends black images, fully transparent if the list
// has a mask and opaque if not.
BOOL ImageList_SetImageCount(HIMAGELIST h, UINT count) {
  ImageList* list = lookup(h);
  if (!list) return FALSE;
  Image blank;
  blank.px.assign(static_cast<size_t>(list->cx) * list->cy, 0);
  blank.clear.assign(blank.px.size(), (list->flags & ILC_MASK) ? 1 : 0);
  list->images.resize(count, blank);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  ImageList* list = lookup(h);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  ImageList* list = lookup(h);
  int w = 0, ht = 0;
  std::vector<std::uint32_t> px;
  if (!list || !readBitmap(image, w, ht, px)) return -1;
  std::vector<std::uint32_t> mpx;
  int mw = 0, mh = 0;
  // A mask that is null or cannot be read is treated as no mask, which makes the whole image
  // opaque; so are pixels that lie outside a smaller mask.
  bool haveMask = mask && readBitmap(mask, mw, mh, mpx);
  return addStrip(*list, w, ht, px, [&](int x, int y, std::uint32_t) {
    // A set (white) mask pixel is transparent.
    return haveMask && x < mw && y < mh && (mpx[static_cast<size_t>(y) * mw + x] & 0x00FFFFFFu) != 0;
  });
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF maskColour) {
  ImageList* list = lookup(h);
  int w = 0, ht = 0;
  std::vector<std::uint32_t> px;
  if (!list || !readBitmap(image, w, ht, px)) return -1;
  // The key is converted once to the stored pixel layout, so RGB(255, 0, 0), which is 0x000000FF,
  // is compared as 0x00FF0000.
  std::uint32_t key = pxOf(maskColour);
  return addStrip(*list, w, ht, px, [&](int, int, std::uint32_t p) { return (p & 0x00FFFFFFu) == key; });
}

// Lets ImageList_Add do the cutting on a temporary list with the same size and flags, then moves
// the first image over. Further images in a wide bitmap are dropped, and on failure the old image
// stays.
BOOL ImageList_Replace(HIMAGELIST h, int index, HBITMAP image, HBITMAP mask) {
  ImageList* list = lookup(h);
  if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  ImageList one = *list;
  one.images.clear();
  HIMAGELIST tmp = reinterpret_cast<HIMAGELIST>(&one);
  {
    std::lock_guard lock(gLock);
    // ImageList_Add finds its list through lookup(), so the temporary must be registered. The lock
    // is released before that call because lookup() takes the same non-recursive mutex.
    gLists.insert(&one);
  }
  int got = ImageList_Add(tmp, image, mask);
  {
    std::lock_guard lock(gLock);
    // Must happen before `one` goes out of scope, or the set would keep the address of a dead
    // local.
    gLists.erase(&one);
  }
  if (got < 0) return FALSE;
  list->images[static_cast<size_t>(index)] = std::move(one.images.front());
  return TRUE;
}

// Index -1 appends the icon, any other valid index replaces that image; the result is the index
// used.
int ImageList_ReplaceIcon(HIMAGELIST h, int index, HICON icon) {
  ImageList* list = lookup(h);
  if (!list || index < -1 || index >= static_cast<int>(list->images.size())) return -1;
  ICONINFO ii{};
  if (!icon || !GetIconInfo(icon, &ii)) return -1;
  int w = 0, ht = 0, mw = 0, mh = 0;
  std::vector<std::uint32_t> px, mpx;
  bool ok = readBitmap(ii.hbmColor, w, ht, px);
  bool haveMask = ii.hbmMask && readBitmap(ii.hbmMask, mw, mh, mpx);
  // GetIconInfo creates these bitmaps for the caller, so they are deleted here, ahead of the
  // failure return.
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (!ok) return -1;
  // The icon is scaled to the list's size by nearest pixel.
  Image img;
  img.px.assign(static_cast<size_t>(list->cx) * list->cy, 0);
  img.clear.assign(img.px.size(), 0);
  for (int y = 0; y < list->cy; ++y)
    for (int x = 0; x < list->cx; ++x) {
      // Rounds down, so the source position stays inside the icon: from 32 pixels to 16, x = 5
      // reads column 10 and x = 15 reads column 30.
      int sx = x * w / list->cx, sy = y * ht / list->cy;
      std::uint32_t p = px[static_cast<size_t>(sy) * w + sx];
      // With a mask, a non-zero mask pixel is transparent; without one, a pixel whose alpha byte
      // is zero is.
      bool clear = haveMask ? (sx < mw && sy < mh && (mpx[static_cast<size_t>(sy) * mw + sx] & 0xFFFFFFu) != 0)
                            : (p >> 24) == 0;
      img.px[static_cast<size_t>(y) * list->cx + x] = p & 0x00FFFFFFu;
      img.clear[static_cast<size_t>(y) * list->cx + x] = clear ? 1 : 0;
    }
  if (index == -1) {
    list->images.push_back(std::move(img));
    return static_cast<int>(list->images.size()) - 1;
  }
  list->images[static_cast<size_t>(index)] = std::move(img);
  return index;
}

BOOL ImageList_Remove(HIMAGELIST h, int index) {
  ImageList* list = lookup(h);
  if (!list) return FALSE;
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  // Later images move down by one, so indexes above the removed one change.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF colour) {
  ImageList* list = lookup(h);
  if (!list) return CLR_NONE;
  COLORREF old = list->bk;
  list->bk = colour;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h) {
  ImageList* list = lookup(h);
  return list ? list->bk : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST h, int index, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT style) {
  ImageList* list = lookup(h);
  if (!list || !dc || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  const Image& img = list->images[static_cast<size_t>(index)];
  // Zero or negative means the full size, and larger values are limited to it. The picture is
  // clipped, not stretched: for cx 32, dx = 10 draws the left 10 columns.
  int w = dx > 0 ? std::min(dx, list->cx) : list->cx;
  int ht = dy > 0 ? std::min(dy, list->cy) : list->cy;
  COLORREF bk = rgbBk == CLR_DEFAULT ? list->bk : rgbBk;
  bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
  int blendPct = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  std::uint32_t fg = pxOf(rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg);
  std::vector<std::uint32_t> pic(static_cast<size_t>(w) * ht), mask(static_cast<size_t>(w) * ht);
  bool anyClear = false;
  for (int yy = 0; yy < ht; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      // The source row is as wide as the list's images, the target row only as wide as the drawn
      // part, so the two offsets differ once the width is clipped.
      size_t s = static_cast<size_t>(yy) * list->cx + xx, d = static_cast<size_t>(yy) * w + xx;
      bool clear = img.clear[s] != 0;
      std::uint32_t p = blendPct ? blend(img.px[s], fg, blendPct) : img.px[s];
      // Draws the mask itself, white for transparent and black for opaque; background and blending
      // play no part.
      if (style & ILD_MASK) {
        pic[d] = clear ? 0xFFFFFFu : 0;
        continue;
      }
      if (clear) {
        anyClear = true;
        pic[d] = transparent ? 0 : pxOf(bk);
        mask[d] = 0xFFFFFFu;
      } else {
        pic[d] = p;
      }
    }
  // With no transparent pixel to spare, a plain copy gives the same picture in one blit.
  if ((style & ILD_MASK) || !transparent || !anyClear) {
    blitPixels(dc, x, y, w, ht, pic, SRCCOPY);
  } else {
    // The AND blackens the target under opaque pixels, then the OR fills them in: target 0x808080
    // and pixel 0x102030 give 0, then 0x102030. Under a transparent pixel, AND with white and OR
    // with black leave 0x808080. In the reverse order the AND would wipe out the image.
    blitPixels(dc, x, y, w, ht, mask, SRCAND);
    blitPixels(dc, x, y, w, ht, pic, SRCPAINT);
  }
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC dc, int x, int y, UINT style) {
  // Zero sizes draw the whole image, and CLR_DEFAULT picks the list's own background and the
  // system highlight colour for blending.
  return ImageList_DrawEx(h, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST h, int index, UINT) {
  ImageList* list = lookup(h);
  if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return nullptr;
  const Image& img = list->images[static_cast<size_t>(index)];
  BITMAPINFO bi = info32(list->cx, list->cy);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!colour || !bits) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits);
  // The icon carries transparency as alpha: 0 for transparent pixels, 0xFF for opaque ones.
  for (size_t i = 0; i < img.px.size(); ++i) out[i] = img.clear[i] ? 0 : (img.px[i] | 0xFF000000u);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour;
  HICON icon = CreateIconIndirect(&ii);
  // CreateIconIndirect makes its own copy of the bitmap, so this one can go whether or not it
  // succeeded.
  DeleteObject(colour);
  return icon;
}

HIMAGELIST ImageList_LoadBitmap(HINSTANCE module, LPCSTR name, int cx, int grow, COLORREF maskColour) {
  HBITMAP bitmap = LoadBitmapA(module, name);
  if (!bitmap) return nullptr;
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  // Without a width the images are taken as square: a bitmap of 64 by 16 gives four images of 16
  // by 16.
  if (cx <= 0) cx = bm.bmHeight;
  // ILC_MASK has to be set when a mask colour is given, since addStrip() ignores transparency
  // without it.
  HIMAGELIST list = ImageList_Create(cx, bm.bmHeight, ILC_COLOR32 | (maskColour != CLR_NONE ? ILC_MASK : 0), 0, grow);
  if (list) {
    if (maskColour != CLR_NONE)
      ImageList_AddMasked(list, bitmap, maskColour);
    else
      ImageList_Add(list, bitmap, nullptr);
  }
  // The list holds its own pixels, so the bitmap is no longer needed.
  DeleteObject(bitmap);
  return list;
}
