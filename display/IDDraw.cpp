// IDDraw: creation, release and recovery of the surfaces.
#include "display/IDDraw.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "program_base/devices.h"
#include "mmsystem.h"
#include "windows.h"

int g_nDesktopBytesPerPixel = 0;

namespace {

// Ticks of the present timer that are running, so that the destructor can
// wait for a tick that started before the timer was killed.
std::atomic<int> g_ticksInFlight{0};

constexpr GUID kDisplayAdapterClass = {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

DDSURFACEDESC2 zeroDesc() {
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  return d;
}

void setFourCC(DDSURFACEDESC2& d, DWORD flags, DWORD fourCC, DWORD bits) {
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = flags;
  d.ddpfPixelFormat.dwFourCC = fourCC;
  d.ddpfPixelFormat.dwYUVBitCount = bits;
}

void setRgb(DDSURFACEDESC2& d, DWORD bits) {
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = DDPF_RGB;
  d.ddpfPixelFormat.dwRGBBitCount = bits;
  d.ddpfPixelFormat.dwRBitMask = 0xFF0000;
  d.ddpfPixelFormat.dwGBitMask = 0x00FF00;
  d.ddpfPixelFormat.dwBBitMask = 0x0000FF;
  d.ddpfPixelFormat.dwRGBAlphaBitMask = 0;
}

// Pixel format of a main or sub surface by the format nibble.
void setFormat(DDSURFACEDESC2& d, int nibble) {
  switch (nibble) {
    case 2: setFourCC(d, DDPF_FOURCC, FOURCC_YUY2, 16); break;
    case 3: setRgb(d, 24); break;
    default: setRgb(d, 32); break;
  }
}

template <class T>
void releaseCom(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

void fillBlackI420(BYTE* image, int lumaBytes, int chromaBytes) {
  ippsSet_8u(0, image, lumaBytes);
  ippsSet_8u(0x80, image + lumaBytes, chromaBytes);
}

}  // namespace

IDDraw::IDDraw() {
  m_gdiMain.dc.CreateCompatibleDC(nullptr);
  m_gdiOSD.dc.CreateCompatibleDC(nullptr);
  m_gdiSub.dc.CreateCompatibleDC(nullptr);
  m_gdiTemp.dc.CreateCompatibleDC(nullptr);
}

IDDraw::~IDDraw() {
  ReleaseBuffers(false);
  ReleaseAll();
  // A tick that started before the timer was killed may still be running.
  for (int i = 0; i < 2000 && g_ticksInFlight.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void IDDraw::FillFullHeader() {
  std::memset(&m_bmiFull, 0, sizeof m_bmiFull);
  m_bmiFull.biSize = sizeof(BITMAPINFOHEADER);
  m_bmiFull.biWidth = kGdiWidth;
  m_bmiFull.biHeight = kGdiHeight;
  m_bmiFull.biPlanes = 1;
  m_bmiFull.biBitCount = 24;
  m_bmiFull.biCompression = BI_RGB;
  m_bmiFull.biSizeImage = kGdiWidth * kGdiHeight * 3;
}

const char* IDDraw::ErrorName(HRESULT hr) {
  struct Name {
    HRESULT code;
    const char* text;
  };
  static const Name kNames[] = {
      {DDERR_GENERIC, "Generic"},
      {DDERR_UNSUPPORTED, "Unsupported"},
      {DDERR_OUTOFMEMORY, "Out Of Memory"},
      {DDERR_INVALIDPARAMS, "Invalid Params"},
      {DDERR_INCOMPATIBLEPRIMARY, "Incompatable primary"},
      {DDERR_INVALIDCAPS, "Invalid Caps"},
      {DDERR_INVALIDCLIPLIST, "Invalid Clip List"},
      {DDERR_INVALIDOBJECT, "Invalid Object"},
      {DDERR_INVALIDPIXELFORMAT, "Invalid Pixel Format"},
      {DDERR_INVALIDRECT, "Invalid Rect"},
      {DDERR_NOALPHAHW, "No Alpha H/W"},
      {DDERR_NOCLIPLIST, "No Clip List"},
      {DDERR_NOCOOPERATIVELEVELSET, "No Cooperative Levelset"},
      {DDERR_NOEXCLUSIVEMODE, "No Exclusive Mode"},
      {DDERR_NOFLIPHW, "No Flip H/W"},
      {DDERR_NOMIRRORHW, "No Mirror H/W"},
      {DDERR_NORASTEROPHW, "No Raster ROP H/W"},
      {DDERR_NOROTATIONHW, "No Rotation H/W"},
      {DDERR_NOSTRETCHHW, "No Stretch H/W"},
      {DDERR_NOZBUFFERHW, "No Z-Buffer H/W"},
      {DDERR_OUTOFVIDEOMEMORY, "Out Of Video Memory"},
      {DDERR_SURFACEBUSY, "Surface Busy"},
      {DDERR_SURFACELOST, "Surface Lost"},
      {DDERR_WASSTILLDRAWING, "Was Still Drawing"},
      {DDERR_NODIRECTDRAWHW, "No DirectDraw H/W"},
      {DDERR_PRIMARYSURFACEALREADYEXISTS, "Primary Surface already exists"},
      {DDERR_NOEMULATION, "No Emulation"},
      {DDERR_NOBLTHW, "No Blt H/W"},
      {DDERR_NODDROPSHW, "No ROP H/W"},
      {DDERR_UNSUPPORTEDMODE, "Unsupported mode"},
      {DDERR_NOMIPMAPHW, "No Mipmap H/W"},
  };
  for (const Name& n : kNames)
    if (n.code == hr) return n.text;
  return "Unknown Error";
}

void IDDraw::ReportError(const char* caller, HRESULT hr) {
  if (!m_bShowErrors) return;
  std::string text = std::string(caller ? caller : "") + "\n\nError : " + ErrorName(hr);
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONSTOP);
}

void IDDraw::ReleaseDirectDraw() {
  releaseCom(m_pOverlay);
  releaseCom(m_pSub);
  releaseCom(m_pMain);
  releaseCom(m_pTemp);
  releaseCom(m_pOSD);
  releaseCom(m_pPrivacy);
  releaseCom(m_pPrimary);
  releaseCom(m_pClipper);
  releaseCom(m_pDD);
}

bool IDDraw::Create(CWnd* owner, int mode, bool systemMemory, bool showErrors) {
  DEVMODEA dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSize = 156;
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm))
    g_nDesktopBytesPerPixel = static_cast<int>(dm.dmBitsPerPel / 8);
  if (g_nDesktopBytesPerPixel < 3) return false;

  // A word outside the table (bits above the overlay nibble, other than the
  // GDI word) is read as its low byte; a negative word as the default.
  if (mode < 0) mode = 4;
  if (mode != 0xF00 && (mode & ~0xFF) != 0) mode &= 0xFF;

  m_pOwner = owner;
  m_bSystemMemory = systemMemory;
  m_nMode = mode;
  m_bShowErrors = showErrors;

  if (m_nMode == 0xF00) {
    FillFullHeader();
  } else {
    HWND hwnd = owner ? owner->GetSafeHwnd() : nullptr;
    const char* failed = nullptr;
    HRESULT hr = DD_OK;
    if (FAILED(hr = DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&m_pDD), IID_IDirectDraw7, nullptr))) {
      failed = "DirectDrawCreate() failed";
    } else if (FAILED(hr = m_pDD->SetCooperativeLevel(hwnd, DDSCL_NORMAL))) {
      failed = "SetCooperativeLevel() failed";
    } else {
      DDSURFACEDESC2 d = zeroDesc();
      d.dwFlags = DDSD_CAPS;
      d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
      DDCOLORKEY key{kKeyColour, kKeyColour};
      if (FAILED(hr = m_pDD->CreateSurface(&d, &m_pPrimary, nullptr))) {
        failed = "Primary::CreateSurface() failed";
      } else if (FAILED(hr = m_pPrimary->SetColorKey(DDCKEY_DESTOVERLAY, &key))) {
        failed = "SetColorKey::DDCKEY_DESTOVERLAY failed";
      } else if (FAILED(hr = m_pDD->CreateClipper(0, &m_pClipper, nullptr))) {
        failed = "CreateClipper() failed";
      } else if (FAILED(hr = m_pClipper->SetHWnd(0, hwnd))) {
        failed = "Clipper::SetHWnd() failed";
      } else if (FAILED(hr = m_pPrimary->SetClipper(m_pClipper))) {
        failed = "Primary::SetClipper() failed";
      }
    }
    if (failed) {
      ReportError(failed, hr);
      OutputDebugStringA(failed);
      // GDI mode never uses what was made; holding it would leave the
      // primary exposed to a later desktop mode change.
      ReleaseDirectDraw();
      m_nMode = 0xF00;
      FillFullHeader();
    }
  }

  bool ok = true;
  if (!g_appVersion.m_bNoZoomView && !m_pSmallShadow) {
    m_pSmallShadow = ippsMalloc_8u(kSmallShadowBytes);
    ok = ok && m_pSmallShadow;
  }
  // The locking path and the GDI path (also of an overlay in YV12 mode) work
  // through the pixel and shadow images.
  if ((m_nMode & 0x0F) != 4 || (m_nMode & 0xF0) != 0) {
    if (!m_pPixels) m_pPixels = ippsMalloc_8u(kPixelsBytes);
    if (!m_pShadow) m_pShadow = ippsMalloc_8u(kShadowBytes);
    if (!m_pCutout) m_pCutout = ippsMalloc_8u(kShadowBytes);
    ok = ok && m_pPixels && m_pShadow && m_pCutout;
  }
  if ((m_nMode & 0x0F) == 4 && !m_pYV12Image) {
    m_pYV12Image = ippsMalloc_8u(kYV12Bytes);
    if (m_pYV12Image)
      fillBlackI420(m_pYV12Image, kCompositionWidth * kCompositionHeight, kCompositionWidth * kCompositionHeight / 2);
    ok = ok && m_pYV12Image;
  }
  if (!ok) {
    OutputDebugStringA("IDDraw: work images cannot be allocated\n");
    ReleaseBuffers(true);
    return false;
  }
  return true;
}

