// IDDraw: drawing frames into the surfaces and presenting the composition.
#include <algorithm>
#include <cstring>
#include <thread>

#include "display/IDDraw.h"
#include "display/image_ops.h"
#include "windows.h"

namespace {

// Largest frame validFrame accepts. At 3 bytes a pixel it needs 1920 x 1200 x 3 = 6912000 bytes,
// exactly kPixelsBytes, so raising either number means enlarging m_pPixels too.
constexpr int kMaxFrameWidth = 1920, kMaxFrameHeight = 1200;
constexpr int kRetries = 2000;  // bound of the busy-surface retries (about 2 s)

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }
// One chroma sample covers 2x2 luma pixels, so edges are moved to even positions: 101 becomes 102,
// and 100 stays.
int roundUpEven(int v) { return (v & 1) ? v + 1 : v; }

// Tested before the frame is read or converted. The lower bound of 2 leaves at least one chroma
// sample in each direction, and the upper bound keeps a converted frame inside m_pPixels.
bool validFrame(const BYTE* frame, const SIZE* size) {
  return frame && size && size->cx >= 2 && size->cy >= 2 && size->cx <= kMaxFrameWidth &&
         size->cy <= kMaxFrameHeight;
}

// The source rectangle cut to the frame; false when nothing is left.
bool clipSource(const RECT* in, const SIZE& frame, RECT& out) {
  // A null source means the whole frame. A rectangle that is reversed or lies outside the frame
  // fails the size test at the end, so callers may use `out` only after a true result.
  out = in ? *in : RECT{0, 0, frame.cx, frame.cy};
  out.left = std::clamp<LONG>(out.left, 0, frame.cx);
  out.right = std::clamp<LONG>(out.right, 0, frame.cx);
  out.top = std::clamp<LONG>(out.top, 0, frame.cy);
  out.bottom = std::clamp<LONG>(out.bottom, 0, frame.cy);
  return out.right - out.left >= 2 && out.bottom - out.top >= 2;
}

// IPP rectangles hold a position and a size, while RECT holds its edges.
IppiRect ippRect(const RECT& r) { return IppiRect{r.left, r.top, width(r), height(r)}; }

// The rectangle cut to a w x h image.
RECT clipTo(const RECT& r, int w, int h) {
  RECT c{std::clamp<LONG>(r.left, 0, w), std::clamp<LONG>(r.top, 0, h), std::clamp<LONG>(r.right, 0, w),
         std::clamp<LONG>(r.bottom, 0, h)};
  // A reversed rectangle becomes empty, so the width and height of the result are never negative
  // and the pixel loops over it simply do not run.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Set on a thread while it makes an unforced present (the timer's tick); a
// blit of that present that found a surface busy sets t_tickBusy.
thread_local bool t_tickPresent = false;
// Both flags belong to one thread, so a tick's present does not change how blits behave on the
// drawing thread.
thread_local bool t_tickBusy = false;

// Row `y` from the top of a 1600x1200 bottom-up 24-bit GDI image.
BYTE* gdiRow(BYTE* bits, int y) { return bits + static_cast<size_t>(IDDraw::kGdiHeight - 1 - y) * IDDraw::kGdiWidth * 3; }

}  // namespace

// On DD_OK the surface is locked, `desc` describes its memory, and the caller must Unlock it on
// every way out. On any other result nothing is locked. A busy surface is tried again after 1 ms,
// up to kRetries times.
HRESULT IDDraw::LockSurface(IDirectDrawSurface7* surface, DDSURFACEDESC2& desc, bool restore) {
  bool restored = false;
  for (int i = 0; i < kRetries; ++i) {
    // Lock needs dwSize set and fills in the rest, so the structure is prepared afresh for each
    // try.
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (hr == DD_OK) return hr;
    if (hr == DDERR_SURFACEBUSY || hr == DDERR_WASSTILLDRAWING) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // A lost surface is restored once at most. A second loss goes back to the caller instead of
    // repeating the restore. If Restore itself fails, the caller still gets the original
    // DDERR_SURFACELOST.
    if (hr == DDERR_SURFACELOST && restore && !restored) {
      restored = true;
      if (FAILED(surface->Restore())) return hr;
      continue;
    }
    return hr;
  }
  return DDERR_SURFACEBUSY;
}

void IDDraw::DrawImage(IDirectDrawSurface7* target, const BYTE* frame, const SIZE* frameSize, RECT* source,
                       bool toSubView, bool cropTop, bool singleTile, const RECT& dest, int interpolation) {
  // Frames for an overlay always take the locking path: the YV12 backing
  // image only feeds the main surface.
  if ((m_nMode & 0x0F) == 4 && !IsGdiMode() && (!target || target != m_pOverlay))
    DrawImageYV12(target, frame, frameSize, source, toSubView, cropTop, singleTile, dest, interpolation);
  else
    DrawImageRGB(target, frame, frameSize, source, toSubView, cropTop, singleTile, dest, interpolation);
}

