// The one-line text dialog: a title, an edit and a button that opens the
// on-screen keyboard with the edit's text. OK leaves the text in m_strText;
// an empty text is refused unless m_bAllowEmpty is set.
#pragma once

#include <afxwin.h>

class CTextInQueryEditDlg : public CDialog {
 public:
  enum { IDD = 0x1B8A };
  static constexpr int kIdEdit = 7012, kIdKeyboard = 7013;
  static constexpr UINT kIdsEmpty = 0x1B94;
  static constexpr UINT kKeyboardIcon = 1003;

  CTextInQueryEditDlg();

  void SetText(const CString& title) { m_strTitle = title; }

  // Shared with the other dialogs that edit a name: the keyboard icon on a
  // button, and the on-screen keyboard run on `text` cut to `maxLength`
  // bytes (true when it ended with OK and `text` holds its result).
  static void SetKeyboardIcon(CWnd* button);
  static bool RunKeyboard(CString& text, int maxLength);

  CString m_strText;
  CString m_strTitle;
  int m_nMaxLength = 50;
  bool m_bAllowEmpty = false;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnKeyboard();
  DECLARE_MESSAGE_MAP()
};
