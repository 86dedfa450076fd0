// The recording sources: LOCAL and REFRESH, the network recorder (REMOTE,
// the site list's connect and disconnect, the registry connection of
// start-up), the backup source, SETUP, GOTO and the camera selection.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/ProfileSection.h"
#include "mainwnd/SetupDlg.h"
#include "controls/GoToDlg.h"
#include "program_base/Layout.h"
#include "export/LoginDlg.h"
#include "playback/PlaybackSource.h"
#include "playback/SourceOpening.h"
#include "playback/TextInStep.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"
#include "export/BackupDialogs.h"
#include "export/BackupRestore.h"
#include "export/BackupSetReader.h"
#include "sites/RemoteBackupGate.h"
#include <afxresstring.h>

namespace {

// Editions whose recorders take a user login (all but OEM code 2001).
bool NetworkLogin() { return !g_appVersion.m_bOem2001; }

// A button that this edition did not create counts as not down, which lets callers ask without
// knowing the edition.
bool IsDown(const CORNO_Button& button) { return button.m_hWnd && button.GetCheck() == CORNO_Button::kDown; }

void ShowButton(CORNO_Button& button, bool down) {
  if (button.m_hWnd) button.SetState(down ? CORNO_Button::kDown : CORNO_Button::kUp);
}

void EnableWnd(CWnd& window, bool enable) {
  if (window.m_hWnd) window.EnableWindow(enable ? TRUE : FALSE);
}

// The cast matters because isalpha is undefined for negative values, which a plain char can have.
// OpenBackupDrive reads drive[0] only after this test has passed.
bool OneLetter(const CString& drive) {
  return drive.GetLength() == 1 && std::isalpha(static_cast<unsigned char>(drive[0]));
}

bool ShellRuns() { return ::FindWindowA(nullptr, "Corvel") != nullptr; }

// Clears the refresh mark however the handler that read it ends.
struct RefreshDone {
  bool& flag;
  ~RefreshDone() { flag = false; }
};

}  // namespace

// A restore counts once its worker's run ended without a stop (the dialog
// clears its progress counts at that end): a dialog closed before that, or a
// stopped restore, opens nothing.
template <class RestoreDialog>
bool RestoreCompleted(const RestoreDialog& dialog) {
  return !dialog.m_bStopped && dialog.m_bRestored;
}

char UpperLetter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// ---- shared helpers of the network sources -------------------------------------------------------

INT_PTR CVistrelDlg::RunSourceDialog(CDialog& dialog, bool plain) {
  if (m_runSourceDialog) return m_runSourceDialog(dialog);
  return plain ? dialog.DoModal() : RunModal(&dialog);
}

bool CVistrelDlg::CoreConnected() const { return CRemoteListDlg::RemoteSourceOpen(); }

// The floating play panel holds a panel object of its own, so the flag is written to both. Leaving
// one out would make the two panels disagree about the source.
void CVistrelDlg::SetLanSource(bool lan) {
  m_playPanel.m_bLanSource = lan;
  m_floatingPlayPanel.m_playPanel.m_bLanSource = lan;
  if (g_appVersion.m_b32ChannelEdition) m_panoramicPanel.m_bLanSource = lan;
}

// Returns false on cancel and leaves out untouched. A preset user id fills the field, so the user
// may have only the password to type.
bool CVistrelDlg::AskLogin(const CString& address, const CString& presetId, playback::LoginTexts& out) {
  CLoginDlg dialog(this);
  dialog.m_pSetup = &m_searchSetup;
  dialog.m_strCaption = address;
  if (!presetId.IsEmpty()) dialog.m_strUserId = presetId;
  if (RunSourceDialog(dialog, false) == IDCANCEL) return false;
  out = playback::LoginTexts::Typed(dialog.m_strUserId.GetString(), dialog.m_strPassword.GetString());
  // The typed password lives on only in the window's login fields.
  dialog.m_strPassword.Empty();
  return true;
}

