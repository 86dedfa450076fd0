// Control states of the main window: the enabling groups, modal runs, the
// working window and the one road back to the idle state.
//
// Edition record fields: the bookmark panel is m_bBookmarks, the event titles
// (and their EVENT button) m_bEventButton, the main window's TEXT button with
// text-in m_bTextInButton.
#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

namespace {

constexpr UINT_PTR kPowerTimer = 99;
constexpr UINT kPowerTimerMs = 20000;

// Without a core the answer is false, so the button groups can still be set before the core is
// created and after it is deleted.
bool CorePlays() { return g_pSearchCore && g_pSearchCore->IsPlaying(); }

// A control whose window does not exist is skipped. Callers can therefore name buttons without
// first checking that they were created.
void Enable(CWnd& window, bool enable) {
  if (window.m_hWnd) window.EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// While one of the recorder's own programs runs, SETUP follows the registry
// value "SetupVistrel"; a key or value that cannot be read permits it.
bool SetupPermitted() {
  if (!FindWindowA(nullptr, "Wardel") && !FindWindowA(nullptr, "TEZManager") && !FindWindowA(nullptr, "TEZMonitor"))
    return true;
  DWORD permitted = 1;
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) {
    // The default is put back after a failed query, so the result does not depend on what the call
    // left in the variable.
    if (!registry.Query("SetupVistrel", &permitted)) permitted = 1;
    registry.Close();
  }
  return permitted != 0;
}

bool CVistrelDlg::IsSingleLayout() const { return m_display.MultiView().m_nScreenMode == 0; }

// Passes one switch to every group, but each group may narrow it by its own conditions: filters,
// for example, stay off while the core plays even when enable is true. Playback and layout must
// therefore be settled before the call. Power goes off with the rest, so a caller that needs it in
// the disabled state turns it back on afterwards, as ResetMode does.
void CVistrelDlg::EnableControls(bool enable, bool keepTimer) {
  Enable(m_btnPower, enable);
  // Switching off starts a 20-second timer, and switching off again restarts it because the id is
  // the same; switching on stops it. With keepTimer the timer is left exactly as it was.
  if (!keepTimer && m_hWnd) {
    if (!enable)
      SetTimer(kPowerTimer, kPowerTimerMs, nullptr);
    else
      KillTimer(kPowerTimer);
  }
  Enable(m_playPanel, enable);
  if (g_appVersion.m_b32ChannelEdition) Enable(m_panoramicPanel, enable);
  Enable(m_timeTable, enable);
  Enable(m_btnGoto, enable);
  if (g_appVersion.m_bBookmarks) {
    Enable(m_bookmark, enable);
    // The selector is switched on even when enable is false, which is why ResetMode turns it off
    // separately near its end.
    Enable(m_btnSelector, true);
  }
  Enable(m_calendar, enable);
  EnableSourceButtons(enable);
  EnableViewButtons(enable);
  EnableFilterButtons(enable);
  EnableExportButtons(enable);
  if (g_appVersion.m_bFullScreenButton) Enable(m_btnFullScreen, enable);
  Enable(m_btnSetup, enable && SetupPermitted());
}

// Enabling picks the buttons by edition, while disabling works by button state. The array order of
// local, remote, backup must match the indexes of the on array.
void CVistrelDlg::EnableSourceButtons(bool enable) {
  CORNO_Button* buttons[] = {&m_btnLocal, &m_btnRemote, &m_btnBackup};
  if (enable) {
    bool on[3] = {true, true, true};
    // The order of the tests matters when both flags are set: the first branch wins and leaves
    // only backup on. With the second flag alone, only local stays on.
    if (g_appVersion.m_bOem1002) {
      on[0] = on[1] = false;
    } else if (g_appVersion.m_bOem1001or1002) {
      on[1] = on[2] = false;
    }
    for (int i = 0; i < 3; ++i) Enable(*buttons[i], on[i]);
  } else {
    // The pressed source button stays usable.
    for (CORNO_Button* button : buttons)
      if (button->m_hWnd && button->GetState() == CORNO_Button::kUp) Enable(*button, false);
  }
  Enable(m_btnRefresh, enable);
  if (m_remoteListDlg.m_hWnd) m_remoteListDlg.EnableControls(enable);
}

void CVistrelDlg::EnableViewButtons(bool enable) {
  // A picture on display keeps the layout buttons usable even when the caller disables the group.
  // With enable false, a picture present and the single layout, zoom and brightness stay on while
  // panoramic goes off.
  const bool shown = enable || m_playback->m_bHasImage;
  const bool single = IsSingleLayout();
  const bool playing = CorePlays();
  if (g_appVersion.m_b32ChannelEdition) {
    Enable(m_btnScreenMode1x1, shown);
    Enable(m_btnScreenMode2x2, shown);
    Enable(m_btnScreenMode3x3, shown);
    Enable(m_btnScreenMode4x4, shown);
    // With 16 cameras the 4x4 layout already has a tile for each, so 6x6 stays off.
    Enable(m_btnScreenMode6x6, g_appVersion.m_nCameraCount != 16 && shown);
  } else if (g_appVersion.m_bOem1012) {
    Enable(m_btnScreenMode2x2, shown);
    Enable(m_btnScreenMode3x3, shown);
    Enable(m_btnScreenMode4x4, shown);
  } else {
    Enable(m_btnScreenMode, shown);
  }
  if (g_appVersion.m_bOem2001) Enable(m_btnOsd, !playing);
  // This uses enable rather than shown, so a picture alone does not keep it on; it also needs a
  // multi-picture layout and a stopped core.
  const bool panoramic = enable && !single && !playing;
  Enable(m_btnPanoramic, panoramic);
  if (g_appVersion.m_b32ChannelEdition) Enable(m_panoramicPanel.m_btnPanoramic, panoramic);
  Enable(m_btnZoomIn, shown && single);
  Enable(m_btnZoomOut, shown && single);
  if (g_appVersion.m_bTextIn && g_appVersion.m_bTextInButton) {
    if (g_appVersion.m_b32ChannelEdition)
      m_toolPanel.EnableText(shown && single);
    else
      Enable(m_btnText, shown && single);
  }
  Enable(m_btnBright, shown && single);
  Enable(m_btnDefaultBright, shown && single);
  Enable(m_btnDark, shown && single);
}

void CVistrelDlg::EnableFilterButtons(bool enable) {
  // Image filters need the single layout and a stopped core, whatever the caller asks for.
  if (!IsSingleLayout() || CorePlays()) enable = false;
  if (g_appVersion.m_b32ChannelEdition) {
    m_toolPanel.EnableImageTools(enable);
    return;
  }
  Enable(m_btnInterpolate, enable);
  Enable(m_btnBlur, enable);
  Enable(m_btnSharp, enable);
  Enable(m_btnRevert, enable);
  if (g_appVersion.m_bUndoButton) Enable(m_btnUndo, enable);
  if (g_appVersion.m_bEqualizeButton) Enable(m_btnEqualize, enable);
  if (g_appVersion.m_bStretchButton) Enable(m_btnStretch, enable);
}

void CVistrelDlg::EnableExportButtons(bool enable) {
  // Playback turns an enable request into a disable, so the POS exception further down applies
  // during playback too.
  if (CorePlays()) enable = false;
  if (g_appVersion.m_b32ChannelEdition) {
    m_toolPanel.EnableOutput(enable);
  } else {
    Enable(m_btnSave, enable && m_toolPanel.IsSaveAllowed());
    Enable(m_btnPrint, enable);
  }
  // The outside network client keeps POS usable while the rest is off.
  if (!enable && g_appVersion.m_bPosButton && m_nNetworkClientKind != 0) return;
  if (g_appVersion.m_bTextIn && g_appVersion.m_bPosButton) {
    if (g_appVersion.m_b32ChannelEdition)
      m_toolPanel.EnablePos(enable);
    else
      Enable(m_btnPos, enable);
  }
}

// Locks the window around a modal dialog and returns the dialog's result. Both EnableControls
// calls keep the power timer, so opening a dialog neither starts nor stops it.
INT_PTR CVistrelDlg::RunModal(CDialog* pDlg) {
  m_bInModalRun = true;
  if (g_appVersion.m_bRemoconCover) Enable(m_remoconCover, false);
  if (m_remoteListDlg.m_hWnd && m_remoteListDlg.IsWindowVisible()) m_remoteListDlg.EnableWindow(FALSE);
  EnableControls(false, true);
  const INT_PTR result = pDlg->DoModal();
  // The picture flag is read after the dialog closes, because work done meanwhile may have changed
  // it. Without a picture only the source buttons with refresh, setup if permitted, and power come
  // back.
  if (m_playback->m_bHasImage) {
    EnableControls(true, true);
  } else {
    EnableSourceButtons(true);
    if (SetupPermitted()) Enable(m_btnSetup, true);
    Enable(m_btnPower, true);
  }
  if (m_remoteListDlg.m_hWnd) m_remoteListDlg.EnableWindow(TRUE);
  if (g_appVersion.m_bRemoconCover) Enable(m_remoconCover, true);
  m_bInModalRun = false;
  return result;
}

// The window is created on the first show and reused for later messages until a hide deletes it.
// Hiding when there is none does nothing, so ResetMode and OnDestroy can call it unconditionally.
void CVistrelDlg::ShowWorkingDialog(bool show, const char* text) {
  if (show) {
    if (!m_pWorkingDlg) {
      m_pWorkingDlg = new CWorkingDlg;
      m_pWorkingDlg->Create(CWorkingDlg::IDD, nullptr);
    }
    m_pWorkingDlg->ShowWindow(SW_SHOW);
    // The text goes in as an argument, so a percent sign in it is not read as a format; null shows
    // as empty.
    m_pWorkingDlg->SetMessage("%s", text ? text : "");
    return;
  }
  if (!m_pWorkingDlg) return;
  if (m_pWorkingDlg->m_hWnd) m_pWorkingDlg->EndDialog(IDCANCEL);
  delete m_pWorkingDlg;
  m_pWorkingDlg = nullptr;
}

void CVistrelDlg::ResetDisplayAndClock() {
  m_display.ClearAll();
  if (!m_searchClock.m_hWnd) return;
  if (g_appVersion.m_bOem1002)
    m_searchClock.SetMarker(-1);
  else
    m_searchClock.SetTime(IDateTime());
}

// Returns the window to its state without a source. Loading and playback are stopped first,
// because the button groups ask the core whether it plays. The general disable follows, and the
// few controls needed to start again are then enabled one by one, so those lines must stay after
// it.
void CVistrelDlg::ResetMode() {
  if (m_pSourceDialog != nullptr && m_pSourceDialog->m_hWnd) m_pSourceDialog->EndDialog(IDCANCEL);
  if (g_pSearchCore) g_pSearchCore->CancelLoading(true);
  SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, true);
  if (g_appVersion.m_bBookmarks) {
    if (m_bookmark.m_hWnd) m_bookmark.ShowWindow(SW_HIDE);
    if (m_calendar.m_hWnd) m_calendar.ShowWindow(SW_SHOW);
  }
  if (g_appVersion.m_bEventButton) Enable(m_btnEvent, false);
  EnableControls(false, false);
  Enable(m_btnPower, true);

