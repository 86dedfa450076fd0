// Pixels, raster operations, fills, blits, lines and shapes.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "gdi_internal.h"
#include "le_fields.h"
#include "print_device.h"
#include "win32/errors.h"

namespace vistrel::win32::gdi {

// ---- pixel access ------------------------------------------------------------------

Px Canvas::get(int x, int y) const {
  // No range check is made: x and y must already lie inside the canvas, since they are turned
  // straight into a byte address.
  const std::uint8_t* r = row(y);
  switch (bpp) {
    case 32: {
      // Copying through memcpy puts no alignment demand on the row, and the mask drops the unused
      // top byte so that it can't upset colour comparisons.
      std::uint32_t v;
      std::memcpy(&v, r + 4 * x, 4);
      return v & 0xFFFFFFu;
    }
    case 24: {
      const std::uint8_t* p = r + 3 * x;
      // Bytes lie in memory as blue, green, red, which gives the same 0xRRGGBB value as a 32-bit
      // pixel.
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    case 16: {
      unsigned v = le_get16(r + 2 * x);
      // Five bits per channel, top bit ignored. Repeating the high bits in the low ones spreads
      // 0..31 over the whole of 0..255: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
      unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
      return ((r5 << 3 | r5 >> 2) << 16) | ((g5 << 3 | g5 >> 2) << 8) | (b5 << 3 | b5 >> 2);
    }
    default: {
      // Packed pixels run from the high bits down: at 4 bpp an even x is the high nibble, and at 1
      // bpp x = 10 is bit 5 of byte 1.
      unsigned index = 0;
      if (bpp == 8) index = r[x];
      else if (bpp == 4) index = (r[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
      else index = (r[x / 8] >> (7 - x % 8)) & 1;
      // An index past the end of the palette is not an error; it falls through to black, or to
      // white for a set 1 bpp pixel.
      if (palette && index < palette->size()) return (*palette)[index];
      return bpp == 1 && index ? 0xFFFFFFu : 0;
    }
  }
}

// Gives the index to store for a colour, by least squared RGB distance over the palette. With no
// palette a 1 bpp canvas splits at half brightness: grey 128 sums to 384 and gives 1, grey 127
// sums to 381 and gives 0. Deeper indexed canvases then get 0.
int Canvas::nearest(Px v) const {
  if (!palette || palette->empty()) return bpp == 1 ? (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) > 382) : 0;
  int best = 0;
  long bestDistance = -1;
  // A palette may hold more entries than a pixel can name. At 4 bpp only the first 16 are
  // searched, so the result fits the nibble that put() writes.
  int n = std::min<int>(static_cast<int>(palette->size()), 1 << bpp);
  for (int i = 0; i < n; ++i) {
    Px p = (*palette)[i];
    long dr = static_cast<long>((p >> 16) & 0xFF) - ((v >> 16) & 0xFF);
    long dg = static_cast<long>((p >> 8) & 0xFF) - ((v >> 8) & 0xFF);
    long db = static_cast<long>(p & 0xFF) - (v & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index when two entries are equally near; -1 means
    // nothing has been measured yet.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// Const although it writes: what changes is the pixel memory that row() points to, not the Canvas
// itself. As in get(), the caller must keep x and y in range.
void Canvas::put(int x, int y, Px v) const {
  std::uint8_t* r = row(y);
  switch (bpp) {
    case 32: {
      std::uint32_t w = v & 0xFFFFFFu;
      std::memcpy(r + 4 * x, &w, 4);
      return;
    }
    case 24:
      r[3 * x] = v & 0xFF;
      r[3 * x + 1] = (v >> 8) & 0xFF;
      r[3 * x + 2] = (v >> 16) & 0xFF;
      return;
    case 16: {
      // The low three bits of each channel are lost, so reading back may differ: 100 is stored as
      // 12 and get() returns 99.
      unsigned w = (((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31);
      le_put16(r + 2 * x, static_cast<std::uint16_t>(w));
      return;
    }
    case 8:
      r[x] = static_cast<std::uint8_t>(nearest(v));
      return;
    case 4: {
      // Two pixels share the byte, so the other nibble has to be masked out and kept.
      int shift = x % 2 ? 0 : 4;
      r[x / 2] = static_cast<std::uint8_t>((r[x / 2] & ~(0x0F << shift)) | (nearest(v) << shift));
      return;
    }
    default: {
      // Eight pixels share the byte; only the bit of this x may change.
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      if (nearest(v)) r[x / 8] |= bit;
      else r[x / 8] &= static_cast<std::uint8_t>(~bit);
      return;
    }
  }
}

// ---- raster operations --------------------------------------------------------------

Px rop2(int mode, Px pen, Px dst) {
  // The code less one is the truth table of (pen, dst) bit pairs.
  unsigned t = static_cast<unsigned>(mode - 1);
  // R2_COPYPEN is 13, so t is 12 and the two pen terms add up to pen. R2_NOT is 6, so t is 5 and
  // the result is ~dst whatever the pen.
  Px r = 0;
  if (t & 1) r |= ~pen & ~dst;
  if (t & 2) r |= ~pen & dst;
  if (t & 4) r |= pen & ~dst;
  if (t & 8) r |= pen & dst;
  // The complements also set the top byte, which a Px must keep clear.
  return r & 0xFFFFFFu;
}

Px rop3(DWORD rop, Px p, Px s, Px d) {
  // Shortcuts for common codes; they give the same result as the table loop below, without its
  // eight steps per pixel.
  switch (rop) {
    case SRCCOPY: return s;
    case SRCAND: return s & d;
    case SRCPAINT: return s | d;
    case SRCINVERT: return (s ^ d) & 0xFFFFFFu;
    case PATCOPY: return p;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFFu;
    case DSTINVERT: return ~d & 0xFFFFFFu;
    default: break;
  }
  // Bit (p<<2 | s<<1 | d) of the operation code gives the result.
  unsigned code = (rop >> 16) & 0xFF;
  // PATINVERT has code 0x5A, bits 1, 3, 4 and 6. Those are the entries where p and d differ, so
  // the terms add up to p ^ d.
  Px r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFFu;
}

// The upper four table entries have the pattern bit set and the lower four have it clear. If both
// halves match, the pattern cannot affect the result: SRCCOPY (0xCC) has C in both, PATCOPY (0xF0)
// does not.
static bool ropUsesPattern(DWORD rop) {
  unsigned c = (rop >> 16) & 0xFF;
  return ((c >> 4) & 0x0F) != (c & 0x0F);
}
// Entries that differ only in the source bit lie two apart, and 0x33 picks the ones with it clear.
// PATCOPY (0xF0) gives 0x30 on both sides, so it needs no source; SRCCOPY (0xCC) gives 0x33
// against 0.
static bool ropUsesSource(DWORD rop) {
  unsigned c = (rop >> 16) & 0xFF;
  return ((c >> 2) & 0x33) != (c & 0x33);
}
// The same test for the destination bit, whose paired entries are neighbours. DSTINVERT (0x55)
// gives 0 against 0x55, so the old pixel must be read.
static bool ropUsesDest(DWORD rop) {
  unsigned c = (rop >> 16) & 0xFF;
  return ((c >> 1) & 0x55) != (c & 0x55);
}

// ---- brushes -------------------------------------------------------------------------

namespace {

// A brush resolved for one drawing call: samplerFor() fills it in once, then at() answers for
// single canvas pixels without going back to the DC.
struct Sampler {
  enum Type { None, Solid, Pattern } type = None;
  Px colour = 0, fg = 0, bg = 0;
  Canvas bits;
  bool mono = false;
  int ox = 0, oy = 0;  // canvas position of pattern (0,0)

  // False where nothing is painted (a null brush).
  bool at(int x, int y, Px& out) const {
    switch (type) {
      case None: return false;
      case Solid: out = colour; return true;
      case Pattern: {
        // In C++ the remainder keeps the sign of the dividend, so the width is added and the
        // remainder taken again. With width 8, one pixel left of the origin gives -1, then 7, the
        // last pattern column.
        int px = ((x - ox) % bits.width + bits.width) % bits.width;
        int py = ((y - oy) % bits.height + bits.height) % bits.height;
        Px v = bits.get(px, py);
        // A monochrome pattern carries no colours of its own: zero pixels take the text colour and
        // the others the background colour, as they stood when the sampler was made.
        if (mono) v = v ? bg : fg;
        out = v;
        return true;
      }
    }
    return false;
  }
};

// Patterns line up with the device origin.
Sampler samplerFor(DC& dc, const Brush& b) {
  Sampler s;
  s.ox = dc.originX();
  s.oy = dc.originY();
  switch (b.style) {
    case BS_SOLID:
      s.type = Sampler::Solid;
      s.colour = pxFromColorref(b.colour);
      break;
    case BS_PATTERN:
      // A missing or empty pattern leaves the type at None. This also keeps at() from taking a
      // remainder by zero.
      if (b.pattern && b.pattern->width > 0 && b.pattern->height > 0) {
        s.type = Sampler::Pattern;
        s.bits = b.pattern->canvas();
        s.mono = b.pattern->deviceMono;
        s.fg = pxFromColorref(dc.s.textColour);
        s.bg = pxFromColorref(dc.s.bkColour);
      }
      break;
    // Styles not handled above, the null brush among them, stay at None and paint nothing.
    default:
      break;
  }
  return s;
}

// Fills columns x0 up to but not including x1 with whole 32-bit words. The row must be 4-byte
// aligned, which fillWithBrush checks before coming here.
void fill32(std::uint8_t* row, int x0, int x1, Px colour) {
  std::uint32_t* p = reinterpret_cast<std::uint32_t*>(row) + x0;
  std::fill(p, p + (x1 - x0), colour);
}

}  // namespace

// Paints r, given in canvas pixels, inside each clip rectangle, combining brush and old pixel by
// the binary raster operation. With a mode such as R2_NOT a pixel lying in two clip rectangles
// would be changed twice, so the clip list must not overlap.
void fillWithBrush(DC& dc, const Brush& brush, RECT r, int rop2mode) {
  Canvas c = dc.canvas();
  if (!c.valid()) return;
  Sampler s = samplerFor(dc, brush);
  if (s.type == Sampler::None) return;
  // Direct word filling is only right when the old pixel doesn't matter, the colour is uniform and
  // the rows are aligned; base and pitch both being multiples of 4 gives the last.
  bool fast = s.type == Sampler::Solid && rop2mode == R2_COPYPEN && c.bpp == 32 &&
              (reinterpret_cast<std::uintptr_t>(c.base) % 4 == 0) && c.pitch % 4 == 0;
  for (const RECT& clip : dc.clipRects()) {
    RECT a = intersectRect(clip, r);
    if (emptyRect(a)) continue;
    for (int y = a.top; y < a.bottom; ++y) {
      if (fast) {
        fill32(c.row(y), a.left, a.right, s.colour);
        continue;
      }
      for (int x = a.left; x < a.right; ++x) {
        Px p;
        if (!s.at(x, y, p)) continue;
        // Plain copying skips reading the old pixel.
        c.put(x, y, rop2mode == R2_COPYPEN ? p : rop2(rop2mode, p, c.get(x, y)));
      }
    }
  }
}

// The colour is converted to a COLORREF because samplerFor() converts brush colours back. The
// style is left at Brush's default, which has to be BS_SOLID for this to paint.
void fillSolid(DC& dc, RECT r, Px colour) {
  Brush b;
  b.colour = colorrefFromPx(colour);
  fillWithBrush(dc, b, r, R2_COPYPEN);
}

// ---- blits -----------------------------------------------------------------------------

namespace {

// Copies one row between 24 and 32 bpp, whose first three bytes have the same order. SB and DB are
// the bits per pixel of source and destination. Entry 0 of xtab belongs to column dstLeft, not to
// from, so clipping on the left does not shift the picture.
template <int SB, int DB>
void copyRow(const std::uint8_t* src, std::uint8_t* dst, const int* xtab, int from, int to, int dstLeft) {
  for (int x = from; x < to; ++x) {
    const std::uint8_t* s = src + SB / 8 * xtab[x - dstLeft];
    std::uint8_t* d = dst + DB / 8 * x;
    if constexpr (SB == 32 && DB == 32) {
      std::memcpy(d, s, 4);
    } else {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if constexpr (DB == 32) d[3] = 0;
    }
  }
}

}  // namespace

// Draws on the DC's canvas. The destination rectangle is in the DC's own coordinates and is mapped
// here, while the source rectangle must already be in source canvas pixels. Pixels whose source
// lies outside the source canvas are left as they were. An empty rectangle or an invalid canvas
// counts as success.
bool blit(DC& dst, int x, int y, int w, int h, const BlitSource* src, int sx, int sy, int sw, int sh,
          DWORD rop) {
  Canvas dc = dst.canvas();
  if (!dc.valid()) return true;
  // Mapping both corners, not the size, lets the DC's scale and any axis reversal show up in dw
  // and dh.
  POINT a = dst.toCanvas(x, y), b = dst.toCanvas(x + w, y + h);
  int dl = a.x, dt = a.y, dw = b.x - a.x, dh = b.y - a.y;
  // A negative extent mirrors: the rectangle runs from the given pixel
  // back, that pixel included.
  bool flipX = false, flipY = false;
  // With dl = 10 and dw = -4 the pixels are 7 to 10, so dl becomes 7 and dw 4.
  if (dw < 0) { dl += dw + 1; dw = -dw; flipX = true; }
  if (dh < 0) { dt += dh + 1; dh = -dh; flipY = true; }
  if (dw == 0 || dh == 0) return true;
  // The raster operation decides what is read. A source that it ignores is dropped here, and src
  // is then null for the rest of the function.
  bool useSource = src && ropUsesSource(rop);
  bool usePattern = ropUsesPattern(rop);
  bool useDest = ropUsesDest(rop);
  if (!useSource) {
    src = nullptr;
    sx = 0, sy = 0, sw = dw, sh = dh;
  } else {
    // Source extents follow the same mirror rule; mirrored on both sides, the picture comes out
    // the right way round, hence the toggle.
    if (sw < 0) { sx += sw + 1; sw = -sw; flipX = !flipX; }
    if (sh < 0) { sy += sh + 1; sh = -sh; flipY = !flipY; }
    if (sw == 0 || sh == 0) return true;
  }
  // Source column and row of every destination column and row.
  std::vector<int> xtab(dw), ytab(dh);
  for (int i = 0; i < dw; ++i) {
    int k = flipX ? dw - 1 - i : i;
    // Takes the source pixel under the centre of the destination pixel. Stretching 2 to 4 gives 0,
    // 0, 1, 1; shrinking 4 to 2 gives 1, 3; equal sizes give k itself, which the memmove below
    // relies on. The product is formed in 64 bits so that large extents don't overflow.
    xtab[i] = sx + static_cast<int>((static_cast<long long>(2 * k + 1) * sw) / (2LL * dw));
  }
  for (int i = 0; i < dh; ++i) {
    int k = flipY ? dh - 1 - i : i;
    ytab[i] = sy + static_cast<int>((static_cast<long long>(2 * k + 1) * sh) / (2LL * dh));
  }
  // Averaging is only of use when several source pixels fall on one destination pixel, so pure
  // enlargement keeps to the tables.
  bool halftone = src && dst.s.stretchMode == HALFTONE && (sw > dw || sh > dh);
  Sampler pattern;
  if (usePattern) pattern = samplerFor(dst, *dst.s.brush);
  const Canvas* sc = src ? &src->canvas : nullptr;
  bool toMono = dc.bpp == 1;
  Px monoFg = pxFromColorref(dst.s.textColour), monoBg = pxFromColorref(dst.s.bkColour);
  auto readSource = [&](int cx, int cy) -> Px {
    // A monochrome source on a colour canvas takes the destination DC's colours: set pixels the
    // background colour, clear ones the text colour. The other way round, a colour source on a 1
    // bpp canvas turns white where it equals the source DC's background colour and black
    // elsewhere. Between two 1 bpp canvases the value passes through.
    if (src->deviceMono && !toMono) return sc->get(cx, cy) ? monoBg : monoFg;
    Px v = sc->get(cx, cy);
    if (toMono && !(sc->bpp == 1)) return v == src->bkColour ? 0xFFFFFFu : 0;
    return v;
  };
  // Only these cases can move bytes without converting colours or looking at the old pixel; the
  // rest go through rop3() pixel by pixel.
  bool plainCopy = rop == SRCCOPY && src && !halftone && !src->deviceMono &&
                   (sc->bpp == 24 || sc->bpp == 32) && (dc.bpp == 24 || dc.bpp == 32);
  for (const RECT& clip : dst.clipRects()) {
    RECT r = intersectRect(clip, RECT{dl, dt, dl + dw, dt + dh});
    if (emptyRect(r)) continue;
    for (int py = r.top; py < r.bottom; ++py) {
      int syi = ytab[py - dt];
      // A row that falls outside the source leaves the destination row untouched.
      if (src && (syi < 0 || syi >= sc->height)) continue;
      int from = r.left, to = r.right;
      if (src) {
        // Only the columns whose source lies inside the source.
        while (from < to && (xtab[from - dl] < 0 || xtab[from - dl] >= sc->width)) ++from;
        while (to > from && (xtab[to - 1 - dl] < 0 || xtab[to - 1 - dl] >= sc->width)) --to;
      }
      if (from >= to) continue;
      if (plainCopy) {
        const std::uint8_t* srow = sc->row(syi);
        std::uint8_t* drow = dc.row(py);
        // Without mirroring or scaling across, the source columns are consecutive, so one move
        // does the whole row. Vertical scaling and mirroring don't matter here, as ytab has
        // already chosen the row.
        if (!flipX && sw == dw && sc->bpp == dc.bpp) {
          std::memmove(drow + dc.bpp / 8 * from, srow + sc->bpp / 8 * xtab[from - dl],
                       static_cast<size_t>(to - from) * (dc.bpp / 8));
        } else if (sc->bpp == 32 && dc.bpp == 32) {
          copyRow<32, 32>(srow, drow, xtab.data(), from, to, dl);
        } else if (sc->bpp == 24 && dc.bpp == 32) {
          copyRow<24, 32>(srow, drow, xtab.data(), from, to, dl);
        } else if (sc->bpp == 32 && dc.bpp == 24) {
          copyRow<32, 24>(srow, drow, xtab.data(), from, to, dl);
        } else {
          copyRow<24, 24>(srow, drow, xtab.data(), from, to, dl);
        }
        continue;
      }
      for (int px = from; px < to; ++px) {
        Px S = 0, P = 0, D = 0;
        if (src) {
          int sxi = xtab[px - dl];
          if (halftone) {
            // Undoes the mirroring in the same way as the tables, so that the box below covers the
            // source pixels belonging to this one.
            int k = flipX ? dw - 1 - (px - dl) : px - dl;
            int j = flipY ? dh - 1 - (py - dt) : py - dt;
            // The boxes of neighbouring pixels meet without gap or overlap: shrinking 10 columns
            // to 4 gives 0-2, 2-5, 5-7 and 7-10, ends excluded. The max() keeps at least one
            // column or row when only the other axis shrinks.
            int x0 = sx + static_cast<int>(static_cast<long long>(k) * sw / dw);
            int x1 = std::max(x0 + 1, sx + static_cast<int>(static_cast<long long>(k + 1) * sw / dw));
            int y0 = sy + static_cast<int>(static_cast<long long>(j) * sh / dh);
            int y1 = std::max(y0 + 1, sy + static_cast<int>(static_cast<long long>(j + 1) * sh / dh));
            // Boxes at the edge are cut to the source, and n counts just the pixels really read,
            // so the average isn't darkened by missing ones.
            x0 = std::max(x0, 0), y0 = std::max(y0, 0);
            x1 = std::min(x1, sc->width), y1 = std::min(y1, sc->height);
            unsigned long rs = 0, gs = 0, bs = 0, n = 0;
            for (int yy = y0; yy < y1; ++yy)
              for (int xx = x0; xx < x1; ++xx) {
                Px v = readSource(xx, yy);
                rs += (v >> 16) & 0xFF;
                gs += (v >> 8) & 0xFF;
                bs += v & 0xFF;
                ++n;
              }
            if (!n) continue;
            // Adding n / 2 rounds to the nearest value: a sum of 5 over 2 pixels gives 3, not 2.
            S = static_cast<Px>(((rs + n / 2) / n) << 16 | ((gs + n / 2) / n) << 8 | ((bs + n / 2) / n));
          } else {
            S = readSource(sxi, syi);
          }
        }
        // A null brush supplies no colour, so the pattern counts as black here, whereas
        // fillWithBrush() skips such a brush entirely.
        if (usePattern && !pattern.at(px, py, P)) P = 0;
        if (useDest) D = dc.get(px, py);
        dc.put(px, py, rop3(rop, P, S, D));
      }
    }
  }
  return true;
}

}  // namespace vistrel::win32::gdi

using namespace vistrel::win32::gdi;

namespace {

// Locks one DC, or two without deadlock.
struct DCLock {
  // Both locks are released when the struct goes out of scope, on every way out. b stays empty
  // when there is no second DC.
  std::unique_lock<std::recursive_mutex> a, b;
  DCLock(DC& x, DC* y) : a(x.mutex, std::defer_lock) {
    // Blitting a DC onto itself takes its mutex once. For two DCs std::lock takes both in a way
    // that cannot hang, even if another thread blits between the same two in the opposite
    // direction.
    if (y && y != &x) {
      b = std::unique_lock(y->mutex, std::defer_lock);
      std::lock(a, b);
    } else {
      a.lock();
    }
  }
};

// The source of a blit from a DC. A source that shares pixels with the
// destination is copied first, so overlapping copies read the old pixels.
struct DCSource {
  BlitSource source;
  // Kept next to source because source.canvas is then the canvas of this bitmap; the struct must
  // stay in scope until the blit has finished.
  std::shared_ptr<Bitmap> copy;
};

// Prepares a source for blit(): maps its rectangle to canvas pixels in cx, cy, cw and ch, where
// negative extents stay negative so that blit() can mirror. False means there is nothing to read.
// Both DCs must be locked by the caller.
bool sourceFromDC(DC& src, DC& dst, int sx, int sy, int sw, int sh, DCSource& out, int& cx, int& cy, int& cw,
                  int& ch) {
  // Has to come before canvas(), so that the pixels read below are those present after the
  // refresh.
  src.refreshForRead();
  Canvas c = src.canvas();
  if (!c.valid()) return false;
  POINT a = src.toCanvas(sx, sy), b = src.toCanvas(sx + sw, sy + sh);
  cx = a.x, cy = a.y, cw = b.x - a.x, ch = b.y - a.y;
  out.source.canvas = c;
  out.source.bkColour = pxFromColorref(src.s.bkColour);
  out.source.deviceMono = src.type == DC::Type::Memory && src.s.bitmap && src.s.bitmap->deviceMono;
  Canvas d = dst.canvas();
  // The same base address means the same pixel memory, even when the two DCs are different
  // objects.
  if (d.base == c.base) {
    int l = std::min(cx, cx + cw), t = std::min(cy, cy + ch);
    int w = std::abs(cw), h = std::abs(ch);
    // The rectangle may reach past the source canvas, so the copy is held to the pixels that
    // exist.
    l = std::max(l, 0), t = std::max(t, 0);
    w = std::min(w, c.width - l), h = std::min(h, c.height - t);
    if (w <= 0 || h <= 0) return false;
    out.copy = newBitmap(w, h, c.bpp, false, true, 4);
    // The copy needs the same palette, or its indices would stand for other colours.
    out.copy->palette = c.palette ? *c.palette : std::vector<Px>{};
    Canvas k = out.copy->canvas();
    size_t rowBytes = (static_cast<size_t>(w) * c.bpp + 7) / 8;
    for (int y = 0; y < h; ++y) {
      // From 8 bpp up a pixel starts on a byte, so rows can be copied as bytes. Below that the
      // left edge may fall inside a byte, and pixels are moved one at a time.
      if (c.bpp >= 8) std::memcpy(k.row(y), c.row(t + y) + static_cast<size_t>(l) * c.bpp / 8, rowBytes);
      else for (int x = 0; x < w; ++x) k.put(x, y, c.get(l + x, t + y));
    }
    out.source.canvas = k;
    // The coordinates now count from the corner of the copy: with l = 30, a source x of 30 becomes
    // 0.
    cx -= l;
    cy -= t;
  }
  return true;
}

// Shared route of BitBlt, StretchBlt and PatBlt: look up the DCs, lock them, prepare the source if
// the operation reads one, then hand over to the DC's device or to blit().
BOOL stretch(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
  auto dst = findDC(hdst);
  if (!dst) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto src = hsrc ? findDC(hsrc) : nullptr;
  // A source DC is only required if the operation reads it; for one like PATCOPY a null or unknown
  // source handle is accepted.
  if (ropUsesSource(rop) && !src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    DCLock lock(*dst, src.get());
    if (src && ropUsesSource(rop)) {
      DCSource s;
      int cx, cy, cw, ch;
      // Nothing to read is still success, but the destination is unchanged, so the notification is
      // skipped as well.
      if (!sourceFromDC(*src, *dst, sx, sy, sw, sh, s, cx, cy, cw, ch)) return TRUE;
      if (dst->device) dst->device->blit(*dst, x, y, w, h, &s.source, cx, cy, cw, ch, rop);
      else blit(*dst, x, y, w, h, &s.source, cx, cy, cw, ch, rop);
    } else if (dst->device) {
      dst->device->blit(*dst, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
    } else {
      blit(*dst, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
    }
  }
  // Placed after the inner block so that the locks taken here are released before the notification
  // goes out.
  notifyChange(*dst);
  return TRUE;
}

}  // namespace

// Equal sizes here don't rule out scaling: each DC maps the size through its own coordinates, so
// the two may differ in pixels.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return stretch(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  return stretch(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

// With no source DC to offer, operations that read one are refused before the handle is looked at.
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (ropUsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return stretch(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  std::lock_guard lock(dc->mutex);
  if (dc->device) return CLR_INVALID;  // paper cannot be read back
  dc->refreshForRead();
  Canvas c = dc->canvas();
  POINT p = dc->toCanvas(x, y);
  // Right and bottom edges are exclusive. A point outside the clip list gives CLR_INVALID, just
  // like a bad handle.
  for (const RECT& r : dc->clipRects())
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return colorrefFromPx(c.get(p.x, p.y));
  return CLR_INVALID;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  auto dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF result = CLR_INVALID;
  {
    std::lock_guard lock(dc->mutex);
    if (dc->device) return dc->device->pixel(*dc, x, y, colour);
    Canvas c = dc->canvas();
    POINT p = dc->toCanvas(x, y);
    for (const RECT& r : dc->clipRects()) {
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
        c.put(p.x, p.y, pxFromColorref(colour));
        // Reads the pixel back, so the caller gets the colour the canvas could really hold, for
        // example the nearest palette entry, not the one asked for.
        result = colorrefFromPx(c.get(p.x, p.y));
        break;
      }
    }
  }
  // A point that was clipped away changed nothing, so there is nothing to announce.
  if (result != CLR_INVALID) notifyChange(*dc);
  return result;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) {
  return SetPixel(hdc, x, y, colour) != CLR_INVALID ? TRUE : FALSE;
}

// ---- rectangles -----------------------------------------------------------------------

static std::shared_ptr<Brush> brushOf(HBRUSH h) { return find<Brush>(h, Kind::Brush); }

// Runs `paint` on a DC and a brush under the DC lock, then tells the DC's
// owner.
template <class F>
static int paintWithBrush(HDC hdc, const RECT* rect, HBRUSH hbrush, F paint) {
  auto dc = findDC(hdc);
  // The shared pointer keeps the brush alive until painting is done, even if its handle is deleted
  // meanwhile.
  auto brush = brushOf(hbrush);
  if (!dc || !rect || !brush) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  {
    std::lock_guard lock(dc->mutex);
    // The callback receives the rectangle already mapped to canvas pixels and runs with the DC
    // locked.
    paint(*dc, *brush, dc->rectToCanvas(*rect));
  }
  notifyChange(*dc);
  return 1;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  return paintWithBrush(hdc, rect, hbrush,
                        [](DC& dc, const Brush& brush, RECT r) {
                          if (dc.device) return dc.device->fill(dc, brush, r, R2_COPYPEN);
                          fillWithBrush(dc, brush, r, R2_COPYPEN);
                        });
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  return paintWithBrush(hdc, rect, hbrush, [](DC& dc, const Brush& brush, RECT r) {
    if (emptyRect(r)) return;
    if (dc.device) return dc.device->frame(dc, brush, r);
    // The sides leave out the top and bottom rows, so no corner is painted twice: a frame 5 wide
    // and 4 high has rows 0 and 3 whole and sides in rows 1 and 2. The size tests stop a one-pixel
    // frame from repeating its only row or column.
    fillWithBrush(dc, brush, RECT{r.left, r.top, r.right, r.top + 1}, R2_COPYPEN);
    if (r.bottom - r.top > 1) fillWithBrush(dc, brush, RECT{r.left, r.bottom - 1, r.right, r.bottom}, R2_COPYPEN);
    fillWithBrush(dc, brush, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, R2_COPYPEN);
    if (r.right - r.left > 1) fillWithBrush(dc, brush, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, R2_COPYPEN);
  });
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  auto dc = findDC(hdc);
  if (!dc || !rect) return FALSE;
  {
    std::lock_guard lock(dc->mutex);
    // R2_NOT ignores the brush colour, so a default Brush will do; it only has to be one that
    // paints at all.
    Brush any;
    fillWithBrush(*dc, any, dc->rectToCanvas(*rect), R2_NOT);
  }
  notifyChange(*dc);
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbrush) {
  auto dc = findDC(hdc);
  auto region = find<Region>(hrgn, Kind::Region);
  auto brush = brushOf(hbrush);
  if (!dc || !region || !brush) return FALSE;
  {
    std::lock_guard lock(dc->mutex);
    // Each rectangle is taken by value, so shifting it by the DC's origin leaves the region itself
    // unchanged.
    for (RECT r : region->rects) {
      // Region coordinates are device coordinates.
      r.left += dc->originX();
      r.right += dc->originX();
      r.top += dc->originY();
      r.bottom += dc->originY();
      if (dc->device) dc->device->fill(*dc, *brush, r, R2_COPYPEN);
      else fillWithBrush(*dc, *brush, r, R2_COPYPEN);
    }
  }
  notifyChange(*dc);
  return TRUE;
}

// ---- pens, lines and shapes -------------------------------------------------------------

namespace {

// Plots pen pixels through the DC's binary raster operation, with the pen's
// dash pattern carried along a path.
struct PenPainter {
  // Made afresh for a drawing call, with the DC locked. Thin pens draw straight from plot(); wide
  // pens only collect centre points there, and nothing shows until flush().
  DC& dc;
  Canvas c;
  // A reference, not a copy: the list must stay alive and unchanged while the painter is in use.
  const RectList& clip;
  Px colour;
  int rop;
  int width;
  int style;
  bool opaqueGaps;
  Px gapColour;
  // Belongs to the painter and not to line(), so dashes run on round the corners of a polyline.
  // Clipped pixels advance it too, which keeps the pattern in place when part of the line is
  // hidden.
  int stylePos = 0;

  // The pen width is scaled by the horizontal scale, rounded, and at least 1: width 0 gives 1, and
  // width 3 at scale 0.5 gives 2.
  PenPainter(DC& d, const Pen& pen)
      : dc(d), c(d.canvas()), clip(d.clipRects()),
        colour(pxFromColorref(pen.colour)), rop(d.s.rop2),
        width(std::max(1, static_cast<int>(std::lround(pen.width * std::fabs(d.scaleX()))))), style(pen.style),
        opaqueGaps(d.s.bkMode == OPAQUE), gapColour(pxFromColorref(d.s.bkColour)) {
    if (style != PS_SOLID && style != PS_INSIDEFRAME) width = 1;  // styled pens are one pixel wide
  }

  bool visible() const { return style != PS_NULL && c.valid(); }

  // Returns at the first clip rectangle holding the point, so the raster operation is applied at
  // most once per call.
  void plotRaw(int x, int y, Px v) {
    for (const RECT& r : clip) {
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        c.put(x, y, rop2(rop, v, c.get(x, y)));
        return;
      }
    }
  }

  // Whether the dash pattern is on at the next pixel (and advances it).
  bool styleOn() {
    // Lengths alternate between on and off, starting with on. For dashDot the total is 24;
    // position 16 loses 9, then 6, and the remaining 1 falls in the third run, which has an even
    // index and so is on.
    static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
    const int* pattern = nullptr;
    int n = 0;
    switch (style) {
      case PS_DASH: pattern = dash, n = 2; break;
      case PS_DOT: pattern = dot, n = 2; break;
      case PS_DASHDOT: pattern = dashDot, n = 4; break;
      case PS_DASHDOTDOT: pattern = dashDotDot, n = 6; break;
      default: return true;
    }
    int total = 0;
    for (int i = 0; i < n; ++i) total += pattern[i];
    int pos = stylePos++ % total;
    for (int i = 0; i < n; ++i) {
      if (pos < pattern[i]) return i % 2 == 0;
      pos -= pattern[i];
    }
    return true;
  }

  void plot(int x, int y) {
    if (width <= 1) {
      if (styleOn()) plotRaw(x, y, colour);
      else if (opaqueGaps) plotRaw(x, y, gapColour);
      return;
    }
    // Row in the high half, column in the low, so equal points compare equal and can be sorted out
    // in flush(). The casts through 32 bits keep a negative x from spilling into the row.
    wide.push_back((static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32) |
                   static_cast<std::uint32_t>(x));
  }

  // A line from (x0,y0) to (x1,y1), without its last pixel.
  void line(int x0, int y0, int x1, int y1) {
    // Bresenham's method: err tracks the distance from the true line in integers. From (0,0) to
    // (3,1) it plots (0,0), (1,0) and (2,1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    // Leaving out the end point lets the next segment begin there without plotting it twice, which
    // would undo itself with an XOR pen. Two equal points plot nothing.
    while (x != x1 || y != y1) {
      plot(x, y);
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += stepX; }
      if (e2 <= dx) { err += dx; y += stepY; }
    }
  }

  // Wide pens: every covered pixel once, round ends.
  std::vector<std::uint64_t> wide;
  // Call this after the last line() of a figure, or a wide pen leaves no mark. For thin pens the
  // list is empty and it does nothing.
  void flush() {
    if (wide.empty()) return;
    std::vector<std::uint64_t> all;
    int r = width / 2;
    // Width 3 covers offsets -1 to 1, and width 4 covers -2 to 1.
    int lo = -r, hi = width - 1 - r;
    double rr = (width / 2.0) * (width / 2.0);
    for (std::uint64_t k : wide) {
      int x = static_cast<std::int32_t>(k & 0xFFFFFFFFu), y = static_cast<std::int32_t>(k >> 32);
      for (int oy = lo; oy <= hi; ++oy)
        for (int ox = lo; ox <= hi; ++ox) {
          // For an even width the disc is centred between pixels, hence the half-pixel shift. At
          // width 4 the corner offset 1.5, 1.5 gives 4.5, above the limit of 4.25, and is left
          // out.
          double fx = ox + 0.5 - (width % 2 ? 0.5 : 0.0), fy = oy + 0.5 - (width % 2 ? 0.5 : 0.0);
          if (fx * fx + fy * fy > rr + 0.25) continue;
          all.push_back((static_cast<std::uint64_t>(static_cast<std::uint32_t>(y + oy)) << 32) |
                        static_cast<std::uint32_t>(x + ox));
        }
    }
    // Discs of neighbouring points overlap heavily. Sorting and removing repeats makes each pixel
    // meet the raster operation once, which XOR and NOT pens depend on.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (std::uint64_t k : all)
      plotRaw(static_cast<std::int32_t>(k & 0xFFFFFFFFu), static_cast<std::int32_t>(k >> 32), colour);
    wide.clear();
  }
};

std::shared_ptr<DC> drawingDC(HDC hdc) {
  auto dc = findDC(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Row spans [x0, x1) of a filled shape, one per canvas row from `top`.
using Spans = std::vector<std::pair<int, int>>;

Spans ellipseSpans(RECT r) {
  Spans spans;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  for (int y = r.top; y < r.bottom; ++y) {
    // Measured at the middle of the pixel row, as a fraction of the vertical radius. ry cannot be
    // zero here, because a rectangle without height never enters the loop.
    double dy = (y + 0.5 - cy) / ry;
    double t = 1.0 - dy * dy;
    if (t < 0 || rx <= 0) {
      // An empty span still takes its place, since drawShape() finds rows by their index.
      spans.emplace_back(0, 0);
      continue;
    }
    double half = rx * std::sqrt(t);
    // Keeps the pixels whose centres lie inside. In a 4 by 4 box the top row has half = 1.32
    // around 2, giving x0 = 1 and x1 = 3, so two pixels.
    int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
    int x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
    spans.emplace_back(std::max<int>(x0, r.left), std::min<int>(x1, r.right));
  }
  return spans;
}

// Outline = outer shape less the shape inset by the pen width; the inside
// takes the brush. Every pixel is drawn once, so XOR and NOT pens work.
template <class Shape>
void drawShape(DC& dc, RECT r, Shape shape) {
  if (emptyRect(r)) return;
  const Pen& pen = *dc.s.pen;
  PenPainter painter(dc, pen);
  const Brush& brush = *dc.s.brush;
  bool hasPen = painter.visible();
  // With a null pen the inset is zero, so the inner shape equals the outer one and the brush
  // covers it all.
  int w = hasPen ? painter.width : 0;
  Spans outer = shape(r);
  RECT innerRect{r.left + w, r.top + w, r.right - w, r.bottom - w};
  // If the pen is too thick to leave an inside, there are no inner spans and the pen fills the
  // whole shape.
  Spans inner = emptyRect(innerRect) ? Spans{} : shape(innerRect);
  for (int y = r.top; y < r.bottom; ++y) {
    auto [o0, o1] = outer[y - r.top];
    // Rows above or below the inner shape keep the empty range 0, 0, so the pen takes their full
    // span.
    int i0 = 0, i1 = 0;
    if (y >= innerRect.top && y < innerRect.bottom && !inner.empty()) std::tie(i0, i1) = inner[y - innerRect.top];
    if (i1 > i0) fillWithBrush(dc, brush, RECT{i0, y, i1, y + 1}, dc.s.rop2);
    if (!hasPen) continue;
    for (int x = o0; x < o1; ++x) {
      if (x >= i0 && x < i1) continue;
      // Calls plotRaw() and not plot(): the outline's thickness already comes from the two shapes,
      // so pen widening must not be applied again.
      painter.plotRaw(x, y, painter.colour);
    }
  }
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  auto dc = drawingDC(hdc);
  if (!dc) return FALSE;
  std::lock_guard lock(dc->mutex);
  if (previous) *previous = dc->s.curPos;
  // Stored in the DC's own coordinates, not in canvas pixels; LineTo maps it when it draws, by the
  // mapping in force then.
  dc->s.curPos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out) {
  auto dc = drawingDC(hdc);
  if (!dc || !out) return FALSE;
  std::lock_guard lock(dc->mutex);
  *out = dc->s.curPos;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = drawingDC(hdc);
  if (!dc) return FALSE;
  {
    std::lock_guard lock(dc->mutex);
    if (dc->device) dc->device->line(*dc, dc->s.curPos, POINT{x, y});
    PenPainter p(*dc, *dc->s.pen);
    if (p.visible()) {
      POINT a = dc->toCanvas(dc->s.curPos.x, dc->s.curPos.y), b = dc->toCanvas(x, y);
      p.line(a.x, a.y, b.x, b.y);
      p.flush();
    }
    // Moves on even when the pen is null and nothing was drawn, so a chain of calls stays
    // connected.
    dc->s.curPos = POINT{x, y};
  }
  notifyChange(*dc);
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  auto dc = drawingDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  {
    std::lock_guard lock(dc->mutex);
    if (dc->device) dc->device->polyline(*dc, points, count);
    PenPainter p(*dc, *dc->s.pen);
    if (p.visible()) {
      // One painter serves all segments, so dashes carry on over the joints and wide strokes are
      // merged in a single flush(). The DC's current position is neither used nor changed.
      for (int i = 0; i + 1 < count; ++i) {
        POINT a = dc->toCanvas(points[i].x, points[i].y), b = dc->toCanvas(points[i + 1].x, points[i + 1].y);
        p.line(a.x, a.y, b.x, b.y);
      }
      p.flush();
    }
  }
  notifyChange(*dc);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  auto dc = drawingDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  {
    std::lock_guard lock(dc->mutex);
    if (dc->device) return dc->device->polygon(*dc, points, count), TRUE;
    std::vector<POINT> v(count);
    for (int i = 0; i < count; ++i) v[i] = dc->toCanvas(points[i].x, points[i].y);
    LONG top = v[0].y, bottom = v[0].y;
    for (const POINT& q : v) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    // Interior: pixel centres inside the polygon (alternate rule).
    const Brush& brush = *dc->s.brush;
    for (int y = top; y < bottom; ++y) {
      // Vertices lie on whole rows and the scan runs half-way between them, so it cannot pass
      // exactly through one and count it twice.
      double fy = y + 0.5;
      std::vector<double> cross;
      for (int i = 0; i < count; ++i) {
        const POINT& a = v[i];
        const POINT& b = v[(i + 1) % count];
        // A level edge cannot cross the scan line, and would divide by zero below.
        if (a.y == b.y) continue;
        bool down = a.y < b.y;
        double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
        if (fy < y0 || fy >= y1) continue;
        double x = a.x + (fy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
        cross.push_back(x);
      }
      std::sort(cross.begin(), cross.end());
      // Sorted crossings pair up as entry and exit. A two-point polygon gives equal crossings and
      // thus no inside, only its outline.
      for (size_t i = 0; i + 1 < cross.size(); i += 2) {
        // Both ends round the same way, so shapes sharing an edge neither overlap nor leave a gap:
        // crossings 1.2 and 4.6 give columns 1 to 4.
        int x0 = static_cast<int>(std::ceil(cross[i] - 0.5));
        int x1 = static_cast<int>(std::ceil(cross[i + 1] - 0.5));
        if (x1 > x0) fillWithBrush(*dc, brush, RECT{x0, y, x1, y + 1}, dc->s.rop2);
      }
    }
    // Drawn after the inside so that the outline lies on top; the index taken modulo count closes
    // the figure back to the first point.
    PenPainter p(*dc, *dc->s.pen);
    if (p.visible()) {
      for (int i = 0; i < count; ++i) {
        const POINT& a = v[i];
        const POINT& b = v[(i + 1) % count];
        p.line(a.x, a.y, b.x, b.y);
      }
      p.flush();
    }
  }
  notifyChange(*dc);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = drawingDC(hdc);
  if (!dc) return FALSE;
  {
    std::lock_guard lock(dc->mutex);
    if (dc->device) return dc->device->rectangle(*dc, RECT{left, top, right, bottom}), TRUE;
    RECT r = dc->rectToCanvas(RECT{left, top, right, bottom});
    // Three ways to draw: no pen fills only, solid or wider pens go through drawShape(), and the
    // remaining styled pens need a walk along the edge to keep their dashes in order.
    const Pen& pen = *dc->s.pen;
    if (pen.style == PS_NULL) {
      // Without a pen the filled area is one pixel smaller each way.
      fillWithBrush(*dc, *dc->s.brush, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, dc->s.rop2);
    } else if (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME || pen.width > 1) {
      drawShape(*dc, r, [](RECT x) {
        Spans s;
        for (int y = x.top; y < x.bottom; ++y) s.emplace_back(x.left, x.right);
        return s;
      });
    } else if (!emptyRect(r)) {
      // A dashed or dotted outline, walked round once.
      fillWithBrush(*dc, *dc->s.brush, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, dc->s.rop2);
      PenPainter p(*dc, pen);
      // The last column and row are inclusive here. Each side stops short of its final corner,
      // which the next side plots, so the dash position advances once per pixel going clockwise.
      int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
      for (int x = l; x < rr; ++x) p.plot(x, t);
      for (int y = t; y < b; ++y) p.plot(rr, y);
      // In a box one pixel high the bottom edge is the top edge; without this test it would be
      // drawn again. The test before the left side does the same for a box one pixel wide.
      if (b > t)
        for (int x = rr; x > l; --x) p.plot(x, b);
      if (rr > l)
        for (int y = b; y > t; --y) p.plot(l, y);
      // For a single pixel none of the four loops runs, so it is plotted here. No flush() is
      // needed, because styled pens are one pixel wide and draw at once.
      if (rr == l && b == t) p.plot(l, t);
    }
  }
  notifyChange(*dc);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = drawingDC(hdc);
  if (!dc) return FALSE;
  {
    std::lock_guard lock(dc->mutex);
    if (dc->device) return dc->device->ellipse(*dc, RECT{left, top, right, bottom}), TRUE;
    // The outline is the ring between this ellipse and the one fitted to the rectangle inset by
    // the pen width, both from ellipseSpans().
    drawShape(*dc, dc->rectToCanvas(RECT{left, top, right, bottom}), ellipseSpans);
  }
  notifyChange(*dc);
  return TRUE;
}
