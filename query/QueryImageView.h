// The picture pane of the query dialog: the picture last loaded, stretched
// over the pane, and on the motion page the search area as a 40 x 30 grid of
// tinted cells that the user paints with the mouse.
#pragma once

#include <afxwin.h>
#include <vfw.h>

#include <cstdint>
#include <vector>

#include "searchcore/CORNO_Image.h"

class CMotionDlg;

class CQueryImageView : public CWnd {
 public:
  static constexpr int kColumns = 40, kRows = 30;
  // The largest picture shown: 1920 x 1200 pixels of 24 bits.
  static constexpr int kMaxWidth = 1920, kMaxHeight = 1200;
  static constexpr size_t kBufferBytes = 6912000;

  CQueryImageView();
  ~CQueryImageView() override;

  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Draws the picture and the cells into the window.
  void Render();
  // Black pane; the cells stay.
  void ClearPicture();

  // Whether a picture of this size is shown (larger ones leave the pane black).
  static bool Fits(int width, int height);
  // Bytes of one buffer row: 3 x width rounded up to four, as a DIB's rows are.
  static int RowBytes(int width) { return (width * 3 + 3) & ~3; }

  // Cell operations on the motion page's area grid (values 0 and 1 written).
  void SetCell(int column, int row, uint8_t value);
  void FloodFillCells(int column, int row, uint8_t value);
  void LineCells(POINT from, POINT to, uint8_t value);
  void FillRectCells(const RECT& rect, uint8_t value);
  // The cell of a point in view pixels; false when it has none.
  bool CellOf(POINT point, int& column, int& row) const;

  RECT m_rcView = {};
  CORNO_Image m_picture;
  int32_t m_nQueryType = 0;
  uint8_t m_bHasPicture = 0;
  HDRAWDIB m_hDrawDib = nullptr;
  CDC m_memDC;
  BITMAPINFOHEADER m_bmiView = {};
  HGDIOBJ m_pOldBitmap = nullptr;
  HBITMAP m_hDib = nullptr;
  BYTE* m_pDibBits = nullptr;
  BYTE* m_pPictureBuffer = nullptr;
  CMotionDlg* m_pMotionDlg = nullptr;
  POINT m_ptDragStart = {};
  int32_t m_bDragging = 0;
  int32_t m_bRubberShown = 0;
  int32_t m_nRubberSlot = 0;
  RECT m_rcRubber[2] = {};
  POINT m_ptRubberEnd[2] = {};
  int32_t m_nCellWidth = 8;
  int32_t m_nCellHeight = 8;

 protected:
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  // The right button paints like the left one.
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point) { OnLButtonUp(nFlags, point); }
  DECLARE_MESSAGE_MAP()

 private:
  uint8_t (*Area())[kColumns];
  void DrawRubberLine(POINT from, POINT to);
  void DrawRubberRect(const RECT& rect);
  int Width() const { return m_rcView.right - m_rcView.left; }
  int Height() const { return m_rcView.bottom - m_rcView.top; }
};
