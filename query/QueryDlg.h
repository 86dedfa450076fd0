// The query dialog. Placeholder until the queries land: the main window
// holds it by value and sets its time range.
#pragma once

#include <afxwin.h>

#include <ctime>

class CQueryDlg : public CDialog {
 public:
  enum { IDD = 0x456 };
  CQueryDlg() : CDialog(IDD, nullptr) {}

  // The range start becomes `from`; the range end and the third date-time
  // value become `to`.
  void SetTimeRange(time_t from, time_t to) {
    m_rangeStart = from;
    m_rangeEnd = to;
    m_thirdTime = to;
  }
  // Both ends belong to the range.
  bool IsInRange(time_t t) const { return m_rangeStart <= t && t <= m_rangeEnd; }

  time_t m_rangeStart = 0;
  time_t m_rangeEnd = 0;
  time_t m_thirdTime = 0;
};
