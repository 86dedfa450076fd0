/*
 * Keeps the text-in condition page and its condition set in step. OnInitDialog fills the list
 * boxes and shows the stored conditions; later edits reach OnConditionChange or OnLinkChange,
 * which tell the parent window. The rows, links and columns travel through ReadControls and
 * WriteControls, the two check boxes through DoDataExchange, so a full transfer takes both paths.
 * Saving reads the screen first, loading writes it last. m_bWriting mutes the handlers while the
 * page fills itself.
 */
#include "query/QueryTextInORNO.h"
#include "query/QueryMessages.h"
#include "query/QueryStrings.h"

#include <afxcmn.h>

#include <cstdlib>
#include <cstring>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "query/TextInQueryIODlg.h"
#include "query/TransactionQueryCriteriaDlg.h"

namespace {
constexpr int kRows = TextInQueryRecord::kRows;

}  // namespace

// Links have a handler of their own because they also enable or disable rows; the texts, values,
// columns, operators and check boxes only report a change.
BEGIN_MESSAGE_MAP(CQueryTextInORNO, CDialog)
ON_CONTROL_RANGE(EN_CHANGE, 2214, 2218, OnConditionChangeRange)
ON_CONTROL_RANGE(EN_CHANGE, 2224, 2228, OnConditionChangeRange)
ON_CONTROL_RANGE(EN_CHANGE, 7065, 7072, OnConditionChangeRange)
ON_CONTROL_RANGE(CBN_SELCHANGE, 2219, 2223, OnConditionChangeRange)
ON_CONTROL_RANGE(BN_CLICKED, 2236, 2237, OnConditionChangeRange)
ON_CONTROL_RANGE(CBN_SELCHANGE, 2229, 2232, OnLinkChangeRange)
ON_BN_CLICKED(CQueryTextInORNO::kIdAtqSetup, OnAtqSetup)
ON_BN_CLICKED(CQueryTextInORNO::kIdCriteria, OnCriteria)
END_MESSAGE_MAP()

CQueryTextInORNO::CQueryTextInORNO() : CDialog(IDD, nullptr) {
  if (g_languageId == 6) m_font.CreatePointFont(95, "Arial");
}

void CQueryTextInORNO::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // DDX_Check works on int, so the flags pass through locals. When the controls are being written
  // the locals come back unchanged, and storing them again alters nothing.
  int all = m_conditions.allCameras ? 1 : 0, match = m_conditions.matchCase ? 1 : 0;
  DDX_Check(pDX, kIdAllCameras, all);
  DDX_Check(pDX, kIdMatchCase, match);
  m_conditions.allCameras = all;
  m_conditions.matchCase = match;
}

void CQueryTextInORNO::ReadSwitches() {
  if (GetSafeHwnd()) UpdateData(TRUE);
}

void CQueryTextInORNO::WriteSwitches() {
  if (!GetSafeHwnd()) return;
  m_bWriting = true;
  UpdateData(FALSE);
  m_bWriting = false;
}

BOOL CQueryTextInORNO::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(2211, QueryString(0x8b9));
  const CString compare = QueryString(0x8ba);
  SetDlgItemText(2212, compare);
  if (compare.GetLength() > 8) {
    if (!m_smallFont.GetSafeHandle()) m_smallFont.CreatePointFont(85, "Arial");
    if (CWnd* label = GetDlgItem(2212)) label->SetFont(&m_smallFont, TRUE);
  }
  SetDlgItemText(2213, QueryString(0x8bb));
  SetDlgItemText(7063, QueryString(0x1b98));
  SetDlgItemText(kIdAllCameras, QueryString(0x8be));
  SetDlgItemText(kIdMatchCase, QueryString(0x8bf));
  SetDlgItemText(kIdCriteria, QueryString(0x1b6f));
  SetDlgItemText(kIdAtqSetup, QueryString(0x1b70));
  if (g_languageId == 6) {
    if (!m_labelFont.GetSafeHandle()) m_labelFont.CreatePointFont(90, "Arial");
    if (CWnd* label = GetDlgItem(7063)) label->SetFont(&m_labelFont, TRUE);
    if (CWnd* label = GetDlgItem(2213); label && m_font.GetSafeHandle()) label->SetFont(&m_font, TRUE);
  }
  if (g_appVersion.m_bOem1009or1023 || g_appVersion.m_bQ7Data || g_appVersion.m_bPcRecorder ||
      g_appVersion.m_bOem1012) {
    for (int id : {kIdAtqSetup, kIdCriteria})
      if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
  // ReadControls stores the list position, so the order here is the meaning of compareOp: 2 is
  // "<=" and 0 is the blank entry. Reordering would change what stored conditions mean.
  static const char* const kOps[] = {" ", "<", "<=", "=", ">=", ">"};
  static const char* const kLinks[] = {" ", "and", "or"};
  for (int r = 0; r < kRows; ++r) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kIdOp + r));
    if (!list) continue;
    list->ResetContent();
    for (const char* op : kOps) list->AddString(op);
    list->SetCurSel(0);
  }
  for (int k = 0; k < kRows - 1; ++k) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kIdLink + k));
    if (!list) continue;
    list->ResetContent();
    for (const char* link : kLinks) list->AddString(link);
    list->SetCurSel(0);
  }
  SetRowStates();
  // Comes after the lists are filled, since SetCurSel needs the entries. It ends by notifying the
  // parent, which therefore gets the message while this page is still being set up.
  WriteControls();
  WriteSwitches();
  return TRUE;
}