// ChooseLogin picks between the stored login, the site's own data and a prompt. The chosen login
// is handed to m_source and the local copy is wiped. On false nothing was kept, and the caller has
// to reset the window.
bool CVistrelDlg::TakeLogin(const CString& address, const CString& userId, const CString& password,
                            const CString& digest, bool passwordFlag, bool autoConnect) {
  playback::LoginTexts login;
  switch (playback::ChooseLogin(m_bRefreshing, !userId.IsEmpty(), passwordFlag, !password.IsEmpty(), autoConnect)) {
    case playback::LoginSource::Stored: login = m_source.StoredLogin(); break;
    case playback::LoginSource::Site:
      login = playback::LoginTexts::Of(userId.GetString(), password.GetString(), digest.GetString());
      break;
    case playback::LoginSource::Ask:
      if (!AskLogin(address, userId, login)) return false;
      break;
  }
  m_source.KeepLogin(*g_pSearchCore, login);
  login.Wipe();
  return true;
}

void CVistrelDlg::SetRecorderAddress(const char* address) {
  char cut[100];
  playback::CopyCut(cut, sizeof cut, address);
  m_szRecorderAddress = cut;
}

// ---- LOCAL and REFRESH -----------------------------------------------------------------------

void CVistrelDlg::OnLocal() {
  // What the previous source left behind is cleared before the new one opens: the day request, the
  // network state and the go-to camera, where -1 stands for none.
  m_playback->m_bDayRequested = false;
  m_nNetworkState = 0;
  m_playback->m_nGotoCamera = -1;
  m_source.OpenLocal(*g_pSearchCore, m_searchSetup.LocalDrive, m_playback->m_bAtqDue);
  OnClipAuth(0, 0);
}

// Reopens the current source by its command number: 11 local, 12 network recorder, 13 backup
// drive, 17 remote backup. A negative number means that no source is open, and nothing happens.
void CVistrelDlg::OnRefresh() {
  if (m_nSourceCmd < 0) return;
  // The selected row is read before the source is reopened, because reopening can reset the time
  // table and lose it.
  const int row = m_timeTable.GetSelectedCamera();
  switch (m_nSourceCmd) {
    case 11: OnLocal(); break;
    case 12:
      if (m_remoteListDlg.m_hWnd) {
        m_bRefreshing = true;
        // SendMessage returns after OnConnectSite has finished, so the refresh mark is already
        // cleared here. The parameters are the LAN flag and the list row that handler expects.
        SendMessage(WM_CONNECT_SITE, m_remoteListDlg.m_bLanMode ? 1 : 0, m_remoteListDlg.m_nSelRow);
      } else {
        OnRemote();
      }
      break;
    case 13: OnBackup(); break;
    case 17:
      // The mark makes OnBackup skip its choice dialog and reopen the remote backup directly.
      m_bRefreshing = true;
      OnBackup();
      break;
    default: break;
  }
  m_playback->m_nRefreshCamera = row;
}

// Neither array is checked against count, so the caller must pass a count that fits both.
void CVistrelDlg::ShowPermittedCameras(const BYTE* permitted, int count) {
  for (int camera = 0; camera < count; ++camera) m_bookmark.m_bCameraVisible[camera] = permitted[camera] != 0;
}

// ---- REMOTE ------------------------------------------------------------------------------------

