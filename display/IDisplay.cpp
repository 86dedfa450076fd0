// IDisplay: creation, frames, screen modes, clearing and the current picture.
#include "display/IDisplay.h"

#include "program_base/DataFiles.h"
#include "program_base/SearchSetup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "program_base/AppVersion.h"
#include "display/image_ops.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"
#include "windows.h"

// Turns decoded camera pictures into what is on screen: ShowFrame finds the picture's tile, draws
// it through the multi-view into the drawing layer, and remembers it so that mode changes and
// redraws can repeat it without a new frame. That remembered state is _shownImage, _frameSize,
// _currentCamera, the zoom rectangle and the brightness; a _currentCamera of -1 means there is
// nothing to repeat. Create has to succeed before anything is drawn, since it builds the layer,
// the views and the picture buffers. Destroy releases the buffers, while the work image lives as
// long as the object.
int IDisplay::s_previousStep = -2;

namespace {

// The index is the resolution code, so the order must not change: code 13 gives 704x480, code 17
// gives 704x576.
constexpr SIZE kResolutions[18] = {{160, 120}, {320, 240}, {640, 480}, {640, 240}, {336, 224}, {672, 224},
                                   {672, 448}, {336, 272}, {672, 272}, {672, 544}, {176, 120}, {352, 240},
                                   {704, 240}, {704, 480}, {176, 144}, {352, 288}, {704, 288}, {704, 576}};

bool corePlaying() { return g_pSearchCore && g_pSearchCore->IsPlaying(); }
// Without a core this yields 2, a mode RedrawCurrent does not turn away, so redrawing still works.
int playbackMode() { return g_pSearchCore ? g_pSearchCore->GetPlaybackMode() : 2; }

}  // namespace

SIZE IDisplay::ResolutionSize(int code) {
  if (code >= 0 && code < 18) return kResolutions[code];
  return SIZE{640, 480};
}

IDisplay::IDisplay() {
  _workImage = ippsMalloc_8u(kPictureBytes);
  _workCapacity = _workImage ? kPictureBytes : 0;
  _shownImage = _workImage;
}

IDisplay::~IDisplay() {
  // Must come first: it may point _shownImage back at the work image, which is freed next.
  Destroy();
  ippsFree(_workImage);
  _workImage = nullptr;
  _workCapacity = 0;
  _shownImage = nullptr;
}

DisplayEdition DisplayEdition::Of(const CAppVersion& v) {
  DisplayEdition e;
  e.bigTile = v.m_b32ChannelEdition || v.m_bPellu32Edition;
  e.scaledTiles = v.m_bScaledTiles;
  e.noZoomView = v.m_bNoZoomView;
  e.noBigLayout = v.m_bPcRecorder;
  e.ownTiles = v.m_bOem2001;
  return e;
}

ShownFrame ShownFrame::FromNotice(ISearchCore& core, const searchcore::OSDData& record, int noticeCamera, int step,
                                  const BYTE* picture) {
  ShownFrame frame;
  frame.camera = record.cameraIndex();
  frame.step = step;
  // The notice's record is reused when it belongs to the same camera; otherwise the core is asked,
  // and a null answer makes ShowFrame treat the picture as having no record.
  frame.record = frame.camera == noticeCamera ? &record : core.GetOSDData(frame.camera, false);
  frame.picture = picture;
  frame.playMode = core.GetPlaybackMode();
  return frame;
}

bool IDisplay::BigTileShows(int camera) const {
  return _edition.bigTile && _bigTileEnabled && _multiView.m_nScreenMode == 4 && camera == _bigTileCamera;
}

void IDisplay::SelectBigTileCamera(int camera) {
  // The choice is held here and in the multi-view; set both together or BigTileShows and the view
  // disagree.
  _bigTileCamera = camera;
  _multiView.m_nBigTileCamera = camera;
}

int IDisplay::PictureBytes() const {
  if (_frameSize.cx <= 0 || _frameSize.cy <= 0) return 0;
  // Planar 4:2:0 takes one and a half bytes per pixel, so 704x480 gives 506880. The product is
  // formed in 64 bits to keep the multiplication from overflowing.
  return static_cast<int>((static_cast<long long>(_frameSize.cx) * _frameSize.cy * 3) / 2);
}

bool IDisplay::FrameFits(int w, int h) const {
  // Chroma is halved in both directions, hence the even sizes. The upper limits match the buffers:
  // 1920 x 1200 x 3 / 2 is kPictureBytes.
  return w >= 2 && h >= 2 && (w & 1) == 0 && (h & 1) == 0 && w <= kMaxWidth && h <= kMaxHeight;
}

