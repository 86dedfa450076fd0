#include "export/BackupDialogs.h"

#include <atltime.h>

#include <cctype>

#include "ITime.h"
#include "date_time.h"
#include "export/BackupSetReader.h"
#include "idatetime.h"

namespace {

// Control ids shared by the restore dialogs.
constexpr int kTargetBox = 0x1260;
constexpr int kStartButton = 0x1261;
constexpr int kProgressText = 0xED8;
constexpr int kProgressBar = 0x11FE;

// Restore dialog controls.
constexpr int kBankList = 0x125C;
constexpr int kReadButton = 0x125D;
constexpr int kSourceText = 0x1263;
constexpr int kFromFirst = 0x1008;
constexpr int kFromDate = 0x125E;
constexpr int kFromTime = 0x1009;
constexpr int kToLast = 0x100B;
constexpr int kToDate = 0x125F;
constexpr int kToTime = 0x100C;
constexpr int kSelectRange = 0x1268;
constexpr int kRoomText = 0x1266;

// Job list controls.
constexpr int kJobList = 0x12C0;
constexpr int kJobPrompt = 0x126A;
constexpr int kFirstPage = 5000;
constexpr int kPrevPage = 5001;
constexpr int kNextPage = 5002;
constexpr int kLastPage = 5003;

CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

void SetText(CWnd* dlg, int id, UINT textId) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->SetWindowText(Text(textId));
}

void Enable(CWnd* dlg, int id, bool on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

bool IsChecked(CWnd* dlg, int id) { return dlg->IsDlgButtonChecked(id) == BST_CHECKED; }

// The selected entry's drive root, empty when none is selected.
CString SelectedRoot(CDriveComboBox& box) {
  const int sel = box.GetCurSel();
  return sel < 0 ? CString() : box.GetDriveRoot(sel);
}

CString UpperLetter(const CString& root) {
  const char letter[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))), '\0'};
  return CString(letter);
}

char SourceLetter(const CString& source) {
  return source.IsEmpty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(source[0])));
}

void ListColumns(CListCtrl& list, const char* const headings[3], const int widths[3]) {
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const int formats[3] = {LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_CENTER};
  for (int i = 0; i < 3; ++i) list.InsertColumn(i, headings[i], formats[i], widths[i]);
}

CString DateTimeText(int t) {
  CString text;
  ITime(static_cast<time_t>(t)).PrintDateTime(text, ITime::GetDateFormatA(), ITime::GetTimeFormatA());
  return text;
}

}  // namespace

bool backupdlg::StoreRoomMegabytes(const CString& root, ULONGLONG& megabytes) {
  ULARGE_INTEGER available{}, total{}, freeBytes{};
  if (!::GetDiskFreeSpaceExA(root, &available, &total, &freeBytes)) return false;
  ULONGLONG existing = 0;
  const CString folder = root + backupstore::kFolder + "\\";
  WIN32_FIND_DATAA fd{};
  HANDLE find = ::FindFirstFileA(folder + "*", &fd);
  if (find != INVALID_HANDLE_VALUE) {
    // Any failure to go on, not only the folder's end, ends the count.
    do {
      const CString name = fd.cFileName;
      if (name == "." || name == "..") continue;
      HANDLE f = ::CreateFileA(folder + name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) continue;
      LARGE_INTEGER size{};
      if (::GetFileSizeEx(f, &size) && size.QuadPart > 0) existing += static_cast<ULONGLONG>(size.QuadPart);
      ::CloseHandle(f);
    } while (::FindNextFileA(find, &fd));
    ::FindClose(find);
  }
  megabytes = (available.QuadPart + existing) / 1048576ull;
  return true;
}

// ---- what the restore dialogs share ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CRestoreDialogBase, CDialog)
ON_MESSAGE(WM_RESTORE_BEGIN, OnRestoreBegin)
ON_MESSAGE(WM_RESTORE_PROGRESS, OnRestoreProgress)
ON_MESSAGE(WM_RESTORE_END, OnRestoreEnd)
END_MESSAGE_MAP()

CRestoreDialogBase::CRestoreDialogBase(UINT idd, CWnd* parent) : CDialog(idd, parent) {}

// The worker never outlives its dialog.
CRestoreDialogBase::~CRestoreDialogBase() {
  if (m_worker.IsRunning()) m_worker.Quit();
  m_worker.ThreadJoin(nullptr);
}