DWORD IDDraw::OffscreenCaps() const {
  return DDSCAPS_OFFSCREENPLAIN | (m_bSystemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
}

bool IDDraw::CreateSurface(DDSURFACEDESC2& desc, IDirectDrawSurface7** out, HRESULT* result) {
  if (!m_pDD) {
    *result = DDERR_INVALIDOBJECT;
    return false;
  }
  *result = m_pDD->CreateSurface(&desc, out, nullptr);
  return SUCCEEDED(*result);
}

bool IDDraw::InitSurfaces(RECT /*mainView*/, RECT subView) {
  if (IsGdiMode()) {
    OutputDebugStringA("createMainSurface()\n");
    if (!CreateMainSurface()) return false;
    OutputDebugStringA("createTempSurface()\n");
    if (!CreateTempSurface()) return false;
  } else {
    bool needMain = true;
    bool madeFour = false;
    if (m_nMode & 0xF0) {
      if (CreateOverlaySurface()) {
        needMain = false;
      } else if ((m_nMode & 0x0F) == 0) {
        m_nMode |= m_nMode >> 4;
      }
    } else if ((m_nMode & 0x0F) == 0) {
      m_nMode = 4;
      madeFour = true;
    }
    if ((m_nMode & 0x0F) == 4 && !m_pYV12Image) {
      // A failed overlay may have turned the word into YV12 mode.
      m_pYV12Image = ippsMalloc_8u(kYV12Bytes);
      if (!m_pYV12Image) return false;
      fillBlackI420(m_pYV12Image, kCompositionWidth * kCompositionHeight, kCompositionWidth * kCompositionHeight / 2);
    }
    if (needMain) {
      OutputDebugStringA(madeFour ? "rgb32 createMainSurface()\n" : "createMainSurface()\n");
      if (!CreateMainSurface()) return false;
      OutputDebugStringA(madeFour ? "rgb32 createTempSurface()\n" : "createTempSurface()\n");
      if (!CreateTempSurface()) return false;
    }
  }
  if (subView.left >= 0 && subView.top >= 0 && subView.right >= 0 && subView.bottom >= 0) {
    OutputDebugStringA("create sub()\n");
    if (!CreateSubSurface(subView)) return false;
  }
  OutputDebugStringA("create osd()\n");
  if (!CreateOSDSurface()) return false;
  OutputDebugStringA("create privacy()\n");
  if (!CreatePrivacySurface()) return false;
  if ((m_nMode & 0x0F) == 4 && !IsGdiMode()) StartTimer();
  m_nDirty = 1;
  return true;
}

bool IDDraw::CreateGdiImage(GdiImage& image, const BITMAPINFOHEADER& header) {
  if (!image.drawDib) {
    image.drawDib = DrawDibOpen();
    if (!image.drawDib) {
      // Shown whether or not other set-up errors are.
      AfxMessageBox("DrawDibOpen() failed", MB_OK | MB_ICONSTOP);
      return false;
    }
  }
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader = header;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(image.dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return false;
  if (image.section) ReleaseGdiImage(image);
  image.section = section;
  image.bits = static_cast<BYTE*>(bits);
  if (image.dc.GetSafeHdc()) {
    HGDIOBJ before = ::SelectObject(image.dc.GetSafeHdc(), section);
    if (!image.previous) image.previous = before;
  }
  return true;
}

void IDDraw::ReleaseGdiImage(GdiImage& image) {
  if (image.drawDib) DrawDibClose(image.drawDib);
  image.drawDib = nullptr;
  if (!image.section) return;
  if (image.dc.GetSafeHdc() && image.previous) ::SelectObject(image.dc.GetSafeHdc(), image.previous);
  DeleteObject(image.section);
  image.section = nullptr;
  image.bits = nullptr;
}

bool IDDraw::CreateOverlaySurface() {
  if (IsGdiMode()) return true;
  m_rcOverlaySrc = RECT{0, 0, kCompositionWidth, kCompositionHeight};
  DDSURFACEDESC2 d = zeroDesc();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.dwWidth = kCompositionWidth;
  d.dwHeight = kCompositionHeight;
  d.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  switch ((m_nMode >> 4) & 0x0F) {
    case 1: setFourCC(d, DDPF_FOURCC, FOURCC_YV12, 12); break;
    case 2: setFourCC(d, DDPF_FOURCC, FOURCC_YUY2, 16); break;
    case 3: setRgb(d, 24); break;
    case 4: setRgb(d, 32); break;
    default: break;  // an empty pixel format
  }
  HRESULT hr;
  if (!CreateSurface(d, &m_pOverlay, &hr)) {
    m_pOverlay = nullptr;
    ReportError("Create Overlay Surface failed", hr);
    return false;
  }
  DDSURFACEDESC2 got = zeroDesc();
  if (SUCCEEDED(m_pOverlay->GetSurfaceDesc(&got))) m_nOverlayPitch = got.lPitch;
  UpdateOverlay(false);
  return true;
}

bool IDDraw::SupportsYV12() {
  if ((m_nMode & 0x0F) != 4 || !m_pDD) return false;
  DWORD count = 0;
  if (FAILED(m_pDD->GetFourCCCodes(&count, nullptr))) return false;
  if (count == 0) return false;
  DWORD* codes = new DWORD[count];
  bool found = false;
  if (SUCCEEDED(m_pDD->GetFourCCCodes(&count, codes)))
    for (DWORD i = 0; i < count; ++i)
      if (codes[i] == FOURCC_YV12) found = true;
  delete[] codes;
  return found;
}

bool IDDraw::UseNonLocalVideoMemory() {
  if (!m_pDD) return false;
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM;
  DWORD total = 0, free = 0;
  m_pDD->GetAvailableVidMem(&caps, &total, &free);
  if (!SupportsYV12() || free <= static_cast<DWORD>(kShadowBytes)) return false;
  return FindMediaDevice(&kDisplayAdapterClass, "ATI Radeon HD 4300/4500 Series") ||
         FindMediaDevice(&kDisplayAdapterClass, "ATI Radeon HD 5400 Series");
}

bool IDDraw::CreateMainSurface() {
  if (IsGdiMode()) return CreateGdiImage(m_gdiMain, m_bmiFull);
  DDSURFACEDESC2 d = zeroDesc();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = kCompositionWidth;
  d.dwHeight = kCompositionHeight;
  d.ddsCaps.dwCaps = OffscreenCaps();
  const int nibble = m_nMode & 0x0F;
  const bool yv12 = nibble == 4 && SupportsYV12();
  if (yv12) {
    setFourCC(d, DDPF_FOURCC | DDPF_YUV, FOURCC_YV12, 12);
    if (!m_bSystemMemory && UseNonLocalVideoMemory()) d.ddsCaps.dwCaps |= DDSCAPS_NONLOCALVIDMEM;
  } else {
    setFormat(d, nibble);
  }
  HRESULT first;
  if (CreateSurface(d, &m_pMain, &first)) return true;
  m_pMain = nullptr;
  if (yv12) {
    OutputDebugStringA("failed to create YV12 surface\n");
    d.ddsCaps.dwCaps &= ~DDSCAPS_NONLOCALVIDMEM;
    d.ddpfPixelFormat = DDPIXELFORMAT{};
    setRgb(d, 32);
    HRESULT again;
    if (CreateSurface(d, &m_pMain, &again)) return true;
    m_pMain = nullptr;
  }
  OutputDebugStringA("Create Main Surface failed\n");
  ReportError("CreateSurface(MainSurface) Failed", first);
  return false;
}

bool IDDraw::CreateTempSurface() {
  return CreateOffscreenSurface(m_gdiTemp, m_pTemp, kGdiWidth, kGdiHeight, "Create Temp Surface failed");
}

bool IDDraw::CreateSubSurface(RECT subView) {
  const int w = subView.right - subView.left, h = subView.bottom - subView.top;
  if (IsGdiMode()) {
    if (w <= 0 || h <= 0) return false;
    std::memset(&m_bmiSub, 0, sizeof m_bmiSub);
    m_bmiSub.biSize = sizeof(BITMAPINFOHEADER);
    m_bmiSub.biWidth = w;
    m_bmiSub.biHeight = h;
    m_bmiSub.biPlanes = 1;
    m_bmiSub.biBitCount = 24;
    m_bmiSub.biCompression = BI_RGB;
    m_bmiSub.biSizeImage = static_cast<DWORD>(w * h * 3);
    return CreateGdiImage(m_gdiSub, m_bmiSub);
  }
  const bool known = (w == 160 && h == 120) || (w == 120 && h == 90);
  DDSURFACEDESC2 d = zeroDesc();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = known ? 320 : 0;
  d.dwHeight = known ? 240 : 0;
  d.ddsCaps.dwCaps = OffscreenCaps();
  setFormat(d, m_nMode & 0x0F);
  HRESULT hr;
  if (CreateSurface(d, &m_pSub, &hr)) return true;
  m_pSub = nullptr;
  ReportError("CreateSurface(SubSurface) Failed", hr);
  return false;
}

bool IDDraw::CreateOSDSurface() {
  return CreateOffscreenSurface(m_gdiOSD, m_pOSD, kCompositionWidth, kCompositionHeight, "Create OSD Surface failed");
}

bool IDDraw::CreatePrivacySurface() {
  return CreateOffscreenSurface(m_gdiPrivacy, m_pPrivacy, kCompositionWidth, kCompositionHeight,
                                "Create Privacy Surface failed");
}

// An off-screen surface of width x height (in GDI mode a full-size GDI image).
bool IDDraw::CreateOffscreenSurface(GdiImage& gdiImage, IDirectDrawSurface7*& surface, int width, int height,
                                    const char* failure) {
  if (IsGdiMode()) return CreateGdiImage(gdiImage, m_bmiFull);
  DDSURFACEDESC2 d = zeroDesc();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = static_cast<DWORD>(width);
  d.dwHeight = static_cast<DWORD>(height);
  d.ddsCaps.dwCaps = OffscreenCaps();
  HRESULT hr;
  if (CreateSurface(d, &surface, &hr)) return true;
  surface = nullptr;
  ReportError(failure, hr);
  return false;
}

void IDDraw::StartTimer() {
  CSingleLock lock(&m_lock, TRUE);
  m_nTimerId = timeSetEvent(kTimerMs, kTimerMs, &IDDraw::OnTimer, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
}

void IDDraw::StopTimer() {
  // Under the lock: a tick that is waiting for it sees the id gone and does
  // nothing (the timer does not wait for a tick in progress).
  CSingleLock lock(&m_lock, TRUE);
  if (m_nTimerId) timeKillEvent(m_nTimerId);
  m_nTimerId = 0;
}

void IDDraw::OnTimer(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* self = reinterpret_cast<IDDraw*>(user);
  if (!self) return;
  ++g_ticksInFlight;
  {
    CSingleLock lock(&self->m_lock, TRUE);
    if (self->m_nTimerId == timerId && timerId != 0) self->PresentYV12(false);
  }
  --g_ticksInFlight;
}

// The view's rectangles are read by the timer's presents (under m_lock): they
// change under it too, worked out before it is taken.
void IDDraw::SetRects(const RECT& mainView, const RECT& subView) {
  RECT main = mainView, sub = subView;
  if (IsGdiMode() && m_pOwner) {
    RECT w{};
    m_pOwner->GetWindowRect(&w);
    OffsetRect(&main, -w.left, -w.top);
    OffsetRect(&sub, -w.left, -w.top);
  }
  CSingleLock lock(&m_lock, TRUE);
  m_rcMain = main;
  m_rcSub = sub;
  m_nDirty = 1;  // the next tick shows the view where it now lies
}

void IDDraw::SetMainRect(const RECT& mainView) {
  RECT main = mainView;
  if (IsGdiMode() && m_pOwner) {
    RECT w{};
    m_pOwner->GetWindowRect(&w);
    OffsetRect(&main, -w.left, -w.top);
  }
  CSingleLock lock(&m_lock, TRUE);
  m_rcMain = main;
  m_nDirty = 1;
}

void IDDraw::ReleaseBuffers(bool keepBackingImage) {
  m_nDirty = 0;
  StopTimer();
  CSingleLock lock(&m_lock, TRUE);
  m_bLayersShown = false;  // surfaces made anew show everything again
  for (BYTE** p : {&m_pPixels, &m_pShadow, &m_pCutout, &m_pSmallShadow}) {
    ippsFree(*p);
    *p = nullptr;
  }
  if (!keepBackingImage) {
    ippsFree(m_pYV12Image);
    m_pYV12Image = nullptr;
  }
}

void IDDraw::ReleaseAll() {
  CSingleLock lock(&m_lock, TRUE);
  const RECT all{0, 0, kCompositionWidth, kCompositionHeight};
  if (m_pPrivacy) {
    ClearToBlack(&all);
    Blit(m_pPrivacy);
    releaseCom(m_pPrivacy);
  }
  if (m_pOSD) {
    ClearToBlack(&all);
    Blit(m_pOSD);
    releaseCom(m_pOSD);
  }
  ReleaseDirectDraw();
  for (GdiImage* g : {&m_gdiMain, &m_gdiOSD, &m_gdiSub, &m_gdiPrivacy, &m_gdiTemp}) ReleaseGdiImage(*g);
}

void IDDraw::ReleaseOverlay() { releaseCom(m_pOverlay); }

bool IDDraw::RestoreSurfaces() {
  if (!m_pPrimary || m_pPrimary->IsLost() == DD_OK || !m_pDD) return false;
  if (m_pDD->RestoreAllSurfaces() == DDERR_WRONGMODE) throw "cannot restore surfaces";
  return true;
}

bool IDDraw::Recreate() {
  if ((m_nMode & 0x0F) != 4 || !m_pOwner) return false;
  CSingleLock lock(&m_lock, TRUE);
  ReleaseBuffers(true);
  ReleaseAll();
  if (!Create(m_pOwner, m_nMode, m_bSystemMemory, false)) return false;
  RECT mainView{g_layoutMetrics[135], g_layoutMetrics[136], g_layoutMetrics[137], g_layoutMetrics[138]};
  RECT subView{g_layoutMetrics[139], g_layoutMetrics[140], g_layoutMetrics[141], g_layoutMetrics[142]};
  if (!InitSurfaces(mainView, subView)) {
    // Give the allocator a chance to hand back memory, then try once more.
    void* probe = std::malloc(52428800);
    if (probe) {
      std::memset(probe, 0, 52428800);
      std::free(probe);
    }
    if (!InitSurfaces(mainView, subView)) return false;
  }
  m_pOwner->ClientToScreen(&mainView);
  m_pOwner->ClientToScreen(&subView);
  SetRects(mainView, subView);
  m_nDirty = 1;
  return true;
}

CDC* IDDraw::GetOSDMemDC(HDC* out) {
  if (!IsGdiMode()) return nullptr;
  if (out) *out = m_gdiOSD.dc.GetSafeHdc();
  return &m_gdiOSD.dc;
}

CDC* IDDraw::GetSubMemDC(HDC* out) {
  if (!IsGdiMode()) return nullptr;
  if (out) *out = m_gdiSub.dc.GetSafeHdc();
  return &m_gdiSub.dc;
}
