// The query dialog. Placeholder until the queries land: the main window
// holds it by value and sets its time range.
#pragma once

#include "searchcore/ISearchCore.h"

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

  // What the playback handlers ask of the dialog; nothing until it lands.
  int GetSelectedCamera() const { return -1; }
  time_t GetSelectedTime() const { return -1; }
  void EndImageQuery() { m_bImageQuery = false; }
  void ClearImageQueryFlag() { m_bImageQuery = false; }
  void ShowTransaction(const searchcore::OSDData*, bool) { m_bShowTransactionOnce = 0; }
  bool MatchTextInQuery(const searchcore::OSDData*) { return false; }
  bool AddResult(int, time_t, int) { return false; }
  bool AddImageQueryHit(time_t, const BYTE*, int, int, const searchcore::OSDData*) { return false; }
  void SetQueryImage(int, const BYTE*, int, int, time_t, int) { m_bImageQuery = false; }
  void ClearResults() {}
  bool m_bImageQuery = false;
  BYTE m_bQueryRunning = 0;
  BYTE m_bFindAll = 0;
  BYTE m_bStopped = 0;
  BYTE m_bSkipTextInOnce = 0;
  BYTE m_bShowTransactionOnce = 0;
  time_t m_rangeStart = 0;
  time_t m_rangeEnd = 0;
  time_t m_thirdTime = 0;
};
