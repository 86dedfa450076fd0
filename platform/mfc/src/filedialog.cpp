// CCommonDialog and CFileDialog: the class library's objects over the
// platform's file dialog, joined to it through the dialog's hook.
#include <cstring>

#include "afxfiledlg.h"
#include "wnd_internal.h"

// Runs the platform's open and save dialogs behind a class library object. The constructor fills
// an OPENFILENAME record, DoModal brings it up to date and passes it to runModal, and that parks
// the object in a thread-local slot while the platform call runs. The hook takes the object from
// the slot at WM_INITDIALOG and subclasses the dialog window, after which m_hWnd is set. The path
// queries depend on that state: with a window they ask the live dialog, without one they read the
// buffer the record points to.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

BEGIN_MESSAGE_MAP(CFileDialog, CCommonDialog)
END_MESSAGE_MAP()

namespace {

// The object whose platform dialog is being made on this thread; the hook
// joins it to the first window it sees.
thread_local CCommonDialog* t_pendingDialog = nullptr;

}  // namespace

// ---- CCommonDialog ---------------------------------------------------------------------

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog(static_cast<LPCTSTR>(nullptr), pParentWnd) {}

// Does not end the dialog itself: once UpdateData accepts the fields, the click goes to the
// default procedure, so the platform's own code handles it. If UpdateData fails, the click goes no
// further and the dialog stays open.
void CCommonDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  DefWindowProc(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDOK)));
}

void CCommonDialog::OnCancel() {
  DefWindowProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
}

// Saves and restores the pending slot, so a dialog run from inside another on the same thread
// leaves the outer one's entry as it was.
INT_PTR CCommonDialog::runModal(BOOL (*run)(void* record), void* record) {
  CCommonDialog* previous = t_pendingDialog;
  t_pendingDialog = this;
  m_bInModal = true;
  const BOOL chosen = run(record);
  m_bInModal = false;
  t_pendingDialog = previous;
  // DoModal refuses to run while m_hWnd is set, so a handle left over here would block the next
  // run.
  if (m_hWnd) Detach();
  if (chosen) return IDOK;
  // The platform returns zero both for a cancel and for a failure; only a failure leaves an
  // extended error code, and it is reported as 0 instead of IDCANCEL.
  return ::CommDlgExtendedError() == 0 ? IDCANCEL : 0;
}

UINT_PTR CALLBACK CCommonDialog::hookProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CCommonDialog* dlg = t_pendingDialog;
  // Without a pending object, or when it already has a window, the platform's dialog carries on
  // unjoined.
  if (!dlg || dlg->m_hWnd || !dlg->SubclassWindow(hWnd)) return TRUE;
  // Emptied once joined, so that a later dialog's hook on this thread cannot pick up the same
  // object.
  t_pendingDialog = nullptr;
  return vistrel::mfc::initDialog(*dlg);
}

