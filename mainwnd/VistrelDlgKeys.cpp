// Remote-control keys, the clock refresh, camera requests, event titles, the
// main timer, activation and the common first step of a source change.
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

// ---- Remote-control keys ------------------------------------------------------------------------

void CVistrelDlg::PressPlayButton(int command) {
  // The panoramic button is asked only if it has a window. Without one, or when it is not checked,
  // the press goes to the normal play panel.
  if (m_btnPanoramicMode.m_hWnd && m_btnPanoramicMode.GetCheck() == 1) {
    m_panoramicPanel.OnPlayButton(command);
  } else {
    m_playPanel.OnPlayButton(command);
  }
}

// Turns one remote-control key into the call a click would make. The state it depends on is
// gathered in a context, DecodeRemoteKey picks the action and the switch carries it out. Page and
// Redispatch call this handler again with a new pair, so those keys pass through the whole path
// twice.
LRESULT CVistrelDlg::OnRemoteKey(WPARAM wParam, LPARAM lParam) {
  if (IsIconic()) return 0;
  ISearchCore& core = *g_pSearchCore;
  // A frame delay left by an earlier SpeedPress must not slow the next key, so delay and skip are
  // cleared first and SpeedPress sets its own delay later. A key dropped for want of a picture has
  // cleared them too.
  core.m_nFrameDelay = 0;
  core.setSkip(0);
  playback::RemoteKeyContext context;
  context.remoteZoom = m_bRemoteZoom;
  context.fullScreen = m_bFullScreen;
  context.cameraCount = g_appVersion.m_nCameraCount;
  // Without a bookmark window the decoder sees zero rows.
  context.bookmarkRows = m_bookmark.m_hWnd ? m_bookmark.m_list.GetCount() : 0;
  const playback::RemoteKey key =
      playback::DecodeRemoteKey(static_cast<DWORD>(wParam), static_cast<LONG>(lParam), context);
  if (key.needsVideo && !m_playback->m_bHasImage) return 0;
  using playback::RemoteAction;
  switch (key.action) {
    case RemoteAction::None: break;
    case RemoteAction::Press: PressPlayButton(key.command); break;
    case RemoteAction::SpeedPress:
      core.m_nFrameDelay = key.delay;
      // The flag is up only while the press runs, which works because PressPlayButton is a direct
      // call and not a posted message.
      m_playPanel.m_bExternalSpeed = true;
      PressPlayButton(key.command);
      m_playPanel.m_bExternalSpeed = false;
      break;
    case RemoteAction::Power: OnPower(); break;
    case RemoteAction::NextLayout: OnScreenMode(); break;
    case RemoteAction::Layout: {
      CORNO_Button* buttons[] = {&m_btnScreenMode1x1, &m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4,
                                 &m_btnScreenMode6x6};
      // ApplyLayoutCommand releases the other layout buttons only when the pressed one reads as
      // checked, so the button is put down before its handler runs, as a click would do. key.value
      // indexes the array here and must be 0 to 4.
      if (g_appVersion.m_b32ChannelEdition) buttons[key.value]->SetState(1);
      switch (key.value) {
        case 0: OnScreenMode1x1(); break;
        case 1: OnScreenMode2x2(); break;
        case 2: OnScreenMode3x3(); break;
        case 3: OnScreenMode4x4(); break;
        default: OnScreenMode6x6(); break;
      }
      break;
    }
    case RemoteAction::SelectCamera: m_timeTable.SelectCamera(static_cast<int>(key.value)); break;
    case RemoteAction::PlayOrStop: PressPlayButton(core.IsPlaying() ? kIdStop : kIdPlay); break;
    case RemoteAction::SelectBookmark: m_bookmark.SelectItem(static_cast<int>(key.value)); break;
    case RemoteAction::Zoom: {
      CMultiView* view = (&m_display.MultiView());
      // Zoom keys act only in the single view, layout 0.
      if (view == nullptr || view->m_nScreenMode != 0) break;
      const playback::ZoomAction zoom = playback::DecodeZoom(key.value, m_bRemoteZoom);
      // The mode is carried from one zoom key to the next: DecodeZoom gets the old value and
      // returns the new one. SetScreenLayout and OnShowCamera clear it.
      m_bRemoteZoom = zoom.remoteZoom;
      if (zoom.kind == playback::ZoomAction::Set) m_display.SetZoom(zoom.factor);
      else if (zoom.kind == playback::ZoomAction::StepIn) m_display.ZoomStep(true);
      else if (zoom.kind == playback::ZoomAction::StepOut) m_display.ZoomStep(false);
      break;
    }
    case RemoteAction::BookmarkAndShow:
      OnAddBookmark(1, 0);
      // The selector is set before its handler is called. Down stands for the bookmark list and up
      // for the calendar, the same reading ShowControls uses.
      m_btnSelector.SetState(1);
      OnSelector();
      break;
    case RemoteAction::ShowCalendar:
      m_btnSelector.SetState(0);
      OnSelector();
      break;
    case RemoteAction::FullScreenOn: OnFullScreen(); break;
    case RemoteAction::FullScreenOff:
      if (CMultiView* view = (&m_display.MultiView())) view->SetFullScreen(false);
      break;
    case RemoteAction::Page: {
      CMultiView* view = (&m_display.MultiView());
      if (view == nullptr) break;
      const int first = playback::PageFirstCamera(key.value, m_timeTable.GetSelectedCamera(), view->m_nTiles,
                                                  g_appVersion.m_nCameraCount);
      // A negative result means there is no page to go to. Otherwise the page's first camera is
      // sent back as a key of group 8, so it is decoded and checked like one that came from
      // outside.
      if (first >= 0) OnRemoteKey(8, first);
      break;
    }
    case RemoteAction::Redispatch: OnRemoteKey(key.group, key.value); break;
  }
  return 0;
}

