// IDDraw: the display layer under the display manager. It owns every surface
// the video area is composed in and shown from, and draws decoded frames into
// them.
//
// Three ways of running, chosen by the display-mode word (m_nMode):
// - YV12 mode (low nibble 4): frames are scaled into a 1024x768 backing image
//   in system memory; a 33 ms multimedia timer copies it into the main
//   surface (YV12 when the driver lists it, else RGB32) and presents.
// - the locking modes (low nibble 2 YUY2, 3 RGB24, other RGB32, optionally an
//   overlay in bits 4-7): frames are scaled into a 4:2:0 shadow image and
//   converted into the locked surface at once.
// - GDI mode (0xF00): 24-bit DIB sections composed in memory and drawn into
//   the owner window with DrawDib, one DrawDib handle per image.
//
// Frames are planar 4:2:0 with even sizes: luma, then V (Cr), then U (Cb)
// (YV12 order). Every path keeps that order: YV12 surfaces get plane 2 as
// their V plane, and the conversions read plane 2 as V and plane 3 as U.
//
// Where this layer departs from the way the code was first laid out:
// - The pixel buffer is sized for the largest frame (1920x1200 at 24 bits),
//   since the GDI path converts whole frames into it.
// - A DirectDraw set-up that fails half way releases what it made before the
//   GDI fallback, so a later desktop mode change cannot touch a GDI display.
// - Create fails when one of its work images cannot be allocated.
// - The timer's copy of the backing image runs under m_lock too, so a frame
//   being drawn is never copied half written.
// - A word outside the mode table is read as its low byte (bits above the
//   overlay nibble are dropped), a negative word as 4.
// - The present timer shows the composition only when something in it
//   changed since the tick that showed it last: a picture in the backing
//   image, or the pixels of the main, OSD or privacy surface (their
//   uniqueness values). A screen of still pictures costs no copy and no blit;
//   a busy or lost surface still leaves the picture pending for the next tick.
#pragma once

#include <atomic>

#include "afxmt.h"
#include "afxwin.h"
#include "ddraw.h"
#include "ipp/ippi.h"
#include "vfw.h"

// The desktop's bytes per pixel as last read by IDDraw::Create; 0 at start.
extern int g_nDesktopBytesPerPixel;

// One GDI-mode image: a 24-bit bottom-up DIB section selected into its own
// memory DC, and the DrawDib handle that draws it.
struct GdiImage {
  HDRAWDIB drawDib = nullptr;    // open while the DIB section exists
  CDC dc;                        // memory DC (the privacy image has none)
  BYTE* bits = nullptr;          // the DIB section's pixels
  HGDIOBJ previous = nullptr;    // the bitmap the DC held before the first selection
  HBITMAP section = nullptr;     // the DIB section
};

class IDDraw {
 public:
  // Sizes of the fixed images.
  static constexpr int kCompositionWidth = 1024, kCompositionHeight = 768;
  static constexpr int kGdiWidth = 1600, kGdiHeight = 1200;
  static constexpr int kPixelsBytes = 6912000;      // 1920 x 1200 x 3
  static constexpr int kShadowBytes = 3145728;      // planar images of the locking path
  static constexpr int kSmallShadowBytes = 307200;
  static constexpr int kYV12Bytes = 1179648;        // 1024 x 768 x 3 / 2
  static constexpr DWORD kKeyColour = 0x000100;
  static constexpr int kTimerMs = 33;

  IDDraw();
  virtual ~IDDraw();
  IDDraw(const IDDraw&) = delete;
  IDDraw& operator=(const IDDraw&) = delete;

  // ---- creation, release, recovery ------------------------------------------
  bool Create(CWnd* owner, int mode, bool systemMemory, bool showErrors);
  bool InitSurfaces(RECT mainView, RECT subView);
  bool CreateOverlaySurface();
  bool CreateMainSurface();
  bool CreateTempSurface();
  bool CreateOSDSurface();
  bool CreatePrivacySurface();
  bool CreateSubSurface(RECT subView);
  void SetRects(const RECT& mainView, const RECT& subView);
  void SetMainRect(const RECT& mainView);
  void ReleaseBuffers(bool keepBackingImage);
  void ReleaseAll();
  void ReleaseOverlay();
  // True when lost surfaces were restored; throws the text "cannot restore
  // surfaces" (const char*) when the desktop mode changed.
  bool RestoreSurfaces();
  bool Recreate();
  bool SupportsYV12();
  bool UseNonLocalVideoMemory();
  void ReportError(const char* caller, HRESULT hr);
  // The name shown for a DirectDraw result ("Unknown Error" for codes not known).
  static const char* ErrorName(HRESULT hr);
  CCriticalSection* GetLock() { return &m_lock; }
  CDC* GetOSDMemDC(HDC* out);
  CDC* GetSubMemDC(HDC* out);