void CVistrelDlg::OnRemote() {
  m_playback->m_bDayRequested = false;
  m_playback->m_nGotoCamera = -1;
  m_bRemoteClipActive = false;
  m_bRemoteClipViaCore = false;
  playback::TextInStep::ResetForSource(*g_pSearchCore, m_playback->m_bAtqDue);
  m_source.LoadPermittedCameras(*g_pSearchCore);
  const bool connected = CoreConnected();
  // The click may have changed the button by itself, so it is set from the real connection state.
  ShowButton(m_btnRemote, connected);
  if (m_searchSetup.UseLAN == 0 && g_pSearchCore->IsGuardUseModem()) {
    AfxMessageBox(ResourceString(0x848), MB_ICONEXCLAMATION);
    return;
  }
  // The list window is created once and then reused, so a later call just moves and shows it.
  if (!m_remoteListDlg.m_hWnd) m_remoteListDlg.Create(CRemoteListDlg::IDD, this);
  if (!m_remoteListDlg.m_hWnd) return;
  POINT at{g_layoutMetrics[281], g_layoutMetrics[282]};
  ClientToScreen(&at);
  m_remoteListDlg.SetWindowPos(&CWnd::wndTop, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  // With a connection open, the list is left as it is, which keeps the connected site's row and
  // the state of the controls.
  if (!connected) {
    m_remoteListDlg.RefreshList(m_searchSetup);
    m_remoteListDlg.SetConnected(false);
    m_remoteListDlg.EnableControls(true);
  }
}

// True when the list has a row whose name equals m_szSiteName and whose address begins with
// m_szHost. The row is left selected in that case.
bool CVistrelDlg::SelectRegistrySite() {
  const int row = m_remoteListDlg.SelectSite(m_szSiteName, m_szHost);
  if (row < 0) return false;
  // The list keeps an earlier selection when nothing matches: only a row of
  // this very site counts.
  const __site site = m_remoteListDlg.GetSite(row);
  return site.name == m_szSiteName &&
         std::strncmp(site.address.GetString(), m_szHost, std::strlen(m_szHost)) == 0;
}

// Restores the connection recorded in the registry. A recorded state of 0 merely shows the site
// list. Otherwise the address, site and login are read, the login is confirmed where needed, and
// the recording dates are requested. The stored login is wiped on each path after it has been
// read.
LRESULT CVistrelDlg::OnNetworkLogin(WPARAM, LPARAM) {
  PrepareSourceChange(12);
  DWORD searchPort = 0;
  playback::LoginTexts stored;
  {
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
      // The variable starts with the current state, so a missing value leaves that state
      // unchanged. The same pattern is used for ddns below.
      DWORD state = static_cast<DWORD>(m_nNetworkState);
      if (registry.Query("connected", &state)) m_nNetworkState = static_cast<int>(state);
      if (m_nNetworkState != 0) {
        registry.Query("NetworkUserID", stored.userId, sizeof stored.userId);
        registry.Query("NetworkUserPassword", stored.password, sizeof stored.password);
        registry.Query("ip", m_szHost, sizeof m_szHost);
        DWORD ddns = static_cast<DWORD>(m_bDdns);
        if (registry.Query("ddns", &ddns)) m_bDdns = static_cast<int>(ddns);
        registry.Query("SearchPort", &searchPort);
        // 17 bytes, so that a name of the full 16 characters is matched whole.
        registry.Query("site", m_szSiteName, sizeof m_szSiteName);
        registry.Query("SHA256", stored.digest, sizeof stored.digest);
      }
      registry.Close();
    }
  }
  if (m_nNetworkState == 0) {
    OnRemote();
    return 0;
  }
  playback::CopyCut(m_source.m_szUserId, sizeof m_source.m_szUserId, stored.userId);
  // This creates the list window, which the site selection and the auto-connect query below depend
  // on.
  OnRemote();
  // In LAN mode an address other than the default must belong to a listed site; if it does not,
  // the window returns to idle and no connection is attempted.
  if (playback::DefaultRecorderAddress() != m_szHost && m_remoteListDlg.m_hWnd && m_remoteListDlg.m_bLanMode &&
      !SelectRegistrySite()) {
    stored.Wipe();
    ResetMode();
    return 0;
  }
  bool protocol = false;
  int port = playback::kPlainPort;
  if (NetworkLogin()) {
    protocol = true;
    port = g_appVersion.m_bQ7Data ? playback::kPlainPort : playback::kLoginPort;
    playback::LoginTexts login = stored;
    // Without auto-connect the user confirms the login, with the stored user id already filled in.
    // Cancelling gives up the connection.
    if (!m_remoteListDlg.GetAutoConnect() && !AskLogin(m_szHost, m_source.m_szUserId, login)) {
      stored.Wipe();
      ResetMode();
      return 1;
    }
    m_source.KeepLogin(*g_pSearchCore, login);
    login.Wipe();
  }
  stored.Wipe();
  // ChoosePort receives the registry's port, the port from the record ini and the edition's
  // default, and its result is the one used. The default is passed in through port itself.
  port = playback::ChoosePort(static_cast<long>(searchPort), playback::RecordIniSearchPort(), port);
  g_pSearchCore->m_bLoginProtocol = protocol ? 1 : 0;
  // Protocol and network settings have to be in place before RequestDates, which is the call that
  // uses the connection.
  g_pSearchCore->SetNetwork(true, m_szHost, port, 0, m_bDdns ? 2 : 0);
  SetLanSource(true);
  SetRecorderAddress(m_szHost);
  EnableControls(false, false);
  m_source.RequestDates(*g_pSearchCore, searchcore::kDatesNetwork, 0);
  // A refused request has brought the window back to idle: REMOTE stays up then.
  ShowButton(m_btnRemote, m_nSourceCmd == 12);
  return 1;
}