// For the main surface, the frame is scaled into the backing image and marked dirty, and
// PresentYV12 does the copy later. For another target, it is scaled into the small shadow image
// and converted into the locked surface at once.
void IDDraw::DrawImageYV12(IDirectDrawSurface7* target, const BYTE* frame, const SIZE* frameSize, RECT* source,
                           bool /*toSubView*/, bool cropTop, bool singleTile, const RECT& dest, int interpolation) {
  if (!validFrame(frame, frameSize)) return;
  // Whether the main surface holds a full-size frame is read by the
  // present timer under the lock: worked out here, changed under it.
  bool viewScale = false;
  RECT d = dest;
  // The scaled layout is composed at four fifths of the view size, so a destination of 1280x960
  // becomes 1024x768. A single tile wider than 800 keeps its full size instead, and
  // ScaleMainSource must then leave the scale out, which is what viewScale tells it.
  if (m_bScaledLayout) {
    if (frameSize->cx > 800 && singleTile) {
      viewScale = true;
    } else {
      d.left = static_cast<LONG>(d.left * 0.8);
      d.top = static_cast<LONG>(d.top * 0.8);
      d.right = static_cast<LONG>(d.right * 0.8);
      d.bottom = static_cast<LONG>(d.bottom * 0.8);
    }
  }
  // Held to the end of the function, so the scale flag and the picture it describes change
  // together for the present timer. PresentYV12 below takes the same lock again, which a critical
  // section allows on the thread that owns it.
  CSingleLock lock(&m_lock, TRUE);
  const bool switched = singleTile && m_bViewScaleFrame != viewScale;
  m_bViewScaleFrame = viewScale;
  // Paired with StartTimer at the end. The code in between has no early return, and a new one
  // would leave the timer stopped.
  if (switched) StopTimer();

  RECT src;
  bool drawn = false;
  if (clipSource(source, *frameSize, src)) {
    IppiRect region = ippRect(src);
    // Leaves out the top two rows: a full 704x480 source becomes y = 2, height 478. Two luma rows
    // are one chroma row, so the planes stay aligned.
    if (cropTop && frameSize->cx >= 704 && frameSize->cy >= 480 && region.height > 4) {
      region.y += 2;
      region.height -= 2;
    }
    const IppiSize fsize{frameSize->cx, frameSize->cy};
    // The surface itself is not touched here, so a busy or lost main surface does not stop a frame
    // from being drawn.
    if (target && target == m_pMain) {
      if (m_pYV12Image) {
        ImageResizeI420(m_pYV12Image, frame, interpolation, IppiSize{kCompositionWidth, kCompositionHeight},
                        ippRect(d), fsize, region);
        drawn = true;
      }
    } else if (target && m_pSmallShadow) {
      const int dw = width(d), dh = height(d);
      DDSURFACEDESC2 desc;
      // The size is tested before the lock, so a rectangle that does not fit never locks the
      // surface. A 4:2:0 image takes one and a half bytes a pixel: 640x320 gives 307200 bytes and
      // just fits.
      if (dw >= 2 && dh >= 2 && dw * dh * 3 / 2 <= kSmallShadowBytes && SUCCEEDED(LockSurface(target, desc, false))) {
        // `d` supplies just the size on this path. The picture is written from the surface's
        // top-left corner, so the surface must be at least that large, and it must be 32-bit RGB.
        if (static_cast<int>(desc.dwWidth) >= dw && static_cast<int>(desc.dwHeight) >= dh &&
            (desc.ddpfPixelFormat.dwFlags & DDPF_RGB) && desc.ddpfPixelFormat.dwRGBBitCount == 32) {
          ImageResizeI420(m_pSmallShadow, frame, interpolation, IppiSize{dw, dh}, IppiRect{0, 0, dw, dh}, fsize,
                          region);
          ImageI420ToRGB32Pitch(static_cast<BYTE*>(desc.lpSurface), desc.lPitch, m_pSmallShadow, dw, dh);
          drawn = true;
        }
        target->Unlock(nullptr);
      }
    }
  }
  if (drawn) m_nDirty = 1;
  // When the scale changed, the new picture is shown at once instead of at the next tick. The
  // present is unforced, so a busy surface leaves the picture pending and the restarted timer
  // picks it up.
  if (switched) {
    PresentYV12(false);
    StartTimer();
  }
}

// The present timer reads the flag under the lock.
void IDDraw::SetViewScaleFrame(bool on) {
  CSingleLock lock(&m_lock, TRUE);
  m_bViewScaleFrame = on;
}

