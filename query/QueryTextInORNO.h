// The text-in page of the query dialog: five condition rows (text, operator,
// value) joined by links, the all-cameras and match-case switches and the
// eight column offsets, moved between the controls and a condition set.
#pragma once

#include <afxwin.h>

#include "query/TextInQuery.h"

class CQueryTextInORNO : public CDialog {
 public:
  enum { IDD = 0x463 };
  static constexpr int kIdText = 2214, kIdOp = 2219, kIdValue = 2224, kIdLink = 2229;
  static constexpr int kIdAllCameras = 2236, kIdMatchCase = 2237;
  static constexpr int kIdColumn = 7064;  // + 1 to 8
  static constexpr int kIdAtqSetup = 7073, kIdCriteria = 7074;

  CQueryTextInORNO();

  // Controls to the conditions (check boxes aside).
  void ReadControls();
  // Conditions to the controls, then the link rule.
  void WriteControls();
  // The check boxes to `allCameras` and `matchCase`.
  void ReadSwitches();
  void WriteSwitches();
  // The record a save stores: the conditions on screen and `period`; the
  // query-file dialog names it.
  void BuildSaveRecord(int period, TextInQueryRecord& record);
  // Takes a chosen record (when `chosen`), then shows the conditions; the
  // parent is told in every case.
  void ApplyLoaded(const TextInQueryRecord* chosen, int* period);

  TextInConditions m_conditions;
  CFont m_font;
  CFont m_smallFont;
  CFont m_labelFont;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnConditionChange();
  afx_msg void OnConditionChangeRange(UINT) { OnConditionChange(); }
  afx_msg void OnLinkChange();
  afx_msg void OnLinkChangeRange(UINT) { OnLinkChange(); }
  DECLARE_MESSAGE_MAP()

 private:
  void SetRowStates();
  void NotifyParent();
};
