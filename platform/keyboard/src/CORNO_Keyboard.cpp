/*
 * Builds a keyboard dialog from two tables of characters and types into its text box on button
 * clicks. A key's position in the joined tables gives its button id, its label and the character
 * it types, so all three stay in step. WindowProc sends clicks to Type, Backspace or LabelKeys and
 * puts the focus back in the text box. While the dialog is open the text lives in the box;
 * m_strText changes only in OnOK, so Cancel keeps the old text.
 */
#include "CORNO_Keyboard.h"

#include <cstring>
#include <string>

#include "afxbuiltindlg.h"
#include "win32/utf8.h"

namespace {

// The keys, row by row, on their normal and their Shift level.
const char* const kRows[] = {"`1234567890-=", "qwertyuiop[]\\", "asdfghjkl;'", "zxcvbnm,./"};
// Each character must sit at the same row and column as its partner in kRows, since both levels
// share one index: '1' and '!' are both key 1.
const char* const kShiftedRows[] = {"~!@#$%^&*()_+", "QWERTYUIOP{}|", "ASDFGHJKL:\"", "ZXCVBNM<>?"};
// kKeyW is the distance from one key to the next; the button itself is 2 units narrower, which
// leaves the gap.
constexpr int kKeyW = 18, kKeyH = 15, kLeft = 8, kTop = 28;

// Joins the rows in the same order in which buildTemplate hands out ids, so the index here is the
// button id minus kFirstKey. 'a' follows two rows of 13 keys and is key 26, button 2026.
const std::string& allKeys(bool shifted) {
  static const std::string normal = std::string(kRows[0]) + kRows[1] + kRows[2] + kRows[3];
  static const std::string shift = std::string(kShiftedRows[0]) + kShiftedRows[1] + kShiftedRows[2] + kShiftedRows[3];
  return shifted ? shift : normal;
}

// A button label: '&' is shown as itself, not as a mnemonic mark.
std::string label(char ch) { return ch == '&' ? std::string("&&") : std::string(1, ch); }

// Template text with quotes and backslashes escaped.
std::string quoted(const std::string& s) {
  // Without the escapes, the labels of the quote and backslash keys would end or garble the quoted
  // text of their template line.
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string buildTemplate(bool hidden) {
  std::string t = "dialog 0\n  caption \"Keyboard\"\n  size 250 152\n"
                  "  style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME\n";
  t += std::string("  control EDIT 1100 \"\" 8 8 234 14 WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL") +
       (hidden ? "|ES_PASSWORD" : "") + "\n";
  // The id runs on across the rows and isn't reset: they start at 2000, 2013, 2026 and 2037.
  int id = CORNO_Keyboard::kFirstKey;
  for (int row = 0; row < 4; ++row) {
    // Each row is shifted right by a third of a key: 0, 6, 12 and 18 units.
    const int indent = row * kKeyW / 3;
    for (int col = 0; kRows[row][col]; ++col, ++id)
      t += "  control BUTTON " + std::to_string(id) + " " + quoted(label(kRows[row][col])) + " " +
           std::to_string(kLeft + indent + col * kKeyW) + " " + std::to_string(kTop + row * (kKeyH + 3)) + " " +
           std::to_string(kKeyW - 2) + " " + std::to_string(kKeyH) + "\n";
  }
  // 28 + 4 * 18 = 100, just below the last row of keys; OK and Cancel follow at 122.
  const int bottom = kTop + 4 * (kKeyH + 3);
  t += "  control BUTTON 1101 \"Shift\" 8 " + std::to_string(bottom) + " 40 15 BS_AUTOCHECKBOX|BS_PUSHLIKE\n";
  t += "  control BUTTON 1102 \"Space\" 52 " + std::to_string(bottom) + " 100 15\n";
  t += "  control BUTTON 1103 \"Back\" 156 " + std::to_string(bottom) + " 40 15\n";
  t += "  control BUTTON 1104 \"Clear\" 200 " + std::to_string(bottom) + " 42 15\n";
  t += "  control BUTTON IDOK \"OK\" 136 " + std::to_string(bottom + 22) + " 50 15 BS_DEFPUSHBUTTON|WS_TABSTOP\n";
  t += "  control BUTTON IDCANCEL \"Cancel\" 192 " + std::to_string(bottom + 22) + " 50 15 WS_TABSTOP\n";
  return t + "end\n";
}


std::string editText(HWND edit) {
  const int n = ::GetWindowTextLengthA(edit);
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  ::GetWindowTextA(edit, s.data(), n + 1);
  // GetWindowTextLength may report more than the text really has, so the string is cut at its
  // first zero byte.
  s.resize(std::strlen(s.c_str()));
  return s;
}

}  // namespace

// The sum of the row lengths. A key added to or taken from the tables has to change kKeyCount too,
// which bounds the ids WindowProc accepts and the keys LabelKeys walks.
static_assert(CORNO_Keyboard::kKeyCount == 13 + 13 + 11 + 10);

CORNO_Keyboard::CORNO_Keyboard(CWnd* parent) : CDialog() { m_pParentWnd = parent; }

// A null pointer counts as an empty text. The text is kept whole; GetString does the cutting, so
// m_nMaxLength may be set before or after.
void CORNO_Keyboard::SetString(const char* text) { m_strText = text ? text : ""; }

CString CORNO_Keyboard::GetString() const {
  const char* s = m_strText;
  const std::size_t limit = m_nMaxLength > 0 ? static_cast<std::size_t>(m_nMaxLength) : 0;
  return CString(std::string(s, vistrel::win32::utf8CutLength(s, std::strlen(s), limit)).c_str());
}

// Searches the normal level first, then the Shift level. Space isn't in the tables and gives -1,
// as it has a button of its own.
int CORNO_Keyboard::KeyIndex(char ch) {
  if (ch == '\0') return -1;
  std::size_t at = allKeys(false).find(ch);
  if (at == std::string::npos) at = allKeys(true).find(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

bool CORNO_Keyboard::IsShifted(char ch) { return ch != '\0' && allKeys(true).find(ch) != std::string::npos; }

INT_PTR CORNO_Keyboard::DoModal() {
  // The password style is fixed in the template, so m_bHidden has to be set before this call.
  const std::string text = buildTemplate(m_bHidden);
  return vistrel::mfc::DoModalBuiltIn(*this, text.c_str());
}

BOOL CORNO_Keyboard::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND edit = ::GetDlgItem(m_hWnd, kText);
  // EM_LIMITTEXT only limits what the user types, not text set by the program, so the starting
  // text is cut by GetString.
  const CString start = GetString();
  ::SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(m_nMaxLength > 0 ? m_nMaxLength : 0), 0);
  ::SetWindowTextA(edit, start);
  LabelKeys();
  // The caret goes after the text, which stays unselected: typing adds to it.
  ::SetFocus(edit);
  const int n = ::GetWindowTextLengthA(edit);
  ::SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(n), n);
  return FALSE;  // the focus is in the text box
}