// Works in three ways: GDI mode converts to BGR and scales into a DIB section, a planar overlay
// receives the planes directly, and other surfaces go through the shadow image. On the two locking
// ways the caller's source rectangle is rounded to even edges in place.
void IDDraw::DrawImageRGB(IDirectDrawSurface7* target, const BYTE* frame, const SIZE* frameSize, RECT* source,
                          bool toSubView, bool /*cropTop*/, bool singleTile, const RECT& dest, int interpolation) {
  // Cleared before any test, so a rejected frame also leaves it false. It is set again below for a
  // large single tile in the scaled layout.
  SetViewScaleFrame(false);
  if (!validFrame(frame, frameSize)) return;
  const int fw = frameSize->cx & ~1, fh = frameSize->cy & ~1;
  const SIZE even{fw, fh};

  if (IsGdiMode()) {
    if (!m_pPixels) return;
    RECT src;
    if (!clipSource(source, even, src)) return;
    // The whole frame is converted into tightly packed rows and then flipped top to bottom,
    // because the DIB sections it is scaled into are stored bottom-up.
    ImageI420ToBGR(m_pPixels, frame, fw, fh);
    ippiMirror_8u_C3IR(m_pPixels, fw * 3, IppiSize{fw, fh}, ippAxsHorizontal);
    // Bottom-up from here: rows are counted from the image's bottom.
    const IppiRect srcUp{src.left, fh - src.bottom, width(src), height(src)};
    if (toSubView) {
      if (!m_gdiSub.bits) return;
      const int sw = m_bmiSub.biWidth, sh = m_bmiSub.biHeight;
      // DIB rows are rounded up to 4 bytes while the resize writes packed rows, so the width must
      // be a multiple of 4: 160 gives 480 bytes and passes, 162 gives 486 and nothing is drawn.
      if ((sw * 3) % 4 != 0) return;  // DIB rows would be padded
      RECT d = clipTo(dest, sw, sh);
      if (width(d) < 1 || height(d) < 1) return;
      // The destination is counted from the bottom too. In an image 120 rows high, the upper half
      // (0 to 60) starts at row 120 - 60 = 60.
      ImageResizeBGR(m_gdiSub.bits, IppiSize{sw, sh}, IppiRect{d.left, sh - d.bottom, width(d), height(d)}, m_pPixels,
                     IppiSize{fw, fh}, srcUp, IPPI_INTER_LINEAR);
      // The sub image is not shown here; it reaches the window through PresentSubGDI.
      return;
    }
    if (!m_gdiMain.bits) return;
    RECT d = dest;
    // The stretch enlarges the destination instead of the finished image: 640x480 times 1.6 and
    // 800x600 times 1.28 both give 1024x768.
    if (m_bStretch) {
      const double f = m_bScaledLayout ? 1.28 : 1.6;
      d = RECT{static_cast<LONG>(d.left * f), static_cast<LONG>(d.top * f), static_cast<LONG>(d.right * f),
               static_cast<LONG>(d.bottom * f)};
    }
    d = clipTo(d, kGdiWidth, kGdiHeight);
    if (width(d) < 1 || height(d) < 1) return;
    ImageResizeBGR(m_gdiMain.bits, IppiSize{kGdiWidth, kGdiHeight},
                   IppiRect{d.left, kGdiHeight - d.bottom, width(d), height(d)}, m_pPixels, IppiSize{fw, fh}, srcUp,
                   IPPI_INTER_LINEAR);
    // GDI mode has no timer path, so the changed rectangle is drawn into the window straight away.
    PresentGDI(&d);
    return;
  }

  // The work image has the layout of the whole target surface, not of the frame, and the sub view
  // has its own smaller one. workBytes is checked against the surface size once the lock has
  // supplied it.
  BYTE* work = toSubView ? m_pSmallShadow : m_pShadow;
  const int workBytes = toSubView ? kSmallShadowBytes : kShadowBytes;
  if (!m_pDD || !target || !work || !m_pPixels || !m_pCutout) return;
  RECT d = dest;
  if (m_bScaledLayout) {
    if (frameSize->cx > 800 && singleTile) {
      SetViewScaleFrame(true);
    } else {
      d = RECT{static_cast<LONG>(d.left / 1.25), static_cast<LONG>(d.top / 1.25), static_cast<LONG>(d.right / 1.25),
               static_cast<LONG>(d.bottom / 1.25)};
    }
  }
  DDSURFACEDESC2 desc;
  // Restores a lost surface and goes on with this frame. From here to the end, each way out has to
  // unlock the target.
  if (FAILED(LockSurface(target, desc, true))) return;
  const int W = static_cast<int>(desc.dwWidth), H = static_cast<int>(desc.dwHeight);
  BYTE* mem = static_cast<BYTE*>(desc.lpSurface);
  const bool overlay = target == m_pOverlay;

  if (overlay && ((m_nMode >> 4) & 0x0F) == 1) {
    // The overlay memory as a planar 4:2:0 picture of pitch x H: the frame's
    // first chroma plane lands in the YV12 V plane.
    const IppiSize osize{desc.lPitch, H};
    RECT dd = clipTo(d, W, H);
    if (source) {
      source->left = roundUpEven(source->left);
      source->top = roundUpEven(source->top);
      source->right = roundUpEven(source->right);
      source->bottom = roundUpEven(source->bottom);
    }
    RECT src;
    if (clipSource(source, even, src) && width(dd) >= 2 && height(dd) >= 2) {
      // A whole frame shown at its own size is copied plane by plane; any other case is scaled.
      // The position is made even to match the chroma planes.
      if (width(dd) == fw && height(dd) == fh && width(src) == fw && height(src) == fh)
        ImageCopyI420In(mem, frame, dd.left & ~1, dd.top & ~1, osize, IppiSize{fw, fh});
      else
        ImageResizeI420(mem, frame, interpolation, osize, ippRect(dd), IppiSize{fw, fh}, ippRect(src));
    }
    target->Unlock(nullptr);
    return;
  }

  d.left = roundUpEven(d.left);
  d.right = roundUpEven(d.right);
  if (source) {
    source->left = roundUpEven(source->left);
    source->top = roundUpEven(source->top);
    source->right = roundUpEven(source->right);
    source->bottom = roundUpEven(source->bottom);
  }
  d = clipTo(d, W & ~1, H & ~1);
  RECT src;
  // The work image needs W x H x 3 / 2 bytes: a 1024x768 surface takes 1179648 of the main
  // shadow's 3145728. A surface that would not fit is left as it was.
  if (W * H * 3 / 2 > workBytes || !clipSource(source, even, src) || width(d) < 2 || height(d) < 2) {
    target->Unlock(nullptr);
    return;
  }
  const IppiSize wsize{W, H};
  // The plain copy also needs an even top row, since a chroma row belongs to a pair of luma rows.
  // With an odd top the frame goes through the resize.
  if (width(d) == width(src) && height(d) == height(src) && width(src) == fw && height(src) == fh &&
      (d.top & 1) == 0)
    ImageCopyI420In(work, frame, d.left, d.top, wsize, IppiSize{fw, fh});
  else
    ImageResizeI420(work, frame, interpolation, wsize, ippRect(d), IppiSize{fw, fh}, ippRect(src));

  // An overlay's pixel format comes from bits 4-7 of the mode word, that of other surfaces from
  // the low nibble.
  const int format = overlay ? ((m_nMode >> 4) & 0x0F) : (m_nMode & 0x0F);
  const int bpp = format == 2 ? 2 : format == 3 ? 3 : format == 4 ? 4 : 0;
  if (bpp) {
    // The pitch is used by the RGB32 conversion alone. The YUY2 and RGB24 conversions are given no
    // pitch, so a surface with padded rows is filled from m_pPixels row by row.
    auto convert = [&](BYTE* out, const BYTE* in, int w, int h, int pitch) {
      if (format == 2) PackI420ToYUY2(in, out, w, h);
      else if (format == 3) ImageI420ToBGR(out, in, w, h);
      else ImageI420ToRGB32Pitch(out, pitch, in, w, h);
    };
    const int dw = width(d), dh = height(d) & ~1;
    // When the picture is narrower than the surface, just its rectangle is cut from the shadow,
    // converted and copied, leaving the neighbouring tiles alone. Otherwise the whole surface is
    // converted from the shadow.
    if (dw < W) {
      ImageCopyI420Out(m_pCutout, work, IppiSize{dw, dh}, d.left, d.top & ~1, wsize);
      convert(m_pPixels, m_pCutout, dw, dh, dw * 4);
      // Byte address of the rectangle's first pixel. With RGB32, a pitch of 4096, left 320 and top
      // 240, the offset is 240 x 4096 + 320 x 4 = 984320.
      BYTE* at = mem + static_cast<size_t>(d.top & ~1) * desc.lPitch + static_cast<size_t>(d.left) * bpp;
      // Copies bytes, not pixels, so one call serves all three formats with the width given as dw
      // x bpp.
      ippiCopy_8u_C1R(m_pPixels, dw * bpp, at, desc.lPitch, IppiSize{dw * bpp, dh});
    } else if (!overlay && m_bSystemMemory && desc.lPitch == W * bpp) {
      // With no gap between the rows and the surface in system memory, the conversion writes into
      // it directly and saves the copy through m_pPixels.
      convert(mem, work, W, H & ~1, desc.lPitch);
    } else {
      convert(m_pPixels, work, W, H & ~1, W * 4);
      ippiCopy_8u_C1R(m_pPixels, W * bpp, mem, desc.lPitch, IppiSize{W * bpp, H & ~1});
    }
  }
  target->Unlock(nullptr);
}

