/*
 * Plays the frames of a video file in a child window, driven by a window timer. Open gets the
 * stream and a frame decoder, works out the frame time and the drawing rectangle, and calls Play
 * if the flags ask for it; each tick advances m_nCurrentFrame and invalidates, and OnPaint decodes
 * and draws that frame. A keyed control also needs the parent's pixels, which the first erase
 * copies, so Open has to run before that erase. Two free functions read the logo's size and
 * position for the code that places the window.
 */
#include "controls/ORNO_AnimateCtrl.h"

#include <afxfile.h>

#include <cstdio>
#include <string>

#include "controls/Skin.h"

BEGIN_MESSAGE_MAP(CORNO_AnimateCtrl, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

bool OpenLogoStream(PAVISTREAM& stream) {
  stream = nullptr;
  return AVIStreamOpenFromFileA(&stream, CORNO_AnimateCtrl::kFileName, streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE,
                                nullptr) == AVIERR_OK &&
         stream;
}

}  // namespace

CORNO_AnimateCtrl::CORNO_AnimateCtrl() {
  m_hDrawDib = DrawDibOpen();
  AVIFileInit();
}

// Close comes before AVIFileExit because the stream and the frame decoder belong to the library
// that call shuts down. DestroyWindow runs here, while this class's message handlers still apply.
CORNO_AnimateCtrl::~CORNO_AnimateCtrl() {
  if (m_hDrawDib) DrawDibClose(m_hDrawDib);
  Close();
  DestroyWindow();
  AVIFileExit();
}

BOOL CORNO_AnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The three flags share the style argument but mean something else to Windows, so they are cut
  // out: WS_CHILD | 6 gives the flags 6 (keyed and play) and the plain style WS_CHILD.
  m_dwFlags = style & (kCentre | kKeyed | kPlay);
  return CWnd::Create(nullptr, nullptr, style & ~(kCentre | kKeyed | kPlay), rect, parent, id);
}

// Needs the window, since the frame's place depends on the client size. An open clip is closed
// first, which also stops it, so that Play does not refuse the new one.
BOOL CORNO_AnimateCtrl::Open() {
  if (!m_hWnd) return FALSE;
  CRect client;
  GetClientRect(&client);
  if (m_pStream) Close();
  if (!OpenLogoStream(m_pStream)) return FALSE;
  m_pFrames = AVIStreamGetFrameOpen(m_pStream, nullptr);
  m_nFrameCount = AVIStreamLength(m_pStream);
  // Close also undoes a half-finished opening, as it checks each handle before releasing it.
  if (!m_pFrames || m_nFrameCount <= 0) {
    m_nFrameTime = 0;
    Close();
    return FALSE;
  }
  // The time in milliseconds at the end of the clip, shared out over its frames: 30 frames ending
  // at 2000 ms give 2000 / 30 = 66 ms each.
  const LONG total = AVIStreamSampleToTime(m_pStream, AVIStreamStart(m_pStream) + m_nFrameCount);
  m_nFrameTime = total > 0 ? static_cast<int>(total / m_nFrameCount) : 0;
  // A clip faster than a frame a millisecond still plays, at the timer's pace.
  if (m_nFrameTime < 1) m_nFrameTime = 1;
  AVISTREAMINFOA info{};
  AVIStreamInfoA(m_pStream, &info, sizeof info);
  if (m_dwFlags & kCentre) {
    m_nFrameWidth = info.rcFrame.right - info.rcFrame.left;
    m_nFrameHeight = info.rcFrame.bottom - info.rcFrame.top;
    // A frame 120 wide in a client 200 wide starts at (200 - 120) / 2 = 40; one wider than the
    // client starts at 0 and loses its right part.
    m_nFrameX = client.Width() > m_nFrameWidth ? (client.Width() - m_nFrameWidth) / 2 : 0;
    m_nFrameY = client.Height() > m_nFrameHeight ? (client.Height() - m_nFrameHeight) / 2 : 0;
  } else {
    m_nFrameWidth = client.Width();
    m_nFrameHeight = client.Height();
    m_nFrameX = m_nFrameY = 0;
  }
  if (!(m_dwFlags & kKeyed)) {
    CClientDC dc(this);
    m_backgroundDC.CreateCompatibleDC(&dc);
    m_background.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    m_pOldBitmap = m_backgroundDC.SelectObject(&m_background);
    m_backgroundDC.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  }
  if (m_dwFlags & kPlay) Play(m_nFrameCount);
  return TRUE;
}

