/*
 * Runs one dialog in two modes, chosen before it opens by SetLoadTarget or SetRecordToSave.
 * OnInitDialog loads the query file into a book and shows place i as list row i, so the handlers
 * use a selected row directly as a place, and each change must keep rows and places aligned. Save,
 * delete and rename touch only the book in memory; OnOK and OnCancel put it on disk through
 * WriteBack, which does nothing in load mode. OnOpen hands the chosen record to the caller.
 */
#include "query/TextInQueryIODlg.h"

#include <cstring>

#include "controls/TextInQueryEditDlg.h"
#include "query/QueryStrings.h"

namespace {
constexpr UINT kIdsTitle = 0x1b59, kIdsColumn = 0x1b63, kIdsSave = 0x1b67, kIdsDelete = 0x1b69, kIdsRename = 0x1b6b,
               kIdsOpen = 0x1b6d, kIdsCloseLoad = 0x2329, kIdsCloseSave = 0x232a;
constexpr UINT kIdsEmptyName = 0x1b94, kIdsFull = 0x1b95, kIdsNameExists = 0x1b96;
}  // namespace

BEGIN_MESSAGE_MAP(CTextInQueryIODlg, CDialog)
ON_BN_CLICKED(CTextInQueryIODlg::kIdSave, OnSave)
ON_BN_CLICKED(CTextInQueryIODlg::kIdDelete, OnDelete)
ON_BN_CLICKED(CTextInQueryIODlg::kIdRename, OnRename)
ON_BN_CLICKED(CTextInQueryIODlg::kIdOpen, OnOpen)
ON_BN_CLICKED(CTextInQueryIODlg::kIdKeyboard, OnKeyboard)
ON_NOTIFY(NM_DBLCLK, CTextInQueryIODlg::kIdList, OnListDblClk)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTextInQueryIODlg::CTextInQueryIODlg() : CDialog(IDD, nullptr) {}
CTextInQueryIODlg::~CTextInQueryIODlg() = default;

// Keeps only the pointer, so the target must outlive the dialog. Call it before the dialog opens,
// because OnInitDialog arranges the controls by the mode.
void CTextInQueryIODlg::SetLoadTarget(TextInQueryRecord* target) {
  m_bLoadMode = true;
  m_pTarget = target;
}

void CTextInQueryIODlg::SetRecordToSave(const TextInQueryRecord& record) {
  m_bLoadMode = false;
  m_record = record;
}

void CTextInQueryIODlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdList, m_list);
  DDX_Text(pDX, kIdName, m_strName);
}

BOOL CTextInQueryIODlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(QueryString(kIdsTitle));
  auto hide = [&](int id) {
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  };
  if (m_bLoadMode) {
    for (int id : {kIdRename, kIdDelete, kIdSave, kIdName, kIdKeyboard}) hide(id);
    SetDlgItemText(kIdOpen, QueryString(kIdsOpen));
    SetDlgItemText(IDCANCEL, QueryString(kIdsCloseLoad));
  } else {
    hide(kIdOpen);
    SetDlgItemText(kIdRename, QueryString(kIdsRename));
    SetDlgItemText(kIdDelete, QueryString(kIdsDelete));
    SetDlgItemText(kIdSave, QueryString(kIdsSave));
    SetDlgItemText(IDCANCEL, QueryString(kIdsCloseSave));
  }
  CTextInQueryEditDlg::SetKeyboardIcon(GetDlgItem(kIdKeyboard));
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, QueryString(kIdsColumn), LVCFMT_LEFT, 280);
  m_pBuffer = std::make_unique<textin::QueryBook>();
  // A missing file needs no branch: its places stay free, the count is 0 and the list starts
  // empty.
  m_pBuffer->Load();
  FillList();
  if (!m_bLoadMode) {
    if (CWnd* edit = GetDlgItem(kIdName)) {
      edit->SetFocus();
      // FALSE tells the framework that the focus is already set; TRUE would move it to the first
      // control.
      return FALSE;
    }
  }
  return TRUE;
}

// Rebuilds all rows from the book and refreshes m_nCount, the bound that Selected checks rows
// against.
void CTextInQueryIODlg::FillList() {
  m_list.DeleteAllItems();
  m_nCount = m_pBuffer ? m_pBuffer->Count() : 0;
  for (int i = 0; i < m_nCount; ++i) m_list.InsertItem(i, m_pBuffer->Name(i));
}

