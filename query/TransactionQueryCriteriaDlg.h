// The criteria dialog: the ordered list of saved query names ("criteria.dat")
// that the scheduled text-in query runs, built from the names of the query
// file. OK writes the list; cancel leaves the file as it was.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

class CTransactionQueryCriteriaDlg : public CDialog {
 public:
  enum { IDD = 0x1F40 };
  static constexpr int kIdCriteria = 8100, kIdQueries = 8101, kIdAdd = 8102, kIdRemove = 8103;

  CTransactionQueryCriteriaDlg();

  CListCtrl m_criteriaList;
  CListCtrl m_queryList;
  int m_nQueryCount = 0;
  int m_nCriteriaCount = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnAdd();
  afx_msg void OnRemove();
  DECLARE_MESSAGE_MAP()
};
