// DirectDraw 7 as our code uses it: the primary surface (the screen) with a
// clipper bound to a window, off-screen surfaces in RGB24, RGB32, YUY2 and
// YV12, an overlay shown through the primary's destination colour key,
// locks, blits with stretching, colour fill and source colour keys, device
// contexts on surfaces and lost surfaces after a display-mode change.
//
// How it behaves here:
// - The primary has the desktop's size and depth. A blit to it goes, through
//   its clipper's window, into that window's top-level surface (screen
//   coordinates mapped to the window, clipped to what is visible of it; its
//   child windows do not cut the clip list, so a video area may lie under a
//   child that paints nothing over it) and the window is redrawn. Without a clipper window the primary is an
//   invisible screen-sized buffer.
// - Off-screen memory (video, system or non-local) is ordinary memory. Rows
//   of RGB and YUY2 surfaces are exactly width x bytes-per-pixel apart; a YV12
//   surface is Y (pitch = width), then V, then U (pitch / 2 each).
// - Blits convert between formats (YUY2 and YV12 to RGB by BT.601, video
//   range) and stretch by nearest neighbour; destinations are RGB24 or RGB32
//   (YUV destinations take only same-size copies of the same format). Colour
//   keys compare the source's RGB value (low 24 bits).
// - A surface locked by another thread makes Lock/Blt with the WAIT flag
//   wait for its Unlock and return DDERR_SURFACEBUSY without it; a thread
//   that locks a surface it holds locked gets DDERR_SURFACEBUSY.
// - A display-mode change of the desktop makes every surface outside system
//   memory lost; Restore and RestoreAllSurfaces then give DDERR_WRONGMODE
//   while the desktop mode differs from the one the DirectDraw object was
//   made in, and restore (contents kept) otherwise.
// - The overlay (DDSCAPS_OVERLAY) is shown with UpdateOverlay(DDOVER_SHOW);
//   its picture follows every Unlock and ReleaseDC. GetFourCCCodes lists
//   YUY2 and YV12. Both can be changed for tests (vistrel::ddraw::testing).
#pragma once

#include "unknwn.h"
#include "win32/types.h"

// ---- results -----------------------------------------------------------------

constexpr HRESULT MAKE_DDHRESULT(DWORD code) { return MAKE_HRESULT(1, 0x876, code); }

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DD_FALSE = S_FALSE;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MAKE_DDHRESULT(95);
constexpr HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
constexpr HRESULT DDERR_INVALIDCLIPLIST = MAKE_DDHRESULT(110);
constexpr HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
constexpr HRESULT DDERR_NOALPHAHW = MAKE_DDHRESULT(180);
constexpr HRESULT DDERR_NOCLIPLIST = MAKE_DDHRESULT(205);
constexpr HRESULT DDERR_NOCOLORKEY = MAKE_DDHRESULT(215);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
constexpr HRESULT DDERR_NOFLIPHW = MAKE_DDHRESULT(230);
constexpr HRESULT DDERR_NOMIRRORHW = MAKE_DDHRESULT(250);
constexpr HRESULT DDERR_NOOVERLAYHW = MAKE_DDHRESULT(260);
constexpr HRESULT DDERR_NORASTEROPHW = MAKE_DDHRESULT(280);
constexpr HRESULT DDERR_NOROTATIONHW = MAKE_DDHRESULT(290);
constexpr HRESULT DDERR_NOSTRETCHHW = MAKE_DDHRESULT(310);
constexpr HRESULT DDERR_NOZBUFFERHW = MAKE_DDHRESULT(340);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);
constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
constexpr HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450);
constexpr HRESULT DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
constexpr HRESULT DDERR_NODIRECTDRAWHW = MAKE_DDHRESULT(563);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
constexpr HRESULT DDERR_NOEMULATION = MAKE_DDHRESULT(565);
constexpr HRESULT DDERR_NOBLTHW = MAKE_DDHRESULT(575);
constexpr HRESULT DDERR_NODDROPSHW = MAKE_DDHRESULT(576);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MAKE_DDHRESULT(579);
constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = MAKE_DDHRESULT(580);
constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
constexpr HRESULT DDERR_WRONGMODE = MAKE_DDHRESULT(587);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = MAKE_DDHRESULT(590);
constexpr HRESULT DDERR_NOMIPMAPHW = MAKE_DDHRESULT(591);
constexpr HRESULT DDERR_CANTCREATEDC = MAKE_DDHRESULT(637);
constexpr HRESULT DDERR_NODC = MAKE_DDHRESULT(586);

