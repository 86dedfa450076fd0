// CITimeFormatDlg: the time library's dialog in which the user picks the
// date format (0..5) and the clock (24 or 12 hours). Runs modally, normally
// without a parent; OK stores the choice (ITime::SetFormats) and returns
// IDOK, Cancel or Esc leaves the settings and returns IDCANCEL.
#pragma once

#include "afxwin.h"

class CITimeFormatDlg : public CDialog {
 public:
  static constexpr int kDateList = 1001;   // combo box of the six date formats
  static constexpr int kClock24 = 1002;    // radio: 24-hour clock
  static constexpr int kClock12 = 1003;    // radio: 12-hour clock
  static constexpr int kSample = 1004;     // the current time in the chosen formats

  explicit CITimeFormatDlg(CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  // The choice shown (read back after the run).
  int m_nDateFormat = 0;
  int m_nTimeFormat = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadChoice();
  void ShowSample();
};