LRESULT CRestoreDialogBase::OnRestoreBegin(WPARAM wParam, LPARAM) {
  if (!m_worker.IsRunning()) return 1;
  m_nTotal = static_cast<int>(wParam);
  m_nDone = 0;
  SendDlgItemMessage(kProgressBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(wParam));
  UpdateProgress();
  return 1;
}

LRESULT CRestoreDialogBase::OnRestoreProgress(WPARAM wParam, LPARAM) {
  if (!m_worker.IsRunning()) return 1;
  m_nDone = static_cast<int>(wParam);
  UpdateProgress();
  return 1;
}

// The end of a run: the worker no longer counts as running, the progress is
// cleared; unless the run was stopped, the target drive is handed over and
// the dialog says how the run ended.
LRESULT CRestoreDialogBase::OnRestoreEnd(WPARAM wParam, LPARAM) {
  if (!m_worker.IsRunning()) return 1;
  m_worker.Quit();
  m_worker.ThreadJoin(nullptr);
  m_nTotal = m_nDone = 0;
  UpdateProgress();
  if (!m_bStopped) {
    m_bRestored = true;
    const CString root = SelectedRoot(m_targetDrives);
    if (!root.IsEmpty()) m_strTarget = UpperLetter(root);
    OnRunEnded(wParam);
  }
  EnableControls(true, true);
  return 1;
}

void CRestoreDialogBase::UpdateProgress() {
  CString text;
  if (m_nTotal > 0) {
    const int percent = static_cast<int>(static_cast<double>(m_nDone) / m_nTotal * 100.0);
    text.Format("%s... (%d %%)", Text(0x1296).GetString(), percent);
  }
  SetDlgItemText(kProgressText, text);
  SendDlgItemMessage(kProgressBar, PBM_SETPOS, static_cast<WPARAM>(m_nDone), 0);
}

void CRestoreDialogBase::StartWorker(const CString& root, const CStringList& paths) {
  m_bStopped = false;
  m_bRestored = false;
  m_worker.ThreadJoin(nullptr);  // the end of an earlier run
  m_worker.SetOwner(this);
  m_worker.SetDrive(root[0]);
  m_worker.SetBankList(paths);
  if (!m_worker.Run()) EnableControls(true, true);
}

void CRestoreDialogBase::StopWorker() {
  m_bStopped = true;
  m_worker.Quit();
  m_worker.ThreadJoin(nullptr);
  m_nTotal = m_nDone = 0;
  UpdateProgress();
}

// ---- source choice ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBackupSelectDlg, CDialog)
ON_BN_CLICKED(4715, OnRestoreChoice)
ON_BN_CLICKED(4716, OnStoreChoice)
END_MESSAGE_MAP()

CBackupSelectDlg::CBackupSelectDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CBackupSelectDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Radio(pDX, 0x126B, m_nSource);
  DDX_Control(pDX, kTargetBox, m_drives);
}

BOOL CBackupSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(Text(0x12A2));
  SetText(this, 0x1194, 0x12A2);
  SetText(this, 0x126B, 0x12A3);
  SetText(this, 0x126C, 0x12A4);
  SetText(this, IDOK, 0x2328);
  SetText(this, IDCANCEL, 0x2329);
  CheckRadioButton(0x126B, 0x126C, 0x126B);
  OnRestoreChoice();
  m_drives.FillDrives();
  m_drives.SelectDrive(m_strDrive);
  return TRUE;
}

void CBackupSelectDlg::OnRestoreChoice() { Enable(this, kTargetBox, false); }
void CBackupSelectDlg::OnStoreChoice() { Enable(this, kTargetBox, true); }

void CBackupSelectDlg::OnOK() {
  if (IsChecked(this, 0x126C)) {
    const CString root = SelectedRoot(m_drives);
    if (root.IsEmpty()) {
      MessageBox(Text(0x12A5), nullptr, MB_ICONWARNING | MB_OK);
      return;
    }
    m_strDrive = root.Left(1);
  }
  CDialog::OnOK();
}

// ---- host choice ----------------------------------------------------------------------------

CBackupHostDlg::CBackupHostDlg() : CDialog(IDD, nullptr) {}

BOOL CBackupHostDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(Text(0x128E));
  SetText(this, 0x126A, 0x129B);
  SetText(this, IDOK, 0x2328);
  SetText(this, IDCANCEL, 0x2329);
  if (m_pHosts)
    for (POSITION p = m_pHosts->GetHeadPosition(); p;)
      SendDlgItemMessage(0x1269, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_pHosts->GetNext(p).GetString()));
  m_strSelection.Empty();
  return TRUE;
}