// Connects to the site in list row lParam, with wParam telling whether it is a LAN connection.
// OnRefresh sends the same message with m_bRefreshing set, which lets the stored login be used
// again.
LRESULT CVistrelDlg::OnConnectSite(WPARAM wParam, LPARAM lParam) {
  RefreshDone done{m_bRefreshing};
  const bool lan = wParam != 0;
  const int row = static_cast<int>(lParam);
  PrepareSourceChange(12);
  // A connection chosen by the user drops the registry state, so the test for state 2 below can
  // succeed just on a refresh.
  if (!m_bRefreshing) m_nNetworkState = 0;
  __site site;
  // Row -1 leaves the site empty. That ends in the error message below unless a registry
  // connection supplies the address.
  if (row != -1) {
    site = m_remoteListDlg.GetSite(row);
    m_currentSite = site;
  }
  // A refreshed registry connection goes to its own address, row or not.
  const bool registryConnection = m_nNetworkState == 2;
  if (site.address.IsEmpty() && !registryConnection) {
    AfxMessageBox(ResourceString(0x7d3), MB_ICONHAND);
    ResetMode();
    return 0;
  }
  const CString shown = registryConnection && site.address.IsEmpty() ? CString(m_szHost) : site.address;
  bool protocol = false;
  int port = playback::kLoginPort;
  if (NetworkLogin()) {
    protocol = true;
    if (!TakeLogin(shown, site.userId, site.password, site.passwordHash, site.loginWithoutPrompt != 0,
                   m_remoteListDlg.GetAutoConnect())) {
      ResetMode();
      return 1;
    }
    if (g_appVersion.m_bQ7Data) port = playback::kPlainPort;
  }
  port = playback::ChoosePort(site.port, playback::RecordIniSearchPort(), port);
  g_pSearchCore->m_bLoginProtocol = protocol ? 1 : 0;
  if (registryConnection) {
    g_pSearchCore->SetNetwork(true, m_szHost, port, 0, m_bDdns ? 2 : 0);
    SetLanSource(true);
  } else {
    // ConnectionArgs works out the LAN flag, host kind and flags together, so SetLanSource takes
    // its result and not the lan value from the message.
    const playback::NetworkArgs args =
        playback::ConnectionArgs(lan, site.isDdns, site.hostKind, m_searchSetup.HostOS, ShellRuns());
    g_pSearchCore->SetNetwork(args.lan, site.address.GetString(), port, args.hostKind, args.flags);
    SetLanSource(args.lan);
  }
  SetRecorderAddress(shown.GetString());
  EnableControls(false, false);
  m_source.RequestDates(*g_pSearchCore, searchcore::kDatesNetwork, 0);
  return 1;
}