// Starts from the first frame; refused without a stream, while already playing, or for an end of
// 65536 or more. The end frame is itself not shown and is cut to the clip's length: Play(500) on
// 30 frames shows 0 to 29 and then starts over.
BOOL CORNO_AnimateCtrl::Play(int endFrame) {
  if (!m_pStream || m_bPlaying || endFrame >= 0x10000) return FALSE;
  m_nEndFrame = endFrame < m_nFrameCount ? endFrame : m_nFrameCount;
  m_nLoopStart = 0;
  m_nRepeat = -1;
  m_nCurrentFrame = 0;
  Invalidate(TRUE);
  SetTimer(kFrameTimer, static_cast<UINT>(m_nFrameTime));
  m_bPlaying = TRUE;
  return TRUE;
}

BOOL CORNO_AnimateCtrl::Stop() {
  if (m_bPlaying) {
    if (m_hWnd) KillTimer(kFrameTimer);
    m_bPlaying = FALSE;
  }
  return TRUE;
}

// The old bitmap goes back into the DC first, because GDI does not delete a bitmap that is still
// selected. The checks let this run when nothing was created.
void CORNO_AnimateCtrl::DropBackground() {
  if (m_pOldBitmap) {
    m_backgroundDC.SelectObject(m_pOldBitmap);
    m_pOldBitmap = nullptr;
  }
  if (m_backgroundDC.GetSafeHdc()) m_backgroundDC.DeleteDC();
  if (m_background.GetSafeHandle()) m_background.DeleteObject();
}

BOOL CORNO_AnimateCtrl::Close() {
  Stop();
  if (m_pFrames) {
    AVIStreamGetFrameClose(m_pFrames);
    m_pFrames = nullptr;
  }
  if (m_pStream) {
    AVIStreamRelease(m_pStream);
    m_pStream = nullptr;
  }
  DropBackground();
  return TRUE;
}

void CORNO_AnimateCtrl::OnDestroy() {
  Stop();
  CWnd::OnDestroy();
}

void CORNO_AnimateCtrl::OnTimer(UINT_PTR id) {
  if (id != kFrameTimer) {
    CWnd::OnTimer(id);
    return;
  }
  ++m_nCurrentFrame;
  if (m_nCurrentFrame >= m_nEndFrame) m_nCurrentFrame = m_nLoopStart;
  Invalidate(TRUE);
}

BOOL CORNO_AnimateCtrl::OnEraseBkgnd(CDC*) {
  // Each tick invalidates with erasing; answering TRUE without painting keeps the background from
  // flashing between frames.
  if (!m_bFirstErase) return TRUE;
  // Cleared before the stream is checked, so an erase that comes before Open also counts as the
  // first.
  m_bFirstErase = FALSE;
  if (!(m_dwFlags & kKeyed) || !m_pStream) return TRUE;
  // The parent's pixels under the control, taken once.
  DropBackground();
  CWnd* parent = GetParent();
  if (!parent) return TRUE;
  CRect place;
  GetWindowRect(&place);
  parent->ScreenToClient(&place);
  CRect client;
  GetClientRect(&client);
  CClientDC parentDC(parent);
  m_backgroundDC.CreateCompatibleDC(&parentDC);
  m_background.CreateCompatibleBitmap(&parentDC, client.Width(), client.Height());
  m_pOldBitmap = m_backgroundDC.SelectObject(&m_background);
  // The source is the control's own rectangle in the parent's client coordinates, hence the
  // conversion of the window rectangle above.
  m_backgroundDC.BitBlt(0, 0, client.Width(), client.Height(), &parentDC, place.left, place.top, SRCCOPY);
  return TRUE;
}