bool IDisplay::Create(CWnd* parent, const RECT& viewRect, const RECT& singleRect, int displayMode,
                      bool systemMemory, const DisplayEdition& edition) {
  _edition = edition;
  _zoom = 1.0f;
  _currentCamera = -1;
  _bigTileCamera = -1;
  _bigTileEnabled = true;
  _cropTop = false;
  _autoLayout = true;
  _brightness = 0;
  _undoValid = false;
  _interpolate = false;
  _frameSize = SIZE{-1, -1};

  _displayMode = displayMode;
  {
    // A nonzero UseDIBDraw in the registry overrides the caller's display mode with 0xF00.
    IRegistry reg(0, false);
    DWORD useDib = 0;
    if (reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false) && reg.Query("UseDIBDraw", &useDib) && useDib != 0)
      _displayMode = 0xF00;
    reg.Close();
  }
  if (_edition.scaledTiles) _ddraw.m_bScaledLayout = true;

  const CString ini = DataFilePath("Vistrel.ssc");
  const bool showErrors = static_cast<int>(GetPrivateProfileIntA("UI", "DDrawMessage", 0, ini.GetString())) != 0;

  // Shared exit for failures at any stage; Destroy skips buffers that are still null, so it can
  // run half-way through.
  auto fail = [&] {
    AfxMessageBox("Surface create error", MB_OK);
    OutputDebugStringA("IDisplay create error\n");
    Destroy();
    return false;
  };

  OutputDebugStringA("ddraw create\n");
  if (!_ddraw.Create(parent, _displayMode, systemMemory, showErrors)) {
    OutputDebugStringA("ddraw create fail\n");
    return fail();
  }
  OutputDebugStringA("init surface\n");
  if (!_ddraw.InitSurfaces(viewRect, singleRect)) {
    // A first failure is not final: 50 MB (50 x 1024 x 1024) is allocated, written through and
    // freed, then the surfaces get one more try. The retry happens even if this allocation fails.
    void* probe = std::malloc(52428800);
    if (probe) {
      std::memset(probe, 0, 52428800);
      std::free(probe);
    }
    if (!_ddraw.InitSurfaces(viewRect, singleRect)) {
      OutputDebugStringA("init surface fail\n");
      return fail();
    }
  }
  // Without an overlay just the low nibble survives, so OverlayInUse reports false. This also
  // turns 0xF00 into 0, so the single-view code tests the layer's m_nMode instead of this member.
  if (!_ddraw.m_pOverlay) _displayMode &= 0x0F;

  // The layer gets screen coordinates, while the views below still need the client rectangles;
  // hence the copies.
  RECT view = viewRect, single = singleRect;
  if (parent) {
    parent->ClientToScreen(&view);
    parent->ClientToScreen(&single);
  }
  _ddraw.SetRects(view, single);
  _ddraw.ClearSurfaces();
  _ddraw.UpdateOverlay(false);

  if (!_multiView.Create(this, &_ddraw, viewRect, parent, 100)) return fail();
  OutputDebugStringA("Image view create end\n");
  if (!_edition.noZoomView && !_singleView.Create(this, &_ddraw, singleRect, parent, 101)) return fail();

  OutputDebugStringA("_original411Image create\n");
  // These members are references into _frameTable, so each allocation appears at once in the table
  // GetFrameTable returns. This one is zeroed because GetCurrentImage may hand it out before any
  // picture is decoded.
  if (!(_original411Image = ippsMalloc_8u(kPictureBytes))) return fail();
  ippsSet_8u(0, _original411Image, kPictureBytes);
  OutputDebugStringA("_originalRgbImage create\n");
  if (!(_originalRgbImage = ippsMalloc_8u(kRgbBytes))) return fail();
  if (!(_croppedImage = ippsMalloc_8u(kPictureBytes))) return fail();
  OutputDebugStringA("_undoImage create\n");
  if (!(_undoImage = ippsMalloc_8u(kPictureBytes))) return fail();
  return true;
}

void IDisplay::Destroy() {
  for (BYTE** p : {&_captureImage, &_undoImage, &_original411Image, &_croppedImage, &_originalRgbImage}) {
    if (*p) {
      // Keeps _shownImage from dangling when the buffer it points to is about to be freed.
      if (_shownImage == *p) _shownImage = _workImage;
      ippsFree(*p);
      *p = nullptr;
    }
  }
}

void IDisplay::DrawBigTile(int camera, int filter) {
  if (BigTileShows(camera))
    _multiView.DrawTile(32, _shownImage, _zoomRect, _brightness, filter, _cropTop, _frameSize);
}