  if (g_appVersion.m_b32ChannelEdition) {
    // Only the panel whose mode button is checked has its play state set to stop, with panoramic
    // tested first; the query buttons of both panels are updated.
    if (m_btnPanoramicMode.m_hWnd && m_btnPanoramicMode.GetCheck())
      m_panoramicPanel.SetPlayState(searchcore::kModeStop, false);
    else if (m_btnPlayMode.m_hWnd && m_btnPlayMode.GetCheck())
      m_playPanel.SetPlayState(searchcore::kModeStop, false);
    m_panoramicPanel.UpdateQueryButton(false);
    m_playPanel.UpdateQueryButton(false);
  } else {
    m_playPanel.SetPlayState(searchcore::kModeStop, false);
    m_playPanel.UpdateQueryButton(false);
  }

  bool on[3] = {true, true, true};
  if (g_appVersion.m_bOem1002) {
    on[0] = on[1] = false;
  } else if (g_appVersion.m_bOem1001or1002) {
    on[1] = on[2] = false;
  }
  CORNO_Button* sources[] = {&m_btnLocal, &m_btnRemote, &m_btnBackup};
  for (int i = 0; i < 3; ++i) {
    Enable(*sources[i], on[i]);
    // EnableSourceButtons leaves a pressed button enabled when it disables the group, so all three
    // are released here as well, in step with the source command going to -1.
    if (sources[i]->m_hWnd) sources[i]->SetState(CORNO_Button::kUp);
  }

