/*
 * Composes the query dialog's picture pane in memory and turns mouse input into search-area cells.
 * Render stretches the last picture from m_pPictureBuffer into a DIB section, tints the marked
 * cells there and copies the finished image to the window in one go. The cells are not kept here:
 * Area reaches the grid inside the motion page, so edits made by the mouse handlers change the
 * search conditions directly. Create must run before Render can draw anything, and OnDestroy
 * releases what Create set up, after which Render returns at once.
 */
#include "query/QueryImageView.h"

#include <algorithm>
#include <cstring>

#include "query/MotionDlg.h"
#include "query/QueryMessages.h"

BEGIN_MESSAGE_MAP(CQueryImageView, CWnd)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CQueryImageView::CQueryImageView() : m_picture(0, 0, 3) {}

// The window is destroyed here, while the object is still a CQueryImageView, so that OnDestroy
// runs and frees the GDI objects. The delete afterwards covers a window whose creation failed
// after Create had allocated the buffer.
CQueryImageView::~CQueryImageView() {
  DestroyWindow();
  delete[] m_pPictureBuffer;
  m_pPictureBuffer = nullptr;
}

// The size limits are tested first, so the byte product is formed only for sane sizes. The largest
// picture fills the buffer exactly: 1920 pixels give 5760 bytes a row, times 1200 rows is
// 6,912,000.
bool CQueryImageView::Fits(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxWidth && height <= kMaxHeight &&
         static_cast<size_t>(RowBytes(width)) * static_cast<size_t>(height) <= kBufferBytes;
}