// Repeats the remembered picture over the whole view. The single view gets a fresh zoomed drawing
// in mode 0 and a plain refresh otherwise; presenting comes last so that it covers all of it.
void IDisplay::DrawCurrentPicture() {
  _multiView.DrawFrame(_shownImage, _frameSize, _zoomRect, _brightness, IPPI_INTER_NN, _cropTop);
  DrawBigTile(_currentCamera, IPPI_INTER_CUBIC);
  if (_multiView.m_nScreenMode == 0)
    UpdateSingleView();
  else
    RefreshSingleView();
  _ddraw.Present();
}

void IDisplay::SetScreenMode(int mode, int camera) {
  if (mode < 0 || mode > 4) return;
  if (_edition.noBigLayout && mode == 4) mode = 3;
  _multiView.LayoutTiles(mode);
  _multiView.ShowCameraPage(camera);
  _ddraw.ClearSurfaces();
  const RECT all{0, 0, IDDraw::kCompositionWidth, IDDraw::kCompositionHeight};
  _ddraw.FillRect(&all, 1);
  // The remembered picture belongs to another camera than the one asked for, so it is forgotten
  // and the screen ends up cleared.
  if (mode == 0 && camera != _currentCamera) _currentCamera = -1;
  // During playback the old picture is not repeated; the view stays empty until ShowFrame draws
  // the next one.
  if (corePlaying()) {
    CSingleLock lock(&_mutex, TRUE);
    ClearAndPresent();
  } else if (_currentCamera >= 0) {
    _brightness = 0;
    SetZoom(1.0f);
    // Overrides the page chosen above: with camera 3 current and camera 20 requested, the page
    // shown is camera 3's, where the repeated picture belongs.
    _multiView.ShowCameraPage(_currentCamera);
    DrawCurrentPicture();
  } else {
    ClearAndPresent();
  }
}

void IDisplay::ClearAndPresent() {
  _multiView.ClearView();
  RefreshSingleView();
  _ddraw.Present();
}

void IDisplay::SetSequenceMode(bool on) {
  _multiView.SetSequenceMode(on);
  _ddraw.ClearSurfaces();
  if (on) {
    // The enlarged tile is off throughout sequence mode. On leaving, the view starts from camera
    // 0's page, then moves to the current camera's if there is one.
    _bigTileEnabled = false;
  } else {
    _bigTileEnabled = true;
    _multiView.ShowCameraPage(0);
  }
  _multiView.LayoutTiles(_multiView.m_nScreenMode);
  if (_currentCamera >= 0) {
    _multiView.ShowCameraPage(_currentCamera);
    DrawCurrentPicture();
  } else {
    ClearAndPresent();
  }
}

void IDisplay::ShowCameraPage(int camera) {
  // In single-picture mode, paging drops the current picture even when the camera is the same, so
  // later redraws do not bring it back.
  if (_multiView.m_nScreenMode == 0) {
    _brightness = 0;
    _currentCamera = -1;
  }
  _multiView.ShowCameraPage(camera);
}

