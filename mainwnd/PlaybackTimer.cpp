// The main timer, activation and the common first step of a source change.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "playback/PlaybackRules.h"
#include "playback/PlaybackSource.h"
#include "playback/TextInStep.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

// ---- Main timer ------------------------------------------------------------------------------

void CVistrelDlg::OnTimer(UINT_PTR nIDEvent) {
  ISearchCore* core = g_pSearchCore;
  switch (nIDEvent) {
    case kTimerControls:
      if (core && core->m_nSourceType == core->m_nRemoteType && m_pWorkingDlg) m_pWorkingDlg->ShowCancelButton();
      m_btnPower.EnableWindow(TRUE);
      // The timer fires once: it gives the power button back and ends itself.
      KillTimer(kTimerControls);
      break;
    case kTimerEventBlink:
      m_btnEvent.SetState(m_btnEvent.GetState() == 0 ? 1 : 0);
      break;
    case kTimerEventEnd:
      OnEvent();
      break;
    case kTimerClipCopyWatch:
      KillTimer(kTimerClipCopyWatch);
      if (m_bClipCopyWatch) {
        // The flag is cleared before the error is shown, so one missing answer is reported once.
        // If the flag is already clear, the timer ends silently.
        m_bClipCopyWatch = false;
        ShowClipCopyError("no response");
      }
      break;
    case kTimerBurnerWatch: {
      DWORD thread = 0;
      // The timer polls until the burner's window is gone, then ends itself and stores 0 as the
      // burner id.
      if (FindBurnerWindow(thread) == nullptr) {
        KillTimer(kTimerBurnerWatch);
        SaveBurnerId(0);
      }
      break;
    }
    case kTimerAtq: {
      const CTime now = CTime::GetCurrentTime();
      const CTime activation(static_cast<__time64_t>(m_playback->m_atqActivationTime));
      // Leaving here keeps the timer running, so the activation time is checked again at the next
      // tick.
      if (!m_playback->m_bUseAtq || !playback::AtqActivationReached(activation, now)) break;
      // The second that started today's run does not start it again.
      if (m_playback->m_atqActivationTime == now.GetTime()) break;
      // A modal run or playback only postpones the query: nothing has been changed yet, and a
      // later tick tries again.
      if (m_bInModalRun || (core && core->IsPlaying())) break;
      m_playback->m_atqActivationTime = playback::AtqActivationToday(activation, now).GetTime();
      KillTimer(kTimerAtq);
      if (m_bFullScreen) {
        if (CMultiView* view = (&m_display.MultiView())) view->SetFullScreen(false);
      }
      m_playback->m_bAtqDue = true;
      m_playback->m_bAtqPending = true;
      // OnRefresh does nothing while the source command is negative, so with no source chosen yet
      // the local one, 11, is filled in.
      if (m_nSourceCmd < 0) m_nSourceCmd = 11;
      // The command is posted, not sent, so it is handled after this timer message has finished.
      PostMessage(WM_COMMAND, 14, 0);
      break;
    }
    default: break;
  }
  CDialog::OnTimer(nIDEvent);
}

// A refresh of the scheduled text-in query that shows no image starts no run:
// its flags are cleared, so the next image the user plays is drawn, and the
// activation timer runs again for the next day.
void CVistrelDlg::AbandonAtqStart() { m_playback->AbandonAtqStart(); }

// ---- Activation and source change ------------------------------------------------------------

HWND CVistrelDlg::FindCompanionWindow() {
  // In this edition the monitor's window is preferred and the manager's is the fallback. The
  // result is null when no such window exists, and callers must test it.
  if (g_appVersion.m_bTezPlayback) {
    if (HWND monitor = ::FindWindowA(nullptr, "TEZMonitor")) return monitor;
    return ::FindWindowA(nullptr, "TEZManager");
  }
  return ::FindWindowA(nullptr, "Wardel");
}

