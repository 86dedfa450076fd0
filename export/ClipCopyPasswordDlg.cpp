/*
 * Takes a password typed twice and keeps it only when both entries agree. DoDataExchange moves the
 * texts between the two fields and their members; OnOK reads them that way and copies the entry
 * into m_strPassword before it closes the dialog.
 */
#include "export/ClipCopyPasswordDlg.h"
#include <afxresstring.h>

BEGIN_MESSAGE_MAP(CClipCopyPasswordDlg, CDialog)
END_MESSAGE_MAP()

CClipCopyPasswordDlg::CClipCopyPasswordDlg(CWnd* parent) : CDialog(IDD, parent) {}

CClipCopyPasswordDlg::~CClipCopyPasswordDlg() = default;

void CClipCopyPasswordDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kIdEntry, m_strEntry);
  DDX_Text(pDX, kIdConfirm, m_strConfirm);
}

BOOL CClipCopyPasswordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kIdEntryLabel, ResourceString(5206) + ":");
  SetDlgItemText(kIdConfirmLabel, ResourceString(5209) + ":");
  SetDlgItemText(IDOK, ResourceString(9000));
  SetDlgItemText(IDCANCEL, ResourceString(9001));
  if (CWnd* entry = GetDlgItem(kIdEntry)) entry->SetFocus();
  SendDlgItemMessage(kIdEntry, EM_LIMITTEXT, kMaxLength, 0);
  SendDlgItemMessage(kIdConfirm, EM_LIMITTEXT, kMaxLength, 0);
  return FALSE;  // the focus is set
}

void CClipCopyPasswordDlg::OnOK() {
  UpdateData(TRUE);
  // The comparison is case-sensitive, and two empty entries match, so OK can accept an empty
  // password.
  if (m_strEntry != m_strConfirm) {
    MessageBox(ResourceString(5212), nullptr, MB_OK | MB_ICONSTOP);
    return;
  }
  m_strPassword = m_strEntry;
  EndDialog(IDOK);
}
