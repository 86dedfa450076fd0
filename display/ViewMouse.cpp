// The video views' mouse: pan drag and wheel zoom of the single picture, the
// switch between a filling and a natural-size single tile, the jump from a
// tile to the single-tile layout, the placement of cameras into the stored
// tile maps, the information dialog and leaving full screen; the
// full-screen switch itself and the single view's drag of the zoom centre.
#include <memory>

#include "program_base/AppVersion.h"
#include "display/IDDraw.h"
#include "display/IDisplay.h"
#include "display/InfoDlg.h"
#include "display/TileLayout.h"
#include "display/Views.h"
#include "program_base/MainWindowMessages.h"
#include "searchcore/ISearchCore.h"
#include "windows.h"

namespace {

constexpr UINT kCursorZoomed = 1004;
constexpr UINT kCursorDragging = 1005;
constexpr UINT kCursorNotZoomed = 1011;
// PaintMargins in display/Views.cpp measures the full-screen margins with its own pair of the same
// values, so the two pairs must change together.
constexpr int kScreenW = 1024, kScreenH = 768;

bool CorePlaying() { return g_pSearchCore && g_pSearchCore->IsPlaying(); }

void SetViewCursor(UINT id) {
  HCURSOR cursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  ::SetCursor(cursor);
}

// Right and bottom are exclusive, so tiles that share an edge never both claim a point: with an
// edge at x = 320, 319 is in the left tile and 320 in the right one.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// ---- CMultiView ---------------------------------------------------------------------------

CWnd* CMultiView::RequestTarget() {
  // The main window gets the requests unless it is this view or has no handle. The parent used
  // instead may be null, so callers test the result.
  if (CWnd* main = AfxGetMainWnd(); main && main != this && main->GetSafeHwnd()) return main;
  return GetParent();
}

int CMultiView::HitTile(POINT point) const {
  for (int i = 0; i < m_nTiles && i < kMaxTiles; ++i)
    if (Inside(m_tiles[i].rc, point)) return i;
  return -1;
}

void CMultiView::SetZoomCursor() {
  const bool zoomed = m_pDisplay && m_pDisplay->Zoom() != 1.0f;
  SetViewCursor(zoomed ? kCursorZoomed : kCursorNotZoomed);
}

bool CMultiView::IsCustomMap() const {
  if (!TileMapAdmitted(ClampCameraCount(g_appVersion.m_nCameraCount), m_nTiles)) return false;
  return m_bCustomMap;
}

void CMultiView::SetPlacementCamera(int camera) {
  // A camera is armed only when none is pending; any other call disarms. SetPlacementCamera(3)
  // followed by SetPlacementCamera(5) leaves -1, not 5.
  if (m_nPlaceCamera == -1 && camera >= 0 && camera < kMaxCameras)
    m_nPlaceCamera = camera;
  else
    m_nPlaceCamera = -1;
}

void CMultiView::SetCustomMap(bool on) {
  if (on == m_bCustomMap) return;
  if (TileMapAdmitted(ClampCameraCount(g_appVersion.m_nCameraCount), m_nTiles)) {
    m_nPlaceCamera = -1;
    for (int i = 0; i < kMaxTiles; ++i) {
      // A layout without a stored map gives -1, which empties each tile instead of reading past
      // m_tileMaps.
      const int cam = (m_nScreenMode >= 0 && m_nScreenMode < kTileMapCount) ? m_tileMaps[m_nScreenMode][i] : -1;
      m_tiles[i].nCamera = cam;
      m_tiles[i].bDrawn = false;
      m_tiles[i].bRedraw = false;
    }
  }
  m_bCustomMap = on;
}

void CMultiView::OnLButtonDown(UINT flags, CPoint point) {
  IDisplay* display = m_pDisplay;
  const float zoom = display ? display->Zoom() : 1.0f;
  if (m_bFullScreen) {
    const bool fullSizeFrame = m_pDDraw && m_pDDraw->m_bViewScaleFrame;
    // A click leaves full screen, except when the frame is at view scale and zoomed in: then it
    // falls through so that it can start a pan.
    if (!(fullSizeFrame && zoom > 1.0f)) {
      SetFullScreen(false);
      return;
    }
  }
  if (m_bCustomMap && m_nPlaceCamera != -1 && !CorePlaying() && m_nTiles != 33 &&
      TileMapAdmitted(ClampCameraCount(g_appVersion.m_nCameraCount), m_nTiles)) {
    const int camera = m_nPlaceCamera;
    const int hit = HitTile(point);
    int* map = m_tileMaps[m_nScreenMode >= 0 && m_nScreenMode < kTileMapCount ? m_nScreenMode : 0];
    // The camera first leaves the tile it holds, in the map and on the view alike, so placing it
    // moves it rather than showing it twice.
    for (int j = 0; j < kMaxTiles; ++j) {
      if (m_tiles[j].nCamera == camera) {
        map[j] = -1;
        m_tiles[j].nCamera = -1;
        break;
      }
    }
    // A camera already in the hit tile is overwritten. A click outside the tiles has only removed
    // the camera, which stays pending for the next click.
    if (hit >= 0) {
      map[hit] = camera;
      m_tiles[hit].nCamera = camera;
      if (CWnd* target = RequestTarget()) target->PostMessage(WM_PLAY_CAMERA_AT_TIME, static_cast<WPARAM>(camera), 0);
      m_nPlaceCamera = -1;
    }
    return;
  }
  if (!m_bImageShown) return;
  if (g_appVersion.m_bNoZoomView && (flags & MK_CONTROL) && (flags & MK_SHIFT)) {
    ShowInfoDialog(RequestTarget(), display);
    return;
  }
  if (m_nScreenMode >= 1 && m_nScreenMode <= 4) {
    if (g_appVersion.m_bOem1012) OnLButtonDblClk(flags, point);
    return;
  }
  if (m_nScreenMode == 0 && display && zoom != 1.0f) {
    // OnMouseMove and OnLButtonUp take the mouse capture as the sign that a drag is running, so
    // nothing pans without this call.
    SetCapture();
    SetViewCursor(kCursorDragging);
    display->SetDragging(true);
    m_ptDragStart = point;
  }
}

void CMultiView::OnMouseMove(UINT, CPoint point) {
  if (!m_bImageShown) return;
  // Wheel messages go to the window with the focus, so the view takes it as the pointer passes
  // over.
  if (CWnd::GetFocus() != this) SetFocus();
  if (CWnd::GetCapture() != this || !m_pDisplay) return;
  // View pixels become frame pixels on a 640x480 base: with a frame 1280 wide, moving 10 pixels to
  // the left gives dx = 20.
  const int dx = (m_ptDragStart.x - point.x) * m_pDisplay->FrameSize().cx / 640;
  const int dy = (m_ptDragStart.y - point.y) * m_pDisplay->FrameSize().cy / 480;
  if (m_pDisplay->PanBy(dx, dy)) {
    // An axis whose step came out as 0 keeps its start point, so slow movement adds up. With a
    // frame 320 wide, one pixel gives 1 * 320 / 640 = 0, and the second, still measured from the
    // old start, gives 1.
    if (dx != 0) m_ptDragStart.x = point.x;
    if (dy != 0) m_ptDragStart.y = point.y;
  }
}

void CMultiView::OnLButtonUp(UINT, CPoint) {
  if (!m_bImageShown || CWnd::GetCapture() != this) return;
  SetViewCursor(kCursorZoomed);
  ::ReleaseCapture();
  if (m_pDisplay) m_pDisplay->SetDragging(false);
}

void CMultiView::OnLButtonDblClk(UINT, CPoint point) {
  if (m_nScreenMode < 1 || m_nScreenMode > 4 || !m_bImageShown) return;
  const int hit = HitTile(point);
  // A tile that is not drawn has no current frame time to send, so it cannot be opened.
  if (hit < 0 || !m_tiles[hit].bDrawn) return;
  CWnd* target = RequestTarget();
  if (!target) return;
  const int camera = m_tiles[hit].nCamera;
  // The time goes out before the layout change, and messages posted to one window keep their
  // order, so the target learns the moment to show before it switches to the single tile.
  target->PostMessage(WM_TIME_TABLE_SYNC, static_cast<WPARAM>(camera),
                      static_cast<LPARAM>(static_cast<DWORD>(m_tiles[hit].tmFrame.GetTime())));
  target->PostMessage(WM_SET_SCREEN_LAYOUT, 0, static_cast<LPARAM>(camera));
}

void CMultiView::OnRButtonDown(UINT, CPoint) {
  if (m_bFullScreen) {
    if (CWnd* target = RequestTarget()) target->PostMessage(WM_SHOW_FLOATING_PLAY_PANEL, 0, 0);
    return;
  }
  if (m_nScreenMode != 0 || !m_bImageShown || !m_tiles[0].bDrawn || !m_pDDraw) return;
  m_pDDraw->ClearSurfaces();
  // The rectangle is copied and blanked before LayoutTiles replaces it; afterwards the old area
  // would no longer be known.
  const RECT r = m_tiles[0].rc;
  m_pDDraw->FillRect(&r, 1);
  m_bFitSingle = !m_bFitSingle;
  LayoutTiles(0);
  if (m_pDisplay) m_pDisplay->RedrawCurrent();
}

BOOL CMultiView::OnMouseWheel(UINT, short delta, CPoint point) {
  const bool fullSizeFrame = m_pDDraw && m_pDDraw->m_bViewScaleFrame;
  if (m_nScreenMode != 0 || !m_bImageShown || (m_bFullScreen && !fullSizeFrame) || g_appVersion.m_bOem2001 ||
      !m_tiles[0].bDrawn || !m_pDisplay)
    return TRUE;
  RECT window{};
  GetWindowRect(&window);
  // Wheel messages carry screen coordinates, unlike the button messages, so the point is compared
  // with the window rectangle. TRUE on every path marks the message as handled.
  if (!Inside(window, point)) return TRUE;
  m_pDisplay->ZoomStep(delta > 0);
  SetZoomCursor();
  return TRUE;
}

BOOL CMultiView::OnSetCursor(CWnd*, UINT, UINT) {
  // TRUE keeps Windows from putting the class cursor back. WM_SETCURSOR is not sent while the
  // mouse is captured, so the dragging cursor lasts for the whole drag.
  SetZoomCursor();
  return TRUE;
}

void CMultiView::SetFullScreen(bool on) {
  std::unique_ptr<CSingleLock> lock;
  // The lock is taken before m_bFullScreen is tested and held until the method returns, so threads
  // that use the display's mutex never meet a half-made switch.
  if (m_pDisplay) lock = std::make_unique<CSingleLock>(&m_pDisplay->Mutex(), TRUE);
  if (on == m_bFullScreen) return;
  if (GetSafeHwnd()) ::SetForegroundWindow(GetSafeHwnd());
  m_bFullScreen = on;
  if (m_pDDraw) m_pDDraw->SetStretch(on);
  InvalidateTiles();
  if (on) {
    RECT screen{0, 0, kScreenW, kScreenH};
    if (CWnd* main = RequestTarget()) main->ClientToScreen(&screen);
    if (m_pDDraw) m_pDDraw->SetMainRect(screen);
    if (GetSafeHwnd()) MoveWindow(0, 0, kScreenW, kScreenH, FALSE);
  } else {
    RECT screen = m_rcView;
    if (CWnd* main = RequestTarget()) main->ClientToScreen(&screen);
    if (m_pDDraw) m_pDDraw->SetMainRect(screen);
    // SendMessage returns only after the main window has handled the exit, so the view is moved
    // back after that.
    if (CWnd* main = RequestTarget()) main->SendMessage(WM_EXIT_FULL_SCREEN, 0, 0);
    if (GetSafeHwnd()) {
      RECT r = m_rcView;
      if (m_nScreenMode == 0 && !m_bFitSingle) {
        const RECT& t = m_tiles[0].rc;
        r = RECT{m_rcView.left + t.left, m_rcView.top + t.top, m_rcView.left + t.right, m_rcView.top + t.bottom};
      }
      MoveWindow(&r, TRUE);
    }
  }
  if (!m_pDDraw) return;
  const RECT whole{0, 0, kScreenW, kScreenH};
  m_pDDraw->FillRect(&whole, 1);
  RedrawOSDAll();
  if (m_pDDraw->m_pOverlay)
    m_pDDraw->UpdateOverlay(false);
  else
    m_pDDraw->Present();
}

// ---- CSingleView --------------------------------------------------------------------------

void CSingleView::OnLButtonDown(UINT flags, CPoint point) {
  if (CorePlaying()) return;
  if ((flags & MK_CONTROL) && (flags & MK_SHIFT)) {
    CWnd* main = AfxGetMainWnd();
    ShowInfoDialog(main && main->GetSafeHwnd() ? main : GetParent(), m_pDisplay);
  }
  if (!m_pDisplay || m_pDisplay->Zoom() == 1.0f) return;
  SetCapture();
  SetViewCursor(kCursorDragging);
  m_pDisplay->SetDragging(true);
  // The press itself already centres the zoom at the pointer. OnMouseMove ignores calls without
  // the capture, so SetCapture has to come first.
  OnMouseMove(flags, point);
}

void CSingleView::OnMouseMove(UINT, CPoint point) {
  if (CorePlaying() || CWnd::GetCapture() != this || !m_pDisplay) return;
  const int w = m_rcView.right - m_rcView.left, h = m_rcView.bottom - m_rcView.top;
  if (w <= 0 || h <= 0) return;
  // The point is scaled from view to frame: in a view 200 wide, x = 50 on a 640-wide frame gives
  // 160. The test above keeps the divisors from being zero.
  m_pDisplay->PanTo(POINT{m_pDisplay->FrameSize().cx * point.x / w, m_pDisplay->FrameSize().cy * point.y / h});
}

void CSingleView::OnLButtonUp(UINT, CPoint) {
  if (CorePlaying() || CWnd::GetCapture() != this) return;
  SetViewCursor(kCursorZoomed);
  ::ReleaseCapture();
  if (m_pDisplay) m_pDisplay->SetDragging(false);
}