// A wParam of 0 changes at most the REMOTE button, which is released when no connection stands
// behind it. Other values end the source: modes, date list, display, calendar and time table are
// all reset.
LRESULT CVistrelDlg::OnDisconnectSite(WPARAM wParam, LPARAM) {
  if (wParam == 0) {
    if (IsDown(m_btnRemote) && !CoreConnected()) ShowButton(m_btnRemote, false);
    return 1;
  }
  m_nNetworkState = 0;
  ResetMode();
  for (CORNO_Button* b : {&m_btnLocal, &m_btnRemote, &m_btnBackup}) ShowButton(*b, false);
  ClearDateList();
  ResetDisplayAndClock();
  if (m_calendar.m_hWnd) m_calendar.ClearDays();
  m_timeTable.Reset();
  // The bookmark panel gives way to the calendar, and SELECTOR is released and disabled, since no
  // source is left to bookmark.
  if (g_appVersion.m_bBookmarks) {
    if (m_bookmark.m_hWnd) m_bookmark.ShowWindow(SW_HIDE);
    if (m_calendar.m_hWnd) m_calendar.ShowWindow(SW_SHOW);
    ShowButton(m_btnSelector, false);
    EnableWnd(m_btnSelector, false);
  }
  NotifyHostRecorderAddress(false);
  return 1;
}

// ---- BACKUP ------------------------------------------------------------------------------------

void CVistrelDlg::OnBackup() {
  RefreshDone done{m_bRefreshing};
  m_strRemoteBackupAddress.Empty();
  m_playback->m_bDayRequested = false;
  m_nNetworkState = 0;
  m_playback->m_nGotoCamera = -1;
  m_bRemoteBackup = false;
  playback::TextInStep::ResetForSource(*g_pSearchCore, m_playback->m_bAtqDue);
  if (m_remoteListDlg.m_hWnd) {
    m_remoteListDlg.SetConnected(false);
    m_remoteListDlg.EnableControls(true);
  }
  m_source.LoadPermittedCameras(*g_pSearchCore);
  // A newly chosen backup starts without the earlier user's id. A refresh reopens the same source
  // and keeps it.
  if (!m_bRefreshing) m_source.m_szUserId[0] = '\0';
  m_source.ReadCurrentUser();

  // The record is read first: a machine set up for backup drives only takes
  // the drive without asking.
  IOEMVersion oem;
  oem.LoadVersion();
  if (oem.m_bOEMFlag != 0) {
    OpenBackupDrive();
    return;
  }
  // A refresh repeats the earlier choice from the command number, without asking again.
  if (m_bRefreshing) {
    if (m_nSourceCmd == 13)
      OpenBackupDrive();
    else
      OpenRemoteBackup(false);
    return;
  }
  CRemoteBackupGate gate;
  gate.SetSearchSetup(&m_searchSetup);
  if (RunSourceDialog(gate, true) != IDOK) {
    ResetMode();
    return;
  }
  const bool autoConnect = gate.GetAutoConnect();
  if (gate.IsFirstChoice()) {
    OpenBackupDrive();
    return;
  }
  // The gate's choice is exported before OpenRemoteBackup, which reads the stored site instead of
  // taking one as a parameter.
  gate.ExportSelection();
  OpenRemoteBackup(autoConnect);
}

// Checks the configured drive letter, then takes one of three ways: a cartridge restore, a restore
// from media onto another drive, or opening the drive directly.
void CVistrelDlg::OpenBackupDrive() {
  PrepareSourceChange(13);
  const CString drive = m_searchSetup.BackupDrive;
  if (!OneLetter(drive)) {
    if (g_appVersion.m_bOem1002)
      AfxMessageBox("백업 드라이브가 지정되지 않았습니다", MB_ICONHAND);
    else
      AfxMessageBox(ResourceString(0x7d2), MB_ICONHAND);
    ResetMode();
    OnClipAuth(0, 0);
    return;
  }
  if (IsRemovedDrive(drive[0])) {
    CString text;
    text.Format(ResourceString(0x2722).GetString(), drive[0]);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    ResetMode();
    return;
  }
  if (g_appVersion.m_bOem1002) {
    OpenCartridgeBackup(drive[0]);
    return;
  }
  CPEM_BackupBankReader reader;
  reader.SetDrive(UpperLetter(drive[0]));
  char opened = drive[0];
  // Backups on media are restored to another drive first, and the core is told to load from there.
  // In other cases the backup drive itself is opened.
  if (g_appVersion.m_bSeparateRestoreDrive && reader.IsMediaDrive()) {
    CString job;
    // ChooseRestoredDrive has already reset the window when it returns false, so a plain return is
    // enough.
    if (!ChooseRestoredDrive(false, drive, &job)) return;
    g_pSearchCore->SetLoadDrive(m_searchSetup.LocalDrive, m_searchSetup.RestoreDrive);
    opened = m_searchSetup.RestoreDrive[0];
  }
  // A restore cut off while its new store took the earlier one's place left
  // the earlier store set aside: it goes back before the store is read.
  backupstore::RecoverInterruptedRestore(opened);
  m_source.RequestDates(*g_pSearchCore, searchcore::kDatesBackup, 0);
  OnClipAuth(0, 0);
}