// Fills with the key colour, which makes the area transparent so that the layer below shows
// through. GDI mode fills the OSD and privacy images whatever alsoPrivacy says; with surfaces the
// privacy layer is filled when it equals 1.
void IDDraw::FillRect(const RECT* rect, int alsoPrivacy) {
  if (!rect) return;
  if (IsGdiMode()) {
    const RECT r = clipTo(*rect, kGdiWidth, kGdiHeight);
    for (BYTE* bits : {m_gdiOSD.bits, m_gdiPrivacy.bits}) {
      if (!bits) continue;
      for (int y = r.top; y < r.bottom; ++y) {
        BYTE* p = gdiRow(bits, y) + r.left * 3;
        for (int x = r.left; x < r.right; ++x, p += 3) {
          // Blue 0, green 1, red 0 is kKeyColour in DIB byte order. ComposeOSDGDI compares the
          // same three bytes, so the two must change together.
          p[0] = 0x00;
          p[1] = 0x01;
          p[2] = 0x00;
        }
      }
    }
    return;
  }
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = kKeyColour;
  RECT r = *rect;
  BltRetry(m_pOSD, &r, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  if (alsoPrivacy == 1) BltRetry(m_pPrivacy, &r, nullptr, nullptr, DDBLT_COLORFILL, &fx);
}

// GDI mode blackens the main image, the surface modes blacken the OSD layer. Black differs from
// the key colour, so on the OSD it covers the picture instead of letting it through.
void IDDraw::ClearToBlack(const RECT* rect) {
  if (!rect) return;
  if (IsGdiMode()) {
    if (!m_gdiMain.bits) return;
    const RECT r = clipTo(*rect, kGdiWidth, kGdiHeight);
    for (int y = r.top; y < r.bottom; ++y) std::memset(gdiRow(m_gdiMain.bits, y) + r.left * 3, 0, width(r) * 3);
    return;
  }
  if (!m_pOSD) return;
  // A DC taken from a surface has to be released before the surface can be blitted, so the two
  // calls stay together.
  if (SUCCEEDED(m_pOSD->GetDC(&m_hSurfaceDC))) {
    ::FillRect(m_hSurfaceDC, rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    m_pOSD->ReleaseDC(m_hSurfaceDC);
  }
  m_hSurfaceDC = nullptr;
}

// Repeats while the blitter is still drawing; any other result, success or failure, ends it.
// Callers get no result, and a null destination is skipped, so layers that were never created need
// no test.
void IDDraw::BltRetry(IDirectDrawSurface7* dest, RECT* destRect, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags,
                      DDBLTFX* fx) {
  if (!dest) return;
  // The tick's present never waits for a surface locked elsewhere: it holds
  // m_lock, which the drawing thread needs for the next frame.
  if (t_tickPresent) flags &= ~static_cast<DWORD>(DDBLT_WAIT);
  for (int i = 0; i < kRetries; ++i) {
    const HRESULT hr = dest->Blt(destRect, src, srcRect, flags, fx);
    // Tells PresentYV12 that this tick's picture is incomplete and has to be shown again.
    if (hr == DDERR_SURFACEBUSY && t_tickPresent) t_tickBusy = true;
    if (hr != DDERR_WASSTILLDRAWING) return;
  }
}

// Uses the view's size, not the surface's. A pointer that is not one of the listed surfaces is
// ignored.
void IDDraw::Blit(IDirectDrawSurface7* surface) {
  if (IsGdiMode() || !surface) return;
  RECT r;
  if (surface == m_pMain || surface == m_pOSD || surface == m_pTemp || surface == m_pPrivacy)
    r = RECT{0, 0, MainWidth(), MainHeight()};
  else if (surface == m_pSub)
    r = RECT{0, 0, SubWidth(), SubHeight()};
  else
    return;
  BlitRect(surface, &r);
}

// Turns a view rectangle into the part of the main surface that fills it, undoing the scale used
// when drawing. Stretched, a 1024x768 view reads 640x480, or 800x600 for a full-size frame. In the
// scaled layout 1280 reads 1024, unless the frame was drawn at full size.
void IDDraw::ScaleMainSource(RECT& r) const {
  if (m_bStretch) {
    const double f = m_bViewScaleFrame ? 1.28 : 1.6;
    r = RECT{static_cast<LONG>(r.left / f), static_cast<LONG>(r.top / f), static_cast<LONG>(r.right / f),
             static_cast<LONG>(r.bottom / f)};
  } else if (m_bScaledLayout && !m_bViewScaleFrame) {
    r = RECT{r.left * 4 / 5, r.top * 4 / 5, r.right * 4 / 5, r.bottom * 4 / 5};
  }
}

// Without an overlay, the main, privacy and OSD surfaces are gathered in the temp surface in view
// coordinates, and that goes to the primary. With an overlay, OSD and privacy go straight to the
// primary.
void IDDraw::BlitRect(IDirectDrawSurface7* surface, const RECT* rect) {
  if (IsGdiMode() || !surface || !rect) return;
  RECT s = *rect, d = *rect;
  if (surface == m_pMain) {
    ScaleMainSource(s);
    // The destination keeps the view rectangle while the source was scaled, so this blit does the
    // enlarging.
    BltRetry(m_pTemp, &d, m_pMain, &s, DDBLT_WAIT, nullptr);
    return;
  }
  if (surface == m_pOSD || surface == m_pTemp || surface == m_pPrivacy)
    OffsetRect(&d, m_rcMain.left, m_rcMain.top);
  else if (surface == m_pSub)
    OffsetRect(&d, m_rcSub.left, m_rcSub.top);
  else
    return;
  if ((surface == m_pOSD || surface == m_pPrivacy) && !m_pOverlay) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    // Low and high are equal, so exactly one colour is transparent. The override flag makes the
    // blit use this key instead of one stored in the surface.
    fx.ddckSrcColorkey = DDCOLORKEY{kKeyColour, kKeyColour};
    BltRetry(m_pTemp, &s, surface, &s, DDBLT_KEYSRCOVERRIDE, &fx);
    return;
  }
  // The destination was moved to the view's place on the primary. With an overlay, key-coloured
  // pixels are copied as they are, since UpdateOverlay shows the video by a colour key on the
  // primary.
  BltRetry(m_pPrimary, &d, surface, &s, DDBLT_WAIT, nullptr);
}

void IDDraw::Present() {
  if (IsGdiMode()) {
    if (m_bStretch) {
      const RECT all{0, 0, kGdiWidth, kGdiHeight};
      PresentGDI(&all);
    } else {
      const RECT view{0, 0, MainWidth(), MainHeight()};
      PresentGDI(&view);
    }
    PresentSubGDI();
    return;
  }
  // The order is the layering: main overwrites the temp surface, privacy and then OSD go over it,
  // and the temp surface goes to the primary last, so without an overlay the screen receives a
  // finished picture.
  Blit(m_pMain);
  Blit(m_pPrivacy);
  Blit(m_pOSD);
  if (m_pMain) Blit(m_pTemp);
}

void IDDraw::PresentRect(const RECT* rect) {
  if (IsGdiMode()) {
    PresentGDI(rect);
    return;
  }
  // Same layering as Present, and the order matters for the same reason.
  BlitRect(m_pMain, rect);
  BlitRect(m_pPrivacy, rect);
  BlitRect(m_pOSD, rect);
  if (m_pMain) BlitRect(m_pTemp, rect);
}

// Each pixel comes from the OSD image unless it holds the key colour, in which case the main image
// shows. The result goes into the temp image and both sources stay unchanged, so any rectangle can
// be composed again.
void IDDraw::ComposeOSDGDI(const RECT* rect) {
  if (!rect || !m_gdiTemp.bits || !m_gdiOSD.bits || !m_gdiMain.bits) return;
  const RECT r = clipTo(*rect, kGdiWidth, kGdiHeight);
  for (int y = r.top; y < r.bottom; ++y) {
    const BYTE* o = gdiRow(m_gdiOSD.bits, y) + r.left * 3;
    const BYTE* m = gdiRow(m_gdiMain.bits, y) + r.left * 3;
    BYTE* t = gdiRow(m_gdiTemp.bits, y) + r.left * 3;
    for (int x = r.left; x < r.right; ++x, o += 3, m += 3, t += 3) {
      const bool key = o[0] == 0x00 && o[1] == 0x01 && o[2] == 0x00;
      const BYTE* p = key ? m : o;
      t[0] = p[0];
      t[1] = p[1];
      t[2] = p[2];
    }
  }
}

void IDDraw::PresentGDI(const RECT* rect) {
  if (!IsGdiMode()) return;
  RECT r = rect ? *rect : RECT{};
  // A null or all-zero rectangle stands for the whole view. A rectangle that is empty after
  // clipping draws nothing.
  if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) r = RECT{0, 0, MainWidth(), MainHeight()};
  r = clipTo(r, kGdiWidth, kGdiHeight);
  if (width(r) <= 0 || height(r) <= 0) return;
  ComposeOSDGDI(&r);
  if (!m_pOwner || !m_gdiTemp.bits) return;
  HWND hwnd = m_pOwner->GetSafeHwnd();
  HDC dc = ::GetDC(hwnd);
  if (!dc) return;
  // DrawDib counts the source rows from the top of the picture.
  DrawDibDraw(m_gdiTemp.drawDib, dc, r.left + m_rcMain.left, r.top + m_rcMain.top, width(r), height(r), &m_bmiFull,
              m_gdiTemp.bits, r.left, r.top, width(r), height(r), 0);
  ::ReleaseDC(hwnd, dc);
}