void CBackupHostDlg::OnOK() {
  const auto row = static_cast<int>(SendDlgItemMessage(0x1269, LB_GETCURSEL, 0, 0));
  if (row >= 0) {
    const auto length = static_cast<int>(SendDlgItemMessage(0x1269, LB_GETTEXTLEN, row, 0));
    if (length >= 0) {
      char* text = m_strSelection.GetBuffer(length + 1);
      SendDlgItemMessage(0x1269, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
      m_strSelection.ReleaseBuffer();
    }
  }
  CDialog::OnOK();
}

// ---- restore dialog -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBackupRestoreDlg, CRestoreDialogBase)
ON_BN_CLICKED(4701, OnReadSource)
ON_BN_CLICKED(4104, OnFromStart)
ON_BN_CLICKED(4107, OnToEnd)
ON_BN_CLICKED(4712, OnSelectRange)
ON_CBN_SELCHANGE(4704, OnTargetDriveChanged)
ON_BN_CLICKED(4705, OnStart)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBackupRestoreDlg::CBackupRestoreDlg() : CRestoreDialogBase(IDD, nullptr), m_hostList(10) {}

void CBackupRestoreDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kBankList, m_bankListCtrl);
  DDX_Control(pDX, kTargetBox, m_targetDrives);
}

BOOL CBackupRestoreDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(Text(0x128E));
  const struct {
    int control;
    UINT text;
  } texts[] = {{kReadButton, 0x128F}, {0x1007, 0x1039}, {0x100A, 0x103B}, {kFromFirst, 0x103A},
               {kToLast, 0x103C},     {kSelectRange, 0x129A}, {kStartButton, 0x1290}, {0x1262, 0x1291},
               {0x1265, 0x1294},      {0x1267, 0x1293},       {IDCANCEL, 0x232A}};
  for (const auto& t : texts) SetText(this, t.control, t.text);
  SetDlgItemText(0x1264, Text(0x1290) + " " + Text(0x128E));
  for (int id : {kSourceText, kRoomText, kProgressText}) SetDlgItemText(id, "");

  const CString headings[3] = {Text(0x1297), Text(0x1292), Text(0x1298)};
  const char* const heads[3] = {headings[0], headings[1], headings[2]};
  const int widths[3] = {90, 285, 60};
  ListColumns(m_bankListCtrl, heads, widths);

  CheckDlgButton(kFromFirst, BST_CHECKED);
  CheckDlgButton(kToLast, BST_CHECKED);
  OnFromStart();
  OnToEnd();

  m_targetDrives.FillDrives();
  CPEM_BackupBankReader media;
  m_targetDrives.RemoveDrive(media.GetMediaDrive());
  m_targetDrives.RemoveDrive(media.GetSecondMediaDrive());
  m_targetDrives.SelectDrive(m_strTarget);
  OnTargetDriveChanged();

  CenterWindow();
  ShowWindow(SW_SHOW);
  OnReadSource();
  return TRUE;
}

void CBackupRestoreDlg::Fail(UINT textId) { MessageBox(Text(textId), nullptr, MB_ICONERROR | MB_OK); }

void CBackupRestoreDlg::OnReadSource() {
  CWaitCursor wait;
  EnableControls(false, false);
  m_bankListCtrl.DeleteAllItems();
  const char letter = SourceLetter(m_strSource);
  CString summary;
  summary.Format("%c : [ %s ]", letter, Text(0x1299).GetString());
  SetDlgItemText(kSourceText, summary);
  m_hostList.RemoveAll();
  m_bankList.RemoveAll();

  [&] {
    CPEM_BackupBankReader reader;
    reader.SetDrive(letter);
    if (!reader.FindHosts(m_hostList)) return Fail(0x129C);
    CString host;
    if (m_hostList.IsEmpty()) return Fail(0x12A6);
    if (m_hostList.GetCount() == 1) {
      host = m_hostList.GetHead();
    } else {
      CBackupHostDlg choice;
      choice.m_pHosts = &m_hostList;
      if (choice.DoModal() != IDOK) return;
      host = choice.m_strSelection;
    }
    CStringList paths;
    if (!reader.ListBanks(host, paths)) return Fail(0x129D);
    int i = 0;
    for (POSITION p = paths.GetHeadPosition(); p; ++i) {
      const CString path = paths.GetNext(p);
      BankFileInfo info;
      if (!reader.ParseBankPath(path, info)) return Fail(0x129E);
      m_bankList.AddTail(BankInfo{path, info.start, info.end});
      CString row;
      row.Format("%c:%05d", letter, i + 1);
      m_bankListCtrl.InsertItem(i, row);
      m_bankListCtrl.SetItemText(i, 1, DateTimeText(info.start) + " -- " + DateTimeText(info.end));
      CString kind;
      if (info.preEvent)
        kind.Format("PRE%02d", info.kind);
      else
        kind = "NORM";
      m_bankListCtrl.SetItemText(i, 2, kind);
    }
    if (m_bankList.IsEmpty()) return;
    const int first = m_bankList.GetHead().start;
    const int last = m_bankList.GetTail().end;
    summary.Format(" %c : [%s]:[ %s -- %s ]", letter, host.GetString(), DateTimeText(first).GetString(),
                   DateTimeText(last).GetString());
    SetDlgItemText(kSourceText, summary);
    for (const auto& [id, t] : {std::pair{kFromDate, first}, {kFromTime, first}, {kToDate, last}, {kToTime, last}})
      if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(id))) {
        const CTime when(static_cast<__time64_t>(t));
        picker->SetTime(&when);
      }
  }();

  EnableControls(true, false);
}