// The time-lapse edition's backups sit on cartridges: a job is restored
// onto a drive (or a drive is opened directly) and its time information is
// asked for; no dates are requested.
void CVistrelDlg::OpenCartridgeBackup(char backupDrive) {
  CString job;
  if (!ChooseRestoredDrive(true, CString(backupDrive), &job)) return;
  // Controls, display, day map, time table and calendar are reset before the request, so nothing
  // from the previous source stays on screen while it runs.
  EnableControls(false, false);
  ResetDisplayAndClock();
  std::memset(g_pSearchCore->m_dayMap, 0, sizeof g_pSearchCore->m_dayMap);
  m_timeTable.Reset();
  const CTime now = CTime::GetCurrentTime();
  m_calendar.SetDate(now.GetMonth(), -1, now.GetYear());
  g_pSearchCore->SetLoadDrive(m_searchSetup.LocalDrive, m_searchSetup.RestoreDrive);
  backupstore::RecoverInterruptedRestore(m_searchSetup.RestoreDrive[0]);
  // The job is null when a drive was opened directly. If the request is refused, the controls
  // disabled above are enabled again; otherwise the window would stay locked.
  if (g_pSearchCore->ReqRecTimeInfo(2, job.IsEmpty() ? nullptr : job.GetString())) {
    m_playback->m_nRequestKind = 2;
  } else {
    m_playback->m_nRequestKind = 0;
    ShowWorkingDialog(false, nullptr);
    EnableControls(true, false);
  }
  OnClipAuth(0, 0);
}

// The selection, then the restore from the media or the cartridges' job
// list: true with RestoreDrive set to the drive to open (and `job` to the
// restored job); false, the window reset, when nothing is to be opened.
bool CVistrelDlg::ChooseRestoredDrive(bool cartridge, const CString& backupDrive, CString* job) {
  CBackupSelectDlg select(cartridge ? this : nullptr);
  select.m_strDrive = m_searchSetup.RestoreDrive;
  if (RunBackupDialog(select) != IDOK) {
    ResetMode();
    return false;
  }
  CString opened = select.GetSelection();
  bool restored = true;
  // Source 0 means that a restore has to run first, from the job list for cartridges or from the
  // media otherwise. Any other source opens the selected drive as it is.
  if (select.m_nSource == 0 && cartridge) {
    CJobListDlg jobs;
    jobs.m_strSource = CString(UpperLetter(backupDrive[0]));
    jobs.m_strTarget =
        CString(m_searchSetup.RestoreDrive.IsEmpty() ? 'C' : UpperLetter(m_searchSetup.RestoreDrive[0]));
    RunBackupDialog(jobs);
    restored = RestoreCompleted(jobs);
    *job = jobs.GetSelectionText();
    opened = jobs.GetPathText();
  } else if (select.m_nSource == 0) {
    CBackupRestoreDlg restore;
    restore.m_strSource = backupDrive;
    restore.m_strTarget = m_searchSetup.RestoreDrive;
    RunBackupDialog(restore);
    restored = RestoreCompleted(restore);
    opened = restore.GetPathText();
  }
  if (!restored || opened.IsEmpty()) {
    ResetMode();
    return false;
  }
  // The setting changes only after success, so a cancelled or stopped restore keeps the earlier
  // drive. The value is not empty here, which lets callers read its first letter.
  m_searchSetup.RestoreDrive = opened;
  return true;
}

