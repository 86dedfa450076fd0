// The common dialogs of the class library: the explorer-style file dialog
// over OPENFILENAME, the print dialog over PRINTDLG, and the print
// information record of a print run.
//
// How the objects meet their windows:
// - CFileDialog hooks the platform's file dialog. Its m_hWnd is the hook's
//   child dialog (the child template when OFN_ENABLETEMPLATE is set, else an
//   empty child), whose parent is the file dialog itself: GetParent() gives
//   the dialog with OK (1), Cancel (2), the file-name box (1148) and the
//   type box (1136). The CDN_ notifications reach the virtual handlers
//   below; OnFileNameOK returning nonzero keeps the dialog open.
// - CPrintDialog hooks the platform's print dialog: its m_hWnd is the print
//   dialog, so OnInitDialog may add controls to it; OK and Cancel go on to
//   the platform's handling.
// - CWinApp::DoPrintDialog runs a CPrintDialog with the application's
//   printer choice (taking the default printer the first time) and keeps
//   the choice in step with the dialog's result.
#pragma once

#include <string>

#include "afxwin.h"
#include "win32/commdlg.h"

class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd* pParentWnd);

 protected:
  // The platform dialog checks and ends itself: OK and Cancel pass the
  // command on to it after data exchange.
  void OnOK() override;
  void OnCancel() override;
  // The window that owns the platform dialog: the parent, else the main
  // window.
  HWND ownerWindow() const;
  // Runs the platform dialog (`run` calls it with hookProc installed as its
  // hook): this object is joined to the dialog's window at WM_INITDIALOG
  // and let go after. IDOK, IDCANCEL, or 0 when the dialog failed
  // (CommDlgExtendedError).
  INT_PTR runModal(BOOL (*run)(void* record), void* record);
  static UINT_PTR CALLBACK hookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};

class CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // lpszFilter: "Text (*.txt)|*.txt|All Files (*.*)|*.*||".
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = FALSE);
  ~CFileDialog() override;

  // IDOK or IDCANCEL; 0 when the dialog failed (CommDlgExtendedError).
  INT_PTR DoModal() override;

  // While the dialog runs: what it shows now; after DoModal: the choice.
  CString GetPathName() const;
  CString GetFileName() const;  // name and extension
  CString GetFileTitle() const; // name without extension
  CString GetFileExt() const;   // without the dot
  CString GetFolderPath() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

  // Only while the dialog runs.
  void SetControlText(int nID, LPCTSTR lpsz);
  void HideControl(int nID);
  void SetDefExt(LPCSTR lpsz);

  OPENFILENAMEA m_ofn{};
  BOOL m_bOpenFileDialog;

 protected:
  // Nonzero refuses the chosen name (the dialog stays open).
  virtual BOOL OnFileNameOK();
  virtual void OnInitDone();
  virtual void OnFileNameChange();  // the selection changed
  virtual void OnFolderChange();
  virtual void OnTypeChange();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  DECLARE_MESSAGE_MAP()

 private:
  CString askParent(UINT message) const;

  CString m_strFilter;  // '|' turned into '\0'
  CString m_strDefExt;
  bool m_hasDefExt = false;
  char m_szFileName[MAX_PATH * 2] = {};
  char m_szFileTitle[MAX_PATH] = {};
};

class CPrintDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                        CWnd* pParentWnd = nullptr);
  ~CPrintDialog() override;

  // IDOK or IDCANCEL (0 when the dialog failed).
  INT_PTR DoModal() override;
  // Fills m_pd with the default printer without showing anything (and its
  // DC when PD_RETURNDC is set); FALSE when there is none.
  BOOL GetDefaults();

  // The DC the dialog returned (the caller deletes it), or null.
  HDC GetPrinterDC() const;
  // A new DC for the printer of m_pd's DEVNAMES / DEVMODE, kept in m_pd.hDC
  // (an earlier one there is deleted).
  HDC CreatePrinterDC();
  int GetCopies() const;
  BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  // The device mode (locked in memory; valid while m_pd holds it), or null.
  LPDEVMODEA GetDevMode() const;
  CString GetDriverName() const;
  CString GetDeviceName() const;
  CString GetPortName() const;

  PRINTDLGA m_pd{};

 private:
  CString namePart(int which) const;
};

// What a print run carries from page to page.
class CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = static_cast<WORD>(nMinPage); }
  void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(nMaxPage); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
  UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

  CPrintDialog* m_pPD;          // owned
  BOOL m_bDocObject = FALSE;
  BOOL m_bDirect = FALSE;        // print without the dialog
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  CString m_strPageDesc;         // the class library's page description text
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;              // the printable area of the current page
};
