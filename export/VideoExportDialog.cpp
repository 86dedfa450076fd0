// The video export dialog: opening, compressor list, start checks and the
// choice of the output file.
#include <atltime.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "program_base/AppHelpers.h"
#include "ITime.h"
#include "program_base/AppVersion.h"
#include "date_time.h"
#include "export/OutputTargetDlg.h"
#include "export/SaveVideoDlg.h"
#include "export/VideoExportBurner.h"
#include "export/ExportHost.h"
#include "search_limit.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"
#include <afxresstring.h>

namespace {

constexpr int kIdCamera = 4600;
constexpr int kIdAudio = 2512;
constexpr int kIdStartTime = 4105;
constexpr int kIdEndTime = 4108;
constexpr int kIdCodec = 4611;
constexpr int kIdDisc = 1001;
constexpr int kIdStart = 4607;
constexpr int kIdStatus = 4605;
constexpr int kIdSizeOnly = 4964;

// Takes the first two characters as the drive, so "E:\out.avi" asks about "E:\"; anything shorter
// is no disc.
bool isCdrom(const CString& path) {
  if (path.GetLength() < 2) return false;
  CString root = path.Left(2) + "\\";
  return ::GetDriveTypeA(root) == DRIVE_CDROM;
}

}  // namespace

// The map writes out the numbers held above as kIdAudio, kIdStart and kIdSizeOnly, so a changed id
// has to be changed in both places.
BEGIN_MESSAGE_MAP(CSaveVideoDlg, CDialog)
ON_BN_CLICKED(2512, OnAudioOption)
ON_BN_CLICKED(4607, OnStart)
ON_BN_CLICKED(4964, OnSizeOnly)
ON_WM_ACTIVATE()
ON_MESSAGE(CSaveVideoDlg::kMsgDeferredClose, OnDeferredClose)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSaveVideoDlg::CSaveVideoDlg() : CDialog(IDD, nullptr) {}

// A writer whose merge is still running is left alone, because deleting it would pull it from
// under the merge. Closing the burner handle does not end the thread, it only gives up our
// reference to it.
CSaveVideoDlg::~CSaveVideoDlg() {
  if (m_pAvi && !m_pAvi->m_bMerging) delete m_pAvi;
  if (m_hBurner) ::CloseHandle(m_hBurner);
}

void CSaveVideoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The base OnInitDialog runs this exchange, so both members are bound to their controls from
  // that call on.
  DDX_Control(pDX, kIdDisc, m_chkDisc);
  DDX_Control(pDX, kIdCodec, m_cbCodec);
}

bool CSaveVideoDlg::HasAviExtension(const CString& path) {
  if (path.GetLength() < 4) return false;
  CString tail = path.Right(4);
  tail.MakeLower();
  return tail == ".avi";
}

// Only the first letter decides: a path on C needs 2148 MiB, or 100 when a disc is the goal, and a
// path on another drive needs 5 either way. An empty path counts as not on C.
int CSaveVideoDlg::RequiredFreeMiB(const CString& path, bool disc) {
  const bool onC = path.GetLength() > 0 && (path[0] == 'c' || path[0] == 'C');
  if (!onC) return 5;
  return disc ? 100 : 2148;
}

bool CSaveVideoDlg::PicturesLoaded() {
  const auto* main = dynamic_cast<const IExportHost*>(AfxGetMainWnd());
  return main == nullptr || main->HasSourceImage();
}

CString CSaveVideoDlg::Caption() const { return g_appVersion.m_bTezPlayback ? "TEZPlayback" : "Vistrel"; }

// Posts rather than sends, so the caller goes on before the main window reacts. When the dialog is
// itself the main window nothing is posted, as the message would come back to the dialog.
void CSaveVideoDlg::PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* main = AfxGetMainWnd();
  if (main && main->GetSafeHwnd() && main != this) ::PostMessageA(main->GetSafeHwnd(), message, wParam, lParam);
}