void CORNO_AnimateCtrl::OnPaint() {
  CPaintDC dc(this);
  if (!m_pStream || !m_pFrames) return;
  auto* header = static_cast<LPBITMAPINFOHEADER>(AVIStreamGetFrame(m_pFrames, AVIStreamStart(m_pStream) + m_nCurrentFrame));
  if (!header) return;  // a frame that cannot be read is not drawn
  CRect client;
  GetClientRect(&client);
  CDC frame;
  frame.CreateCompatibleDC(&dc);
  CBitmap frameBits;
  frameBits.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
  CBitmap* oldFrame = frame.SelectObject(&frameBits);
  // A negative height only marks a bitmap stored top row first; the source rectangle needs its
  // size. The null pixel pointer in the call below means that the pixels follow the header.
  const int sourceHeight = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  DrawDibDraw(m_hDrawDib, frame.GetSafeHdc(), m_nFrameX, m_nFrameY, m_nFrameWidth, m_nFrameHeight, header, nullptr,
              0, 0, header->biWidth, sourceHeight, 0);
  if (!(m_dwFlags & kKeyed)) {
    dc.BitBlt(0, 0, client.Width(), client.Height(), &frame, 0, 0, SRCCOPY);
  } else {
    // Composition: the background, with the frame's pixels that are not
    // the key colour laid over it; the area outside the frame stays
    // background.
    CDC compose;
    // The picture is put together off screen, so the window changes in a single copy and never
    // shows the bare background between frames.
    compose.CreateCompatibleDC(&dc);
    CBitmap composeBits;
    composeBits.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldCompose = compose.SelectObject(&composeBits);
    if (m_backgroundDC.GetSafeHdc()) compose.BitBlt(0, 0, client.Width(), client.Height(), &m_backgroundDC, 0, 0, SRCCOPY);
    skin::DrawKeyed(compose, m_nFrameX, m_nFrameY, m_nFrameWidth, m_nFrameHeight, frame, m_nFrameX, m_nFrameY, m_crKey);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &compose, 0, 0, SRCCOPY);
    compose.SelectObject(oldCompose);
  }
  frame.SelectObject(oldFrame);
}

void GetLogoAviSize(SIZE& size) {
  size = SIZE{0, 0};
  PAVISTREAM stream = nullptr;
  if (!OpenLogoStream(stream)) return;
  AVISTREAMINFOA info{};
  if (AVIStreamInfoA(stream, &info, sizeof info) == AVIERR_OK)
    size = SIZE{info.rcFrame.right - info.rcFrame.left, info.rcFrame.bottom - info.rcFrame.top};
  // The file was opened with OF_SHARE_EXCLUSIVE, and the control opens it the same way, so this
  // stream must not stay open.
  AVIStreamRelease(stream);
}

POINT ReadLogoPosition(const char* file) {
  POINT at{0, 0};
  CFile in;
  if (!in.Open(file, CFile::modeRead | CFile::shareDenyNone)) return at;
  char text[128] = {};
  const UINT got = in.Read(text, sizeof text - 1);
  text[got < sizeof text ? got : sizeof text - 1] = '\0';
  int x = 0, y = 0;
  // "12 34" gives (12, 34), "12" alone gives (12, 0), and text that does not start with a number
  // leaves (0, 0). Only the first 127 bytes are looked at.
  const int read = std::sscanf(text, "%d%d", &x, &y);
  if (read >= 1) at.x = x;
  if (read == 2) at.y = y;
  return at;
}