void CBackupRestoreDlg::OnFromStart() {
  const bool free = !IsChecked(this, kFromFirst);
  Enable(this, kFromDate, free);
  Enable(this, kFromTime, free);
}

void CBackupRestoreDlg::OnToEnd() {
  const bool free = !IsChecked(this, kToLast);
  Enable(this, kToDate, free);
  Enable(this, kToTime, free);
}

int CBackupRestoreDlg::PickerTime(int dateId, int timeId) {
  CTime date, time;
  static_cast<CDateTimeCtrl*>(GetDlgItem(dateId))->GetTime(date);
  static_cast<CDateTimeCtrl*>(GetDlgItem(timeId))->GetTime(time);
  const CTime both(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                   time.GetSecond());
  return Time64ToTime32(both.GetTime());
}

void CBackupRestoreDlg::OnSelectRange() {
  if (m_bankList.IsEmpty()) {
    for (int i = 0; i < m_bankListCtrl.GetItemCount(); ++i) m_bankListCtrl.SetItemState(i, 0, LVIS_SELECTED);
    return;
  }
  const int from = IsChecked(this, kFromFirst) ? m_bankList.GetHead().start : PickerTime(kFromDate, kFromTime);
  const int to = IsChecked(this, kToLast) ? m_bankList.GetTail().end : PickerTime(kToDate, kToTime);
  int i = 0;
  for (POSITION p = m_bankList.GetHeadPosition(); p; ++i) {
    const BankInfo& bank = m_bankList.GetNext(p);
    const bool in = bank.end >= from && bank.start <= to;
    m_bankListCtrl.SetItemState(i, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
}

void CBackupRestoreDlg::OnTargetDriveChanged() {
  m_nBanksThatFit = 0;
  SetText(this, kRoomText, 0x1299);
  const CString root = SelectedRoot(m_targetDrives);
  if (root.IsEmpty()) {
    SetDlgItemText(kRoomText, "");
    return;
  }
  ULONGLONG megabytes = 0;
  if (!backupdlg::StoreRoomMegabytes(root, megabytes)) return;
  m_nBanksThatFit = static_cast<int>(megabytes / backupstore::kMegabytesPerBank);
  CString room;
  room.Format(Text(0x1295), m_nBanksThatFit);
  SetDlgItemText(kRoomText, room);
}

void CBackupRestoreDlg::OnStart() {
  if (m_worker.IsRunning()) {
    Stop();
    return;
  }
  const CString root = SelectedRoot(m_targetDrives);
  if (root.IsEmpty()) {
    MessageBox(Text(0x12A5), nullptr, MB_ICONWARNING | MB_OK);
    return;
  }
  const int n = static_cast<int>(m_bankListCtrl.GetSelectedCount());
  if (n == 0) {
    MessageBox(Text(0x129F), nullptr, MB_ICONWARNING | MB_OK);
    return;
  }
  if (m_nBanksThatFit < n) {
    CString text;
    text.Format(Text(0x12A1), m_nBanksThatFit, n);
    MessageBox(text + "\n\n" + Text(0x122D), nullptr, MB_ICONERROR | MB_OK);
    return;
  }
  EnableControls(false, true);
  CStringList paths;
  int i = 0;
  for (POSITION p = m_bankList.GetHeadPosition(); p; ++i) {
    const BankInfo& bank = m_bankList.GetNext(p);
    if (m_bankListCtrl.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) paths.AddTail(bank.path);
  }
  StartWorker(root, paths);
}

// A stopped restore takes its partly written store away.
void CBackupRestoreDlg::Stop() {
  StopWorker();
  m_worker.RemoveBankBackup();
  EnableControls(true, true);
}

void CBackupRestoreDlg::OnCancel() {
  if (m_worker.IsRunning()) Stop();
  CDialog::OnCancel();
}

void CBackupRestoreDlg::OnDestroy() {
  // Ended from outside while the worker runs: the run is abandoned like a
  // stop, so no worker outlives its window and no half store stays.
  if (m_worker.IsRunning()) {
    StopWorker();
    m_worker.RemoveBankBackup();
  }
  CDialog::OnDestroy();
}

// The dialog stays open after a restore.
// 1: done; 3: the target disk filled up (what the run wrote is freed again);
// anything else: the restore failed.
static UINT RestoreEndText(WPARAM result) { return result == 1 ? 0x12A0 : result == 3 ? 0x122D : 0x12A8; }

void CBackupRestoreDlg::OnRunEnded(WPARAM result) { MessageBox(Text(RestoreEndText(result)), nullptr, MB_OK); }

void CBackupRestoreDlg::EnableControls(bool enable, bool running) {
  for (int id : {kBankList, kFromFirst, kToLast, kSelectRange, kTargetBox, IDCANCEL}) Enable(this, id, enable);
  Enable(this, kFromDate, enable && !IsChecked(this, kFromFirst));
  Enable(this, kFromTime, enable && !IsChecked(this, kFromFirst));
  Enable(this, kToDate, enable && !IsChecked(this, kToLast));
  Enable(this, kToTime, enable && !IsChecked(this, kToLast));
  if (running) {
    Enable(this, kReadButton, enable);
    SetText(this, kStartButton, enable ? 0x1290 : 0x2329);
  } else {
    Enable(this, kStartButton, enable);
    SetText(this, kReadButton, enable ? 0x128F : 0x2329);
  }
}

// ---- cartridge job list ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CJobListDlg, CRestoreDialogBase)
ON_BN_CLICKED(kFirstPage, OnFirstPage)
ON_BN_CLICKED(kPrevPage, OnPrevPage)
ON_BN_CLICKED(kNextPage, OnNextPage)
ON_BN_CLICKED(kLastPage, OnLastPage)
ON_BN_CLICKED(4705, OnStart)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CJobListDlg::CJobListDlg(CWnd* parent) : CRestoreDialogBase(IDD, parent), m_jobs(10) {}

void CJobListDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kJobList, m_jobListCtrl);
  DDX_Control(pDX, kTargetBox, m_targetDrives);
}