  if (m_remoteListDlg.m_hWnd) {
    m_remoteListDlg.SetConnected(false);
    m_remoteListDlg.EnableControls(true);
  }
  m_nSourceCmd = -1;
  m_playback->m_bHasImage = false;
  m_playback->m_bPictureShown = false;
  if (m_pBackupDlg && m_pBackupDlg->m_hWnd) m_pBackupDlg->EndDialog(IDCANCEL);
  Enable(m_btnRefresh, false);
  Enable(m_btnSetup, SetupPermitted());
  if (g_appVersion.m_b32ChannelEdition) {
    if (m_panoramicPanel.m_btnPanoramic.m_hWnd) m_panoramicPanel.m_btnPanoramic.SetState(CORNO_Button::kUp);
  } else if (m_btnPanoramic.m_hWnd) {
    m_btnPanoramic.SetState(CORNO_Button::kUp);
  }
  // The enlarged-tile arrangement goes back to its default.
  m_display.EnableBigTile();
  OnClipAuth(0, 0);
  ReloadSource();
  ClearDateList();
  if (g_pSearchCore) g_pSearchCore->ResetAgent(false);
  ResetDisplayAndClock();
  if (m_calendar.m_hWnd) {
    m_calendar.ClearDays();
    const IDateTime now(static_cast<__time32_t>(time(nullptr)));
    const bool valid = now.GetStatus() == COleDateTime::valid;
    // The day is always passed as -1; month and year become -1 too if the current time does not
    // give a valid date.
    m_calendar.SetDate(valid ? now.GetMonth() : -1, -1, valid ? now.GetYear() : -1);
  }
  m_timeTable.Reset();
  m_playback->m_bInCoreError = false;
  ShowWorkingDialog(false, nullptr);
  if (m_progressBar.m_hWnd) m_progressBar.ShowWindow(SW_HIDE);
  m_playback->m_nRefreshCamera = -1;
  m_bSavingVideo = false;
  if (g_pSearchCore) g_pSearchCore->EndSaveVideo();
  if (g_appVersion.m_bFullScreenButton) Enable(m_btnFullScreen, false);
  if (g_appVersion.m_bTextIn && m_textInDlg.m_hWnd && m_textInDlg.IsWindowVisible()) m_textInDlg.ShowWindow(SW_HIDE);
  if (g_appVersion.m_bBookmarks) Enable(m_btnSelector, false);
  if ((g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition) && m_idWindow.m_hWnd)
    m_idWindow.SetText("");
}

// ---- The control lock ---------------------------------------------------------------

LRESULT CVistrelDlg::OnDisableControls(WPARAM, LPARAM) {
  if (m_queryDlg.m_hWnd && m_queryDlg.IsWindowVisible()) return 1;
  // These direct calls bypass the window check in Enable, so the panels and the calendar must
  // already have been created when the message arrives.
  m_playPanel.EnableWindow(FALSE);
  if (g_appVersion.m_b32ChannelEdition) m_panoramicPanel.EnableWindow(FALSE);
  if (g_appVersion.m_bBookmarks) m_bookmark.EnableWindow(FALSE);
  m_calendar.EnableWindow(FALSE);
  EnableSourceButtons(false);
  EnableViewButtons(false);
  EnableFilterButtons(false);
  EnableExportButtons(false);
  if (g_appVersion.m_bFullScreenButton) m_btnFullScreen.EnableWindow(FALSE);
  return 1;
}
