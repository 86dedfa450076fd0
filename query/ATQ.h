// The automatic text-in query: once a day the main window runs the stored
// text-in queries that the criteria list names, one step after the other,
// and collects the matching transactions in the transaction report. This
// one-pixel child window of the main window receives the run's messages and
// holds its state.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "idatetime.h"
#include "program_base/MainWindowMessages.h"
#include "query/TextInQuery.h"
#include "searchcore/ISearchCore.h"

// The main window to the runner: run. WM_ATQ_START and WM_ATQ_NEXT are the
// main window's.
constexpr UINT WM_ATQ_RUN = WM_USER + 1943;

class CATQ : public CWnd {
 public:
  static constexpr int kMaxSteps = 100;
  static constexpr UINT_PTR kTimerPause = 1;
  static constexpr UINT kPauseMs = 1000;

  CATQ();
  ~CATQ() override;

  void SetQueryString(const CString& text) { m_keyword = text; }
  void SetQueryPosition(const CString& text) { m_position = text; }
  // The name of the current step; empty before the first.
  CString GetQueryText() const;
  // The period of a stored query's preset, from the activation time.
  void SetPeriod(int32_t period);

  bool MatchTransaction(const searchcore::OSDData* osd);
  bool ExtractTotal(const searchcore::OSDData* osd, double& amount);

  // The earliest start allowed by the search limit, from `now`; false for a
  // fixed limit date that is no calendar date.
  bool StartTime(time_t now, time_t& start) const;

  afx_msg LRESULT OnStartRun(WPARAM, LPARAM);
  afx_msg LRESULT OnNextQuery(WPARAM, LPARAM);

  BYTE* m_pQueryBuffer = nullptr;
  bool m_bLimit = false;
  bool m_bLimitByDays = false;
  int32_t m_nLimitDays = 1;
  int32_t m_nLimitDate = 0;
  IDateTime m_from;
  IDateTime m_to;
  int64_t m_activation = 0;
  int32_t m_nSteps = 0;
  int32_t m_nNextStep = 0;
  int32_t m_stepRecord[kMaxSteps] = {};
  std::vector<CString> m_criteria;
  TextInConditions m_conditions;
  CString m_keyword = "total";
  CString m_position;

  // The names the playback handlers and their tests use.
  IDateTime& m_periodFrom = m_from;
  IDateTime& m_periodTo = m_to;
  CString& m_strQuery = m_keyword;
  CString& m_strPosition = m_position;

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  const TextInQueryRecord& StepRecord(int step) const;
  void ApplyStep();
  void EndRun();
  void PostToMain(UINT message, WPARAM wParam, LPARAM lParam);
  time_t m_nPendingStart = 0;
};