// Camera and audio are shown as m_options holds them, so values set before opening appear in the
// controls. The time pickers are set from the search core or the clock instead.
BOOL CSaveVideoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(ResourceString(0x11C8));
  SetDlgItemText(4100, ResourceString(0x1037));
  SetDlgItemText(kIdAudio, ResourceString(0x232C));
  SetDlgItemText(4601, ResourceString(0x122A));
  SetDlgItemText(4609, ResourceString(0x1204));
  SetDlgItemText(kIdDisc, ResourceString(0x272C));
  SetDlgItemText(kIdStart, ResourceString(0x122C));
  SetDlgItemText(IDCANCEL, ResourceString(0x232A));
  SetDlgItemText(kIdSizeOnly, ResourceString(0x1365));
  SetDlgItemText(kIdStatus, "");
  if (CWnd* w = GetDlgItem(kIdSizeOnly)) w->ShowWindow(SW_HIDE);
  if (!g_appVersion.m_bAudio)
    if (CWnd* w = GetDlgItem(kIdAudio)) w->ShowWindow(SW_HIDE);

  // The disc option: a Windows edition the burner runs on (XP, 2003 or
  // Vista), the burner configured and present, and the edition allowing it.
  const CString windows = GetWindowsVersionText();
  const std::string burnerPath = burner::ReadPath();
  bool allowed = windows.Find("XP") >= 0 || windows.Find("2003") >= 0 || windows.Find("Vista") >= 0;
  allowed = allowed && burner::IsConfigured(burnerPath);
  // Each step keeps an earlier refusal, and the file is looked up only once the path has passed
  // IsConfigured.
  allowed = allowed && ::GetFileAttributesA(burnerPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  allowed = allowed && g_appVersion.m_bBurnerAvailable;
  // Kept for EnableControls, which must not switch the disc box back on after a run when it was
  // refused here.
  m_bDiscAllowed = allowed ? 1 : 0;
  m_chkDisc.EnableWindow(allowed);

  FillCompressors();
  m_pAvi = nullptr;

  CComboBox* cameras = static_cast<CComboBox*>(GetDlgItem(kIdCamera));
  const int n = g_appVersion.m_bOem2001 ? 4 : g_appVersion.m_nCameraCount;
  const CString label = ResourceString(0x1037);
  for (int i = 1; i <= n; ++i) {
    CString item;
    item.Format("%s %d", label.GetString(), i);
    cameras->AddString(item);
  }
  cameras->SetCurSel(m_options.m_nCamera);
  CheckDlgButton(kIdAudio, m_options.m_bAudio ? BST_CHECKED : BST_UNCHECKED);

  // Both pickers start at the picture on screen, or now.
  LONG start = -1;
  if (g_pSearchCore && g_pSearchCore->m_nCurrentCamera >= 0 &&
      g_pSearchCore->m_nCurrentCamera < searchcore::kMaxCameras)
    if (const auto* osd = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera)) start = osd->time;
  // Covers a missing core, a camera number out of range and a camera without display data, all of
  // which leave the start at -1.
  if (start < 0) start = Time64ToTime32(std::time(nullptr));
  CTime when(static_cast<__time64_t>(start));
  // A start of 0 passes the test above and is replaced here by the loaded day.
  if (when.GetTime() <= 0 && g_pSearchCore) when = CTime(static_cast<__time64_t>(g_pSearchCore->m_loadedDay));
  for (int id : {kIdStartTime, kIdEndTime}) {
    auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(id));
    if (!picker) continue;
    SetTimeFormatStyle(picker->GetSafeHwnd(), ITime::GetTimeFormatA());
    picker->SetTime(&when);
  }
  // This edition hides the audio box even when audio is otherwise available.
  if (g_appVersion.m_bOem2001)
    if (CWnd* w = GetDlgItem(kIdAudio)) w->ShowWindow(SW_HIDE);
  CenterWindow();
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Rebuilds the list from the installed compressors. Needs m_cbCodec bound, so it may run only
// after the base OnInitDialog.
void CSaveVideoDlg::FillCompressors() {
  m_cbCodec.ResetContent();
  m_codecs.Enumerate();
  DWORD pos = m_codecs.GetStartPosition();
  int chosen = -1;
  while (pos != 0) {
    Orno::savevideo::_codec_Info* c = m_codecs.GetNext(pos);
    if (!c) break;
    if (g_appVersion.m_bTezPlayback && c->strDescription.Find("Microsoft Video 1") >= 0) continue;
    const int item = m_cbCodec.AddString(c->strDescription);
    // The low word holds the codec's id and the bits above it the temporal flag: id 5 with the
    // flag at 1 is stored as 0x10005, and OnStart masks with 0xFFFF to get 5 back. The id cannot
    // be taken from the list position, since entries may be skipped.
    m_cbCodec.SetItemData(item, (static_cast<DWORD>(c->bTemporal) << 16) | c->nId);
    CString lower = c->strDescription;
    lower.MakeLower();
    if (lower.Find("cinepak") >= 0) chosen = item;
  }
  // Cinepak is preselected, the last match winning if there are several; without it the first
  // entry is taken.
  m_cbCodec.SetCurSel(chosen >= 0 ? chosen : 0);
}