BOOL CQueryImageView::Create(const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The pane is kept in its own coordinates, starting at 0,0. Cell sizes are whole pixels, so a
  // pane 323 wide gets 8-pixel cells covering x 0 to 319, and the last pixels belong to no cell.
  m_rcView = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
  m_nCellWidth = Width() / kColumns;
  m_nCellHeight = Height() / kRows;
  m_bDragging = 0;
  m_hDrawDib = DrawDibOpen();
  m_bmiView = {};
  m_bmiView.biSize = sizeof(BITMAPINFOHEADER);
  m_bmiView.biWidth = Width();
  m_bmiView.biHeight = Height();
  m_bmiView.biPlanes = 1;
  m_bmiView.biBitCount = 24;
  m_bmiView.biCompression = BI_RGB;
  m_bmiView.biSizeImage = static_cast<DWORD>(Width() * Height() * 3);
  m_memDC.CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  // The positive biHeight makes this a bottom-up DIB. GDI owns the memory behind m_pDibBits, which
  // goes away with m_hDib and must not be freed separately.
  m_hDib = CreateDIBSection(m_memDC.GetSafeHdc(), reinterpret_cast<const BITMAPINFO*>(&m_bmiView), DIB_RGB_COLORS,
                            &bits, nullptr, 0);
  m_pDibBits = static_cast<BYTE*>(bits);
  if (m_hDib) m_pOldBitmap = m_memDC.SelectObject(static_cast<HGDIOBJ>(m_hDib));
  // Zeroed on allocation, so the pane is black until a picture is loaded.
  if (!m_pPictureBuffer) m_pPictureBuffer = new BYTE[kBufferBytes]();
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

void CQueryImageView::OnDestroy() {
  CWnd::OnDestroy();
  delete[] m_pPictureBuffer;
  m_pPictureBuffer = nullptr;
  if (m_memDC.GetSafeHdc()) {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in and
    // the DC is deleted before m_hDib is.
    if (m_pOldBitmap) m_memDC.SelectObject(m_pOldBitmap);
    m_memDC.DeleteDC();
  }
  m_pOldBitmap = nullptr;
  if (m_hDrawDib) DrawDibClose(m_hDrawDib);
  m_hDrawDib = nullptr;
  if (m_hDib) DeleteObject(m_hDib);
  m_hDib = nullptr;
  m_pDibBits = nullptr;
}

// Reports the background as erased without touching it: Render covers the whole pane, and erasing
// first would flicker.
BOOL CQueryImageView::OnEraseBkgnd(CDC*) { return TRUE; }

// The short-lived CPaintDC only validates the update region; without it WM_PAINT would keep
// coming. Render then draws through GetDC, which is not clipped to that region, so the whole pane
// is refreshed.
void CQueryImageView::OnPaint() {
  { CPaintDC dc(this); }
  Render();
}

// Null until m_pMotionDlg is set, so callers have to test the result. It is indexed [row][column],
// the reverse of the column, row order the methods take.
uint8_t (*CQueryImageView::Area())[CQueryImageView::kColumns] {
  return m_pMotionDlg ? m_pMotionDlg->m_sensor.m_abArea : nullptr;
}

void CQueryImageView::Render() {
  if (!m_pPictureBuffer || !m_memDC.GetSafeHdc()) return;
  const int width = m_picture.m_nWidth, height = m_picture.m_nHeight;
  const bool fits = Fits(width, height);
  const BYTE* pixels = m_picture.pixels();
  if (m_bHasPicture && fits && pixels) {
    // Bottom-up, each row padded to four bytes as a DIB's rows are.
    const int stride = RowBytes(width);
    for (int i = 0; i < height; ++i) {
      // The picture's rows are packed and run top-down, so row 0 goes last in the buffer. A
      // picture 5 pixels wide has 15 bytes a row, stored in 16 with one zeroed padding byte.
      BYTE* to = m_pPictureBuffer + static_cast<size_t>(height - 1 - i) * stride;
      std::memcpy(to, pixels + static_cast<size_t>(i) * width * 3, static_cast<size_t>(width) * 3);
      std::memset(to + width * 3, 0, static_cast<size_t>(stride - width * 3));
    }
  }
  BITMAPINFOHEADER source = {};
  source.biSize = sizeof source;
  source.biPlanes = 1;
  source.biBitCount = 24;
  source.biCompression = BI_RGB;
  if (fits) {
    source.biWidth = width;
    source.biHeight = height;
  } else {
    // Nothing that fits was loaded: the cleared buffer at the pane's size.
    source.biWidth = Width();
    source.biHeight = Height();
    std::memset(m_pPictureBuffer, 0, static_cast<size_t>(RowBytes(Width())) * Height());
  }
  source.biSizeImage = static_cast<DWORD>(source.biWidth * source.biHeight * 3);
  DrawDibDraw(m_hDrawDib, m_memDC.GetSafeHdc(), 0, 0, Width(), Height(), &source, m_pPictureBuffer, 0, 0,
              source.biWidth, source.biHeight, 0);

  auto area = Area();
  if (m_nQueryType == 0 && area) {
    const HDC dc = m_memDC.GetSafeHdc();
    for (int column = 0; column < kColumns; ++column) {
      for (int row = 0; row < kRows; ++row) {
        // A reference into the motion page's grid: drawing a cell of value 2 tints it red and sets
        // it back to 1, so the next Render shows it green.
        uint8_t& cell = area[row][column];
        if (cell != 1 && cell != 2) continue;
        const bool changed = cell == 2;
        if (changed) cell = 1;  // a change shows once
        for (int y = row * m_nCellHeight; y < (row + 1) * m_nCellHeight; ++y) {
          for (int x = column * m_nCellWidth; x < (column + 1) * m_nCellWidth; ++x) {
            // Only every other pixel is tinted, in a checkerboard, so the picture stays visible
            // through the cells.
            if (((x + y) & 1) == 0) continue;
            const COLORREF c = GetPixel(dc, x, y);
            int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            if (changed)
              r = std::min(r + 100, 255);
            else
              g = std::min(g + 100, 255);
            SetPixelV(dc, x, y, RGB(r, g, b));
          }
        }
      }
    }
  }

  if (!GetSafeHwnd() || !m_pDibBits) return;
  CDC* dc = GetDC();
  if (!dc) return;
  DrawDibDraw(m_hDrawDib, dc->GetSafeHdc(), 0, 0, Width(), Height(), &m_bmiView, m_pDibBits, 0, 0, Width(), Height(),
              0);
  ReleaseDC(dc);
}

// The flag is dropped before Render, which would otherwise copy m_picture over the cleared buffer
// again.
void CQueryImageView::ClearPicture() {
  if (m_pPictureBuffer) std::memset(m_pPictureBuffer, 0, kBufferBytes);
  m_bHasPicture = 0;
  Render();
}

// Points on the far edge pass the first test but are refused by the last: in a pane 320 wide, x =
// 320 gives column 40. The outputs may be written even when the result is false. A pane narrower
// than 40 pixels or lower than 30 has cell size 0, which is caught before the division.
bool CQueryImageView::CellOf(POINT point, int& column, int& row) const {
  if (point.x < 0 || point.x > Width() || point.y < 0 || point.y > Height()) return false;
  if (m_nCellWidth <= 0 || m_nCellHeight <= 0) return false;
  column = point.x / m_nCellWidth;
  row = point.y / m_nCellHeight;
  return column <= kColumns - 1 && row <= kRows - 1;
}

void CQueryImageView::SetCell(int column, int row, uint8_t value) {
  auto area = Area();
  if (!area || column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
  // An unchanged cell causes no repaint, which matters while the pen is dragged across the same
  // cell.
  if (area[row][column] == value) return;
  area[row][column] = value;
  if (GetSafeHwnd()) {
    const RECT r = {column * m_nCellWidth, row * m_nCellHeight, (column + 1) * m_nCellWidth,
                    (row + 1) * m_nCellHeight};
    InvalidateRect(&r, FALSE);
  }
}

// Spreads to the four side neighbours only, through every cell that differs from `value`. Cells
// already holding `value` are the border, and an outline that touches only at corners, as
// LineCells draws on a slant, still holds the fill in.
void CQueryImageView::FloodFillCells(int column, int row, uint8_t value) {
  auto area = Area();
  if (!area || column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
  // Every cell takes the value before its neighbours are looked at and a
  // neighbour is entered only while it differs: at most 1,200 levels deep.
  SetCell(column, row, value);
  if (column > 0 && area[row][column - 1] != value) FloodFillCells(column - 1, row, value);
  if (column < kColumns - 1 && area[row][column + 1] != value) FloodFillCells(column + 1, row, value);
  if (row > 0 && area[row - 1][column] != value) FloodFillCells(column, row - 1, value);
  if (row < kRows - 1 && area[row + 1][column] != value) FloodFillCells(column, row + 1, value);
}

// Bresenham's line over cells: one step a turn along the longer axis, with `error` deciding when
// to step along the shorter. From (0,0) to (4,2) it sets (0,0), (1,1), (2,1), (3,2) and (4,2). If
// either end has no cell, nothing is drawn.
void CQueryImageView::LineCells(POINT from, POINT to, uint8_t value) {
  int c0, r0, c1, r1;
  if (!CellOf(from, c0, r0) || !CellOf(to, c1, r1)) return;
  const int dx = c1 - c0, dy = r1 - r0;
  const int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
  const int sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const bool columns = ax >= ay;
  const int major = columns ? ax : ay, minor = columns ? ay : ax;
  int error = 2 * minor - major;
  int c = c0, r = r0;
  for (int i = 0; i < major; ++i) {
    SetCell(c, r, value);
    while (error >= 0) {
      if (columns)
        r += sy;
      else
        c += sx;
      error -= 2 * major;
    }
    if (columns)
      c += sx;
    else
      r += sy;
    error += 2 * minor;
  }
  // The loop stops short of the end cell. When both ends share a cell the loop does not run at
  // all, and this sets that one cell.
  SetCell(c1, r1, value);
}

// Expects left <= right and top <= bottom, as OnMouseMove builds its rectangles. Both corner cells
// are included: with 8-pixel cells, (10,10) to (30,20) fills columns 1 to 3 and rows 1 to 2. Cells
// are written directly so that one invalidation serves them all.
void CQueryImageView::FillRectCells(const RECT& rect, uint8_t value) {
  auto area = Area();
  int c0, r0, c1, r1;
  if (!area || !CellOf({rect.left, rect.top}, c0, r0) || !CellOf({rect.right, rect.bottom}, c1, r1)) return;
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) area[r][c] = value;
  if (GetSafeHwnd()) {
    const RECT r = {c0 * m_nCellWidth, r0 * m_nCellHeight, (c1 + 1) * m_nCellWidth, (r1 + 1) * m_nCellHeight};
    InvalidateRect(&r, FALSE);
  }
}

void CQueryImageView::DrawRubberLine(POINT from, POINT to) {
  CDC* dc = GetDC();
  if (!dc) return;
  // R2_NOT inverts the pixels on the window itself, so drawing the same line a second time removes
  // it.
  const int old = dc->SetROP2(R2_NOT);
  MoveToEx(dc->GetSafeHdc(), from.x, from.y, nullptr);
  LineTo(dc->GetSafeHdc(), to.x, to.y);
  dc->SetROP2(old);
  ReleaseDC(dc);
}

void CQueryImageView::DrawRubberRect(const RECT& rect) {
  CDC* dc = GetDC();
  if (!dc) return;
  const int old = dc->SetROP2(R2_NOT);
  // The null brush keeps the interior from being drawn; only the outline is inverted.
  const HGDIOBJ brush = SelectObject(dc->GetSafeHdc(), GetStockObject(NULL_BRUSH));
  Rectangle(dc->GetSafeHdc(), rect.left, rect.top, rect.right, rect.bottom);
  SelectObject(dc->GetSafeHdc(), brush);
  dc->SetROP2(old);
  ReleaseDC(dc);
}

void CQueryImageView::OnLButtonDown(UINT, CPoint point) {
  if (m_nQueryType != 0 || !m_pMotionDlg) return;
  const uint8_t value = m_pMotionDlg->m_bDrawMode != 0 ? 1 : 0;
  int column, row;
  switch (m_pMotionDlg->m_nTool) {
    case CMotionDlg::kPen:
      if (CellOf(point, column, row)) SetCell(column, row, value);
      break;
    case CMotionDlg::kLine:
    case CMotionDlg::kRectangle:
      m_bRubberShown = 0;
      m_nRubberSlot = 0;
      m_ptDragStart = point;
      m_bDragging = 1;
      // With the mouse captured, moves and the button release still arrive when the pointer leaves
      // the pane.
      SetCapture();
      break;
    case CMotionDlg::kFill:
      if (CellOf(point, column, row)) FloodFillCells(column, row, value);
      break;
    default:
      break;
  }
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_QUERY_PAGE_CHANGED, 0, 0);
}

void CQueryImageView::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_nQueryType != 0 || !m_pMotionDlg) return;
  const int tool = m_pMotionDlg->m_nTool;
  if (tool == CMotionDlg::kPen) {
    int column, row;
    if ((nFlags & (MK_LBUTTON | MK_RBUTTON)) && CellOf(point, column, row))
      SetCell(column, row, m_pMotionDlg->m_bDrawMode != 0 ? 1 : 0);
    return;
  }
  if ((tool != CMotionDlg::kLine && tool != CMotionDlg::kRectangle) || !m_bDragging) return;
  // Captured moves can lie outside the pane; in one 320 wide, x = 400 becomes 319.
  POINT p = {std::clamp<LONG>(point.x, 0, Width() - 1), std::clamp<LONG>(point.y, 0, Height() - 1)};
  // m_nRubberSlot is the slot to write next and the other holds the outline now on screen. The
  // first move draws slot 0; the second writes slot 1, erases slot 0 and draws slot 1.
  const int slot = m_nRubberSlot, other = 1 - m_nRubberSlot;
  if (tool == CMotionDlg::kLine) {
    m_ptRubberEnd[slot] = p;
    if (m_bRubberShown) DrawRubberLine(m_ptDragStart, m_ptRubberEnd[other]);
    DrawRubberLine(m_ptDragStart, p);
  } else {
    m_rcRubber[slot] = {std::min(m_ptDragStart.x, p.x), std::min(m_ptDragStart.y, p.y),
                        std::max(m_ptDragStart.x, p.x), std::max(m_ptDragStart.y, p.y)};
    if (m_bRubberShown) DrawRubberRect(m_rcRubber[other]);
    DrawRubberRect(m_rcRubber[slot]);
  }
  m_bRubberShown = 1;
  m_nRubberSlot = other;
}

// A press and release without a move leaves m_bRubberShown at 0 and changes no cell. Otherwise the
// last outline is erased before the cells are written, and the slot last drawn is the one
// m_nRubberSlot does not name.
void CQueryImageView::OnLButtonUp(UINT, CPoint) {
  if (m_nQueryType != 0 || !m_pMotionDlg || !m_bDragging) return;
  const uint8_t value = m_pMotionDlg->m_bDrawMode != 0 ? 1 : 0;
  if (m_bRubberShown) {
    const int last = 1 - m_nRubberSlot;
    if (m_pMotionDlg->m_nTool == CMotionDlg::kLine) {
      DrawRubberLine(m_ptDragStart, m_ptRubberEnd[last]);
      LineCells(m_ptDragStart, m_ptRubberEnd[last], value);
    } else {
      DrawRubberRect(m_rcRubber[last]);
      FillRectCells(m_rcRubber[last], value);
    }
  }
  m_bDragging = 0;
  ReleaseCapture();
}