// ---- constants ---------------------------------------------------------------

// SetCooperativeLevel
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

// DDSURFACEDESC2::dwFlags
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKDESTOVERLAY = 0x00002000;
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;

// DDSCAPS2::dwCaps
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;

// DDPIXELFORMAT::dwFlags
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_YUV = 0x00000200;

// Lock
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;
constexpr DWORD DDLOCK_DISCARDCONTENTS = 0x00002000;
constexpr DWORD DDLOCK_DONOTWAIT = 0x00004000;

// Blt
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_DDFX = 0x00000800;
constexpr DWORD DDBLT_KEYDEST = 0x00002000;
constexpr DWORD DDBLT_KEYDESTOVERRIDE = 0x00004000;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDBLT_DONOTWAIT = 0x08000000;

// BltFast
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;
constexpr DWORD DDBLTFAST_DONOTWAIT = 0x00000020;

// SetColorKey / GetColorKey
constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_DESTOVERLAY = 0x00000004;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDCKEY_SRCOVERLAY = 0x00000010;

// UpdateOverlay
constexpr DWORD DDOVER_HIDE = 0x00000200;
constexpr DWORD DDOVER_KEYDEST = 0x00000400;
constexpr DWORD DDOVER_KEYDESTOVERRIDE = 0x00000800;
constexpr DWORD DDOVER_SHOW = 0x00004000;

// FourCC codes
constexpr DWORD DD_MAKEFOURCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
constexpr DWORD FOURCC_YUY2 = DD_MAKEFOURCC('Y', 'U', 'Y', '2');
constexpr DWORD FOURCC_YV12 = DD_MAKEFOURCC('Y', 'V', '1', '2');  // 0x32315659

// ---- records -----------------------------------------------------------------

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};
using LPDDCOLORKEY = DDCOLORKEY*;

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  union { DWORD dwRGBBitCount; DWORD dwYUVBitCount; };
  union { DWORD dwRBitMask; DWORD dwYBitMask; };
  union { DWORD dwGBitMask; DWORD dwUBitMask; };
  union { DWORD dwBBitMask; DWORD dwVBitMask; };
  union { DWORD dwRGBAlphaBitMask; DWORD dwYUVAlphaBitMask; };
};
static_assert(sizeof(DDPIXELFORMAT) == 32);
using LPDDPIXELFORMAT = DDPIXELFORMAT*;

struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};
static_assert(sizeof(DDSCAPS2) == 16);
using LPDDSCAPS2 = DDSCAPS2*;

struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  union { LONG lPitch; DWORD dwLinearSize; };
  union { DWORD dwBackBufferCount; DWORD dwDepth; };
  union { DWORD dwMipMapCount; DWORD dwRefreshRate; };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};
using LPDDSURFACEDESC2 = DDSURFACEDESC2*;

struct IDirectDrawSurface7;

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  DWORD dwZDestConst;
  DWORD dwZSrcConstBitDepth;
  DWORD dwZSrcConst;
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  DWORD dwAlphaDestConst;
  DWORD dwAlphaSrcConstBitDepth;
  DWORD dwAlphaSrcConst;
  DWORD dwFillColor;  // in the destination's pixel format
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

struct DDOVERLAYFX {
  DWORD dwSize;
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  DWORD dwAlphaDestConst;
  DWORD dwAlphaSrcConstBitDepth;
  DWORD dwAlphaSrcConst;
  DDCOLORKEY dckDestColorkey;
  DDCOLORKEY dckSrcColorkey;
  DWORD dwDDFX;
  DWORD dwFlags;
};
using LPDDOVERLAYFX = DDOVERLAYFX*;

