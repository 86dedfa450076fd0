// CDialog: modal and modeless dialogs over the dialog manager.
#include "afxwin.h"
#include "wnd_internal.h"

using namespace vistrel::mfc;

// Runs dialogs built from resource templates, modal through DoModal and modeless through Create.
// Both hold a PendingGuard for the object while the dialog manager makes the window, and
// dialogProc attaches the object on a message that arrives for it. WM_INITDIALOG then leads to
// OnInitDialog, which fills the controls from the members, and OnOK saves them back before ending
// the dialog.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}
CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}
CDialog::~CDialog() {
  // A modeless dialog still shown goes with its object.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

INT_PTR CALLBACK CDialog::dialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hWnd);
  if (!wnd) {
    // The first message of a dialog made for one of our objects: attach it
    // and route every further message through its message map.
    PendingCreate& p = pendingCreate();
    // Messages can arrive before WM_INITDIALOG, so the pending record is tried first.
    // WM_INITDIALOG brings the same object in lParam.
    CDialog* dlg = p.dialog ? static_cast<CDialog*>(p.wnd) : nullptr;
    if (!dlg && message == WM_INITDIALOG) dlg = reinterpret_cast<CDialog*>(lParam);
    if (!dlg || dlg->m_hWnd) return FALSE;
    // Cleared before attaching, so that a window created from here on does not claim this object.
    if (p.wnd == dlg) p.wnd = nullptr;
    if (!dlg->SubclassWindow(hWnd)) return FALSE;
    wnd = dlg;
    if (message != WM_INITDIALOG) return FALSE;
  }
  if (message == WM_INITDIALOG) {
    auto* dlg = dynamic_cast<CDialog*>(wnd);
    return dlg ? vistrel::mfc::initDialog(*dlg) : FALSE;
  }
  return FALSE;
}

BOOL vistrel::mfc::initDialog(CDialog& dialog) {
  BOOL focus = TRUE;
  try {
    focus = dialog.OnInitDialog();
  } catch (CException* e) {
    // The exception must not travel through the dialog manager's own frames. The dialog still
    // opens, with focus left at TRUE.
    e->Delete();
  }
  return focus;
}

INT_PTR CDialog::DoModal() {
  AfxWinInitialize();
  if (m_hWnd) return -1;
  HINSTANCE inst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
  // Without a parent the dialog manager makes the main window the owner.
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  m_bInModal = true;
  INT_PTR result = -1;
  {
    // The braces end the guard as soon as the call returns.
    PendingGuard guard(this, 0, true);
    result = ::DialogBoxParamA(inst, m_lpszTemplateName, owner, &CDialog::dialogProc, reinterpret_cast<LPARAM>(this));
  }
  m_bInModal = false;
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDHelp = nIDTemplate;
  return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  AfxWinInitialize();
  if (m_hWnd) return FALSE;
  m_lpszTemplateName = lpszTemplateName;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HINSTANCE inst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
  HWND h = nullptr;
  {
    PendingGuard guard(this, 0, true);
    h = ::CreateDialogParamA(inst, lpszTemplateName, m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr,
                             &CDialog::dialogProc, reinterpret_cast<LPARAM>(this));
  }
  // A window alone is not enough: this object must also have been attached to it.
  return h != nullptr && m_hWnd == h;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::EndDialog(int nResult) {
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

void CDialog::OnOK() {
  // When validation fails the dialog stays open, so the user can correct the field.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Only keyboard messages for the dialog or its children go on to IsDialogMessageA, which handles
  // Tab, Enter and Escape.
  if (!m_hWnd || !pMsg || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

// With lParam 0, wParam 0 means the next control and 1 the previous. GotoDlgCtrl passes lParam 1,
// which makes wParam a window handle.
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->GetSafeHwnd()), 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
