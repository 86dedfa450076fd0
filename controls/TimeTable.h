// The time table: the playback navigation panel of the main window. For the
// shown day it puts side by side the clock of the play position, the hour
// scale, the camera list and the record list with one row of recording bars
// per camera, with row buttons UP and DOWN, scroll buttons LEFT and RIGHT,
// the TIME slider and, in some editions, eight camera-group buttons.
//
// The panel owns the time scale both views draw through, keeps the selected
// camera row identical in both lists, marks the rows that have recordings on
// the shown day and starts playback at the record list's time cursor. It
// tells its parent of a chosen camera (WM_CAMERA_SELECTED) and of the solo
// camera (WM_SOLO_CAMERA) by sending.
//
// In the docked-panel edition the panel, the calendar and the REFRESH and
// GOTO buttons live on CTimeTableDlg, a dialog the user drags around, which
// relays their messages to the main window.
#pragma once

#include <afxwin.h>

#include "controls/CamList.h"
#include "controls/ORNO_Button.h"
#include "controls/ORNO_Slider.h"
#include "program_base/MainWindowMessages.h"
#include "controls/RecList.h"
#include "controls/TimeBar.h"
#include "controls/TimeScale.h"
#include "controls/TransparentWnd.h"
#include "idatetime.h"

class CTimeTable : public CWnd, public ITimeTablePanel, public ITimeScaleViews {
 public:
  // Control ids of the children.
  static constexpr UINT kIdClock = 81, kIdTimeBar = 82, kIdCamList = 83, kIdRecList = 84;
  static constexpr UINT kIdUp = 85, kIdDown = 86, kIdLeft = 87, kIdRight = 88, kIdSlider = 89;
  static constexpr UINT kIdFirstGroup = 200;
  static constexpr int kRows = CCamList::kMaxRows;

  CTimeTable();
  ~CTimeTable() override;

  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

  // Selects the row in the camera list and handles it as the user's click.
  void SelectCamera(int row);
  // Puts both lists on `row` (-1 none) when the camera list is elsewhere;
  // nothing else happens.
  void SetCurSel(int row);
  int GetSelectedCamera() const;
  // Back to no source: no row, no solo camera, no titles, no day.
  void Reset();
  // Shows the day of `day` and moves the time cursor there (not while the
  // user drags it within the same day).
  void SetDate(const IDateTime& day) override;
  // The time-lapse edition's cursor: a position index.
  void UpdateCursor(int index);
  // Lets the search core deliver only the selected camera (not in the
  // display's one-tile mode).
  void ShowSelectedCameraOnly() override;
  // Asks the search core to play from the time cursor.
  void PlayFromCursor(int mode) override;
  void SetPlayArgument(int value) { m_nPlayArgument = value; }
  // Marks the rows with recordings on the shown day from the core's day map
  // and hands the marks to both lists.
  void UpdateRecordedCameras();
  void ClearSoloCamera();
  // With a capture-card source, remembers the selected camera row.
  void RememberCardCamera();
  // The clock shows `day` (editions with the table clock).
  void SetClockDate(const IDateTime& day);

  int TimeToX(const IDateTime& t) const { return m_scale.TimeToX(t); }
  void XToTime(int x, IDateTime& out) const { out = m_scale.XToTime(x, m_recList.m_cursorTime); }
  int IndexToX(int index) const { return m_scale.IndexToX(index); }
  int XToIndex(int x) const { return m_scale.XToIndex(x); }
  int ScrollBy(int n) { return m_scale.ScrollBy(n); }
  int ScrollBackBy(int n) { return m_scale.ScrollBackBy(n); }
  int ScrollTimeTo(const IDateTime& t, int x) { return m_scale.ScrollTimeTo(t, x); }
  int ScrollIndexTo(int index, int x) { return m_scale.ScrollIndexTo(index, x); }
  void CycleZoom() override;
  void ShowClockTime(const IDateTime& t) override;
  void ShowClockMarker(int index) override;

  // What the record list and the time bar ask of their panel.
  CTimeScale& TimeScale() override { return m_scale; }
  CRecList& RecList() override { return m_recList; }
  bool HasImage() override;
  CWnd* FocusWindow() override { return this; }

  CSearchClock m_clock;
  CTimeBar m_timeBar;
  CCamList m_camList;
  CRecList m_recList;
  CORNO_Button m_btnUp, m_btnDown, m_btnLeft, m_btnRight;
  CORNO_Slider m_slider;
  CORNO_Button m_btnGroup[8];
  bool m_bRowHeld = false;
  bool m_recorded[kRows] = {};
  // Range (the day's width in pixels) and scroll offset.
  CTimeScale m_scale;
  bool m_bMouseDown = false;
  int m_nSoloCamera = -1;
  int m_nPlayArgument = 0;
  // The row remembered for a capture-card source; -1 none.
  int m_nCardCamera = -1;
  // The one cursor of the panel is the record list's: its time, and its
  // position index in the time-lapse edition.
  const IDateTime& m_cursorTime;
  int& m_nTimeLapsePos;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnRowUp();
  afx_msg void OnRowDown();
  afx_msg void OnScrollLeft();
  afx_msg void OnScrollRight();
  afx_msg void OnCamListSelChange();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg LRESULT OnSliderPos(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCameraGroup(UINT id);
  DECLARE_MESSAGE_MAP()

  // ITimeScaleViews
  void RepaintScaleViews() override;
  void SetSliderPos(int pos) override;
  void SetSliderRange(int range) override;
  void RepaintPanel(bool erase) override;

 private:
  void RowUp(int repeatCount);
  void RowDown(int repeatCount);
  void PostRowScroll(WPARAM code);
  void Forward(UINT message, UINT flags, CPoint point);
  void SendToParent(UINT message, WPARAM wParam);
};

// The day and time the time table's cursor stands at.
void GetItemDateTime(const CTimeTable& table, IDateTime& out);

// The draggable dialog of the docked-panel edition; its see-through
// children take their background from it.
class CTimeTableDlg : public CDialog, public CSkinBackgroundSource {
 public:
  enum { IDD = 0x461 };

  CTimeTableDlg();
  ~CTimeTableDlg() override;

  CBitmap* GetSkinBackground() override { return &m_background; }

  CBitmap m_background;
  POINT m_dragOffset{0, 0};
  bool m_bDragging = false;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnGoto();
  afx_msg void OnRefresh();
  afx_msg LRESULT OnCameraSelected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDisableControls(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGotoPosition(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSoloCamera(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void PaintBackground(CDC& dc);
};