int CTextInQueryIODlg::Selected() const {
  // The list has no window until DoDataExchange attaches it, and none again once it is destroyed.
  if (!m_list.m_hWnd) return -1;
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  return row >= 0 && row < m_nCount ? row : -1;
}

void CTextInQueryIODlg::Message(UINT id) { MessageBox(QueryString(id), nullptr, MB_OK); }

void CTextInQueryIODlg::OnSave() {
  if (m_bLoadMode || !m_pBuffer) return;
  UpdateData(TRUE);
  switch (m_pBuffer->Save(m_record, m_strName)) {
    case textin::QueryBook::SaveResult::EmptyName:
      Message(kIdsEmptyName);
      return;
    case textin::QueryBook::SaveResult::Full:
      Message(kIdsFull);
      return;
    case textin::QueryBook::SaveResult::NameExists:
      Message(kIdsNameExists);
      return;
    case textin::QueryBook::SaveResult::Saved:
      break;
  }
  // A save sorts the places, so adding one row would not do: storing "B" beside "A" and "C" moves
  // "C" from place 1 to place 2.
  FillList();
}

// The book goes first, and the row is removed only if the book agreed. Both close the gap the same
// way: after deleting 1 of 0 to 3, the old 2 is 1 in the list and in the book.
void CTextInQueryIODlg::OnDelete() {
  const int s = Selected();
  if (m_bLoadMode || s < 0 || !m_pBuffer->Delete(s)) return;
  m_list.DeleteItem(s);
  m_nCount = m_pBuffer->Count();
}

void CTextInQueryIODlg::OnRename() {
  const int s = Selected();
  if (m_bLoadMode || s < 0) return;
  CTextInQueryEditDlg edit;
  textin::PrepareRename(edit, m_pBuffer->Name(s));
  if (edit.DoModal() != IDOK || !m_pBuffer->Rename(s, edit.m_strText)) return;
  // The new name goes in at s and pushes the old row to s + 1, which is then removed. The row
  // keeps its position because Rename does not sort.
  m_list.InsertItem(s, m_pBuffer->Name(s));
  m_list.DeleteItem(s + 1);
}

void CTextInQueryIODlg::OnOpen() {
  const int s = Selected();
  if (!m_bLoadMode || s < 0) return;
  // Copied by value because OnDestroy frees the book that holds the place.
  if (m_pTarget) std::memcpy(m_pTarget, &m_pBuffer->Place(s), sizeof(TextInQueryRecord));
  EndDialog(IDOK);
}

void CTextInQueryIODlg::OnListDblClk(NMHDR*, LRESULT* pResult) {
  if (m_bLoadMode) OnOpen();
  if (pResult) *pResult = 0;
}

void CTextInQueryIODlg::OnKeyboard() {
  // Fetches what is typed so far, so the keyboard starts from it; the edit field is refreshed only
  // when the keyboard reports success.
  UpdateData(TRUE);
  if (CTextInQueryEditDlg::RunKeyboard(m_strName, textin::kMaxNameKeyboard)) UpdateData(FALSE);
}

void CTextInQueryIODlg::WriteBack() {
  if (m_bLoadMode || !m_pBuffer) return;
  if (!m_pBuffer->Write()) MessageBox("Query information can not be saved", nullptr, MB_OK);
}

void CTextInQueryIODlg::OnOK() {
  if (m_bLoadMode) {
    if (Selected() >= 0) {
      OnOpen();
    } else {
      EndDialog(IDCANCEL);  // nothing chosen: the page keeps its query
    }
    return;
  }
  WriteBack();
  // Save mode ends with IDCANCEL even after a good write; IDOK comes only from OnOpen.
  EndDialog(IDCANCEL);
}

void CTextInQueryIODlg::OnCancel() {
  WriteBack();
  EndDialog(IDCANCEL);
}

void CTextInQueryIODlg::OnDestroy() {
  m_pBuffer.reset();
  if (m_list.m_hWnd) m_list.DeleteAllItems();
  CDialog::OnDestroy();
}
