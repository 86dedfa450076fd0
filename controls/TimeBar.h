// The hour scale above the record list and the clocks of the play position.
// Both are see-through windows over the skin. The scale's labels come from
// the time table's mapping alone; the clocks format through ITime, so they
// follow the date and time format the user chose.
#pragma once

#include <afxwin.h>

#include <vector>

#include "ITime.h"
#include "program_base/MainWindowMessages.h"
#include "controls/RecList.h"
#include "controls/TransparentWnd.h"

// One label of the hour scale: its tick at column x, its text right of it;
// `date` is set on the hour labels, above which the day's date is repeated.
struct TimeBarLabel {
  int x;
  CString text;
  bool date;
};

// The labels from the hour at or left of column 0 up to `width`: every hour,
// and with `zoomLabels` the half hours at 4 pixels a minute (entry 88) or the
// ten minutes at twice that. Empty when `day` is not valid.
std::vector<TimeBarLabel> TimeBarLabels(const CTimeScale& scale, const IDateTime& day, int width, bool zoomLabels);
// Time-lapse data: position numbers every 60 positions, the first one step at
// or left of column 0. Empty when `cursorIndex` is negative.
std::vector<TimeBarLabel> TimeLapseLabels(const CTimeScale& scale, int cursorIndex, int width);

class CTimeBar : public CTransparentWnd {
 public:
  virtual BOOL Create(const RECT& rect, CWnd* owner, UINT id);

  CBitmap m_marker;
  CFont m_dateFont;
  CFont m_hourFont;
  ITimeTablePanel* m_pOwner = nullptr;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// Where a clock puts its two lines: DrawText alignment flags (0 = not
// drawn) and the font of the time line.
struct ClockPlacement {
  UINT timeFormat;
  UINT dateFormat;
  bool timeInDateFont;
};
ClockPlacement PlaceClock(bool timeOnly, bool oneLine, const CString& timeText);

class CSearchClock : public CTransparentWnd {
 public:
  virtual BOOL Create(int kind, const RECT& rect, CWnd* parent, UINT id);
  // Repaints (without erasing) only when the second shown changes.
  void SetTime(const IDateTime& t);
  void SetMarker(int index);

  CFont m_timeFont;
  CFont m_dateFont;
  ITime m_time;
  int m_nKind = 0;
  int m_nMarker = -1;
  bool m_bTimeOnly = false;
  bool m_bOneLine = false;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