// Keeps m_options in step at each click, which is why OnStart does not read the audio box.
void CSaveVideoDlg::OnAudioOption() { m_options.m_bAudio = IsDlgButtonChecked(kIdAudio) == BST_CHECKED; }

bool CSaveVideoDlg::IsOptionChecked() const {
  // The handle test makes this false, not an error, while the check box has no window.
  return m_chkDisc.GetSafeHwnd() && m_chkDisc.GetCheck() == BST_CHECKED;
}

// One button both starts and stops: a disabled camera list is the sign of a run in progress, since
// EnableControls(false) greys it. A start reads the controls, applies the search limit, resets the
// run's counters and asks the main window to begin; no file is opened here.
void CSaveVideoDlg::OnStart() {
  if (!PicturesLoaded()) {
    if (g_appVersion.m_bTezPlayback) MessageBox("뱅크를 다시 읽어야합니다.", Caption(), MB_OK);
    return;
  }
  m_bQuietStop = false;
  CWnd* cameras = GetDlgItem(kIdCamera);
  if (cameras && !cameras->IsWindowEnabled()) {
    // The button stops the run in progress.
    Cleanup();
    return;
  }
  // A merge still running keeps its writer: no new run over it.
  if (m_pAvi && m_pAvi->m_bMerging) return;
  m_options.m_nCamera = static_cast<CComboBox*>(cameras)->GetCurSel();
  if (m_options.m_nCamera < 0) m_options.m_nCamera = 0;
  const int item = m_cbCodec.GetCurSel();
  // No selection gives id 0.
  m_codecs.Select(item >= 0 ? static_cast<WORD>(m_cbCodec.GetItemData(item) & 0xFFFF) : 0);
  CTime from, to;
  static_cast<CDateTimeCtrl*>(GetDlgItem(kIdStartTime))->GetTime(from);
  static_cast<CDateTimeCtrl*>(GetDlgItem(kIdEndTime))->GetTime(to);
  m_options.m_nStart = Time64ToTime32(from.GetTime());
  m_options.m_nEnd = Time64ToTime32(to.GetTime());
  // With the search time limit and automatic deletion on, nothing before
  // the limit is exported.
  const auto* main = dynamic_cast<const IExportHost*>(AfxGetMainWnd());
  const IExportHost::SearchLimitSetting searchLimit = main ? main->SearchLimit() : IExportHost::SearchLimitSetting{};
  std::int32_t limit = 0;
  if (g_appVersion.m_bSearchTimeLimit && searchLimit.on &&
      SearchLimitEarliest(searchLimit.byPeriod, searchLimit.periodDays, searchLimit.fromDate,
                          static_cast<__time64_t>(CTime::GetCurrentTime().GetTime()), limit)) {
    // Raising both ends keeps their order. With a limit of 5000, a range of 1000 to 8000 becomes
    // 5000 to 8000, and 1000 to 2000 shrinks to the single second 5000.
    m_options.m_nStart = std::max<LONG>(m_options.m_nStart, limit);
    m_options.m_nEnd = std::max<LONG>(m_options.m_nEnd, limit);
  }
  m_options.m_nWidth = -1;
  m_nFramesInSecond = 0;
  // Set after the limit has been applied, so that counting begins at the first second really
  // exported.
  m_nCurSecond = m_options.m_nStart;
  m_bStopped = false;
  m_pAvi = nullptr;
  if (m_options.m_nEnd < m_options.m_nStart) {
    MessageBox(ResourceString(0x1231), Caption(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EnableControls(false);
  if (CWnd* b = GetDlgItem(kIdStart)) b->EnableWindow(FALSE);
  // The camera travels in the high word, so camera 3 gives 0x30000, and the first second goes in
  // lParam. As the message is posted, a main window on this thread handles it only after this
  // handler has returned.
  PostToMain(kMsgStartRequest, static_cast<WPARAM>(m_options.m_nCamera) << 16, m_options.m_nStart);
}

// Does nothing while the dialog has no window. The state of the camera list matters beyond its
// looks, because OnStart reads it to tell a stop from a start.
void CSaveVideoDlg::EnableControls(bool enable) {
  if (!m_hWnd) return;
  SetWindowText(ResourceString(0x11C8));
  for (int id : {kIdCamera, kIdCodec, kIdAudio, kIdStartTime, kIdEndTime, IDCANCEL, kIdStart, kIdSizeOnly})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
  if (CWnd* w = GetDlgItem(kIdDisc)) w->EnableWindow(enable && m_bDiscAllowed);
  // The same button carries the start text when idle and another text during a run.
  SetDlgItemText(kIdStart, ResourceString(enable ? 0x122C : 0x2329));
}

// Settles the file to write and, for a disc, the target on it. True means the extension is right
// and the room suffices. Each false return sets m_bQuietStop, and by then the user has either
// cancelled or seen a message from here.
bool CSaveVideoDlg::ChooseOutput() {
  m_bQuietStop = false;
  m_options.m_strPath = "C:\\Temp\\tempavi.avi";
  const bool disc = IsOptionChecked();
  if (disc) {
    // A disc export is first written to a temporary file: in Temp below the registered InstallPath
    // while a window titled "Corvel" exists, otherwise in C:\Temp.
    if (::FindWindowA(nullptr, "Corvel")) {
      IRegistry reg(0, true);
      char folder[256] = {};
      // The buffer starts zeroed and Query gets one byte less than its size, so the text stays
      // terminated.
      if (reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) reg.Query("InstallPath", folder, sizeof folder - 1);
      reg.Close();
      CString temp = CString(folder) + "\\Temp";
      ::CreateDirectoryA(temp, nullptr);
      m_options.m_strPath.Format("%s\\tempavi.avi", temp.GetString());
    } else {
      ::CreateDirectoryA("C:\\Temp", nullptr);
    }
    CSelectCDRecorderDlg target;
    target.m_nKind = 1;
    if (target.DoModal() != IDOK) {
      m_options.m_strPath.Empty();
      m_bQuietStop = true;
      return false;
    }
    const CString full = target.GetFullPath();
    if (!HasAviExtension(full)) {
      MessageBox(ResourceString(0x1235), Caption(), MB_OK | MB_ICONEXCLAMATION);
      m_bQuietStop = true;
      return false;
    }
    if (!isCdrom(full)) {
      MessageBox(ResourceString(0x272E), Caption(), MB_OK | MB_ICONEXCLAMATION);
      m_bQuietStop = true;
      return false;
    }
    // Only the target names the disc; m_strPath goes on naming the temporary file.
    m_strDiscTarget = full;
  } else {
    CString chosen;
    if (ChooseSaveFile("AVI", "AVI Files (*.avi)|*.avi||", chosen, ResourceString(0x11C8), nullptr) != 1) {
      m_options.m_strPath.Empty();
      m_bQuietStop = true;
      return false;
    }
    if (!HasAviExtension(chosen)) {
      MessageBox(ResourceString(0x1235), Caption(), MB_OK | MB_ICONEXCLAMATION);
      m_options.m_strPath.Empty();
      m_bQuietStop = true;
      return false;
    }
    // The exact extension the rest of the run and the merge rely on.
    m_options.m_strPath = chosen.Left(chosen.GetLength() - 4) + ".avi";
  }
  // An earlier file of that name stays until the new export replaces it
  // whole: the writer never writes under the name itself.
  int freeMiB = 0;
  // For a disc the path checked is the temporary file's: C:\Temp\tempavi.avi needs 100 MiB, while
  // a file chosen on D needs 5.
  if (!GetFreeSpace(freeMiB) || freeMiB < RequiredFreeMiB(m_options.m_strPath, disc)) {
    MessageBox(ResourceString(0x122D) + "\n" + ResourceString(0x1230), Caption(), MB_OK | MB_ICONEXCLAMATION);
    m_options.m_strPath.Empty();
    m_bQuietStop = true;
    return false;
  }
  UpdateData(TRUE);
  SetActiveWindow();
  return true;
}

// When the dialog becomes active, the window losing activation is pushed to the bottom of the
// stack unless its title is one of four. pWndOther may be null, for instance when that window
// belongs to another program, and then nothing is moved.
void CSaveVideoDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  if (nState != WA_INACTIVE && pWndOther && pWndOther->GetSafeHwnd()) {
    CString title;
    pWndOther->GetWindowText(title);
    // Whole titles are compared with regard to case. SWP_NOACTIVATE in the call below changes the
    // stacking order without taking activation from the dialog.
    if (title != "Vistrel" && title != "TEZPlayback" && title != "RemoconCover" && title != "Information")
      ::SetWindowPos(pWndOther->GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  CDialog::OnActivate(nState, pWndOther, bMinimized);
}