BOOL CJobListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const char* const heads[3] = {"공정 번호", "날짜", "시간"};
  const int widths[3] = {102, 170, 110};
  ListColumns(m_jobListCtrl, heads, widths);
  SetDlgItemText(kProgressText, "");
  m_targetDrives.FillDrives();
  m_targetDrives.SelectDrive(m_strTarget);
  CenterWindow();
  ShowWindow(SW_SHOW);
  {
    CWaitCursor wait;
    EnableControls(false, false);
    m_jobs.RemoveAll();
    m_jobListCtrl.DeleteAllItems();
    CIMATION_BackupBankReader reader;
    reader.SetDrive(SourceLetter(m_strSource));
    if (reader.FindHosts(m_jobs)) {
      CString prompt;
      prompt.Format("공정을 선택하세요. (전체 : %d 개)", static_cast<int>(m_jobs.GetCount()));
      SetDlgItemText(kJobPrompt, prompt);
      ShowPage(0);
    } else {
      SetDlgItemText(kJobPrompt, "공정을 선택하세요");
      MessageBox(Text(0x129C), nullptr, MB_ICONERROR | MB_OK);
    }
    EnableControls(true, false);
  }
  return TRUE;
}

void CJobListDlg::ShowPage(int first) {
  m_jobListCtrl.DeleteAllItems();
  CIMATION_BackupBankReader reader;
  reader.SetDrive(SourceLetter(m_strSource));
  const int count = static_cast<int>(m_jobs.GetCount());
  POSITION p = first >= 0 && first < count ? m_jobs.FindIndex(first) : nullptr;
  for (int row = 0; p && row < kPageRows; ++row) {
    const CString job = m_jobs.GetNext(p);
    m_jobListCtrl.InsertItem(row, job);
    // A job whose first bank cannot be read keeps empty date and time.
    CStringList banks;
    BankFileInfo info;
    if (reader.ListBanks(job, banks) && !banks.IsEmpty() && reader.ParseBankPath(banks.GetHead(), info)) {
      const IDateTime when(static_cast<__time32_t>(info.start));
      m_jobListCtrl.SetItemText(row, 1, when.Format("%#x"));
      m_jobListCtrl.SetItemText(row, 2, when.Format("%#X"));
    }
  }
  m_nFirstRow = first;
  m_strJob.Empty();
  const int rows = m_jobListCtrl.GetItemCount();
  Enable(this, kFirstPage, first != 0);
  Enable(this, kPrevPage, first >= kPageRows);
  Enable(this, kNextPage, first + rows < count);
  Enable(this, kLastPage, first + rows < count);
}