void CVistrelDlg::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  if (g_pSearchCore == nullptr) return;
  // These editions handle the change only while the window is minimised and the calling thread has
  // an active window.
  if (g_appVersion.m_bOem1009or1023 && !(IsIconic() && ::GetActiveWindow() != nullptr)) return;
  const HWND companion = FindCompanionWindow();
  if (!bActive) {
    // When a companion window exists, losing the activation closes an open remote list as
    // cancelled.
    if (companion && m_remoteListDlg.m_hWnd) {
      m_bRemoteListWasShown = false;
      m_remoteListDlg.EndDialog(IDCANCEL);
    }
    CDialog::OnActivateApp(bActive, dwThreadID);
    return;
  }
  m_bProtectHidden = false;
  if (!g_appVersion.m_bOem2001 && companion) {
    IRegistry registry(0, true);
    const bool opened = registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false);
    DWORD protect = 0;
    const bool read = opened && registry.Query("Protect", &protect);
    // With "Protect" set, an activation that follows neither a user change nor an earlier accepted
    // activation is turned away: the window is minimised and the companion comes to the front.
    // Once m_bActivated is set below, this branch is not taken while it stays set.
    if (read && protect != 0 && !m_bUserChanged && !m_bActivated) {
      ShowWindow(SW_SHOWMINNOACTIVE);
      m_bProtectHidden = true;
      m_bUserChanged = false;
      registry.Close();
      ::SetForegroundWindow(companion);
      ClearDateList();
      // With automatic loading set, the wish to open a source is kept as a request, which the
      // later activation passes on through OnPaint.
      if (m_searchSetup.AutoLoad != 0) m_playback->m_nRequestKind = playback::kRequestOpenSource;
      return;
    }
    if (opened) registry.Close();
  }
  bool connected = false;
  if (m_bUserChanged) {
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
      DWORD value = 0;
      connected = registry.Query("connected", &value) && value != 0;
      registry.Close();
    }
    // A login request replaces a waiting request to open a source, since both share this one
    // field.
    if (connected) m_playback->m_nRequestKind = playback::kRequestLogin;
  }
  m_bUserChanged = false;
  m_bActivated = true;
  // The settings are loaded again on each accepted activation, and an open remote list is
  // refreshed from them, so it must follow this line.
  m_searchSetup.Load();
  if (m_remoteListDlg.m_hWnd) m_remoteListDlg.RefreshList(m_searchSetup);
  ISearchCore& core = *g_pSearchCore;
  if ((g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition) &&
      core.m_nSourceType != core.m_nRemoteType) {
    char buffer[256] = {};
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
      registry.Query("CurrentUser", buffer, 255);
      registry.Close();
    }
    // The name is cut to 16 characters. If the registry gives nothing, the zeroed buffer makes the
    // name empty.
    buffer[16] = '\0';
    m_szUserName = buffer;
  }
  if (connected || m_playback->m_nRequestKind == playback::kRequestOpenSource) OnPaint();
  CDialog::OnActivateApp(bActive, dwThreadID);
}

// Puts the window back to a state without pictures, days or results before another source is
// opened. The new command is stored last, so the resetting calls still see the previous
// m_nSourceCmd.
void CVistrelDlg::PrepareSourceChange(int sourceCmd) {
  m_playback->m_bHasImage = false;
  // The view's mouse (pan, double click, fit, wheel zoom) waits for the new
  // source's first picture.
  m_display.MultiView().m_bImageShown = false;
  ResetMode();
  EnableControls(false, false);
  m_btnLocal.SetState(sourceCmd == 11 ? 1 : 0);
  m_btnRemote.SetState(sourceCmd == 12 ? 1 : 0);
  // Commands 13 and 17 both belong to the backup source and light the same button.
  m_btnBackup.SetState(sourceCmd == 13 || sourceCmd == 17 ? 1 : 0);
  ClearDateList();
  ResetDisplayAndClock();
  m_calendar.ClearDays();
  m_timeTable.Reset();
  if (g_appVersion.m_bBookmarks) {
    m_bookmark.ShowWindow(SW_HIDE);
    m_calendar.ShowWindow(SW_SHOW);
    m_btnSelector.SetState(0);
    // The selector button works for the local source only, so any other command leaves it
    // disabled.
    m_btnSelector.EnableWindow(sourceCmd == 11);
  }
  if (g_appVersion.m_bQuery) m_queryDlg.ClearResults();
  if (m_remoteListDlg.m_hWnd) {
    m_remoteListDlg.SetConnected(false);
    // The remote list's controls are disabled while the remote source itself, 12, is being opened,
    // and enabled for the others.
    m_remoteListDlg.EnableControls(sourceCmd != 12);
  }
  m_nSourceCmd = sourceCmd;
}