// Row k is open only when the link before it says "and" or "or"; row 1, for example, looks at
// control 2229. Each of these rows looks at its own link alone. Row 0 has none, so it is left as
// it is.
void CQueryTextInORNO::SetRowStates() {
  for (int k = 1; k < kRows; ++k) {
    auto* link = static_cast<CComboBox*>(GetDlgItem(kIdLink - 1 + k));
    const bool on = link && link->GetCurSel() > 0;
    for (int id : {kIdText + k, kIdOp + k, kIdValue + k})
      if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
  }
}

void CQueryTextInORNO::NotifyParent() {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_QUERY_PAGE_CHANGED, 0, 0);
}

// Only the check boxes are taken over here. Edited texts, operators and columns stay in the
// controls until ReadControls runs.
void CQueryTextInORNO::OnConditionChange() {
  if (m_bWriting) return;
  ReadSwitches();
  NotifyParent();
}

void CQueryTextInORNO::OnLinkChange() {
  if (m_bWriting) return;
  SetRowStates();
  NotifyParent();
}

void CQueryTextInORNO::ReadControls() {
  if (!GetSafeHwnd()) return;
  for (int r = 0; r < kRows; ++r) {
    GetDlgItemText(kIdText + r, m_conditions.text[r]);
    auto* list = static_cast<CComboBox*>(GetDlgItem(kIdOp + r));
    m_conditions.compareOp[r] = list ? list->GetCurSel() : 0;
    GetDlgItemText(kIdValue + r, m_conditions.value[r]);
  }
  for (int k = 0; k < kRows - 1; ++k) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kIdLink + k));
    m_conditions.link[k] = list ? list->GetCurSel() : 0;
  }
  // Starts at 1 because column 0 has no control. Text that is no number counts as 0 and a negative
  // one is raised to 0: "-3" gives 0, "12" gives 12.
  for (int j = 1; j < TextInQueryRecord::kColumns; ++j) {
    CString text;
    GetDlgItemText(kIdColumn + j, text);
    const int value = std::atoi(text);
    m_conditions.column[j] = value < 0 ? 0 : value;
  }
}

void CQueryTextInORNO::WriteControls() {
  if (!GetSafeHwnd()) return;
  m_bWriting = true;
  for (int r = 0; r < kRows; ++r) {
    SetDlgItemText(kIdText + r, m_conditions.text[r]);
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kIdOp + r))) list->SetCurSel(m_conditions.compareOp[r]);
    SetDlgItemText(kIdValue + r, m_conditions.value[r]);
  }
  for (int k = 0; k < kRows - 1; ++k)
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kIdLink + k))) list->SetCurSel(m_conditions.link[k]);
  for (int j = 1; j < TextInQueryRecord::kColumns; ++j) {
    CString text;
    text.Format("%d", m_conditions.column[j]);
    SetDlgItemText(kIdColumn + j, text);
  }
  // Must be cleared before OnLinkChange, which would otherwise return at once and leave the row
  // states stale and the parent untold.
  m_bWriting = false;
  OnLinkChange();
}

void CQueryTextInORNO::BuildSaveRecord(int period, TextInQueryRecord& record) {
  ReadSwitches();
  ReadControls();
  textin::BuildRecord(m_conditions, period, "", record);
}

// The switches go first because WriteControls ends by telling the parent, and by then both halves
// should be on screen. Without a chosen record *period is not written.
void CQueryTextInORNO::ApplyLoaded(const TextInQueryRecord* chosen, int* period) {
  if (chosen) {
    textin::LoadConditions(*chosen, m_conditions);
    if (period) *period = chosen->period;
  }
  WriteSwitches();
  WriteControls();
}

void CQueryTextInORNO::SaveQuery(int period) {
  TextInQueryRecord record;
  BuildSaveRecord(period, record);
  CTextInQueryIODlg dialog;
  dialog.SetRecordToSave(record);
  dialog.DoModal();
}

void CQueryTextInORNO::LoadQuery(int* period) {
  TextInQueryRecord record;
  std::memset(&record, 0, sizeof record);
  CTextInQueryIODlg dialog;
  dialog.SetLoadTarget(&record);
  ApplyLoaded(dialog.DoModal() == IDOK ? &record : nullptr, period);
}

void CQueryTextInORNO::OnAtqSetup() {
  CATQuerySetupDlg dialog(m_atqLink);
  dialog.DoModal();
}

void CQueryTextInORNO::OnCriteria() {
  CTransactionQueryCriteriaDlg dialog;
  dialog.DoModal();
}