// ---- Clock refresh and camera requests --------------------------------------------------------

LRESULT CVistrelDlg::OnRefreshClock(WPARAM, LPARAM) {
  m_searchClock.Invalidate(TRUE);
  IDateTime day;
  GetItemDateTime(m_timeTable, day);
  if (g_appVersion.m_bTimeCursor) m_timeTable.SetClockDate(day);
  if (g_appVersion.m_bBookmarks) m_bookmark.RefreshList();
  m_display.RepaintViews();
  return 0;
}

// Brings a camera on screen, turning the page only when it lies outside the tiles now shown. With
// tiles 4 to 7, camera 9 is past the last one, so the same layout is set again around camera 9;
// camera 5 leaves the page as it is.
LRESULT CVistrelDlg::OnShowCamera(WPARAM wParam, LPARAM) {
  const int camera = static_cast<int>(wParam);
  CMultiView* view = (&m_display.MultiView());
  int tiles[36];
  // The tiles are read before SelectBigTileCamera, so offPage describes the page as it was when
  // the request came. Only the first and last tile are compared, which relies on the cameras being
  // in rising order.
  const int count = view ? view->GetTileCameras(tiles) : 0;
  m_bRemoteZoom = false;
  const bool offPage = count > 0 && count != 33 && (camera < tiles[0] || camera > tiles[count - 1]);
  m_display.SelectBigTileCamera(camera);
  UpdateAudio();
  // A custom map keeps its own arrangement and is not paged.
  if (view && !view->IsCustomMap() && offPage) m_display.SetScreenMode(view->m_nScreenMode, camera);
  SelectCamera(camera);
  return 1;
}

// ---- Event titles --------------------------------------------------------------------------------