void IDisplay::ShowFrame(const ShownFrame& frame) {
  const int camera = frame.camera;
  int step = frame.step;
  _multiView.m_bImageShown = true;
  _undoValid = false;
  _interpolate = false;
  // The page must turn before FindTile looks for the camera. As _currentCamera is already updated
  // here, the test further down sees a change only if the size differs.
  if (_multiView.m_bSequence && camera != _currentCamera) {
    _currentCamera = camera;
    _multiView.ShowCameraPage(camera);
  }
  const searchcore::OSDData* record = frame.record;
  const int tile = _multiView.FindTile(camera, step);
  // Nowhere to draw, or no record: a first picture clears the view, while a stepped one is dropped
  // and leaves the screen as it was.
  if (tile < 0 || !record) {
    if (step == 0) ClearCamera(camera, 0);
    return;
  }
  int w = record->width, h = record->height;
  // A record without a size falls back on its resolution code, for example 11 for 352x240.
  if (w == 0 || h == 0) {
    const SIZE s = ResolutionSize(record->resolutionCode());
    w = s.cx;
    h = s.cy;
  }
  // The decoded picture must fit the frame buffer and have even sizes.
  if (!FrameFits(w, h) || !frame.picture) {
    OutputDebugStringA("ShowFrame: picture size refused\n");
    return;
  }
  _cropTop = record->crop != 0;
  // Only the pointer is kept, and later redraws read through it, so the buffer must outlive this
  // call.
  _shownImage = frame.picture;
  // The tiles that show the picture keep its record for their on-screen data.
  _multiView.KeepRecord(tile, camera, record);
  if (BigTileShows(camera)) _multiView.KeepRecord(32, camera, record);

  const int mode = _multiView.m_nScreenMode;
  if (camera == _currentCamera && w == _frameSize.cx && h == _frameSize.cy) {
    // Same camera and size keep the zoom. Stale neighbours are wiped when stepping ends: previous
    // step 1 or -1, now 0.
    if (mode != 0 && step == 0 && s_previousStep != 0) _ddraw.ClearSurfaces();
  } else {
    const bool sizeChanged = w != _frameSize.cx || h != _frameSize.cy;
    if ((sizeChanged && mode == 0) || (camera != _currentCamera && step == 0)) _ddraw.ClearSurfaces();
    _currentCamera = camera;
    _frameSize = SIZE{w, h};
    SetZoom(1.0f);
    if (mode == 0 && _autoLayout) {
      _multiView.LayoutTiles(0);
      // After a new layout the whole view must be drawn, so a step of 1 is handled, and remembered
      // below, as 0.
      step = 0;
    }
  }

  if (_edition.ownTiles) {
    _multiView.DrawTile(tile, _shownImage, _zoomRect, _brightness, IPPI_INTER_NN, _cropTop, _frameSize);
  } else if (step == 0) {
    _multiView.DrawFrame(_shownImage, _frameSize, _zoomRect, _brightness, IPPI_INTER_NN, _cropTop);
    DrawBigTile(camera, IPPI_INTER_CUBIC);
  } else {
    _multiView.DrawTile(tile, _shownImage, _zoomRect, _brightness, IPPI_INTER_NN, _cropTop, _frameSize);
    const bool big = BigTileShows(camera);
    DrawBigTile(camera, IPPI_INTER_CUBIC);
    // A step changes one tile, perhaps the enlarged one too, so just those rectangles are
    // presented.
    if (_ddraw.m_pMain && (_displayMode & 0x0F) != 4) {
      RECT r{};
      _multiView.GetTileRect(tile, &r);
      _ddraw.PresentRect(&r);
      if (big) {
        _multiView.GetTileRect(32, &r);
        _ddraw.PresentRect(&r);
      }
    }
  }
  if (mode == 0) {
    const int pm = frame.playMode;
    if (pm != 4 && pm != 0 && !_multiView.m_bFullScreen) UpdateSingleView();
  }
  s_previousStep = step;
}

void IDisplay::ClearCamera(int camera, int step) {
  _undoValid = false;
  _interpolate = false;
  // Step 0 empties the whole view, not merely this camera's tile, except in editions that draw
  // every picture into its own tile.
  if (step == 0 && !_edition.ownTiles) {
    _multiView.ClearView();
  } else {
    const int tile = _multiView.FindTile(camera, step);
    if (tile >= 0) _multiView.ClearTile(tile);
  }
  if (camera == _currentCamera) _currentCamera = -1;
  RefreshSingleView();
  _ddraw.Present();
}

void IDisplay::ClearAll() {
  _undoValid = false;
  _interpolate = false;
  _currentCamera = -1;
  _multiView.ClearView();
  _ddraw.Present();
  RefreshSingleView();
}

void IDisplay::RepaintViews() {
  const RECT all{0, 0, IDDraw::kCompositionWidth, IDDraw::kCompositionHeight};
  _ddraw.FillRect(&all, 1);
  _multiView.InvalidateTiles();
  _multiView.RedrawOSDAll();
  _ddraw.Present();
}

void IDisplay::RedrawAll() {
  // Blanking first is the sole difference from RepaintViews, which leaves the tile contents alone.
  _multiView.BlankTiles();
  RepaintViews();
}

void IDisplay::RedrawCurrent() {
  if (!PictureShown()) return;
  const int pm = playbackMode();
  if (pm == 0 || pm == 1 || pm == 3 || pm == 4) return;
  if (_frameSize.cx <= 0 || _frameSize.cy <= 0 || !_shownImage) return;
  // _interpolate is reset by each new frame, so outside the bigTile editions cubic drawing lasts
  // only for the picture it was switched on for.
  const int filter = (_edition.bigTile || _interpolate) ? IPPI_INTER_CUBIC : IPPI_INTER_NN;
  _multiView.DrawFrame(_shownImage, _frameSize, _zoomRect, _brightness, filter, _cropTop);
  _ddraw.Present();
  if (!_multiView.m_bFullScreen) UpdateSingleView();
}

void IDisplay::RefreshSingleView() {
  if (_edition.noZoomView || _multiView.m_bFullScreen) return;
  _singleView.Refresh();
  if (_ddraw.m_nMode == 0xF00)
    _ddraw.PresentSubGDI();
  else
    _ddraw.Blit(_ddraw.m_pSub);
}