// ---- interfaces --------------------------------------------------------------

struct IDirectDrawClipper : IUnknown {
  // Clips to the window's visible region (flags must be 0).
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
  virtual HRESULT GetHWnd(HWND* window) = 0;
};
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

struct IDirectDrawSurface7 : IUnknown {
  // dest/src rectangles null = the whole surface; sizes that differ stretch.
  virtual HRESULT Blt(LPRECT destRect, IDirectDrawSurface7* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, LPRECT srcRect, DWORD trans) = 0;
  virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  // A device context over the surface's pixels (RGB24 and RGB32 only; the
  // surface counts as locked until ReleaseDC).
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) = 0;
  virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) = 0;
  // A value that changes whenever the surface's pixels may have changed (an
  // Unlock, a ReleaseDC, a blit or fill into it, a Restore), so that a
  // caller can tell whether what it showed last is still current.
  virtual HRESULT GetUniquenessValue(LPDWORD value) = 0;
  virtual HRESULT IsLost() = 0;
  // The whole surface is locked; a rectangle (RGB and YUY2 surfaces) only
  // moves lpSurface to its top-left pixel.
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
  virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  virtual HRESULT Unlock(LPRECT rect) = 0;
  virtual HRESULT UpdateOverlay(LPRECT srcRect, IDirectDrawSurface7* dest, LPRECT destRect, DWORD flags,
                                LPDDOVERLAYFX fx) = 0;
};
using LPDIRECTDRAWSURFACE7 = IDirectDrawSurface7*;

struct IDirectDraw7 : IUnknown {
  virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface, IUnknown* outer) = 0;
  virtual HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) = 0;
  // codes null: *count = number of codes. Otherwise up to *count codes are
  // written and *count is the number available.
  virtual HRESULT GetFourCCCodes(LPDWORD count, LPDWORD codes) = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) = 0;
  virtual HRESULT RestoreAllSurfaces() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
};
using LPDIRECTDRAW7 = IDirectDraw7*;

// {15e65ec0-3b9c-11d2-b92f-00609797ea5b}
inline constexpr IID IID_IDirectDraw7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};

// The default device (guid null) as IID_IDirectDraw7; another guid or
// interface gives DDERR_INVALIDPARAMS, an outer object CLASS_E_NOAGGREGATION.
HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* dd, REFIID iid, IUnknown* outer);

// ---- for tests ---------------------------------------------------------------

namespace vistrel::ddraw::testing {

// Steps that can be made to fail, so callers' fallbacks can be tested.
enum class Step {
  Create,              // DirectDrawCreateEx
  CooperativeLevel,    // IDirectDraw7::SetCooperativeLevel
  CreatePrimary,       // CreateSurface of the primary
  CreateOverlay,       // CreateSurface of an overlay
  CreateOffscreen,     // CreateSurface of any other surface
  SetColorKey,         // IDirectDrawSurface7::SetColorKey
  CreateClipper,       // IDirectDraw7::CreateClipper
  SetHWnd,             // IDirectDrawClipper::SetHWnd
  SetClipper,          // IDirectDrawSurface7::SetClipper
  Lock,                // IDirectDrawSurface7::Lock
  Blt,                 // IDirectDrawSurface7::Blt and BltFast
  GetDC,               // IDirectDrawSurface7::GetDC
  Count
};
// The next `times` calls of the step (after `skip` successful ones) fail
// with `result`.
void failStep(Step step, HRESULT result, int times = 1, int skip = 0);
// Drops every pending failure and restores the default driver below.
void reset();

struct Driver {
  bool overlays = true;                       // overlay surfaces can be created
  bool yv12 = true, yuy2 = true;              // FourCC codes listed and accepted
  DWORD videoMemory = 256u << 20;             // total local video memory
  DWORD nonLocalVideoMemory = 0;              // free non-local video memory
};
void setDriver(const Driver& driver);

// Makes every surface outside system memory lost, as a mode change does,
// without changing the mode.
void loseSurfaces();

}  // namespace vistrel::ddraw::testing
