// The dialog behind GOTO: one of the recorded days of the open source from
// a drop-down list and a time of day from a picker. After OK, m_time is the
// chosen day at the picked time (local time); after Cancel it is unchanged.
// When the day of m_time is not among the recorded days only Cancel can be
// used.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "idatetime.h"

class CGoToDlg : public CDialog {
 public:
  enum { IDD = 1107 };
  enum : int { kIdLabel = 3900, kIdDays = 3901, kIdTime = 3902 };
  enum : UINT { kIdsTitle = 3950, kIdsLabel = 3951, kIdsOk = 9000, kIdsCancel = 9001 };

  CGoToDlg();
  ~CGoToDlg() override;

  // In: the moment shown first (its day selects the list entry, its time
  // sets the picker). Out after OK: the chosen day at the picked time.
  IDateTime m_time;
  // The search core's recorded days (local starts, ascending); not owned,
  // read once while the dialog opens.
  const CList<LONG, LONG>* m_pDateList = nullptr;
  CComboBox m_cbDate;
  CDateTimeCtrl m_dtTime;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
