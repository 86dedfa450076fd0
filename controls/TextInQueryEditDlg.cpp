/*
 * Edits one line of text, typed directly or through the on-screen keyboard, with m_strText as the
 * exchange point. UpdateData moves the text between the edit and that member, so each handler
 * fetches it before using it.
 */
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
  SetKeyboardIcon(GetDlgItem(kIdKeyboard));
  SetWindowText(m_strTitle);
  if (CWnd* edit = GetDlgItem(kIdEdit)) edit->SetFocus();
  return FALSE;  // the focus is set
}

void CTextInQueryEditDlg::OnOK() {
  UpdateData(TRUE);
  // A refused empty text shows the message and leaves the dialog open.
  if (!m_bAllowEmpty && m_strText.IsEmpty()) {
    CString text;
    text.LoadString(kIdsEmpty);
    MessageBox(text, nullptr, MB_OK);
    return;
  }
  EndDialog(IDOK);
}

void CTextInQueryEditDlg::SetKeyboardIcon(CWnd* button) {
  if (!button) return;
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(kKeyboardIcon), RT_ICON);
  HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCE(kKeyboardIcon), IMAGE_ICON, 35, 20, 0));
  if (icon) button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

// The text is cut before the keyboard opens, without splitting a UTF-8 character; a negative
// `maxLength` skips the cut. After a cancel the result is false, but `text` stays cut.
bool CTextInQueryEditDlg::RunKeyboard(CString& text, int maxLength) {
  if (maxLength >= 0 && text.GetLength() > maxLength)
    text = text.Left(static_cast<int>(
        text_cut::BytePrefix(text, static_cast<size_t>(text.GetLength()), static_cast<size_t>(maxLength))));
  CORNO_Keyboard keyboard(nullptr);
  keyboard.m_nMaxLength = maxLength;
  keyboard.SetString(text);
  if (keyboard.DoModal() != IDOK) return false;
  text = keyboard.GetString();
  return true;
}

void CTextInQueryEditDlg::OnKeyboard() {
  UpdateData(TRUE);
  // The edit is rewritten only after OK, so a cancelled keyboard leaves what was typed on display.
  if (RunKeyboard(m_strText, m_nMaxLength)) UpdateData(FALSE);
}
