/*
 * Edits the list of criteria names between two list controls, one with the saved queries and one
 * with the names chosen from them. OnInitDialog fills both from the files; after that the criteria
 * control itself holds the list, and OnAdd and OnRemove change only its rows and their count. OnOK
 * reads the rows back from top to bottom and writes them, so row order becomes file order.
 */
#include "query/TransactionQueryCriteriaDlg.h"

#include <vector>

#include "query/QueryStrings.h"
#include "query/TextInQueryFiles.h"

namespace {
constexpr UINT kIdsTitle = 0x1f41, kIdsOk = 0x2328, kIdsCancel = 0x2329, kIdsQueries = 0x1b63, kIdsCriteria = 0x1b6e;

// Returns the first selected row, or -1 when none is selected or the row is not below the count.
int SelectedRow(const CListCtrl& list, int count) {
  const int row = list.GetNextItem(-1, LVNI_SELECTED);
  return row >= 0 && row < count ? row : -1;
}
}  // namespace

BEGIN_MESSAGE_MAP(CTransactionQueryCriteriaDlg, CDialog)
ON_BN_CLICKED(CTransactionQueryCriteriaDlg::kIdAdd, OnAdd)
ON_BN_CLICKED(CTransactionQueryCriteriaDlg::kIdRemove, OnRemove)
END_MESSAGE_MAP()

CTransactionQueryCriteriaDlg::CTransactionQueryCriteriaDlg() : CDialog(IDD, nullptr) {}

void CTransactionQueryCriteriaDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdCriteria, m_criteriaList);
  DDX_Control(pDX, kIdQueries, m_queryList);
}

BOOL CTransactionQueryCriteriaDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_queryList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_criteriaList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  SetWindowText(QueryString(kIdsTitle));
  SetDlgItemText(IDOK, QueryString(kIdsOk));
  SetDlgItemText(IDCANCEL, QueryString(kIdsCancel));
  m_queryList.InsertColumn(0, QueryString(kIdsQueries), LVCFMT_LEFT, 280);
  m_criteriaList.InsertColumn(0, QueryString(kIdsCriteria), LVCFMT_LEFT, 280);

  textin::QueryBook book;
  book.Load();
  m_nQueryCount = 0;
  for (const CString& name : book.Names()) m_queryList.InsertItem(m_nQueryCount++, name);
  // Names without a saved query are left out here, so OK also drops them from the file: with "A"
  // and "B" listed but only "A" saved, the dialog shows and writes "A".
  const textin::CriteriaRead read = textin::ReadCriteria(book);
  m_nCriteriaCount = 0;
  for (const CString& name : read.names) m_criteriaList.InsertItem(m_nCriteriaCount++, name);
  if (read.damaged)
    MessageBox("Criteria information is damaged: the names read before the damage are kept", nullptr, MB_OK);
  return TRUE;
}

void CTransactionQueryCriteriaDlg::OnAdd() {
  const int row = SelectedRow(m_queryList, m_nQueryCount);
  if (row < 0) return;
  // The scheduled query keeps 100 names: a 101st is refused.
  if (m_nCriteriaCount >= textin::kMaxCriteria) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  // Adds at the end: with 3 criteria the name becomes row 3 and the count 4. A name already listed
  // may be added again.
  m_criteriaList.InsertItem(m_nCriteriaCount++, m_queryList.GetItemText(row, 0));
}

void CTransactionQueryCriteriaDlg::OnRemove() {
  const int row = SelectedRow(m_criteriaList, m_nCriteriaCount);
  if (row < 0) return;
  m_criteriaList.DeleteItem(row);
  // The count must follow the rows, since SelectedRow and the loop in OnOK rely on it.
  --m_nCriteriaCount;
}

void CTransactionQueryCriteriaDlg::OnOK() {
  std::vector<CString> names;
  for (int i = 0; i < m_nCriteriaCount; ++i) names.push_back(m_criteriaList.GetItemText(i, 0));
  if (!textin::WriteCriteria(names)) {
    MessageBox("Criteria information can not be saved", nullptr, MB_OK);
    return;  // stays open: the list is kept for another try or cancel
  }
  EndDialog(IDOK);
}
