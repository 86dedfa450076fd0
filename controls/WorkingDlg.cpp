/*
 * Shows the progress text of a running job and turns the cancel button into a request to the
 * parent. Opening the dialog sets up the button and empties the message, so a text set before that
 * is lost and SetMessage belongs after creation.
 */
#include "controls/WorkingDlg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "controls/TextCut.h"

BEGIN_MESSAGE_MAP(CWorkingDlg, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CWorkingDlg::CWorkingDlg() : CDialog(IDD, nullptr) {}

CWorkingDlg::~CWorkingDlg() { DestroyWindow(); }

BOOL CWorkingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString cancel;
  if (cancel.LoadString(kIdsCancel)) SetDlgItemText(IDCANCEL, cancel);
  CWnd* parent = GetParent();
  // With no parent, or with the main window as parent, the button starts hidden until
  // ShowCancelButton is called.
  if (CWnd* button = GetDlgItem(IDCANCEL); button && (!parent || parent == AfxGetMainWnd())) button->ShowWindow(SW_HIDE);
  m_szMessage[0] = '\0';
  CRect r;
  GetWindowRect(&r);
  // MoveWindow takes parent coordinates for a child window but screen coordinates for a top-level
  // one, so only a child's rectangle is converted.
  if (CWnd* owner = GetParent(); owner && (GetStyle() & WS_CHILD)) owner->ScreenToClient(&r);
  MoveWindow(r.left, r.top - 10, r.Width(), r.Height(), TRUE);
  return TRUE;
}

void CWorkingDlg::SetMessage(const char* format, ...) {
  if (!format) format = "";
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up `args`, so the pass that writes the text needs its own copy.
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A formatting error gives a negative `needed` and ends, like an empty text, in an empty
  // message.
  std::vector<char> text(needed > 0 ? static_cast<size_t>(needed) + 1 : 1, '\0');
  if (needed > 0) std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  // The message keeps whole characters only.
  const size_t length = needed > 0 ? static_cast<size_t>(needed) : 0;
  const size_t keep = text_cut::BytePrefix(text.data(), length, sizeof m_szMessage - 1);
  std::memcpy(m_szMessage, text.data(), keep);
  m_szMessage[keep] = '\0';
  if (m_hWnd) SetDlgItemText(kIdMessage, m_szMessage);
}

void CWorkingDlg::ShowCancelButton() {
  if (CWnd* button = m_hWnd ? GetDlgItem(IDCANCEL) : nullptr) button->ShowWindow(SW_SHOW);
}

void CWorkingDlg::OnCancel() {
  // The owner decides whether the work stops; the window stays open.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_WORKING_CANCEL, 0, 0);
}

BOOL CWorkingDlg::PreTranslateMessage(MSG* pMsg) {
  // Esc is swallowed before the dialog code can turn it into IDCANCEL, which would reach OnCancel
  // and ask the parent to cancel.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CWorkingDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // The default handling would send WM_CLOSE, which a dialog also turns into a cancel.
  if (nID == SC_CLOSE) return;
  CDialog::OnSysCommand(nID, lParam);
}
