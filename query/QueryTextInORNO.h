// The text-in page of the query dialog: five condition rows (text, operator,
// value) joined by links, the all-cameras and match-case switches and the
// eight column offsets, moved between the controls and a condition set.
#pragma once

#include <afxwin.h>

#include "query/ATQuerySetupDlg.h"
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
  // Stores the query on screen with `period` through the query-file dialog,
  // which names it and writes the file.
  void SaveQuery(int period);
  // Lets the user pick a stored query; its period goes to *period. The
  // conditions are shown again whether or not one was picked.
  void LoadQuery(int* period);

  // Where the scheduled query's set-up stores what it saves.
  AtqSettingsLink m_atqLink;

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
  afx_msg void OnAtqSetup();
  afx_msg void OnCriteria();
  DECLARE_MESSAGE_MAP()

 private:
  void SetRowStates();
  void NotifyParent();
  // While the page fills its own controls their change notes are not the
  // user's: the fill tells the parent once, at its end.
  bool m_bWriting = false;
};