void IDDraw::PresentSubGDI() {
  if (!IsGdiMode() || !m_pOwner || !m_gdiSub.bits) return;
  HWND hwnd = m_pOwner->GetSafeHwnd();
  HDC dc = ::GetDC(hwnd);
  if (!dc) return;
  DrawDibDraw(m_gdiSub.drawDib, dc, m_rcSub.left, m_rcSub.top, SubWidth(), SubHeight(), &m_bmiSub, m_gdiSub.bits, 0,
              0, SubWidth(), SubHeight(), 0);
  ::ReleaseDC(hwnd, dc);
}

void IDDraw::UpdateOverlay(bool hide) {
  if (IsGdiMode() || !m_pDD || !m_pOverlay) return;
  RECT src = m_rcOverlaySrc, dst = m_rcMain;
  // The destination key restricts the overlay to primary pixels of the key colour, so OSD drawing
  // on the primary stays visible above the video.
  m_pOverlay->UpdateOverlay(&src, m_pPrimary, &dst, DDOVER_KEYDEST | (hide ? DDOVER_HIDE : DDOVER_SHOW), nullptr);
}

void IDDraw::ClearSurfaces() {
  // Black in 4:2:0 is luma 0 with chroma 0x80; zero chroma would show as a strong colour. For
  // 1024x768 that is 786432 luma bytes and 393216 for both chroma planes together.
  const int luma = kCompositionWidth * kCompositionHeight;
  auto blackShadow = [&] {
    if (m_pShadow) {
      ippsSet_8u(0, m_pShadow, luma);
      ippsSet_8u(0x80, m_pShadow + luma, luma / 2);
    }
  };
  if (IsGdiMode()) {
    if (m_gdiMain.bits) std::memset(m_gdiMain.bits, 0, static_cast<size_t>(kGdiWidth) * kGdiHeight * 3);
    blackShadow();
    return;
  }
  if (!m_pDD) return;
  if (m_pOverlay) {
    DDSURFACEDESC2 desc;
    if (FAILED(LockSurface(m_pOverlay, desc, false))) return;
    BYTE* mem = static_cast<BYTE*>(desc.lpSurface);
    const int pitch = desc.lPitch;
    switch ((m_nMode >> 4) & 0x0F) {
      case 1:
        std::memset(mem, 0, static_cast<size_t>(pitch) * 768);
        // The two chroma planes are half a pitch wide and 384 rows high, so together they fill 384
        // rows of full pitch after the 768 luma rows.
        std::memset(mem + static_cast<size_t>(pitch) * 768, 0x80, static_cast<size_t>(pitch) * 384);
        break;
      case 2:
        // YUY2 alternates luma and chroma bytes, so even bytes become 0 and odd bytes 0x80, over
        // pitch x 768 bytes.
        for (size_t i = 0; i < static_cast<size_t>(pitch) * 384 * 2; i += 2) {
          mem[i] = 0x00;
          mem[i + 1] = 0x80;
        }
        blackShadow();
        break;
      case 3:
      case 4:
        std::memset(mem, 0, static_cast<size_t>(pitch) * 768);
        blackShadow();
        break;
      default: break;
    }
    m_pOverlay->Unlock(nullptr);
    return;
  }
  if (!m_pMain) return;
  // Just the backing image is cleared; the dirty mark makes the next tick copy the black picture
  // to the main surface.
  if ((m_nMode & 0x0F) == 4) {
    CSingleLock lock(&m_lock, TRUE);
    if (m_pYV12Image) {
      ippsSet_8u(0, m_pYV12Image, luma);
      ippsSet_8u(0x80, m_pYV12Image + luma, luma / 2);
    }
    m_nDirty = 1;
    return;
  }
  DDSURFACEDESC2 desc;
  if (FAILED(LockSurface(m_pMain, desc, false))) return;
  BYTE* mem = static_cast<BYTE*>(desc.lpSurface);
  const size_t W = desc.dwWidth, H = desc.dwHeight, pitch = static_cast<size_t>(desc.lPitch);
  switch (m_nMode & 0x0F) {
    case 2:
      for (size_t y = 0; y < H; ++y)
        for (size_t x = 0; x < W; ++x) {
          mem[y * pitch + 2 * x] = 0x00;
          mem[y * pitch + 2 * x + 1] = 0x80;
        }
      break;
    case 3:
      for (size_t y = 0; y < H; ++y) std::memset(mem + y * pitch, 0, W * 3);
      break;
    default: break;
  }
  // The shadow has to be cleared with the surface: CopyImageOut reads it, and a later full-width
  // draw converts all of it, which would bring the old picture back.
  blackShadow();
  m_pMain->Unlock(nullptr);
}

