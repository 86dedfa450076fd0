// The export kind dialog of the Save command.
#include "export/SaveTypeDlg.h"

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"


// Runs the modal choice of export kind. Setup happens in OnInitDialog: the captions come from the
// string table, the layout is then adjusted to language and product flags, and last the registry
// decides whether OK stays usable. The choice itself travels through m_nKind by the dialog data
// exchange.
BEGIN_MESSAGE_MAP(CSaveTypeDlg, CDialog)
END_MESSAGE_MAP()

CSaveTypeDlg::CSaveTypeDlg(CWnd* parent) : CDialog(IDD, parent) {}
CSaveTypeDlg::~CSaveTypeDlg() = default;

void CSaveTypeDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The value is the button's index in the radio group by tab order, not by screen position, so it
  // must keep matching Kind.
  DDX_Radio(pDX, kIdStill, m_nKind);
}

const char* CSaveTypeDlg::AuthorityValueName() {
  const bool network = g_pSearchCore && g_pSearchCore->m_nSourceType == g_pSearchCore->m_nRemoteType;
  return network ? "ClipAuthRemote" : "ClipAuth";
}

bool CSaveTypeDlg::SaveAuthorized() {
  // Starting at 0 means that a key that cannot be opened refuses saving.
  DWORD value = 0;
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
    registry.Query(AuthorityValueName(), &value);
    registry.Close();
  }
  return value == 1;
}

BOOL CSaveTypeDlg::OnInitDialog() {
  // Must come first: it creates the exchange that checks the radio button for m_nKind.
  CDialog::OnInitDialog();

  CString text;
  const struct {
    int control;
    UINT string;
  } texts[] = {{kIdGroup, 4550}, {kIdStill, 4551}, {kIdVideo, 4552}, {kIdClip, 1128},
               {kIdBurner, 4554}, {IDOK, 9000},   {IDCANCEL, 9001}};
  text.LoadString(4550);
  SetWindowText(text);
  for (const auto& t : texts) {
    text.LoadString(t.string);
    SetDlgItemText(t.control, text);
  }

  // The Korean interface lists the clip copy before the video export.
  if (g_languageId == 0) SwapButtons(kIdVideo, kIdClip);

  if (g_appVersion.m_bSaveKindFourth && !g_appVersion.m_bOem1009or1023) {
    if (CWnd* burner = GetDlgItem(kIdBurner)) burner->EnableWindow(m_bBurnerEnabled);
  } else {
    HideBurnerChoice();
  }

  if (!SaveAuthorized()) {
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
    MessageBox("No authority to save!", nullptr, MB_OK);
  }
  return TRUE;
}

void CSaveTypeDlg::SwapButtons(int first, int second) {
  CWnd* a = GetDlgItem(first);
  CWnd* b = GetDlgItem(second);
  if (!a || !b) return;
  CRect ra, rb;
  a->GetWindowRect(&ra);
  b->GetWindowRect(&rb);
  // MoveWindow on a child expects the dialog's client coordinates. Both rectangles are taken
  // before either button moves; ids and tab order stay, so m_nKind keeps its meaning.
  ScreenToClient(&ra);
  ScreenToClient(&rb);
  a->MoveWindow(&rb);
  b->MoveWindow(&ra);
}

void CSaveTypeDlg::HideBurnerChoice() {
  if (CWnd* burner = GetDlgItem(kIdBurner)) burner->ShowWindow(SW_HIDE);
  if (CWnd* group = GetDlgItem(kIdGroup)) {
    CRect r;
    group->GetWindowRect(&r);
    ScreenToClient(&r);
    r.bottom -= kBurnerRowPixels;
    group->MoveWindow(&r);
  }
  for (int id : {IDOK, IDCANCEL}) {
    CWnd* button = GetDlgItem(id);
    if (!button) continue;
    CRect r;
    button->GetWindowRect(&r);
    ScreenToClient(&r);
    // Shifting both edges keeps the button's height: 200 to 225 becomes 170 to 195.
    r.top -= kBurnerRowPixels;
    r.bottom -= kBurnerRowPixels;
    button->MoveWindow(&r);
  }
  CRect frame;
  GetWindowRect(&frame);
  MoveWindow(frame.left, frame.top, frame.Width(), frame.Height() - kBurnerRowPixels);
  CenterWindow();
}
