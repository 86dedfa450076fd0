// The video views: the CImageView base with its OSD text primitives, the
// split-screen view's tile layout, camera assignment and tile drawing, and
// the single enlarged view.
#include "display/Views.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "display/IDDraw.h"
#include "display/IDisplay.h"
#include "display/TileDraw.h"
#include "display/TileLayout.h"
#include "ipp/ippi.h"
#include "searchcore/ISearchCore.h"
#include "windows.h"

namespace {

constexpr COLORREF kTileFrame = RGB(192, 192, 192);
// Green 1 without red or blue looks black but differs from the RGB(0, 0, 0) of FillBlack, so the
// two can be told apart. With red and blue both zero, the number is the same in COLORREF and in
// 0xRRGGBB order.
constexpr COLORREF kSeeThrough = 0x000100;
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

// True for any difference in size, smaller as well as larger; only an exact match gives false.
bool Bigger(const RECT& r, int w, int h) { return r.right - r.left != w || r.bottom - r.top != h; }

}  // namespace

// ---- CImageView ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CImageView, CWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CImageView::CImageView() = default;
CImageView::~CImageView() = default;

// TRUE reports the background as erased, so Windows does not paint over the picture before each
// redraw.
BOOL CImageView::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CImageView::Create(IDisplay* display, IDDraw* ddraw, const RECT& rect, CWnd* parent, UINT id) {
  OutputDebugStringA("Create CImageView\n");
  // The members are set before CWnd::Create because WM_CREATE arrives during that call:
  // CMultiView::OnCreate already lays out its tiles from m_rcView and m_pDisplay.
  m_bOpaqueText = true;
  m_pDisplay = display;
  m_pDDraw = ddraw;
  m_rcView = rect;
  m_hOSDDC = nullptr;
  const char* face = g_fontLocal.IsEmpty() ? (g_languageId == 3 ? "MS UI Gothic" : "MS Sans Serif")
                                            : static_cast<const char*>(g_fontLocal);
  const bool bigFont = g_languageId == 0 || g_languageId == 2 || g_languageId == 3;
  // CreatePointFont counts in tenths of a point, so 95 is 9.5 points and 110 is 11.
  m_fontOSD.CreatePointFont(bigFont ? 95 : 110, face);
  m_fontOSDSmall.CreatePointFont(g_languageId == 3 ? 95 : 60, face);
  // Without CS_DBLCLKS Windows sends no double-click messages, and OnLButtonDblClk would not be
  // called by the mouse.
  LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
  return CWnd::Create(cls, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CImageView::DrawText(const RECT& rect, const char* text, UINT format, COLORREF colour) {
  if (!m_hOSDDC || !text) return;
  format |= DT_SINGLELINE | DT_NOPREFIX;
  const int oldMode = ::GetBkMode(m_hOSDDC);
  ::SetBkMode(m_hOSDDC, m_bOpaqueText ? OPAQUE : TRANSPARENT);
  ::SetTextColor(m_hOSDDC, RGB(0, 0, 0));
  static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  // The text is drawn in black at the eight neighbouring positions and then once in its colour at
  // the true one, which leaves a one-pixel outline that stays readable on a bright picture.
  for (int i = 0; i < 8; ++i) {
    RECT r{rect.left + offsets[i][0], rect.top + offsets[i][1], rect.right + offsets[i][0],
           rect.bottom + offsets[i][1]};
    ::DrawTextA(m_hOSDDC, text, -1, &r, format);
    // Only the first pass may fill the background. A later opaque pass would wipe out the outline
    // drawn so far.
    if (i == 0) ::SetBkMode(m_hOSDDC, TRANSPARENT);
  }
  ::SetTextColor(m_hOSDDC, colour);
  RECT r = rect;
  ::DrawTextA(m_hOSDDC, text, -1, &r, format);
  ::SetBkMode(m_hOSDDC, oldMode);
}

void CImageView::FillBlack(const RECT& rect) {
  if (!m_hOSDDC) return;
  HBRUSH brush = ::CreateSolidBrush(RGB(0, 0, 0));
  ::FillRect(m_hOSDDC, &rect, brush);
  ::DeleteObject(brush);
}

void CImageView::DrawBorder(const RECT& rect, COLORREF colour) {
  if (!m_hOSDDC || rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = ::CreateSolidBrush(colour);
  // The border lies wholly inside the rectangle, one pixel wide. Right and bottom are exclusive,
  // so for right = 320 the last column is x = 319.
  const RECT sides[4] = {{rect.left, rect.top, rect.right, rect.top + 1},
                         {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                         {rect.left, rect.top, rect.left + 1, rect.bottom},
                         {rect.right - 1, rect.top, rect.right, rect.bottom}};
  for (const RECT& s : sides) ::FillRect(m_hOSDDC, &s, brush);
  ::DeleteObject(brush);
}

void CImageView::DrawFrameRect(const RECT& rect, COLORREF colour) { DrawBorder(rect, colour); }

// Points m_hOSDDC at the OSD surface's DC or, in GDI mode, at the memory DC of m_pDDraw. Each call
// is paired with EndOSDDraw, since a DirectDraw surface stays locked while its DC is out. The CDC
// from FromHandle is temporary and must not be stored.
CDC* CImageView::BeginOSDDraw() {
  if (!m_pDDraw) return nullptr;
  if (m_pDDraw->m_pOSD) {
    HDC dc = nullptr;
    if (FAILED(m_pDDraw->m_pOSD->GetDC(&dc)) || !dc) {
      m_hOSDDC = nullptr;
      return nullptr;
    }
    m_hOSDDC = dc;
    return CDC::FromHandle(dc);
  }
  if (m_pDDraw->IsGdiMode()) {
    HDC dc = nullptr;
    CDC* cdc = m_pDDraw->GetOSDMemDC(&dc);
    m_hOSDDC = dc;
    return dc ? cdc : nullptr;
  }
  return nullptr;
}

void CImageView::EndOSDDraw() {
  // Only a DC taken from the surface is released. The GDI mode DC comes from m_pDDraw and is
  // merely forgotten here, and after a failed GetDC the handle is null, so the call does nothing.
  if (m_hOSDDC && m_pDDraw && m_pDDraw->m_pOSD) m_pDDraw->m_pOSD->ReleaseDC(m_hOSDDC);
  m_hOSDDC = nullptr;
}

// ---- CSingleView ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSingleView, CImageView)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CSingleView::CSingleView() = default;
// The window is destroyed while the object is still a CSingleView, before the base destructors
// run.
CSingleView::~CSingleView() { DestroyWindow(); }

int CSingleView::OnCreate(LPCREATESTRUCT create) {
  // Returning -1 from WM_CREATE makes Windows destroy the window and Create fail, so with
  // m_bNoZoomView set this view never gets one.
  if (g_appVersion.m_bNoZoomView) return -1;
  return CImageView::OnCreate(create) == -1 ? -1 : 0;
}

// Works as BeginOSDDraw does, but on the sub picture. It uses the same m_hOSDDC, so the base
// primitives draw here too, and EndDraw must follow before the OSD layer is begun.
CDC* CSingleView::BeginDraw() {
  m_hOSDDC = nullptr;
  if (!m_pDDraw) return nullptr;
  if (m_pDDraw->m_pSub) {
    HDC dc = nullptr;
    if (FAILED(m_pDDraw->m_pSub->GetDC(&dc)) || !dc) return nullptr;
    m_hOSDDC = dc;
    return CDC::FromHandle(dc);
  }
  if (!m_pDDraw->IsGdiMode()) return nullptr;
  HDC dc = nullptr;
  CDC* cdc = m_pDDraw->GetSubMemDC(&dc);
  if (!dc) return nullptr;
  m_hOSDDC = dc;
  return cdc;
}

void CSingleView::EndDraw() {
  if (m_hOSDDC && m_pDDraw && m_pDDraw->m_pSub) m_pDDraw->m_pSub->ReleaseDC(m_hOSDDC);
  m_hOSDDC = nullptr;
}

void CSingleView::DrawZoom(const BYTE* frame, SIZE frameSize, const RECT& zoomRect) {
  if (g_appVersion.m_bNoZoomView || !m_pDDraw || !frame || frameSize.cx <= 0 || frameSize.cy <= 0) return;
  RECT whole{0, 0, frameSize.cx, frameSize.cy};
  const int w = m_rcView.right - m_rcView.left, h = m_rcView.bottom - m_rcView.top;
  const RECT dest{0, 0, w, h};
  // The picture is drawn before BeginDraw because a surface whose DC is out cannot be blitted to.
  m_pDDraw->DrawImage(m_pDDraw->m_pSub, frame, &frameSize, &whole, true, false, true, dest, IPPI_INTER_NN);
  if (!BeginDraw()) return;
  const bool zoomed = zoomRect.right - zoomRect.left != frameSize.cx || zoomRect.bottom - zoomRect.top != frameSize.cy;
  if (zoomed) {
    // The zoomed part is scaled from frame to view: in a view 200 wide, left = 160 on a 640-wide
    // frame lands at 50. A black outline with a white one just inside it shows on both bright and
    // dark pictures.
    RECT outline{w * zoomRect.left / frameSize.cx, h * zoomRect.top / frameSize.cy,
                 w * zoomRect.right / frameSize.cx, h * zoomRect.bottom / frameSize.cy};
    DrawFrameRect(outline, RGB(0, 0, 0));
    outline = RECT{outline.left + 1, outline.top + 1, outline.right - 1, outline.bottom - 1};
    DrawFrameRect(outline, RGB(255, 255, 255));
  }
  EndDraw();
}

void CSingleView::Refresh() {
  if (g_appVersion.m_bNoZoomView) return;
  if (!BeginDraw()) return;
  FillBlack(RECT{0, 0, m_rcView.right - m_rcView.left, m_rcView.bottom - m_rcView.top});
  EndDraw();
}

// ---- CMultiView: construction and layout ----------------------------------------------------

BEGIN_MESSAGE_MAP(CMultiView, CImageView)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CMultiView::CMultiView() {
  m_pWork1 = ippsMalloc_8u(kTileWork1Bytes);
  m_pWork2 = ippsMalloc_8u(kTileWork2Bytes);
  m_pTextInFont = new CFont;
  bool made = false;
  if (g_languageId == 3) {
    // The || stops at the first font that can be created, so the second face is tried only after
    // the first fails.
    made = m_pTextInFont->CreatePointFont(100, "MS Gothic") || m_pTextInFont->CreatePointFont(100, "Fixedsys");
  } else {
    made = m_pTextInFont->CreatePointFont(100, "Lucida Console") ||
           m_pTextInFont->CreatePointFont(100, "Courier New");
    if (!made) m_pTextInFont->CreatePointFont(100, "Courier New Bold");
  }
  LoadCameraTextColors(g_appVersion.m_nCameraCount, m_camTextColor);
  // The maps live in memory while the view exists. Mouse placement changes only this copy, and the
  // destructor writes it back.
  LoadTileMaps(m_tileMaps);
  m_nBigTileCamera = -1;
  m_nScreenMode = 0;
}

CMultiView::~CMultiView() {
  SaveTileMaps(m_tileMaps);
  delete m_pTextInFont;
  m_pTextInFont = nullptr;
  ippsFree(m_pWork1);
  ippsFree(m_pWork2);
  // The window still exists until DestroyWindow below, and DrawTile tests both buffers before use,
  // so they must be null once freed.
  m_pWork1 = m_pWork2 = nullptr;
  DestroyWindow();
}

int CMultiView::OnCreate(LPCREATESTRUCT create) {
  if (CImageView::OnCreate(create) == -1) return -1;
  for (TileInfo& t : m_tiles) {
    t.nCamera = -1;
    t.bDrawn = false;
    t.bRedraw = false;
  }
  m_bFitSingle = !g_appVersion.m_bOem1009or1023;
  m_bTextInOverlay = m_bTextInOverlaySetting = m_bShowField = false;
  SetSequenceMode(false);
  // The order matters: LayoutTiles sets the layout and tile count from which ShowCameraPage then
  // assigns the cameras.
  LayoutTiles(1);
  ShowCameraPage(0);
  return 0;
}

void CMultiView::LayoutTiles(int mode) {
  m_nScreenMode = mode;
  m_nSeqTile = 0;
  // Playing all frames is off while the layout changes. The last line of the method sends the
  // remembered setting again, except with m_bOem2001.
  if (g_pSearchCore) g_pSearchCore->setPlayAllFrame(false);

  TileLayoutInput in;
  in.mode = mode;
  in.viewWidth = m_rcView.right - m_rcView.left;
  in.viewHeight = m_rcView.bottom - m_rcView.top;
  if (m_pDisplay) {
    in.frameWidth = m_pDisplay->FrameSize().cx;
    in.frameHeight = m_pDisplay->FrameSize().cy;
    in.bigTile = m_pDisplay->BigTileEnabled();
  }
  in.fitSingle = m_bFitSingle;
  in.scaledTiles = g_appVersion.m_bScaledTiles;
  in.captureCard = g_pSearchCore && g_pSearchCore->isTamsaCard();
  in.bigTile = in.bigTile && (g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition);
  RECT win[kMaxTiles], full[kMaxTiles];
  for (int i = 0; i < kMaxTiles; ++i) {
    // The arrays start with the present rectangles, so an entry that ComputeTileLayout does not
    // write is stored back unchanged.
    win[i] = m_tiles[i].rc;
    full[i] = m_tilesFull[i].rc;
  }
  int tiles = m_nTiles;
  if (ComputeTileLayout(in, win, full, &tiles)) {
    m_nTiles = tiles;
    // Mode 4 stores every rectangle and not only the counted ones; the other modes leave those
    // past the count alone.
    const int laidOut = mode == 4 ? kMaxTiles : tiles;
    for (int i = 0; i < laidOut; ++i) {
      m_tiles[i].rc = win[i];
      m_tilesFull[i].rc = full[i];
      m_tiles[i].bDrawn = false;
    }
  }
  // A single tile at natural size shrinks the window to that tile, placed from the view's corner.
  // In full screen the window is left alone, and SetFullScreen(false) does the same placing on the
  // way out.
  if (!m_bFullScreen && GetSafeHwnd()) {
    RECT r = m_rcView;
    if (m_nScreenMode == 0 && !m_bFitSingle) {
      const RECT& t = m_tiles[0].rc;
      r = RECT{m_rcView.left + t.left, m_rcView.top + t.top, m_rcView.left + t.right, m_rcView.top + t.bottom};
    }
    MoveWindow(&r, FALSE);
  }
  if (!g_appVersion.m_bOem2001) SetPlayAllFrame(m_bPlayAllFrame);
}

bool CMultiView::CustomMapInForce() const {
  return m_bCustomMap && TileMapAdmitted(ClampCameraCount(g_appVersion.m_nCameraCount), m_nTiles);
}

void CMultiView::ShowCameraPage(int camera) {
  CameraAssignInput in;
  in.camera = camera;
  in.cameraCount = ClampCameraCount(g_appVersion.m_nCameraCount);
  in.nTiles = m_nTiles;
  in.screenMode = m_nScreenMode;
  in.sequence = m_bSequence;
  in.customMap = m_bCustomMap;
  in.map = (m_nScreenMode >= 0 && m_nScreenMode < kTileMapCount) ? m_tileMaps[m_nScreenMode] : nullptr;
  in.bigTileCamera = m_nBigTileCamera;
  int cams[kMaxTiles];
  // AssignTileCameras works on a copy of the present assignment. What comes back is checked below,
  // so nCamera is only ever a valid camera index or -1.
  for (int i = 0; i < kMaxTiles; ++i) cams[i] = m_tiles[i].nCamera;
  AssignTileCameras(in, cams);
  for (int i = 0; i < kMaxTiles; ++i) m_tiles[i].nCamera = (cams[i] >= 0 && cams[i] < kMaxCameras) ? cams[i] : -1;
}

int CMultiView::GetTileCameras(int* cameras) {
  // `cameras` needs room for m_nTiles entries, up to kMaxTiles. In the 33-tile layout the last
  // tile is reported as -1, whatever camera it shows.
  for (int i = 0; i < m_nTiles && i < kMaxTiles; ++i) cameras[i] = (m_nTiles == 33 && i == 32) ? -1 : m_tiles[i].nCamera;
  return m_nTiles;
}

void CMultiView::GetTileRect(int tile, RECT* out) {
  if (!out || tile < 0 || tile >= kMaxTiles) return;
  *out = m_bFullScreen ? m_tilesFull[tile].rc : m_tiles[tile].rc;
}

void CMultiView::SetPlayAllFrame(bool on) {
  // The choice is remembered because LayoutTiles switches the core's setting off and needs the
  // value to restore it.
  m_bPlayAllFrame = on;
  if (g_pSearchCore) g_pSearchCore->setPlayAllFrame(on);
}

// ---- CMultiView: tile drawing ------------------------------------------------------------------

const RECT& CMultiView::OsdRect(int tile) const { return m_bFullScreen ? m_tilesFull[tile].rc : m_tiles[tile].rc; }

// With sequence mode off this is a plain search by camera and `step` is ignored. With it on the
// tiles are used in turn, and a call that gets past the checks moves m_nSeqTile, so it must not be
// repeated for the same frame.
int CMultiView::FindTile(int camera, int step) {
  if (!m_bSequence) {
    for (int i = 0; i < m_nTiles && i < kMaxTiles; ++i)
      if (m_tiles[i].nCamera == camera) return i;
    return -1;
  }
  const int current = m_pDisplay ? m_pDisplay->CurrentCamera() : -1;
  // A frame from a camera other than the current one gets no tile and does not advance the turn.
  if (current >= 0 && current != camera) return -1;
  if (m_nTiles <= 0) return -1;
  if (step > 0) {
    // The turn wraps at both ends: with 4 tiles, a step forward from tile 3 goes to 0 and a step
    // back from 0 goes to 3. A step of 0 starts again at tile 0.
    if (++m_nSeqTile >= m_nTiles) m_nSeqTile = 0;
  } else if (step < 0) {
    if (--m_nSeqTile < 0) m_nSeqTile = m_nTiles - 1;
  } else {
    m_nSeqTile = 0;
  }
  return m_nSeqTile;
}

void CMultiView::SetSequenceMode(bool on) {
  const bool switchedOn = on && !m_bSequence;
  m_bSequence = on;
  m_nSeqTile = 0;
  // This calls the core directly and only ever turns the setting on, so the remembered
  // m_bPlayAllFrame does not change.
  if (!g_appVersion.m_bOem2001 && m_bPlayAllFrame && (m_nScreenMode == 0 || switchedOn) && g_pSearchCore)
    g_pSearchCore->setPlayAllFrame(true);
}

void CMultiView::DrawFrame(const BYTE* frame, SIZE frameSize, const RECT& source, int brightness, int filter,
                           bool cropTop) {
  if (m_nScreenMode == 0) {
    if (m_pDDraw) {
      // One lock spans the clearing and the drawing, so no other thread that takes it can come
      // between them and find the tile empty.
      CSingleLock lock(m_pDDraw->GetLock(), TRUE);
      ClearTile(0);
      DrawTile(0, frame, source, brightness, filter, cropTop, frameSize);
    } else {
      ClearTile(0);
      DrawTile(0, frame, source, brightness, filter, cropTop, frameSize);
    }
    if (!m_bFitSingle) PaintMargins(false);
    return;
  }
  // If no tile shows the current camera, `tile` is -1 and the loop clears every tile without
  // drawing one.
  const int tile = FindTile(m_pDisplay ? m_pDisplay->CurrentCamera() : -1, 0);
  for (int i = 0; i < m_nTiles && i < kMaxTiles; ++i) {
    ClearTile(i);
    if (i == tile) DrawTile(i, frame, source, brightness, filter, cropTop, frameSize);
  }
}

void CMultiView::PaintMargins(bool ring) {
  if (!BeginOSDDraw()) {
    // Ending after a failed begin is deliberate: it resets m_hOSDDC so that no stale handle stays
    // behind.
    EndOSDDraw();
    return;
  }
  RECT t = m_bFullScreen ? m_tilesFull[0].rc : m_tiles[0].rc;
  bool paint;
  int areaW, areaH;
  if (m_bFullScreen) {
    areaW = kScreenW;
    areaH = kScreenH;
    paint = Bigger(t, kScreenW, kScreenH);
  } else {
    areaW = g_appVersion.m_bScaledTiles ? 800 : 640;
    areaH = g_appVersion.m_bScaledTiles ? 600 : 480;
    paint = Bigger(t, m_rcView.right - m_rcView.left, m_rcView.bottom - m_rcView.top);
  }
  if (paint) {
    // Widening the tile by a pixel on each side keeps the black bands off the ring around it: a
    // tile from 160 to 480 is treated as 159 to 481.
    if (ring) t = RECT{t.left - 1, t.top - 1, t.right + 1, t.bottom + 1};
    RECT bands[4];
    MarginBands(t, areaW, areaH, bands);
    for (const RECT& b : bands)
      if (b.right > b.left && b.bottom > b.top) FillBlack(b);
  }
  EndOSDDraw();
}

// Prepares one picture in stages, each feeding the next: an optional single field, the choice of
// scaling filter, brightness, the blit, and last the on-screen data, which belongs to the picture
// just drawn.
void CMultiView::DrawTile(int tile, const BYTE* frame, const RECT& source, int brightness, int filter, bool cropTop,
                          SIZE frameSize) {
  if (tile < 0 || tile >= kMaxTiles || !frame || !m_pDDraw) return;
  const int playMode = g_pSearchCore ? g_pSearchCore->GetPlaybackMode() : 3;
  const BYTE* image = frame;
  SIZE size = frameSize;
  RECT src = source;
  const int w = frameSize.cx, h = frameSize.cy;

  if (m_pWork2 && FieldApplies(m_bShowField, playMode, w, h, cropTop, m_nScreenMode)) {
    // The field is taken from the picture as it is and scaled once, by the
    // layer: a picture whose top two lines are not picture has the view's
    // rectangle mapped onto its lines 2 to h, so the field's first row
    // (lines 0 and 1) is left out and no row of the other field comes in.
    if (cropTop) {
      // For h = 480, a source of 0 to 480 becomes 2 to 480, and the halving below makes it rows 1
      // to 240 of the field.
      src.top = 2 + src.top * (h - 2) / h;
      src.bottom = 2 + src.bottom * (h - 2) / h;
    }
    ExtractEvenField(frame, w, h, m_pWork2);
    image = m_pWork2;
    // The field has half the lines, so the size and the source rectangle are halved together;
    // otherwise the blit would read past the field's rows.
    size.cy = h / 2;
    src.top /= 2;
    src.bottom /= 2;
  }

  FilterChoice fc;
  fc.screenMode = m_nScreenMode;
  fc.filter = filter;
  fc.playMode = playMode;
  fc.fitSingle = m_bFitSingle;
  // The filter choice gets both sizes: width and height describe the picture about to be scaled,
  // which may be a field, while frameWidth and frameHeight describe the decoded frame.
  fc.width = size.cx;
  fc.height = size.cy;
  fc.frameWidth = w;
  fc.frameHeight = h;
  fc.zoom = m_pDisplay ? m_pDisplay->Zoom() : 1.0;
  fc.cubicWhenStill = g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition;
  fc.cropTop = cropTop;
  const int chosen = ChooseTileFilter(fc);

  // Brightness applies to the single picture only. Its input may already be the field in m_pWork2,
  // so the result needs the other buffer. If ApplyBrightness returns false, the picture is drawn
  // unchanged.
  if (m_nScreenMode == 0 && brightness != 0 && m_pWork1 &&
      ApplyBrightness(image, size.cx, size.cy, brightness, m_pWork1, kTileWork1Bytes))
    image = m_pWork1;

  IDirectDrawSurface7* target = m_pDDraw->m_pOverlay ? m_pDDraw->m_pOverlay : m_pDDraw->m_pMain;
  // The picture goes to the windowed rectangle even in full screen, whereas OsdRect switches to
  // m_tilesFull.
  m_pDDraw->DrawImage(target, image, &size, &src, false, cropTop, m_nScreenMode == 0, m_tiles[tile].rc, chosen);
  DrawTileOSD(tile);
}

void CMultiView::ClearTile(int tile) {
  if (tile < 0 || tile >= kMaxTiles) return;
  const RECT r = OsdRect(tile);
  // Until the tile is drawn again, the mouse handlers that test bDrawn ignore it.
  m_tiles[tile].bDrawn = false;
  if (BeginOSDDraw() && m_hOSDDC) {
    FillBlack(r);
    DrawBorder(r, kTileFrame);
    if (MapLabelApplies(m_tiles[tile].nCamera)) DrawMapLabel(r, m_tiles[tile].nCamera);
  }
  EndOSDDraw();
  if (m_pDDraw && m_pDDraw->m_pPrivacy) {
    // A colour fill takes its colour from this structure, and DirectDraw requires dwSize to be
    // set. The tile's part of the privacy surface goes back to the see-through colour.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = kSeeThrough;
    RECT pr = r;
    m_pDDraw->BltRetry(m_pDDraw->m_pPrivacy, &pr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
}

bool CMultiView::MapLabelApplies(int camera) const {
  return m_bCustomMap && !m_bSequence && camera >= 0 && m_nTiles != 33 && m_nTiles != 1 &&
         TileMapAdmitted(ClampCameraCount(g_appVersion.m_nCameraCount), m_nTiles);
}

// Expects the OSD DC to be open already, as ClearTile leaves it, and draws through it without
// ending it.
void CMultiView::DrawMapLabel(const RECT& tile, int camera) {
  if (!m_hOSDDC) return;
  CFont font;
  font.CreatePointFont(200, "MS Gothic");
  HGDIOBJ old = ::SelectObject(m_hOSDDC, static_cast<HFONT>(font));
  // The 10-pixel inset keeps the fill off the border that ClearTile has just drawn. The background
  // colour is set to match, because the first pass of DrawText may be opaque and would otherwise
  // put a box of another colour behind the number.
  RECT inner{tile.left + 10, tile.top + 10, tile.right - 10, tile.bottom - 10};
  HBRUSH key = ::CreateSolidBrush(kSeeThrough);
  ::FillRect(m_hOSDDC, &inner, key);
  ::DeleteObject(key);
  ::SetBkColor(m_hOSDDC, kSeeThrough);
  char label[16];
  // Cameras count from 0 inside the program and from 1 on the screen, so camera 0 is labelled 1.
  std::snprintf(label, sizeof label, "%d", camera + 1);
  DrawText(inner, label, DT_CENTER | DT_VCENTER, RGB(0, 255, 0));
  ::SelectObject(m_hOSDDC, old);
}

void CMultiView::ClearView() {
  if (m_pDDraw) m_pDDraw->ClearSurfaces();
  if (m_nScreenMode == 0) {
    ClearTile(0);
    // With the ring the bands start one pixel outside the tile, unlike the call in DrawFrame,
    // whose bands reach right up to it.
    if (!m_bFitSingle) PaintMargins(true);
    return;
  }
  for (int i = 0; i < m_nTiles && i < kMaxTiles; ++i) ClearTile(i);
}

// Paints only the OSD layer, in one begin and end for all tiles. Unlike ClearTile it leaves
// bDrawn, the camera labels and the privacy surface as they are.
void CMultiView::BlankTiles() {
  if (BeginOSDDraw() && m_hOSDDC) {
    for (int i = 0; i < m_nTiles && i < kMaxTiles; ++i) {
      FillBlack(OsdRect(i));
      DrawBorder(OsdRect(i), kTileFrame);
    }
  }
  EndOSDDraw();
}

void CMultiView::InvalidateTiles() {
  // Nothing is drawn here: the tiles are only marked, and bDrawn keeps its value.
  for (int i = 0; i < m_nTiles && i < kMaxTiles; ++i) m_tiles[i].bRedraw = true;
}

