// The calendar panel: one month as 6 x 7 day buttons, the days on which the
// open source holds recordings enabled and coloured, PREV and NEXT stepping
// to the neighbouring months that hold recordings, and the day the user
// picks posted to the parent (WM_GOTO_POSITION, wParam 2, the day's local
// start). The recorded days are the search core's date list.
//
// Day values are 32-bit time values of the local start of the day; months
// that cannot be expressed in them (before 1970, after 2037) show a title
// and no days.
#pragma once

#include <afxwin.h>

#include "controls/ORNO_Button.h"
#include "program_base/MainWindowMessages.h"
#include "controls/TransparentWnd.h"

class CDayButton : public CButton {
 public:
  CDayButton() = default;
  ~CDayButton() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id, int column);

  // The day's local start; > 0 shows its day of month ("%2d"), else nothing.
  void SetDay(LONG day);
  // Enables the button exactly for a recorded day.
  void SetRecorded(bool recorded);

  // The face and outline colours the button is drawn with now.
  void LookColours(bool pressed, COLORREF& face, COLORREF& outline) const;

  LONG m_day = -1;
  int m_column = -1;
  bool m_bRecorded = false;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};

class CCalendar : public CTransparentWnd {
 public:
  static constexpr int kCells = 42;
  static constexpr UINT kIdPrev = 91, kIdNext = 92, kIdSelector = 110, kIdFirstDay = 500;

  CCalendar();
  ~CCalendar() override;

  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

  // Shows month (1..12) of year; day >= 1 marks a recorded day selected
  // without telling the parent, 0 selects nothing, -1 chooses the last
  // recorded day as a click would.
  void SetDate(int month, int day, int year);
  void ClearDays();
  CDayButton* FindDayButton(LONG day);
  bool MonthHasRecordings(int year, int month) const;
  // The title text ("%d-%2d"); empty while nothing is shown.
  CString TitleText() const;

  CORNO_Button m_btnPrevMonth;
  CORNO_Button m_btnNextMonth;
  CORNO_Button m_btnSelector;
  CDayButton* m_pDayButtons;
  CFont m_font;
  int m_nYear = 0;
  int m_nMonth = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnPrevMonth();
  afx_msg void OnNextMonth();
  afx_msg void OnSelector();
  afx_msg void OnDayButton(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutMonth();
  void UpdateMonthButtons();
  void MarkRecordedDays();
  void StepMonth(int direction);
  void ChooseCell(int index);
};

// The day last chosen in the calendar; -1 for none.
extern LONG g_selectedDay;
