// The print job: dialog, output file, printer device context, print area and
// the spooler document around the derived job's body.
#include "query/PrintJob.h"

#include <algorithm>
#include <cstring>

#include "query/PrintText.h"
#include "win32/system.h"

// Runs a print job as a fixed sequence of overridable steps, with Print calling them in order and
// turning a failed step into a result code. The steps pass their work on through members: the
// dialog step sets m_pSettings, the attach step makes m_pDC from it, and the area step fills the
// rectangles that the body draws in. A job without a dialog needs its settings beforehand, which
// UseDefaultPrinter can supply. The destructor releases what the run left behind, according to who
// owns the settings and the dialog.
IMPLEMENT_DYNAMIC(GPrintJob, CObject)

INT_PTR GBogusPrintDialog::DoModal() { return CreatePrinterDC() ? IDOK : IDCANCEL; }

GPrintJob::~GPrintJob() {
  // Settings made by UseDefaultPrinter belong to the job, both the structure and its printer DC.
  // Otherwise m_pSettings points into a dialog, so its DC must be released before that dialog is
  // deleted below.
  if ((m_dwFlags & kOwnedSettings) && m_pSettings) {
    if (m_pSettings->hDC) ::DeleteDC(m_pSettings->hDC);
    delete m_pSettings;
  } else if (m_pSettings && m_pDialog && !OwnDialog() && m_pSettings->hDC) {
    // A dialog of a derived job leaves its printer DC to the job.
    ::DeleteDC(m_pSettings->hDC);
    m_pSettings->hDC = nullptr;
  }
  m_pSettings = nullptr;
  if (m_pDialog && !OwnDialog()) delete m_pDialog;
  m_pDialog = nullptr;
  if (m_pDC) {
    // The printer DC belongs to the dialog's settings, which free it.
    if (m_pDC->m_hDC) m_pDC->Detach();
    delete m_pDC;
    m_pDC = nullptr;
  }
  // This also deletes the print dialog that CPrintInfo created, which is why the job deletes just
  // a foreign dialog. OwnDialog compares against m_pInfo, so those tests have to come first.
  delete m_pInfo;
  m_pInfo = nullptr;
}

// An override may return null; Print then skips both dialog steps and relies on the settings
// already present.
CPrintDialog* GPrintJob::GetPrintDialog() { return m_pInfo ? m_pInfo->m_pPD : nullptr; }

BOOL GPrintJob::PreparePrintDialog() {
  // A foreign dialog is left as it is; RunPrintDialog takes its settings after OK.
  if (!OwnDialog()) return TRUE;
  PRINTDLG& pd = m_pDialog->m_pd;
  if (pd.nMinPage > pd.nMaxPage) pd.nMaxPage = pd.nMinPage;
  pd.nFromPage = static_cast<WORD>(m_pInfo->GetMinPage());
  pd.nToPage = static_cast<WORD>(m_pInfo->GetMaxPage());
  m_pSettings = &pd;
  return TRUE;
}

int GPrintJob::RunPrintDialog() {
  if (!m_pDialog) return IDCANCEL;
  if (!OwnDialog()) {
    const INT_PTR r = m_pDialog->DoModal();
    if (r == IDOK) m_pSettings = &m_pDialog->m_pd;
    return static_cast<int>(r);
  }
  CWinApp* app = AfxGetApp();
  // Going through the application makes the dialog start from the application's current printer
  // and stores the user's choice there.
  const INT_PTR r = app ? app->DoPrintDialog(m_pDialog) : m_pDialog->DoModal();
  if (r == IDOK) {
    // The application keeps no preview page count of its own: one page.
    m_pInfo->m_nNumPreviewPages = 1;
    m_pInfo->m_strPageDesc.LoadString(AFX_IDS_PREVIEWPAGEDESC);
  }
  return static_cast<int>(r);
}

BOOL GPrintJob::ChooseOutputFile(CString& path) {
  // Without "print to file" the path stays untouched and the job goes on; FALSE is returned when
  // the user cancels the file dialog.
  if (!m_pSettings || !(m_pSettings->Flags & PD_PRINTTOFILE)) return TRUE;
  CString ext, name, filter, title;
  ext.LoadString(AFX_IDS_PRINTDEFAULTEXT);
  name.LoadString(AFX_IDS_PRINTDEFAULT);
  filter.LoadString(AFX_IDS_PRINTFILTER);
  title.LoadString(AFX_IDS_PRINTCAPTION);
  CFileDialog dlg(FALSE, ext, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, filter, nullptr);
  dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK) return FALSE;
  path = dlg.GetPathName();
  return TRUE;
}

CDC* GPrintJob::AttachPrinterDC() {
  if (!m_pSettings) return nullptr;
  auto* dc = new CDC;
  // With no printer DC the CDC is still returned, but empty; Print tests m_hDC for that case.
  if (m_pSettings->hDC) dc->Attach(m_pSettings->hDC);
  return dc;
}

