// Start-up and shut-down of the main window: the program-wide objects that
// live between the two (storage pools, audio output thread, search core),
// the window's place and start request, and the F1 keyboard hook.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/RecordIni.h"
#include "display/AudioOut.h"
#include "display/DirectSound.h"
#include "mainwnd/VistrelDlg.h"
#include "mainwnd/VistrelDlgRules.h"
#include "program_base/devices.h"
#include "orno/bank_pool.h"
#include "orno/file_pool.h"
#include "orno/share_one_file.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"
#include "win32/system.h"

HHOOK g_hKeyboardHook = nullptr;

namespace {

constexpr const char* kOrnoKey = "Software\\ORNO";

ISearchCore* MakeSearchCore(HWND window) { return new (std::nothrow) ISearchCore(window); }

// The application name while the edition shows itself as the TEZ player.
CString g_tezAppName;

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The guard program's window: the TEZ monitor (or manager) in the TEZ player
// edition, the recorder's guard otherwise.
HWND FindGuardWindow(bool managerToo) {
  if (!g_appVersion.m_bTezPlayback) return FindWindowA(nullptr, "Wardel");
  HWND guard = FindWindowA(nullptr, "TEZMonitor");
  if (!guard && managerToo) guard = FindWindowA(nullptr, "TEZManager");
  return guard;
}

bool ShellRuns() { return FindWindowA(nullptr, "Corvel") != nullptr; }

// The burning program is available when the program the path names exists.
void ProbeBurner(const CString& path) {
  if (!path.IsEmpty() && FileExists(path.GetString())) g_appVersion.m_bBurnerAvailable = true;
}

void FindBurner() {
  IRegistry registry(0, true);
  if (!registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) return;
  char text[261] = {};
  CString path;
  if (registry.Query("BurnerPath", text, sizeof text)) {
    path = text;
    ProbeBurner(path);
  }
  if (path.IsEmpty() && HasCdDrive()) {
    char install[256] = {};
    if (registry.Query("InstallPath", install, sizeof install)) {
      path = install;
      path += "\\KilnexPlus.exe";
      registry.Set("BurnerPath", path.GetString());
      ProbeBurner(path);
    }
  }
  registry.Close();
}

DWORD ReadOrnoNumber(const char* name, DWORD fallback, bool* found = nullptr) {
  DWORD value = fallback;
  bool read = false;
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) {
    read = registry.Query(name, &value);
    registry.Close();
  }
  if (!read) value = fallback;
  if (found) *found = read;
  return value;
}

}  // namespace

ISearchCore* (*CVistrelDlg::s_pfnCreateSearchCore)(HWND) = MakeSearchCore;

// The decoder threads of the search core: the processor count, halved while
// the recorder shell runs beside the program, and never fewer than one.
int DecoderThreadCount(int processors, bool shellRuns) {
  const int count = shellRuns ? processors / 2 : processors;
  return std::max(count, 1);
}

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if ((GetAsyncKeyState(VK_F1) & 0x8000) && wParam == VK_F1 && !ShellRuns()) {
    // The help file only has to be readable: a read-only copy opens too.
    HANDLE file = CreateFileA("help.chm", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      if (HWND help = FindWindowA(nullptr, "Help")) {
        ShowWindow(help, SW_RESTORE);
        SetForegroundWindow(help);
      } else {
        LaunchProcess("C:\\WINDOWS\\hh.exe help.chm");
      }
    }
  }
  return CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);
}

void CVistrelDlg::PlaceWindow() {
  if (g_appVersion.m_bOem2001) {
    SetWindowPos(nullptr, 0, 0, 744, 501, SWP_NOZORDER | SWP_NOREDRAW);
    CenterWindow();
  } else if (g_appVersion.m_bOem1009or1023) {
    const int x = static_cast<int>(GetRecordIniInt("UI", "SEARCH_X", 0, "C:\\record.ini", "\\record.ini"));
    const int y = static_cast<int>(GetRecordIniInt("UI", "SEARCH_Y", 0, "C:\\record.ini", "\\record.ini"));
    SetWindowPos(nullptr, x, y, 1024, 768, SWP_NOZORDER | SWP_NOREDRAW);
  } else if (GetSystemMetrics(SM_CXVIRTUALSCREEN) == 2048 && GetSystemMetrics(SM_CYVIRTUALSCREEN) == 768) {
    // Two monitors side by side: the right-hand one.
    SetWindowPos(nullptr, 1024, 0, 1024, 768, SWP_NOZORDER | SWP_NOREDRAW);
  } else {
    SetWindowPos(nullptr, 0, 0, 1024, 768, SWP_NOZORDER | SWP_NOREDRAW);
    CenterWindow();
  }
}