// Writes a packed 4:2:0 picture, so the buffer needs width x height x 3 / 2 bytes, with odd sizes
// rounded down to even. Returns false when the rectangle is under 2x2 or the image to read is not
// available.
bool IDDraw::CopyImageOut(BYTE* buffer, RECT rect) {
  if (!buffer) return false;
  const int rw = width(rect) & ~1, rh = height(rect) & ~1;
  if (rw < 2 || rh < 2) return false;
  if (IsGdiMode()) {
    if (!m_gdiMain.bits || !m_pPixels || !m_pCutout) return false;
    // The shown region of the main image, scaled to composition size, so that
    // rectangles mean what they mean on the other paths.
    const int mw = std::clamp(MainWidth(), 2, static_cast<int>(kGdiWidth));
    const int mh = std::clamp(MainHeight(), 2, static_cast<int>(kGdiHeight));
    int cw = mw, ch = mh;
    // Undoes the display scale to find the composition size: a stretched 1024x768 view goes back
    // to 640x480, and a scaled layout of 1280x960 to 1024x768.
    if (m_bStretch) {
      const double f = m_bScaledLayout ? 1.28 : 1.6;
      cw = static_cast<int>(mw / f);
      ch = static_cast<int>(mh / f);
    } else if (m_bScaledLayout) {
      cw = mw * 4 / 5;
      ch = mh * 4 / 5;
    }
    cw = std::min(cw, static_cast<int>(kCompositionWidth));
    ch = std::min(ch, static_cast<int>(kCompositionHeight));
    const RECT r = clipTo(RECT{rect.left, rect.top, rect.left + rw, rect.top + rh}, cw, ch);
    const int w = width(r) & ~1, h = height(r) & ~1;
    if (w < 2 || h < 2) return false;
    // The view is the top-left part of a bottom-up image, so it starts at row 1200 - mh, which is
    // 432 for a height of 768.
    ImageResizeBGR(m_pPixels, IppiSize{cw, ch}, IppiRect{0, 0, cw, ch}, m_gdiMain.bits, IppiSize{kGdiWidth, kGdiHeight},
                   IppiRect{0, kGdiHeight - mh, mw, mh}, IPPI_INTER_LINEAR);
    // The rows must run top-down before the cut, because r.top counts from the top.
    ippiMirror_8u_C3IR(m_pPixels, cw * 3, IppiSize{cw, ch}, ippAxsHorizontal);
    ippiCopy_8u_C1R(m_pPixels + static_cast<size_t>(r.top) * cw * 3 + r.left * 3, cw * 3, m_pCutout, w * 3,
                    IppiSize{w * 3, h});
    ImageBGRToI420(buffer, m_pCutout, w, h);
    return true;
  }
  // A planar overlay is drawn directly and leaves no copy in the shadow image, so the picture is
  // read back from the overlay itself.
  if (m_pOverlay && ((m_nMode >> 4) & 0x0F) == 1) {
    DDSURFACEDESC2 desc;
    if (FAILED(LockSurface(m_pOverlay, desc, false))) return false;
    ImageCopyI420Out(buffer, static_cast<BYTE*>(desc.lpSurface), IppiSize{rw, rh}, rect.left & ~1, rect.top & ~1,
                     IppiSize{desc.lPitch, height(m_rcOverlaySrc)});
    m_pOverlay->Unlock(nullptr);
    return true;
  }
  CSingleLock lock(&m_lock, TRUE);
  const BYTE* composition = (m_nMode & 0x0F) == 4 ? m_pYV12Image : m_pShadow;
  if (!composition) return false;
  const IppiSize csize{kCompositionWidth, kCompositionHeight};
  // A full-size frame in the scaled layout is taken as the 800x600 top-left area and scaled to the
  // requested size; the position in `rect` plays no part here.
  if (m_bScaledLayout && m_bViewScaleFrame)
    ImageResizeI420(buffer, composition, IPPI_INTER_LINEAR, IppiSize{rw, rh}, IppiRect{0, 0, rw, rh}, csize,
                    IppiRect{0, 0, 800, 600});
  else
    ImageCopyI420Out(buffer, composition, IppiSize{rw, rh}, rect.left & ~1, rect.top & ~1, csize);
  return true;
}