bool CORNO_Keyboard::ShiftOn() const { return ::IsDlgButtonChecked(m_hWnd, kShift) == BST_CHECKED; }

void CORNO_Keyboard::LabelKeys() {
  const std::string& keys = allKeys(ShiftOn());
  for (int i = 0; i < kKeyCount; ++i)
    ::SetDlgItemTextA(m_hWnd, kFirstKey + i, label(keys[static_cast<std::size_t>(i)]).c_str());
}

void CORNO_Keyboard::Type(char ch) {
  HWND edit = ::GetDlgItem(m_hWnd, kText);
  DWORD from = 0, to = 0;
  ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  const std::size_t length = editText(edit).size();
  // Selected text is about to be replaced and so doesn't count. With a maximum of 4 and a full
  // box, a key is refused, but with 2 characters selected 4 - 2 + 1 = 3 fits.
  const std::size_t selected = to > from ? to - from : 0;
  if (m_nMaxLength <= 0 || length - selected + 1 > static_cast<std::size_t>(m_nMaxLength)) {
    ::MessageBeep(MB_OK);
    return;
  }
  const char one[2] = {ch, '\0'};
  ::SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(one));
}

void CORNO_Keyboard::Backspace() {
  HWND edit = ::GetDlgItem(m_hWnd, kText);
  DWORD from = 0, to = 0;
  ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // With a selection, just that is deleted. Otherwise the character before the caret is selected
  // first, and at the start of the text nothing happens.
  if (from == to) {
    if (from == 0) return;
    // Step back over a whole UTF-8 character.
    const std::string s = editText(edit);
    // UTF-8 continuation bytes look like 10xxxxxx. For a two-byte character ending at offset 2,
    // the search starts on its second byte at 1 and moves back to 0.
    DWORD start = from - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    ::SendMessageA(edit, EM_SETSEL, start, from);
  }
  ::SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
}

LRESULT CORNO_Keyboard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && m_hWnd) {
    // The Shift button has already flipped itself when its click arrives, so ShiftOn gives the new
    // state and LabelKeys only has to redraw. OK and Cancel aren't handled here and go on to
    // CDialog.
    const int id = LOWORD(wParam);
    bool handled = true;
    if (id >= kFirstKey && id < kFirstKey + kKeyCount)
      Type(allKeys(ShiftOn())[static_cast<std::size_t>(id - kFirstKey)]);
    else if (id == kSpace)
      Type(' ');
    else if (id == kBack)
      Backspace();
    else if (id == kClear)
      ::SetDlgItemTextA(m_hWnd, kText, "");
    else if (id == kShift)
      LabelKeys();
    else
      handled = false;
    if (handled) {
      // Keep typing where the user left off; Enter then means OK.
      ::SetFocus(::GetDlgItem(m_hWnd, kText));
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CORNO_Keyboard::OnOK() {
  // ES_PASSWORD changes only what is drawn, so the real characters are read here in hidden mode
  // too.
  m_strText = editText(::GetDlgItem(m_hWnd, kText)).c_str();
  EndDialog(IDOK);
}