BOOL CVistrelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  Orno::CreateStorageSync();
  Orno::CreateBufferPool();
  if (!Orno::g_fileSystem) Orno::g_fileSystem = new Orno::IFileSystem;

  m_source.ForgetSearchLimit();
  m_bAbortRequested = false;

  // One hook for the program's life: a second main window of the same run
  // keeps it rather than chaining the hook to itself.
  if (!g_hKeyboardHook)
    g_hKeyboardHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());

  m_pAudioOut = new IAudioOut;
  m_pAudioOut->Run();
  m_playPanel.m_pAudioOut = m_pAudioOut;
  m_floatingPlayPanel.m_playPanel.m_pAudioOut = m_pAudioOut;
  m_panoramicPanel.m_pAudioOut = m_pAudioOut;

  if (g_appVersion.m_bTezPlayback && AfxGetApp()) {
    g_tezAppName = "TEZPlayback";
    AfxGetApp()->m_pszAppName = g_tezAppName.GetString();
  }

  FindBurner();
  FindNetworkClient();

  g_pSearchCore = s_pfnCreateSearchCore(m_hWnd);
  if (!g_pSearchCore) {
    MessageBoxA(m_hWnd, "SearchCore Creation Failed.\nApplication will be terminated.", nullptr, MB_OK);
    // A start that cannot go on is a failure for whoever started the program.
    ExitProcess(1);
  }
  OpenPlaybackSession();
  g_pSearchCore->m_bTextInQuery = g_appVersion.m_bTextIn ? 1 : 0;
  g_pSearchCore->setVideoType(static_cast<int>(ReadOrnoNumber("SignalFormat", 0)));

  m_searchSetup.Load();
  if (!g_appVersion.m_bOem2001) {
    m_nDDrawMode = m_searchSetup.ddrawMode;
    bool found = false;
    const DWORD mode = ReadOrnoNumber("DDrawMode", 0, &found);
    if (found) {
      m_nDDrawMode = static_cast<int>(mode);
      m_searchSetup.ddrawMode = m_nDDrawMode;
    }
  }
  m_playback->m_nRefreshCamera = -1;

  HWND guard = FindGuardWindow(true);

  if (g_appVersion.m_bOem2001)
    m_playback->m_nRequestKind = 1;
  else
    m_playback->m_nRequestKind = m_searchSetup.AutoLoad != 0 ? 1 : 0;
  PlaceWindow();

  if (!ShellRuns()) {
    guard = FindGuardWindow(false);
    if (guard) m_playback->m_nRequestKind = 0;
    if (ReadOrnoNumber("connected", 0) != 0) m_playback->m_nRequestKind = 9;
  }

  CreateControls();

  m_atq.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, 150);
  m_reportDlg.Create(CReportDlg::IDD, this);
  m_reportDlg.ShowWindow(SW_HIDE);

  // The scheduled text-in query's settings live beside the program's own.
  const CString ssc = m_searchSetup.m_strPath;
  m_playback->m_atqActivationTime =
      static_cast<int64_t>(GetPrivateProfileIntA("ATQ", "Activation Time", 0, ssc.GetString()));
  m_playback->m_bUseAtq = GetPrivateProfileIntA("ATQ", "Use ATQ", 0, ssc.GetString()) != 0;
  char text[256] = {};
  GetPrivateProfileStringA("ATQ", "String", "total", text, sizeof text, ssc.GetString());
  m_atqString = text;
  GetPrivateProfileStringA("ATQ", "Position", "", text, sizeof text, ssc.GetString());
  m_atqPosition = text;
  m_playback->m_bAtqDue = false;

  g_pSearchCore->BeginSearch(m_display.GetFrameTable(), m_pAudioOut->m_pStagingBuffer,
                             DecoderThreadCount(omp_get_num_procs(), ShellRuns()));

  if (!m_bHasCommandLine && !g_appVersion.m_bOem2001) {
    SetForegroundWindow();
    ShowWindow(SW_SHOW);
  } else {
    ShowWindow(SW_SHOWMINNOACTIVE);
    if (guard) ::SetForegroundWindow(guard);
  }

  if (!g_appVersion.m_bTextIn) {
    m_bTextDisplay = false;
  } else if (g_appVersion.m_b32ChannelEdition) {
    m_toolPanel.m_btnText.SetState(m_searchSetup.TextInButton ? 1 : 0);
    m_bTextDisplay = m_searchSetup.TextInButton;
  } else if (g_appVersion.m_bTextInButton) {
    m_btnText.SetState(m_searchSetup.TextInButton ? 1 : 0);
    m_bTextDisplay = m_searchSetup.TextInButton;
  } else {
    m_bTextDisplay = true;
  }

  if (ReadOrnoNumber("NumAudio", 1) >= 16) g_pSearchCore->m_bManyChannelAudio = 1;

  // One second of 16-bit mono either way.
  m_playback->m_bAudio16k = g_pSearchCore->isTamsaCard() ? 1 : 0;
  const int rate = m_playback->m_bAudio16k ? 16000 : 8000;
  g_directSound.SetSampleRate(static_cast<DWORD>(rate));
  g_directSound.SetChunkSize(static_cast<DWORD>(rate * 2));
  m_pAudioOut->SetBlockSize(rate * 2);
  g_directSound.Open();

  if (m_playback->m_bUseAtq) SetTimer(104, 500, nullptr);

  OutputDebugStringA("before shell check!!\n");
  if (ShellRuns()) {
    HWND shellGuard = FindGuardWindow(false);
    OutputDebugStringA("before guard check!!\n");
    if (shellGuard) {
      OutputDebugStringA("Send to guard message\n");
      ::PostMessageA(shellGuard, WM_RECORDER_PROGRAM_UP, 0, 0);
    }
  }

  if (IsCaptureCardPresent()) m_searchSetup.PlayAllFrame = false;
  return TRUE;
}

void CVistrelDlg::OnDestroy() {
  ShowWorkingDialog(false, nullptr);
  SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, true);
  if (g_pSearchCore) {
    g_pSearchCore->EndSearch();
    delete g_pSearchCore;
    g_pSearchCore = nullptr;
  }
  if (m_pAudioOut) {
    m_pAudioOut->Quit();
    m_pAudioOut->ThreadJoin(nullptr);
    delete m_pAudioOut;
    m_pAudioOut = nullptr;
  }
  // The core is gone: the reset clears only what the registry publishes.
  SetPlaybackMode(nullptr, kPlaybackModeReset, 0, 0, true);
  g_directSound.Close();

  delete Orno::g_fileSystem;
  Orno::g_fileSystem = nullptr;
  delete Orno::g_bankPool;
  Orno::g_bankPool = nullptr;
  delete Orno::g_filePool;
  Orno::g_filePool = nullptr;
  g_pPanelHost = nullptr;
  CDialog::OnDestroy();
}