LRESULT CVistrelDlg::OnEventTitle(WPARAM wParam, LPARAM lParam) {
  ISearchCore* core = g_pSearchCore;
  if (!g_appVersion.m_bEventButton || core == nullptr || core->m_bEventNotice == 0) return 1;
  const CTime now = CTime::GetCurrentTime();
  CString title;
  if (!playback::FormatEventTitle(static_cast<long>(static_cast<LONG>(wParam)), static_cast<long>(lParam), core, title))
    return 1;
  const playback::EventColors colors = playback::EventColorsFor(g_layoutId);
  m_messageView.AddMessage(title, colors.title);
  // This overload of Format takes a string resource ID, so the pattern of the time comes from the
  // program's resources.
  m_messageView.AddMessage(now.Format(static_cast<UINT>(0x8a0)), colors.time);
  // The blink timer flips the button every half second and the end timer stops it after ten.
  // Setting a running timer again restarts it, so a new title during the blinking gives a full ten
  // seconds from then on.
  SetTimer(kTimerEventBlink, 500, nullptr);
  SetTimer(kTimerEventEnd, 10000, nullptr);
  m_btnEvent.EnableWindow(TRUE);
  m_btnEvent.SetState(1);
  return 1;
}

// Ends the blinking, also when OnTimer finds the ten seconds over. Both timers go together: a
// blink timer left running would go on flipping a disabled button.
void CVistrelDlg::OnEvent() {
  KillTimer(kTimerEventBlink);
  KillTimer(kTimerEventEnd);
  m_btnEvent.EnableWindow(FALSE);
}

// ---- Main timer ------------------------------------------------------------------------------

void CVistrelDlg::OnTimer(UINT_PTR nIDEvent) {
  ISearchCore* core = g_pSearchCore;
  switch (nIDEvent) {
    case kTimerControls:
      if (core && core->m_nSourceType == core->m_nRemoteType && m_pWorkingDlg) m_pWorkingDlg->ShowCancelButton();
      m_btnPower.EnableWindow(TRUE);
      KillTimer(kTimerControls);
      break;
    case kTimerEventBlink:
      m_btnEvent.SetState(m_btnEvent.GetState() == 0 ? 1 : 0);
      break;
    case kTimerEventEnd:
      OnEvent();
      break;
    case kTimerClipCopyWatch:
      // The timer is stopped and the flag cleared before the error is shown, so the same wait
      // cannot be reported twice. If the flag was already cleared, the timer ends silently.
      KillTimer(kTimerClipCopyWatch);
      if (m_bClipCopyWatch) {
        m_bClipCopyWatch = false;
        ShowClipCopyError("no response");
      }
      break;
    case kTimerBurnerWatch: {
      DWORD thread = 0;
      // Polls until the burner window is gone, then clears the saved ID and stops itself.
      if (FindBurnerWindow(thread) == nullptr) {
        KillTimer(kTimerBurnerWatch);
        SaveBurnerId(0);
      }
      break;
    }
    case kTimerAtq: {
      const CTime now = CTime::GetCurrentTime();
      const CTime activation(static_cast<__time64_t>(m_playback->m_atqActivationTime));
      if (!m_playback->m_bUseAtq || !playback::AtqActivationReached(activation, now)) break;
      // The second that started today's run does not start it again.
      if (m_playback->m_atqActivationTime == now.GetTime()) break;
      // Leaving here keeps the timer running, so a run that falls due during playback or a modal
      // run is tried again on a later tick.
      if (m_bInModalRun || (core && core->IsPlaying())) break;
      m_playback->m_atqActivationTime = playback::AtqActivationToday(activation, now).GetTime();
      KillTimer(kTimerAtq);
      if (m_bFullScreen) {
        if (CMultiView* view = (&m_display.MultiView())) view->SetFullScreen(false);
      }
      m_playback->m_bAtqDue = true;
      m_playback->m_bAtqPending = true;
      // A source already chosen is kept; with none, 11 is used, the command PrepareSourceChange
      // shows on the local button. The flags and the source are set before the command is posted,
      // so its handler finds them ready.
      if (m_nSourceCmd < 0) m_nSourceCmd = 11;
      PostMessage(WM_COMMAND, 14, 0);
      break;
    }
    default: break;
  }
  CDialog::OnTimer(nIDEvent);
}

// ---- Activation and source change ------------------------------------------------------------

HWND CVistrelDlg::FindCompanionWindow() {
  if (g_appVersion.m_bTezPlayback) {
    if (HWND monitor = ::FindWindowA(nullptr, "TEZMonitor")) return monitor;
    return ::FindWindowA(nullptr, "TEZManager");
  }
  return ::FindWindowA(nullptr, "Wardel");
}