void CJobListDlg::OnFirstPage() { ShowPage(0); }

void CJobListDlg::OnPrevPage() { ShowPage(m_nFirstRow - kPageRows < 0 ? 0 : m_nFirstRow - kPageRows); }

void CJobListDlg::OnNextPage() {
  const int shown = m_nFirstRow + m_jobListCtrl.GetItemCount();
  if (shown < static_cast<int>(m_jobs.GetCount())) ShowPage(shown);
}

void CJobListDlg::OnLastPage() {
  const int count = static_cast<int>(m_jobs.GetCount());
  if (count <= 0) return;
  const int last = kPageRows * ((count - 1) / kPageRows);
  if (count > last && last > m_nFirstRow) ShowPage(last);
}

bool CJobListDlg::HasRoom(char letter, int banks) {
  CString root;
  root.Format("%c:\\", letter);
  ULONGLONG megabytes = 0;
  if (!backupdlg::StoreRoomMegabytes(root, megabytes)) {
    MessageBox("남은 디스크 공간을 구할 수 없습니다", nullptr, MB_ICONERROR | MB_OK);
    return false;
  }
  const ULONGLONG need = static_cast<ULONGLONG>(banks) * backupstore::kMegabytesPerBank;
  if (megabytes >= need) return true;
  CString text;
  text.Format("복원에 필요한 공간 : %u MB\n디스크에 남은 공간 : %u MB\n", static_cast<unsigned>(need),
              static_cast<unsigned>(megabytes));
  MessageBox(text + "\n\n" + Text(0x122D), nullptr, MB_ICONERROR | MB_OK);
  return false;
}

void CJobListDlg::OnStart() {
  // A stop leaves what the worker wrote on the target.
  if (m_worker.IsRunning()) {
    StopWorker();
    EnableControls(true, true);
    return;
  }
  const CString root = SelectedRoot(m_targetDrives);
  if (root.IsEmpty()) {
    MessageBox(Text(0x12A5), nullptr, MB_ICONWARNING | MB_OK);
    return;
  }
  const int row = m_jobListCtrl.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    MessageBox("공정을 선택하지 않았습니다", nullptr, MB_ICONERROR);
    return;
  }
  m_strJob = m_jobListCtrl.GetItemText(row, 0);
  CIMATION_BackupBankReader reader;
  reader.SetDrive(SourceLetter(m_strSource));
  CStringList banks;
  if (!reader.ListBanks(m_strJob, banks)) {
    MessageBox(Text(0x129D), nullptr, MB_ICONERROR | MB_OK);
    return;
  }
  if (banks.IsEmpty()) {
    MessageBox(Text(0x129F), nullptr, MB_ICONWARNING | MB_OK);
    return;
  }
  if (!HasRoom(root[0], static_cast<int>(banks.GetCount()))) return;
  EnableControls(false, true);
  StartWorker(root, banks);
}

void CJobListDlg::OnCancel() {
  if (m_worker.IsRunning()) StopWorker();
  CDialog::OnCancel();
}

void CJobListDlg::OnDestroy() {
  if (m_worker.IsRunning()) StopWorker();
  CDialog::OnDestroy();
}

// The list closes by itself after a restore; a failed bank is said so, not
// shown as a finished restore.
void CJobListDlg::OnRunEnded(WPARAM result) {
  MessageBox(Text(RestoreEndText(result)), nullptr, MB_OK);
  EndDialog(IDCANCEL);
}

void CJobListDlg::EnableControls(bool enable, bool running) {
  for (int id : {kJobList, kTargetBox, IDCANCEL}) Enable(this, id, enable);
  if (running) SetText(this, kStartButton, enable ? 0x1290 : 0x2329);
}