  // ---- drawing and presenting -------------------------------------------------
  void DrawImage(IDirectDrawSurface7* target, const BYTE* frame, const SIZE* frameSize, RECT* source,
                 bool toSubView, bool cropTop, bool singleTile, const RECT& dest, int interpolation);
  void DrawImageYV12(IDirectDrawSurface7* target, const BYTE* frame, const SIZE* frameSize, RECT* source,
                     bool toSubView, bool cropTop, bool singleTile, const RECT& dest, int interpolation);
  void DrawImageRGB(IDirectDrawSurface7* target, const BYTE* frame, const SIZE* frameSize, RECT* source,
                    bool toSubView, bool cropTop, bool singleTile, const RECT& dest, int interpolation);
  void FillRect(const RECT* rect, int alsoPrivacy);
  void ClearToBlack(const RECT* rect);
  void Blit(IDirectDrawSurface7* surface);
  void BlitRect(IDirectDrawSurface7* surface, const RECT* rect);
  void BltRetry(IDirectDrawSurface7* dest, RECT* destRect, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags,
                DDBLTFX* fx);
  void Present();
  void PresentRect(const RECT* rect);
  void PresentGDI(const RECT* rect);
  void PresentSubGDI();
  void ComposeOSDGDI(const RECT* rect);
  void UpdateOverlay(bool hide);
  void ClearSurfaces();
  bool CopyImageOut(BYTE* buffer, RECT rect);
  void SetStretch(bool on);
  void PresentYV12(bool force);
  static void OnTimer(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

  bool IsGdiMode() const { return m_nMode == 0xF00; }

  // ---- state (read by the views and the display manager) ---------------------
  CWnd* m_pOwner = nullptr;
  IDirectDraw7* m_pDD = nullptr;
  IDirectDrawSurface7* m_pPrimary = nullptr;
  IDirectDrawSurface7* m_pMain = nullptr;
  IDirectDrawSurface7* m_pSub = nullptr;
  IDirectDrawSurface7* m_pOverlay = nullptr;
  IDirectDrawSurface7* m_pOSD = nullptr;
  IDirectDrawSurface7* m_pTemp = nullptr;
  IDirectDrawSurface7* m_pPrivacy = nullptr;
  IDirectDrawClipper* m_pClipper = nullptr;
  BYTE* m_pPixels = nullptr;
  BYTE* m_pShadow = nullptr;
  BYTE* m_pCutout = nullptr;
  BYTE* m_pSmallShadow = nullptr;
  bool m_bSystemMemory = false;
  int m_nMode = 0;
  RECT m_rcOverlaySrc{};
  RECT m_rcMain{};
  RECT m_rcSub{};
  int m_nOverlayPitch = 0;
  bool m_bScaledLayout = false;
  bool m_bStretch = false;
  bool m_bShowErrors = false;
  HDC m_hSurfaceDC = nullptr;
  GdiImage m_gdiMain;
  BITMAPINFOHEADER m_bmiFull{};
  GdiImage m_gdiOSD;
  GdiImage m_gdiSub;
  BITMAPINFOHEADER m_bmiSub{};
  GdiImage m_gdiPrivacy;
  GdiImage m_gdiTemp;
  bool m_bViewScaleFrame = false;
  UINT m_nTimerId = 0;
  std::atomic<LONG> m_nDirty{0};
  BYTE* m_pYV12Image = nullptr;
  CCriticalSection m_lock;

 private:
  void FillFullHeader();
  void SetViewScaleFrame(bool on);
  bool CreateGdiImage(GdiImage& image, const BITMAPINFOHEADER& header);
  bool CreateOffscreenSurface(GdiImage& gdiImage, IDirectDrawSurface7*& surface, int width, int height,
                              const char* failure);
  void ReleaseGdiImage(GdiImage& image);
  void ReleaseDirectDraw();
  bool CreateSurface(DDSURFACEDESC2& desc, IDirectDrawSurface7** out, HRESULT* result);
  DWORD OffscreenCaps() const;
  HRESULT LockSurface(IDirectDrawSurface7* surface, DDSURFACEDESC2& desc, bool restore);
  void StartTimer();
  void StopTimer();
  int MainWidth() const { return m_rcMain.right - m_rcMain.left; }
  int MainHeight() const { return m_rcMain.bottom - m_rcMain.top; }
  int SubWidth() const { return m_rcSub.right - m_rcSub.left; }
  int SubHeight() const { return m_rcSub.bottom - m_rcSub.top; }
  void ScaleMainSource(RECT& r) const;
  // The uniqueness values of the main, OSD and privacy surfaces now.
  struct LayerValues {
    DWORD main = 0, osd = 0, privacy = 0;
    bool operator==(const LayerValues&) const = default;
  };
  LayerValues CurrentLayers() const;
  // What the last present showed (under m_lock); `m_bLayersShown` is false
  // until a present showed anything.
  LayerValues m_shownLayers;
  bool m_bLayersShown = false;
};