void GPrintJob::EndJob(BOOL aborted) {
  if (aborted || !m_pSettings || !m_pSettings->hDevMode) return;
  if (auto* mode = static_cast<DEVMODEA*>(::GlobalLock(m_pSettings->hDevMode))) {
    // The DEVMODE block can outlive the job, so the copy count goes back to 1 for whoever starts
    // from it next.
    mode->dmCopies = 1;
    ::GlobalUnlock(m_pSettings->hDevMode);
  }
}

BOOL GPrintJob::StartDocument(DOCINFO* info) {
  if (m_pDC && ::StartDocA(m_pDC->m_hDC, info) != SP_ERROR) return TRUE;
  EndJob(TRUE);
  EndDocument(TRUE);
  return FALSE;
}

void GPrintJob::EndDocument(BOOL abort) {
  if (!m_pDC) return;
  if (abort)
    ::AbortDoc(m_pDC->m_hDC);
  else
    ::EndDoc(m_pDC->m_hDC);
  // The CDC object stays until the destructor, but without a handle, so nothing may be drawn
  // through it after this.
  m_pDC->Detach();
}

void GPrintJob::PreparePrinterDC() {
  if (!m_pDC) return;
  m_pDC->m_bPrinting = TRUE;
  m_pDC->SetMapMode(MM_TEXT);
}

void GPrintJob::ComputePrintArea() {
  if (!m_pInfo || !m_pDC) return;
  const HDC attrib = m_pDC->m_hAttribDC ? m_pDC->m_hAttribDC : m_pDC->m_hDC;
  const int width = ::GetDeviceCaps(attrib, HORZRES), height = ::GetDeviceCaps(attrib, VERTRES);
  CRect& draw = m_pInfo->m_rectDraw;
  draw.SetRect(0, 0, width, height);
  m_rectPage.SetRect(0, 0, width, height);
  RECT m{};
  if (GetMargins(&m)) {
    // Margins are device pixels, since they come off before the conversion. With 4800 x 6600
    // pixels and margins of 100, the area is (100, 100) to (4700, 6500).
    draw.left += m.left;
    draw.top += m.top;
    draw.right -= m.right;
    draw.bottom -= m.bottom;
    draw.NormalizeRect();
  }
  m_rectPrintArea = draw;
  POINT corners[2] = {{draw.left, draw.top}, {draw.right, draw.bottom}};
  ::DPtoLP(attrib, corners, 2);
  // Only m_rectDraw is turned into logical units; m_rectPage and m_rectPrintArea keep device
  // units. Under the MM_TEXT mode set by PreparePrinterDC the two agree.
  draw.SetRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

BOOL GPrintJob::GetMargins(RECT*) { return FALSE; }

void GPrintJob::FillDocInfo(DOCINFO* info) {
  std::memset(info, 0, sizeof *info);
  info->cbSize = 20;
  info->lpszDocName = nullptr;
  // The structure points into m_strOutput, so that string must not change before StartDocument has
  // run, not even in BeforeStartDoc. A null output sends the document to the printer itself.
  info->lpszOutput = m_strOutput.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strOutput);
}

void GPrintJob::UseDefaultPrinter() {
  GBogusPrintDialog dlg(PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_NOSELECTION);
  CWinApp* app = AfxGetApp();
  if (!app) dlg.GetDefaults();  // the dialog needs a printer to name
  const INT_PTR r = app ? app->DoPrintDialog(&dlg) : dlg.DoModal();
  if ((m_dwFlags & kOwnedSettings) && m_pSettings) {
    if (m_pSettings->hDC) ::DeleteDC(m_pSettings->hDC);
    delete m_pSettings;
  }
  // If no printer DC could be made, the settings stay zeroed and a later Print stops with
  // kNotStarted.
  m_pSettings = new PRINTDLG{};
  m_dwFlags |= kOwnedSettings;
  if (r == IDOK) {
    *m_pSettings = dlg.m_pd;
    dlg.m_pd.hDC = nullptr;  // the copy owns it now
  }
}

int GPrintJob::Print() {
  delete m_pInfo;
  m_pInfo = new GPrintInfo;
  m_pDialog = GetPrintDialog();
  if (m_pDialog) {
    if (!PreparePrintDialog()) return kNotStarted;
    if (RunPrintDialog() != IDOK) return kNotConfirmed;
  }
  if (!ChooseOutputFile(m_strOutput)) return kFileCancelled;
  m_pDC = AttachPrinterDC();
  if (!m_pDC || !m_pDC->m_hDC || !m_pSettings || !m_pSettings->hDevMode || !m_pSettings->hDevNames)
    return kNotStarted;
  // The map mode must be set before the area is computed, because ComputePrintArea converts with
  // it.
  PreparePrinterDC();
  ComputePrintArea();
  DOCINFO info;
  FillDocInfo(&info);
  BeforeStartDoc();
  if (!StartDocument(&info)) return kNotStarted;
  PrintBody();
  EndDocument(FALSE);
  EndJob(FALSE);
  return kPrinted;
}

void GPrintJob::AddIndexEntry(const GIndexItem& item) {
  if (!m_ppIndex) return;
  // The tree is created at the first entry and handed out through the caller's pointer; the job's
  // destructor does not free it.
  if (!*m_ppIndex) *m_ppIndex = new GPrintIndexTree;
  (*m_ppIndex)->Add(item);
}
