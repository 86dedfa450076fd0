// CORNO_Keyboard: the on-screen keyboard dialog ("ORNO_KBD") for machines
// without a keyboard. Keys for letters, digits and every printable ASCII
// symbol a host name, address, path or password needs (the US layout's two
// levels, switched with Shift, which stays on until pressed again), Space,
// Back (delete before the caret), Clear, OK and Cancel. A real keyboard types
// into the text box as well.
//
// Use: construct (normally without a parent), set m_nMaxLength and
// m_bHidden, SetString, DoModal; after IDOK GetString gives the accepted
// text. Cancel or Esc gives IDCANCEL and leaves the text as it was.
#pragma once

#include "afxstr.h"
#include "afxwin.h"

class CORNO_Keyboard : public CDialog {
 public:
  static constexpr int kText = 1100;       // the text box
  static constexpr int kShift = 1101;      // push-like toggle
  static constexpr int kSpace = 1102;
  static constexpr int kBack = 1103;
  static constexpr int kClear = 1104;
  static constexpr int kFirstKey = 2000;   // character keys: kFirstKey + KeyIndex
  static constexpr int kKeyCount = 47;

  explicit CORNO_Keyboard(CWnd* parent = nullptr);

  // The most characters (bytes of the UTF-8 text) the text may hold.
  int m_nMaxLength = 256;
  // Password entry: the text box shows '*' for each character.
  bool m_bHidden = false;

  void SetString(const char* text);
  // The text, cut to m_nMaxLength (never inside a UTF-8 character).
  CString GetString() const;
  INT_PTR DoModal() override;

  // The key that types `ch` (on either level): its index, or -1.
  static int KeyIndex(char ch);
  // Whether `ch` needs the Shift level.
  static bool IsShifted(char ch);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Type(char ch);
  void Backspace();
  void LabelKeys();
  bool ShiftOn() const;

  CString m_strText;
};