void IDDraw::SetStretch(bool on) {
  // The present timer reads the flag when it scales the main surface.
  CSingleLock lock(&m_lock, TRUE);
  if (!IsGdiMode()) {
    if (on != m_bStretch) m_nDirty = 1;  // the next tick shows the new scale
    m_bStretch = on;
    return;
  }
  // GDI mode keeps its finished image, so the picture already there is rescaled to match the new
  // setting. This runs on a real change alone; repeating it would scale the picture twice.
  if (on != m_bStretch && m_gdiMain.bits && m_gdiTemp.bits) {
    const int small = m_bScaledLayout ? 800 : 640, smallH = m_bScaledLayout ? 600 : 480;
    const IppiSize full{kGdiWidth, kGdiHeight};
    // Rows counted from the bottom: the top-left region starts at 1200 - h.
    if (on)
      ImageResizeBGR(m_gdiTemp.bits, full, IppiRect{0, kGdiHeight - 1199, 1599, 1199}, m_gdiMain.bits, full,
                     IppiRect{0, kGdiHeight - smallH, small, smallH}, IPPI_INTER_LINEAR);
    else
      ImageResizeBGR(m_gdiTemp.bits, full, IppiRect{0, kGdiHeight - smallH, small, smallH}, m_gdiMain.bits, full,
                     IppiRect{0, 0, kGdiWidth, kGdiHeight}, IPPI_INTER_LINEAR);
    // The rescaling went through the temp image because its source and destination areas overlap
    // within the main image. This brings the result back at equal size.
    ImageResizeBGR(m_gdiMain.bits, full, IppiRect{0, 0, kGdiWidth, kGdiHeight}, m_gdiTemp.bits, full,
                   IppiRect{0, 0, kGdiWidth, kGdiHeight}, IPPI_INTER_NN);
  }
  m_bStretch = on;
}