// Losing activation closes the remote list when a companion program is running. Gaining it either
// hands the foreground back to the companion or reloads the setup and starts a pending request.
void CVistrelDlg::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  if (g_pSearchCore == nullptr) return;
  if (g_appVersion.m_bOem1009or1023 && !(IsIconic() && ::GetActiveWindow() != nullptr)) return;
  const HWND companion = FindCompanionWindow();
  if (!bActive) {
    if (companion && m_remoteListDlg.m_hWnd) {
      // Cleared so that OnExitFullScreen does not try to show the list that is closed here.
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
    // The window steps back only until it has once been activated normally, since m_bActivated is
    // set further down and stays out of this branch. A changed user also gets past it.
    if (read && protect != 0 && !m_bUserChanged && !m_bActivated) {
      ShowWindow(SW_SHOWMINNOACTIVE);
      m_bProtectHidden = true;
      m_bUserChanged = false;
      registry.Close();
      ::SetForegroundWindow(companion);
      ClearDateList();
      // The request is only noted here. A later activation that gets past this branch finds it and
      // calls OnPaint.
      if (m_searchSetup.AutoLoad != 0) m_playback->m_nRequestKind = playback::kRequestOpenSource;
      return;
    }
    if (opened) registry.Close();
  }
  bool connected = false;
  // Must be read before m_bUserChanged is cleared below. A key or value that cannot be read counts
  // as not connected, and no login is requested.
  if (m_bUserChanged) {
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
      DWORD value = 0;
      connected = registry.Query("connected", &value) && value != 0;
      registry.Close();
    }
    if (connected) m_playback->m_nRequestKind = playback::kRequestLogin;
  }
  m_bUserChanged = false;
  m_bActivated = true;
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
    // Cuts the name to at most 16 characters. The buffer starts zeroed, so if the key cannot be
    // opened the name becomes empty.
    buffer[16] = '\0';
    m_szUserName = buffer;
  }
  if (connected || m_playback->m_nRequestKind == playback::kRequestOpenSource) OnPaint();
  CDialog::OnActivateApp(bActive, dwThreadID);
}

void CVistrelDlg::PrepareSourceChange(int sourceCmd) {
  // A source the user chose before the program's first paint replaces the
  // default source that paint would open: opened behind the user's, it
  // would cancel it and start again.
  if (m_playback->m_nRequestKind == playback::kRequestOpenSource) m_playback->m_nRequestKind = playback::kRequestNone;
  m_playback->m_bHasImage = false;
  // The view's mouse (pan, double click, fit, wheel zoom) waits for the new
  // source's first picture.
  m_display.MultiView().m_bImageShown = false;
  ResetMode();
  EnableControls(false, false);
  // At most one source button ends up down: 11 is local, 12 remote, 13 and 17 backup. Any other
  // command releases all three.
  m_btnLocal.SetState(sourceCmd == 11 ? 1 : 0);
  m_btnRemote.SetState(sourceCmd == 12 ? 1 : 0);
  m_btnBackup.SetState(sourceCmd == 13 || sourceCmd == 17 ? 1 : 0);
  ClearDateList();
  ResetDisplayAndClock();
  m_calendar.ClearDays();
  m_timeTable.Reset();
  if (g_appVersion.m_bBookmarks) {
    m_bookmark.ShowWindow(SW_HIDE);
    m_calendar.ShowWindow(SW_SHOW);
    m_btnSelector.SetState(0);
    // Each change starts on the calendar with the selector up, and only source 11 lets the user
    // switch to the bookmarks.
    m_btnSelector.EnableWindow(sourceCmd == 11);
  }
  if (g_appVersion.m_bQuery) m_queryDlg.ClearResults();
  if (m_remoteListDlg.m_hWnd) {
    m_remoteListDlg.SetConnected(false);
    m_remoteListDlg.EnableControls(sourceCmd != 12);
  }
  m_nSourceCmd = sourceCmd;
}