void IDisplay::UpdateSingleView() {
  if (_edition.noZoomView || _multiView.m_bFullScreen) return;
  // Other modes have no single picture to enlarge; they use RefreshSingleView, which draws no new
  // picture.
  if (_multiView.m_nScreenMode != 0) return;
  _singleView.DrawZoom(_shownImage, _frameSize, _zoomRect);
  if (_ddraw.m_nMode == 0xF00)
    _ddraw.PresentSubGDI();
  else
    _ddraw.Blit(_ddraw.m_pSub);
}

void IDisplay::SetAutoLayout(bool on) {
  _autoLayout = on;
  // Switching on takes effect at once in mode 0; switching off just stores the flag.
  if (on && _multiView.m_nScreenMode == 0) {
    _multiView.LayoutTiles(0);
    RedrawCurrent();
  }
}

BYTE* IDisplay::GetCurrentImage() {
  ISearchCore::OSDData* record =
      g_pSearchCore ? g_pSearchCore->GetOSDData(static_cast<int>(g_pSearchCore->m_nCurrentCamera), false) : nullptr;
  // The record is that of the core's current camera, not of _currentCamera. The result is one of
  // this object's own buffers: callers must not free it, and a later call may overwrite it.
  if (_cropTop && record && record->crop && record->width == 704 && record->height >= 480 &&
      record->height <= kMaxHeight && _croppedImage && _original411Image) {
    const int h = record->height;
    const int luma = 704 * h;
    ippsSet_8u(0, _croppedImage, luma);
    // Neutral chroma is 128; with luma 0 it gives black. Both chroma planes together take half the
    // luma size: 168960 bytes for 704x480.
    ippsSet_8u(128, _croppedImage + luma, luma / 2);
    // The full picture is squeezed into the area below the top two lines, which stay black: 480
    // lines become 478.
    ImageResizeI420(_croppedImage, _original411Image, IPPI_INTER_NN, IppiSize{704, h}, IppiRect{0, 0, 704, h},
                    IppiSize{704, h}, IppiRect{0, 2, 704, h - 2});
    return _croppedImage;
  }
  return _original411Image;
}

BYTE* IDisplay::GetCurrentImageRGB(int width, int height) {
  if (!_originalRgbImage) return nullptr;
  const BYTE* picture = GetCurrentImage();
  // A missing picture or refused size returns the buffer with its earlier contents, not null. Odd
  // sizes are rounded down, so 353x241 is converted as 352x240.
  if (!picture || !FrameFits(width & ~1, height & ~1)) return _originalRgbImage;
  width &= ~1;
  height &= ~1;
  ImageI420ToBGR(_originalRgbImage, picture, width, height);
  if (_ddraw.m_pOverlay) {
    // No pixel may then equal the overlay's key colour 0x000100.
    const size_t n = static_cast<size_t>(width) * height;
    // Byte 1 of each pixel is green. Clearing its lowest bit turns 0x01 into 0x00 and 0x81 into
    // 0x80, so green can never be the key's 1.
    for (size_t i = 0; i < n; ++i) _originalRgbImage[i * 3 + 1] &= 0xFE;
  }
  return _originalRgbImage;
}

void IDisplay::CaptureOverlay() {
  if (!_ddraw.m_pOverlay) return;
  if (_captureImage) {
    ippsFree(_captureImage);
    _captureImage = nullptr;
  }
  _ddraw.UpdateOverlay(true);
  _captureImage = ippsMalloc_8u(kCaptureBytes);
  if (!_captureImage) {
    _ddraw.ReleaseOverlay();
    return;
  }
  // On success the composition is blacked out and the on-screen data drawn again; on failure the
  // buffer is dropped, so a non-null _captureImage means a completed copy. The overlay is released
  // either way.
  if (_ddraw.CopyImageOut(_captureImage, RECT{0, 0, 640, 480})) {
    const RECT all{0, 0, IDDraw::kCompositionWidth, IDDraw::kCompositionHeight};
    _ddraw.ClearToBlack(&all);
    _ddraw.Blit(_ddraw.m_pOSD);
  } else {
    ippsFree(_captureImage);
    _captureImage = nullptr;
  }
  _ddraw.ReleaseOverlay();
}

void IDisplay::SetCustomCameraMap(bool on) {
  if (_multiView.m_bCustomMap != on) _multiView.SetCustomMap(on);
}

// The settings record lies below the display and knows it only by name; its
// copy of the split-screen mode is taken here, beside the display manager's
// views.
void CSearchSetup::TakeScreenMode(const IDisplay& display) { ScreenMode = display.MultiView().m_nScreenMode; }
