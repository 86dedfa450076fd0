// CPrintDialog and CPrintInfo over the platform's print dialog, and the
// application's print-dialog run.
#include <cstring>

#include "afxfiledlg.h"
#include "win32/print.h"
#include "win32/system.h"

IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = dwFlags | PD_ENABLEPRINTHOOK;
  m_pd.Flags |= bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC;
  m_pd.lpfnPrintHook = &CCommonDialog::hookProc;
  m_pd.nCopies = 1;
  m_pd.nFromPage = m_pd.nToPage = 1;
  m_pd.nMinPage = 1;
  m_pd.nMaxPage = 0xFFFF;
}

// The blocks and the DC belong to whoever took them from m_pd (the
// application keeps the blocks, the caller the DC), as in the original.
CPrintDialog::~CPrintDialog() = default;

INT_PTR CPrintDialog::DoModal() {
  if (m_hWnd) return 0;
  m_pd.hwndOwner = ownerWindow();
  m_pd.Flags |= PD_ENABLEPRINTHOOK;
  m_pd.lpfnPrintHook = &CCommonDialog::hookProc;
  return runModal([](void* r) { return ::PrintDlgA(static_cast<PRINTDLGA*>(r)); }, &m_pd);
}

BOOL CPrintDialog::GetDefaults() {
  const DWORD flags = m_pd.Flags;
  if (m_pd.hDevMode) ::GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) ::GlobalFree(m_pd.hDevNames);
  m_pd.hDevMode = m_pd.hDevNames = nullptr;
  m_pd.Flags = (flags & ~PD_ENABLEPRINTHOOK) | PD_RETURNDEFAULT;
  const BOOL ok = ::PrintDlgA(&m_pd);
  m_pd.Flags = flags;
  return ok;
}

HDC CPrintDialog::GetPrinterDC() const { return m_pd.hDC; }

HDC CPrintDialog::CreatePrinterDC() {
  if (!m_pd.hDevNames) return nullptr;
  const CString device = GetDeviceName();
  const CString driver = GetDriverName();
  const DEVMODEA* mode = m_pd.hDevMode ? static_cast<const DEVMODEA*>(::GlobalLock(m_pd.hDevMode)) : nullptr;
  HDC dc = ::CreateDCA(driver, device, nullptr, mode);
  if (mode) ::GlobalUnlock(m_pd.hDevMode);
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
  m_pd.hDC = dc;
  return dc;
}

int CPrintDialog::GetCopies() const {
  if (m_pd.Flags & PD_USEDEVMODECOPIES) {
    if (const LPDEVMODEA mode = GetDevMode()) return mode->dmCopies;
  }
  return m_pd.nCopies;
}

LPDEVMODEA CPrintDialog::GetDevMode() const {
  if (!m_pd.hDevMode) return nullptr;
  auto* mode = static_cast<LPDEVMODEA>(::GlobalLock(m_pd.hDevMode));
  // Blocks never move here: the address stays valid after the unlock.
  ::GlobalUnlock(m_pd.hDevMode);
  return mode;
}

CString CPrintDialog::namePart(int which) const {
  if (!m_pd.hDevNames) return CString();
  const auto* block = static_cast<const char*>(::GlobalLock(m_pd.hDevNames));
  if (!block) return CString();
  DEVNAMES names;
  std::memcpy(&names, block, sizeof names);
  const WORD offset = which == 0 ? names.wDriverOffset : which == 1 ? names.wDeviceOffset : names.wOutputOffset;
  CString text(offset >= sizeof(DEVNAMES) && offset < ::GlobalSize(m_pd.hDevNames) ? block + offset : "");
  ::GlobalUnlock(m_pd.hDevNames);
  return text;
}

CString CPrintDialog::GetDriverName() const { return namePart(0); }
CString CPrintDialog::GetDeviceName() const { return namePart(1); }
CString CPrintDialog::GetPortName() const { return namePart(2); }

// ---- CPrintInfo ------------------------------------------------------------------------------

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)) {
  SetMinPage(1);
  SetMaxPage(0xFFFF);
  m_pPD->m_pd.nFromPage = 1;
  m_pPD->m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() {
  if (m_pPD && m_pPD->m_pd.hDC) ::DeleteDC(m_pPD->m_pd.hDC);
  delete m_pPD;
}

// The application's printer (the default printer the first time) goes into
// the dialog, and whatever the dialog leaves in its blocks becomes the
// application's printer.
INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD) {
  if (!pPD) return IDCANCEL;
  HGLOBAL& hDevMode = m_hDevMode;  // the application's printer, updated in place
  HGLOBAL& hDevNames = m_hDevNames;
  if (!hDevMode || !hDevNames) {
    PRINTDLGA defaults{};
    defaults.lStructSize = sizeof defaults;
    defaults.Flags = PD_RETURNDEFAULT;
    if (::PrintDlgA(&defaults)) {
      if (hDevMode) ::GlobalFree(hDevMode);
      if (hDevNames) ::GlobalFree(hDevNames);
      hDevMode = defaults.hDevMode;
      hDevNames = defaults.hDevNames;
    }
  }
  // The dialog's own blocks give way to the application's.
  if (pPD->m_pd.hDevMode && pPD->m_pd.hDevMode != hDevMode) ::GlobalFree(pPD->m_pd.hDevMode);
  if (pPD->m_pd.hDevNames && pPD->m_pd.hDevNames != hDevNames) ::GlobalFree(pPD->m_pd.hDevNames);
  pPD->m_pd.hDevMode = hDevMode;
  pPD->m_pd.hDevNames = hDevNames;
  const INT_PTR result = pPD->DoModal();
  hDevMode = pPD->m_pd.hDevMode;
  hDevNames = pPD->m_pd.hDevNames;
  return result;
}