HWND CCommonDialog::ownerWindow() const {
  if (m_pParentWnd && m_pParentWnd->GetSafeHwnd()) return m_pParentWnd->GetSafeHwnd();
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

// ---- CFileDialog ----------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  m_ofn.lStructSize = sizeof m_ofn;
  // The record points into this object's own arrays, so it is valid only while the object lives at
  // the same address.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = &CCommonDialog::hookProc;
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    // Kept apart from the text so that DoModal can pass null when no extension was given, which
    // differs from an empty one.
    m_hasDefExt = true;
  }
  if (lpszFileName) {
    std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
  }
  if (lpszFilter) {
    // "A|*.a|B|*.b||" -> "A\0*.a\0B\0*.b\0\0".
    m_strFilter = lpszFilter;
    const int length = m_strFilter.GetLength();
    char* p = m_strFilter.GetBuffer(length + 2);
    for (int i = 0; i < length; ++i)
      if (p[i] == '|') p[i] = '\0';
    // Two terminators are written even if the filter lacks its closing bars: "A|*.a" has length 5,
    // so positions 5 and 6 become NUL.
    p[length] = '\0';
    p[length + 1] = '\0';
    // The length is given explicitly because the text now holds NULs, and measuring it would stop
    // after the first label.
    m_strFilter.ReleaseBuffer(length);
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  if (m_hWnd) return 0;
  m_ofn.hwndOwner = ownerWindow();
  // These pointers are taken afresh for each run, since a string that changes may move its buffer.
  m_ofn.lpstrDefExt = m_hasDefExt ? static_cast<LPCSTR>(m_strDefExt) : nullptr;
  m_ofn.lpstrFilter = m_strFilter.GetLength() > 0 ? static_cast<LPCSTR>(m_strFilter) : nullptr;
  if (m_ofn.Flags & OFN_ENABLETEMPLATE) {
    if (!m_ofn.hInstance) m_ofn.hInstance = AfxFindResourceHandle(m_ofn.lpTemplateName, RT_DIALOG);
  }
  m_ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = &CCommonDialog::hookProc;
  if (m_bOpenFileDialog)
    return runModal([](void* r) { return ::GetOpenFileNameA(static_cast<OPENFILENAMEA*>(r)); }, &m_ofn);
  return runModal([](void* r) { return ::GetSaveFileNameA(static_cast<OPENFILENAMEA*>(r)); }, &m_ofn);
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (!nm) return FALSE;
  switch (nm->hdr.code) {
    case CDN_INITDONE:
      OnInitDone();
      return TRUE;
    case CDN_SELCHANGE:
      OnFileNameChange();
      return TRUE;
    case CDN_FOLDERCHANGE:
      OnFolderChange();
      return TRUE;
    case CDN_TYPECHANGE:
      OnTypeChange();
      return TRUE;
    case CDN_FILEOK: {
      const LRESULT refuse = OnFileNameOK() ? 1 : 0;
      if (pResult) *pResult = refuse;
      // A dialog procedure's return value only says the message was handled; the refusal itself,
      // nonzero to keep the dialog open, is read from DWLP_MSGRESULT.
      if (m_hWnd) ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, refuse);
      return TRUE;
    }
    default:
      return CCommonDialog::OnNotify(wParam, lParam, pResult);
  }
}

BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

// An Explorer-style hook receives a child window of the real dialog, so CDM_ messages go to the
// parent. A negative answer means failure and gives an empty string.
CString CFileDialog::askParent(UINT message) const {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (!parent) return CString();
  char buffer[MAX_PATH * 2] = "";
  const LRESULT needed = ::SendMessageA(parent, message, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  if (needed < 0) return CString();
  return CString(buffer);
}

CString CFileDialog::GetPathName() const {
  if (m_hWnd) return askParent(CDM_GETFILEPATH);
  return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
  const CString path = GetPathName();
  const std::string text = static_cast<LPCSTR>(path);
  // The colon counts as a separator too, so "C:a.txt" gives "a.txt".
  const size_t slash = text.find_last_of("\\/:");
  return CString(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1);
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const std::string text = static_cast<LPCSTR>(name);
  const size_t dot = text.rfind('.');
  return CString(dot == std::string::npos ? "" : text.c_str() + dot + 1);
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar", and a name without a dot is returned whole.
CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  std::string text = static_cast<LPCSTR>(name);
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos) text.resize(dot);
  return CString(text.c_str());
}

CString CFileDialog::GetFolderPath() const {
  if (m_hWnd) return askParent(CDM_GETFOLDERPATH);
  std::string text = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
  const size_t slash = text.find_last_of('\\');
  if (slash == std::string::npos) return CString();
  // A backslash at index 2 is that of a drive root and is kept: "C:\a.txt" gives "C:\", while
  // "C:\dir\a.txt" gives "C:\dir".
  text.resize(slash == 2 ? 3 : slash);
  return CString(text.c_str());
}

void CFileDialog::SetControlText(int nID, LPCTSTR lpsz) {
  if (m_hWnd)
    ::SendMessageA(::GetParent(m_hWnd), CDM_SETCONTROLTEXT, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(lpsz));
}

void CFileDialog::HideControl(int nID) {
  if (m_hWnd) ::SendMessageA(::GetParent(m_hWnd), CDM_HIDECONTROL, static_cast<WPARAM>(nID), 0);
}

// Acts on an open dialog only; m_strDefExt is left alone, so nothing is remembered for a later
// run.
void CFileDialog::SetDefExt(LPCSTR lpsz) {
  if (m_hWnd) ::SendMessageA(::GetParent(m_hWnd), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(lpsz));
}
