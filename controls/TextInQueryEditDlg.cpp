#include "controls/TextInQueryEditDlg.h"

#include "CORNO_Keyboard.h"
#include "controls/TextCut.h"

BEGIN_MESSAGE_MAP(CTextInQueryEditDlg, CDialog)
ON_BN_CLICKED(CTextInQueryEditDlg::kIdKeyboard, OnKeyboard)
END_MESSAGE_MAP()

CTextInQueryEditDlg::CTextInQueryEditDlg() : CDialog(IDD) {}

void CTextInQueryEditDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kIdEdit, m_strText);
}

BOOL CTextInQueryEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* button = GetDlgItem(kIdKeyboard)) {
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(kKeyboardIcon), RT_ICON);
    HICON icon = static_cast<HICON>(
        LoadImageA(module, MAKEINTRESOURCE(kKeyboardIcon), IMAGE_ICON, 35, 20, 0));
    if (icon) button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  }
  SetWindowText(m_strTitle);
  if (CWnd* edit = GetDlgItem(kIdEdit)) edit->SetFocus();
  return FALSE;  // the focus is set
}

void CTextInQueryEditDlg::OnOK() {
  UpdateData(TRUE);
  if (!m_bAllowEmpty && m_strText.IsEmpty()) {
    CString text;
    text.LoadString(kIdsEmpty);
    MessageBox(text, nullptr, MB_OK);
    return;
  }
  EndDialog(IDOK);
}

void CTextInQueryEditDlg::OnKeyboard() {
  UpdateData(TRUE);
  if (m_nMaxLength >= 0 && m_strText.GetLength() > m_nMaxLength)
    m_strText = m_strText.Left(static_cast<int>(
        text_cut::BytePrefix(m_strText, static_cast<size_t>(m_strText.GetLength()), static_cast<size_t>(m_nMaxLength))));
  CORNO_Keyboard keyboard(nullptr);
  keyboard.m_nMaxLength = m_nMaxLength;
  keyboard.SetString(m_strText);
  if (keyboard.DoModal() == IDOK) {
    m_strText = keyboard.GetString();
    UpdateData(FALSE);
  }
}