// DirectDraw changes a surface's uniqueness value when its contents change, so equal values mean
// untouched layers. A surface that does not exist counts as 0.
IDDraw::LayerValues IDDraw::CurrentLayers() const {
  LayerValues v;
  if (m_pMain) m_pMain->GetUniquenessValue(&v.main);
  if (m_pOSD) m_pOSD->GetUniquenessValue(&v.osd);
  if (m_pPrivacy) m_pPrivacy->GetUniquenessValue(&v.privacy);
  return v;
}

// The timer's tick passes false and may skip the work or give up on a busy surface. A forced call
// copies and presents regardless, and leaves the dirty mark alone, so a pending picture is copied
// again by the next tick.
void IDDraw::PresentYV12(bool force) {
  // The copy runs under the lock as well, so that a frame being drawn into
  // the backing image is never copied half written.
  CSingleLock lock(&m_lock, TRUE);
  bool copy = true;
  if (!force) {
    LONG expected = 1;
    // Reads and clears the mark in one step. Each later failure path sets it again, otherwise the
    // picture would be lost.
    copy = m_nDirty.compare_exchange_strong(expected, 0);
    // Nothing new in the backing image and no layer touched since the last
    // present: the screen already shows all of it.
    if (!copy && m_bLayersShown && CurrentLayers() == m_shownLayers) return;
  }
  if (copy && m_pMain) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    // Asks for the surface without waiting, since m_lock is held and the drawing thread needs it.
    HRESULT hr = m_pMain->Lock(nullptr, &desc, DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS | DDLOCK_DONOTWAIT, nullptr);
    if (FAILED(hr)) {
      // A lost surface cannot be filled, so the owner window is asked to repaint. In either case
      // the picture stays pending.
      if ((hr == DDERR_SURFACELOST || m_pMain->IsLost() != DD_OK) && m_pOwner)
        InvalidateRect(m_pOwner->GetSafeHwnd(), nullptr, FALSE);
      m_nDirty = 1;
      return;
    }
    if (m_pYV12Image) {
      // The copy is limited by the view, the backing image and the surface, whichever is smallest,
      // and made even for the chroma planes.
      const int W = std::clamp(MainWidth(), 0, std::min<int>(kCompositionWidth, desc.dwWidth)) & ~1;
      const int H = std::clamp(MainHeight(), 0, std::min<int>(kCompositionHeight, desc.dwHeight)) & ~1;
      BYTE* mem = static_cast<BYTE*>(desc.lpSurface);
      const BYTE* y = m_pYV12Image;
      // V comes first in YV12 order: it starts at byte 786432, and U follows 196608 bytes later at
      // 983040.
      const BYTE* v = m_pYV12Image + kCompositionWidth * kCompositionHeight;
      const BYTE* u = v + kCompositionWidth * kCompositionHeight / 4;
      const DWORD flags = desc.ddpfPixelFormat.dwFlags;
      const int pitch = desc.lPitch;
      if (W >= 2 && H >= 2) {
        if ((flags & DDPF_FOURCC) && (flags & DDPF_YUV)) {
          // The chroma planes start after the surface's full height, not after the H rows copied,
          // so their offsets use sh.
          const int sh = static_cast<int>(desc.dwHeight);
          ippiCopy_8u_C1R(y, kCompositionWidth, mem, pitch, IppiSize{W, H});
          ippiCopy_8u_C1R(v, kCompositionWidth / 2, mem + pitch * sh, pitch / 2, IppiSize{W / 2, H / 2});
          ippiCopy_8u_C1R(u, kCompositionWidth / 2, mem + pitch * sh + (pitch / 2) * (sh / 2), pitch / 2,
                          IppiSize{W / 2, H / 2});
        } else if (flags & DDPF_RGB) {
          // IPP expects Y, U, V, so the two chroma planes are passed in the opposite order to how
          // they are stored.
          const Ipp8u* planes[3] = {y, u, v};
          int steps[3] = {kCompositionWidth, kCompositionWidth / 2, kCompositionWidth / 2};
          ippiYUV420ToRGB_8u_P3AC4R(planes, steps, mem, pitch, IppiSize{W, H});
        }
      }
    }
    // Unlocked before the blits, which cannot read a locked surface. The layer values are read
    // after this copy, so the copy itself does not look like a new change at the next tick.
    m_pMain->Unlock(nullptr);
  }
  // Read before the blits: a layer drawn while they run is shown next tick.
  const LayerValues layers = CurrentLayers();
  if (force) {
    Present();
    m_shownLayers = layers;
    m_bLayersShown = true;
    return;
  }
  // A tick that finds a surface busy skips what it cannot blit and leaves
  // the picture pending, so the next tick copies and presents it again: a
  // busy surface costs a tick, not a stall.
  t_tickPresent = true;
  // Cleared before the blits, as an earlier tick on this thread may have left it set.
  t_tickBusy = false;
  Present();
  t_tickPresent = false;
  // m_shownLayers keeps its old values here, because this picture was not shown in full.
  if (t_tickBusy) {
    m_nDirty = 1;
    return;
  }
  m_shownLayers = layers;
  m_bLayersShown = true;
}
