// The record list of the time table: an owner-drawn list box with one row
// of recording bars per camera (plus the audio row and a blank row), the hour
// grid and the red time cursor at the play position. Pressing puts the
// cursor under the pointer and plays from there, dragging moves it (scrolling
// the day while the pointer is beyond the list's sides) and the release
// settles it. The list also holds the time cursor, whose date is the shown
// day.
#pragma once

#include <afxwin.h>

#include "controls/TimeScale.h"
#include "idatetime.h"

class CRecList;

// The time table as its children (the record list and the time bar) see it.
// The panel is the parent window given to their Create.
class ITimeTablePanel {
 public:
  virtual ~ITimeTablePanel() = default;
  virtual CTimeScale& TimeScale() = 0;
  // The record list, whose cursor holds the shown day.
  virtual CRecList& RecList() = 0;
  virtual void PlayFromCursor(int mode) = 0;
  virtual void SetDate(const IDateTime& day) = 0;
  virtual void ShowSelectedCameraOnly() = 0;
  virtual void CycleZoom() = 0;
  virtual void ShowClockTime(const IDateTime& t) = 0;
  virtual void ShowClockMarker(int index) = 0;
  // The main window has an image of the current camera on display.
  virtual bool HasImage() = 0;
  // The owner's window, which takes the keyboard focus over the list.
  virtual CWnd* FocusWindow() = 0;
};

constexpr UINT kRecListTimer = 100;

class CRecList : public CListBox {
 public:
  CRecList();
  ~CRecList() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

  void SetCursorTime(const IDateTime& t);
  void SetCursorIndex(int index);
  // Ends a drag in progress (the day it moved in is gone): no auto-scroll,
  // the mouse released.
  void CancelDrag();

  ITimeTablePanel* m_pTimeTable = nullptr;
  IDateTime m_cursorTime;
  int m_nCursorIndex = -1;
  bool m_recorded[33] = {};
  CPen m_gridPen;
  CPen m_cursorPen;
  COLORREF m_typeColours[11][2] = {};
  bool m_bDragging = false;
  POINT m_ptPress{0, 0};
  POINT m_ptLast{0, 0};

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  DECLARE_MESSAGE_MAP()

 private:
  // Paints one row's background, grid and bars within `span`.
  void DrawRecordBars(CDC* dc, int value, const RECT& span, bool selected);
  // Repaints the four visible rows within the columns of `r`.
  void RepaintVisibleRows(CDC* dc, RECT r);
  // The map byte of minute (or position) m of row `value`; 0 outside the map.
  int MapByte(int value, int m) const;
  void EndDrag();
  bool TimeLapse() const;
};