// A media dialog runs with m_pSourceDialog naming it, so that a reset of the
// window (the drive removed meanwhile) can end it.
INT_PTR CVistrelDlg::RunBackupDialog(CDialog& dialog) {
  m_pSourceDialog = &dialog;
  const INT_PTR result = RunSourceDialog(dialog, false);
  // The dialogs are local objects of the callers, so the pointer must not outlive the run.
  m_pSourceDialog = nullptr;
  return result;
}

// Follows the same steps as OnConnectSite, with the stored backup site and date request 2.
// OnRecDatesReady later uses m_bRemoteBackup and the address to load the matching bookmarks.
void CVistrelDlg::OpenRemoteBackup(bool autoConnect) {
  PrepareSourceChange(17);
  const RemoteBackupSite& site = StoredRemoteBackupSite();
  bool protocol = true;
  int port = playback::kLoginPort;
  if (NetworkLogin()) {
    if (!TakeLogin(site.address, site.userId, site.password, site.passwordHash, site.loginWithoutPrompt != 0,
                   autoConnect)) {
      ResetMode();
      return;
    }
    if (g_appVersion.m_bQ7Data) port = playback::kPlainPort;
  } else {
    protocol = false;
  }
  port = playback::ChoosePort(site.port, playback::RecordIniSearchPort(), port);
  g_pSearchCore->m_bLoginProtocol = protocol ? 1 : 0;
  const playback::NetworkArgs args = playback::ConnectionArgs(m_searchSetup.UseLAN != 0, site.isDdns != 0,
                                                              site.hostKind, m_searchSetup.HostOS, ShellRuns());
  g_pSearchCore->SetNetwork(args.lan, site.address.GetString(), port, args.hostKind, args.flags);
  SetLanSource(args.lan);
  SetRecorderAddress(site.address.GetString());
  m_strRemoteBackupAddress = site.address;
  m_bRemoteBackup = true;
  EnableControls(false, false);
  m_source.RequestDates(*g_pSearchCore, searchcore::kDatesRemoteBackup, 2);
  m_bRefreshing = false;
  OnClipAuth(0, 0);
}

// ---- SETUP, GOTO, camera -----------------------------------------------------------------------

void CVistrelDlg::OnSetup() {
  CSetupDlg dialog(this);
  dialog.LoadPages(m_searchSetup);
  // While REMOTE is down the network page can be viewed but not changed.
  dialog.m_networkPage.m_bReadOnly = IsDown(m_btnRemote);
  if (RunSourceDialog(dialog, false) != IDOK) return;
  dialog.StorePages(m_searchSetup);
  ReloadSource();
  if (m_remoteListDlg.m_hWnd) m_remoteListDlg.RefreshList(m_searchSetup);
  m_searchSetup.TakeScreenMode(m_display);
  if (g_appVersion.m_bTextIn) {
    auto on = [](const CORNO_Button& b) { return b.m_hWnd && b.GetCheck() == 1; };
    if (g_appVersion.m_b32ChannelEdition)
      m_searchSetup.TextInButton = on(m_toolPanel.m_btnText);
    else if (g_appVersion.m_bTextButton)
      m_searchSetup.TextInButton = on(m_btnText);
  }
  // Saving waits until the screen mode and the text button state have been added to the settings,
  // so one write covers them all.
  if (!m_searchSetup.Save()) ReportProfileWriteFailure(m_hWnd, "The settings");
  m_display.MultiView().InvalidateTiles();
}

// Does nothing during playback or without a valid cursor time. The chosen time and the selected
// camera are stored first, and then request kind 4 is posted, as in OnReportGoto.
void CVistrelDlg::OnGoto() {
  if (g_pSearchCore->IsPlaying() || g_appVersion.m_bOem1002) return;
  const IDateTime cursor = m_timeTable.m_cursorTime;
  if (cursor.GetStatus() != COleDateTime::valid) return;
  CGoToDlg dialog;
  dialog.m_time = cursor;
  dialog.m_pDateList = &g_pSearchCore->m_recDates;
  if (RunSourceDialog(dialog, false) != IDOK) return;
  m_playback->m_nGotoCamera = m_timeTable.GetSelectedCamera();
  m_playback->m_gotoTime = dialog.m_time;
  PostMessage(WM_GOTO_POSITION, 4, static_cast<LPARAM>(m_playback->m_gotoTime.GetTime()));
}

// Keeps the time table row, the display page and the visible cameras in step. Callers test the
// camera number beforehand; it is not checked here.
void CVistrelDlg::SelectCamera(int camera) {
  m_timeTable.SetCurSel(camera);
  m_display.ShowCameraPage(camera);
  UpdateVisibleCameras();
}

// ---- Recording dates ---------------------------------------------------------------

LRESULT CVistrelDlg::OnRecDatesReady(WPARAM, LPARAM) {
  ISearchCore& core = *g_pSearchCore;
  if (core.m_recDates.IsEmpty()) {
    ShowWorkingDialog(false, nullptr);
    CString text;
    text.LoadString(0x7d5);
    AfxMessageBox(text, MB_OK);
    const CTime now = CTime::GetCurrentTime();
    m_calendar.SetDate(now.GetMonth(), -1, now.GetYear());
    EnableControls(true, false);
    if (g_appVersion.m_bBookmarks) m_bookmark.Clear();
    m_timeTable.EnableWindow(FALSE);
    ResetMode();
    AbandonAtqStart();
  } else {
    const IDateTime newest(static_cast<__time32_t>(core.m_recDates.GetTail()));
    // If the newest date cannot be converted, month and year stay at -1 and are passed on to the
    // calendar like that.
    int month = -1, year = -1;
    SYSTEMTIME st{};
    if (newest.GetStatus() == COleDateTime::valid && newest.GetAsSystemTime(st)) {
      month = st.wMonth;
      year = st.wYear;
    }
    m_calendar.SetDate(month, -1, year);
    if (g_appVersion.m_bBookmarks) {
      const playback::SearchLimitSettings& limit = m_source.m_limit;
      m_bookmark.m_bSearchLimit = limit.on;
      m_bookmark.m_bLimitByDays = limit.byDays;
      m_bookmark.m_nLimitDays = limit.days;
      m_bookmark.m_nLimitFromDate = limit.fromDate;
      // The source is read from the buttons. BACKUP is down for a backup drive as well as a remote
      // backup, so m_bRemoteBackup has to tell them apart. The last branch covers a network source
      // whose button is not down.
      if (m_btnLocal.GetCheck()) {
        m_bookmark.Load(1, 0, nullptr, "");
      } else if (m_btnBackup.GetCheck() && !m_bRemoteBackup) {
        const char drive = m_searchSetup.BackupDrive.IsEmpty() ? 0 : m_searchSetup.BackupDrive[0];
        m_bookmark.Load(2, drive, nullptr, "");
      } else if (m_btnBackup.GetCheck()) {
        m_bookmark.Load(4, 0, nullptr, m_strRemoteBackupAddress);
      } else if (m_btnRemote.GetCheck()) {
        m_bookmark.Load(3, 0, &m_currentSite, "");
      } else if (m_nSourceCmd == 12 && m_nConnected != 0) {
        m_bookmark.Load(4, 0, nullptr, m_szNetworkAddress);
      }
    }
    if (m_nSourceCmd == 12 && m_remoteListDlg.m_hWnd) m_remoteListDlg.SetConnected(true);
    if (m_nConnected == 1) m_nConnected = 2;
  }
  if (g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition) m_idWindow.SetText(m_szUserName);
  NotifyHostRecorderAddress(core.m_nSourceType == core.m_nRemoteType);
  // Banks left out for a damaged index: the user learns which, while the
  // other banks' days stay open and play.
  if (!core.m_recDates.IsEmpty() && !core.m_szDamagedBanks.IsEmpty()) {
    // The message box waits for the user, so it comes after the calendar, bookmarks and host have
    // been updated.
    MessageBox(DamagedBanksText(core.m_szDamagedBanks), g_appVersion.m_bTezPlayback ? "TEZPlayback" : "Vistrel", MB_OK | MB_ICONWARNING);
  }
  return 1;
}
