// Screen layouts of the video view, the cameras the search core decodes for
// them, and full screen.
//
// Edition record fields: the bookmark panel is m_bBookmarks, the event titles
// m_bEventButton, the main window's TEXT button with text-in m_bTextInButton,
// the one offered without text-in m_bTextButton.
#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "display/Views.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/ISearchCore.h"

// Turns a layout number, 0 for the single view up to 4 for 6x6, into what the view shows and the
// core decodes. Button handlers pass through ApplyLayoutCommand and OnSetScreenLayout to
// SetScreenLayout, which sets the view first and then derives the visible cameras from its tiles.
// The two globals here carry state between changes, so a text window hidden on leaving the single
// view returns with it. Full screen likewise notes which windows it hid for OnExitFullScreen. A
// previous layout of -1 means none has been set yet.
int g_prevScreenLayout = -1;
// Written only on a change from layout 0 to another, so moving between the multi-camera layouts
// keeps the answer.
bool g_textWindowRestore = false;

namespace {

constexpr UINT_PTR kPowerTimer = 99;

// No search core counts as not playing, so callers treat the window as idle.
bool CorePlays() { return g_pSearchCore && g_pSearchCore->IsPlaying(); }

// A control that has no window is passed over, which lets ShowControls name controls without
// testing each one.
void Show(CWnd& window, bool show) {
  if (window.m_hWnd) window.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void Enable(CWnd& window, bool enable) {
  if (window.m_hWnd) window.EnableWindow(enable ? TRUE : FALSE);
}

bool IsOn(const CORNO_Button& button) { return button.m_hWnd && button.GetCheck() == 1; }

}  // namespace

int CVistrelDlg::SelectedCamera() const { return m_timeTable.GetSelectedCamera(); }

// In the 32-channel edition the five buttons work as a group where the checked one releases the
// rest. With m_bOem1012 the three multi-camera buttons are toggles that can also all be up.
void CVistrelDlg::ApplyLayoutCommand(int layout, CORNO_Button& pressed) {
  if (g_appVersion.m_b32ChannelEdition) {
    if (pressed.GetCheck() == 1) {
      CORNO_Button* all[] = {&m_btnScreenMode1x1, &m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4,
                             &m_btnScreenMode6x6};
      for (CORNO_Button* other : all)
        if (other != &pressed && other->m_hWnd) other->SetState(CORNO_Button::kUp);
    }
  } else if (g_appVersion.m_bOem1012 && layout >= 1 && layout <= 3) {
    if (pressed.GetCheck() == 1) {
      CORNO_Button* three[] = {&m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4};
      for (CORNO_Button* other : three)
        if (other != &pressed && other->m_hWnd) other->SetState(CORNO_Button::kUp);
    } else {
      // Releasing the toggle means going back to the single view: pressing 2x2 a second time
      // leaves it unchecked, so layout 1 becomes 0.
      layout = 0;
    }
  }
  OnSetScreenLayout(static_cast<WPARAM>(layout), static_cast<LPARAM>(SelectedCamera()));
}

void CVistrelDlg::OnScreenMode1x1() { ApplyLayoutCommand(0, m_btnScreenMode1x1); }
void CVistrelDlg::OnScreenMode2x2() { ApplyLayoutCommand(1, m_btnScreenMode2x2); }
void CVistrelDlg::OnScreenMode3x3() { ApplyLayoutCommand(2, m_btnScreenMode3x3); }
void CVistrelDlg::OnScreenMode4x4() { ApplyLayoutCommand(3, m_btnScreenMode4x4); }
void CVistrelDlg::OnScreenMode6x6() { ApplyLayoutCommand(4, m_btnScreenMode6x6); }

// Gives the layout that follows the current one when the single layout button is pressed; each
// edition group has its own cycle.
int NextScreenLayout(int current) {
  if (g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition) {
    // The -1 is never returned, because layout 3 is answered on the next line. With 16 cameras the
    // cycle is 0, 1, 2, 3, 0; with more, 3 leads to 4 and 4 back to 0.
    static const int next[] = {1, 2, 3, -1, 0};
    if (current == 3) return g_appVersion.m_nCameraCount > 16 ? 4 : 0;
    return current >= 0 && current <= 4 ? next[current] : 0;
  }
  if (g_appVersion.m_bOem2001) return current == 0 ? 1 : 0;
  // Here 3 returns to 0, while 4 and values outside the table stay as they are.
  static const int next[] = {1, 2, 3, 0, 4};
  return current >= 0 && current <= 4 ? next[current] : current;
}

void CVistrelDlg::OnScreenMode() {
  const int current = m_display.MultiView().m_nScreenMode;
  const int next = NextScreenLayout(current);
  // Leaving the single view drops the filters of its image.
  if (current == 0 && next == 1 && !g_appVersion.m_bOem2001) m_display.RestoreOriginal(false);
  OnSetScreenLayout(static_cast<WPARAM>(next), static_cast<LPARAM>(SelectedCamera()));
}

LRESULT CVistrelDlg::OnSetScreenLayout(WPARAM wParam, LPARAM lParam) {
  if (IsIconic()) return 0;
  return SetScreenLayout(static_cast<int>(wParam), static_cast<int>(lParam), true);
}

// Tells whether the text window may come back with the single view. An edition without the text-in
// button has no switch to turn it off, so the answer is yes.
bool CVistrelDlg::TextSwitchOn() {
  if (g_appVersion.m_b32ChannelEdition) return IsOn(m_toolPanel.m_btnText);
  if (!g_appVersion.m_bTextInButton) return true;
  return IsOn(m_btnText);
}

// Applies a layout, then, if nothing plays, picks the camera and may start from the cursor. With
// play false the camera is still selected but not played; the panoramic start below does not
// depend on it.
int CVistrelDlg::SetScreenLayout(int layout, int camera, bool play) {
  m_bRemoteZoom = false;
  const bool wide = g_appVersion.m_b32ChannelEdition;
  if (wide) {
    CORNO_Button* buttons[] = {&m_btnScreenMode1x1, &m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4,
                               &m_btnScreenMode6x6};
    for (CORNO_Button* b : buttons)
      if (b->m_hWnd) b->SetState(CORNO_Button::kUp);
    // The number indexes the button array, so one out of range becomes the single view for the
    // rest of the method too.
    if (layout < 0 || layout > 4) layout = 0;
    if (buttons[layout]->m_hWnd) buttons[layout]->SetState(CORNO_Button::kDown);
  }

  if (layout == 0) {
    if (g_appVersion.m_bTextIn && g_textWindowRestore && TextSwitchOn()) Show(m_textInDlg, true);
    if (g_appVersion.m_bOem1012) {
      for (CORNO_Button* b : {&m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4})
        if (b->m_hWnd && b->GetState() == CORNO_Button::kDown) {
          b->SetState(CORNO_Button::kUp);
          break;
        }
    } else if (wide) {
      m_btnScreenMode1x1.SetState(CORNO_Button::kDown);
    }
  } else if (g_prevScreenLayout == 0) {
    // Only the step away from the single view looks at the text window. A hidden one is remembered
    // as such, so returning to layout 0 does not open it.
    if (g_appVersion.m_bTextIn && m_textInDlg.m_hWnd && m_textInDlg.IsWindowVisible()) {
      g_textWindowRestore = true;
      m_textInDlg.ShowWindow(SW_HIDE);
    } else {
      g_textWindowRestore = false;
    }
  }

  // The view must change first: UpdateVisibleCameras reads the tiles it now shows.
  m_display.SetScreenMode(layout, camera);
  UpdateAudio();
  UpdateVisibleCameras();
  // Stored after the text window branches have used the old value and before the early return
  // below, so the next change compares with the right layout.
  g_prevScreenLayout = layout;

  const bool cardSource = g_pSearchCore && g_pSearchCore->isTamsaData() && g_pSearchCore->isTamsaCard();
  if (!CorePlays() && (layout == 0 || cardSource)) {
    m_timeTable.SetCurSel(camera);
    bool followUp = true;
    // The camera is already on show, so it is not selected again. Unless a go-to is pending, only
    // a panoramic view with a picture plays anew.
    if (m_display.CurrentCamera() == camera && !cardSource) {
      followUp = false;
      if (!m_bGotoCameraPending) {
        if (!m_playback->m_bHasImage) return 0;
        if (m_bPanoramic) m_timeTable.PlayFromCursor(searchcore::kModePlayFrom);
      }
    }
    if (followUp) {
      if (cardSource) {
        m_timeTable.SetCurSel(camera);
        m_display.ShowCameraPage(camera);
        // A card source shows one camera here, so the set UpdateVisibleCameras has just made is
        // replaced by this camera alone.
        for (int i = 0; i < g_appVersion.m_nCameraCount; ++i) g_pSearchCore->VisibleOffCam(i);
        g_pSearchCore->VisibleOnCam(camera);
      } else {
        SelectCamera(camera);
      }
      // A pending go-to suppresses this start once, and the flag is then dropped so the next
      // layout change plays normally.
      if (!m_bGotoCameraPending && m_playback->m_bHasImage && play)
        m_timeTable.PlayFromCursor(searchcore::kModePlayCursor);
      else
        m_bGotoCameraPending = false;
    }
  }

  if (m_playback->m_bHasImage) {
    EnableViewButtons(true);
    // Filters are offered only in the single view.
    EnableFilterButtons(layout == 0);
    EnableExportButtons(true);
    if (m_playPanel.m_hWnd && m_playPanel.IsWindowEnabled()) m_playPanel.UpdateQueryButton(layout == 0);
    if (wide) m_panoramicPanel.UpdateQueryButton(layout == 0);
  }
  return 0;
}

// Makes the core's visible cameras match the tiles. Playback is stopped while the set changes and
// then resumed, so the core is not playing while cameras are switched off and on.
void CVistrelDlg::UpdateVisibleCameras() {
  if (!g_pSearchCore) return;
  int cameras[36];
  const int tiles = std::min(m_display.MultiView().GetTileCameras(cameras), 36);
  int resume = -1;
  if (g_pSearchCore->IsPlaying()) {
    // Read before the stop, which would otherwise replace it. If resume is still -1 at the end,
    // nothing was playing and nothing is restarted.
    resume = g_pSearchCore->GetPlaybackMode();
    SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, true);
  }
  for (int i = 0; i < g_appVersion.m_nCameraCount; ++i) g_pSearchCore->VisibleOffCam(i);
  for (int t = 0; t < tiles; ++t)
    if (cameras[t] != -1) g_pSearchCore->VisibleOnCam(cameras[t]);
  if (resume != -1) SetPlaybackMode(g_pSearchCore, resume, 0, 0, true);
}

LRESULT CVistrelDlg::OnVisibleCamerasChanged(WPARAM, LPARAM) {
  UpdateVisibleCameras();
  return 0;
}

void CVistrelDlg::OnFullScreen() {
  if (m_bLogoAnimation) Show(m_logoAnim, false);
  m_floatingPlayPanel.m_playPanel.SetPlayState(g_pSearchCore ? g_pSearchCore->GetPlaybackMode() : 2, false);
  m_bFullScreen = true;
  Show(m_progressBar, false);
  EnableControls(false, false);
  ShowControls(false);
  m_bRemoteListWasShown = false;
  if (m_remoteListDlg.m_hWnd && m_remoteListDlg.IsWindowVisible()) {
    m_bRemoteListWasShown = true;
    m_remoteListDlg.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
  }
  m_bTextWindowWasShown = false;
  // Visibility is noted before hiding, because afterwards it could no longer be told. Unlike the
  // remote list, the text window is shown again right after the switch; its flag stays set for
  // OnExitFullScreen.
  if (m_textInDlg.m_hWnd && m_textInDlg.IsWindowVisible()) {
    m_bTextWindowWasShown = true;
    m_textInDlg.ShowWindow(SW_HIDE);
  }
  m_display.MultiView().SetFullScreen(true);
  if (m_bTextWindowWasShown) m_textInDlg.ShowWindow(SW_SHOW);
}

// Changes visibility only; OnFullScreen and OnExitFullScreen enable or disable controls
// separately.
void CVistrelDlg::ShowControls(bool show) {
  const bool wide = g_appVersion.m_b32ChannelEdition;
  Show(m_searchClock, show);
  Show(m_timeTable, show);
  if (!show) {
    Show(m_calendar, false);
    if (g_appVersion.m_bBookmarks) {
      Show(m_bookmark, false);
      Show(m_btnSelector, false);
    }
  } else if (g_appVersion.m_bBookmarks) {
    Show(m_btnSelector, true);
    // Calendar and bookmark list take turns, and the selector decides which one returns. On
    // hiding, both go.
    const bool bookmarks = IsOn(m_btnSelector);
    Show(m_calendar, !bookmarks);
    Show(m_bookmark, bookmarks);
  } else {
    Show(m_calendar, true);
  }
  if (wide) {
    // At most one panel is touched, the first whose mode button is checked. The mode buttons keep
    // their state while hidden, so the panel that went away is the one that comes back.
    if (IsOn(m_btnPanoramicMode))
      Show(m_panoramicPanel, show);
    else if (IsOn(m_btnToolMode))
      Show(m_toolPanel, show);
    else if (IsOn(m_btnPlayMode))
      Show(m_playPanel, show);
    Show(m_idWindow, show);
    Show(m_btnToolMode, show);
    Show(m_btnPlayMode, show);
    Show(m_btnPanoramicMode, show);
  } else if (g_appVersion.m_bPellu32Edition) {
    Show(m_idWindow, show);
  }
  for (CORNO_Button* b : {&m_btnPower, &m_btnLocal, &m_btnRemote, &m_btnBackup, &m_btnRefresh, &m_btnSetup,
                          &m_btnGoto})
    Show(*b, show);
  if (wide) {
    for (CORNO_Button* b : {&m_btnScreenMode1x1, &m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4,
                            &m_btnScreenMode6x6})
      Show(*b, show);
  } else if (g_appVersion.m_bOem1012) {
    for (CORNO_Button* b : {&m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4}) Show(*b, show);
  } else {
    Show(m_btnScreenMode, show);
  }
  Show(m_btnPanoramic, show);
  if (g_appVersion.m_bFullScreenButton) Show(m_btnFullScreen, show);
  for (CORNO_Button* b : {&m_btnZoomIn, &m_btnZoomOut, &m_btnBright, &m_btnDefaultBright, &m_btnDark})
    Show(*b, show);
  if (!wide) {
    Show(m_playPanel, show);
    if ((g_appVersion.m_bTextIn || g_appVersion.m_bTextButton) && g_appVersion.m_bTextInButton) Show(m_btnText, show);
    if (g_appVersion.m_bEqualizeButton) Show(m_btnEqualize, show);
    if (g_appVersion.m_bStretchButton) Show(m_btnStretch, show);
    for (CORNO_Button* b : {&m_btnInterpolate, &m_btnBlur, &m_btnSharp, &m_btnUndo, &m_btnRevert, &m_btnSave,
                            &m_btnPrint})
      Show(*b, show);
    if (g_appVersion.m_bPosButton) Show(m_btnPos, show);
    if (g_appVersion.m_bEventButton) Show(m_btnEvent, show);
    Show(m_messageView, show);
    if (g_appVersion.m_bRemoconCover) Show(m_remoconCover, show);
  }
}

LRESULT CVistrelDlg::OnExitFullScreen(WPARAM, LPARAM) {
  m_bFullScreen = false;
  Show(m_floatingPlayPanel, false);
  // Playback may have changed during full screen, so the panel in use is given the core's present
  // mode.
  const int mode = g_pSearchCore ? g_pSearchCore->GetPlaybackMode() : searchcore::kModeStop;
  if (g_appVersion.m_b32ChannelEdition) {
    if (IsOn(m_btnPanoramicMode))
      m_panoramicPanel.SetPlayState(mode, false);
    else if (IsOn(m_btnPlayMode))
      m_playPanel.SetPlayState(mode, false);
  } else {
    m_playPanel.SetPlayState(mode, false);
  }
  if (m_bLogoAnimation) Show(m_logoAnim, true);
  ShowControls(true);
  Enable(m_btnPower, true);
  KillTimer(kPowerTimer);
  Enable(m_playPanel, true);
  if (g_appVersion.m_b32ChannelEdition) Enable(m_panoramicPanel, true);
  Enable(m_timeTable, true);
  Enable(m_btnGoto, true);
  // Playback can go on across the exit. Sources, calendar, bookmarks, setup and the image buttons
  // are then left disabled, while the play panel and time table are usable at once.
  const bool idle = !CorePlays();
  if (g_appVersion.m_bBookmarks) Enable(m_bookmark, idle);
  Enable(m_calendar, idle);
  Enable(m_btnSetup, SetupPermitted() && idle);
  EnableSourceButtons(idle);
  EnableViewButtons(m_playback->m_bImageShown && idle);
  EnableFilterButtons(m_playback->m_bImageShown && idle);
  EnableExportButtons(m_playback->m_bImageShown && idle);
  if (g_appVersion.m_bFullScreenButton) Enable(m_btnFullScreen, true);
  if (m_bRemoteListWasShown && m_remoteListDlg.m_hWnd)
    m_remoteListDlg.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  if (m_bTextWindowWasShown && m_textInDlg.m_hWnd) {
    // The text window was left visible in full screen, so it is hidden first to make the following
    // show a real change of state.
    m_textInDlg.ShowWindow(SW_HIDE);
    m_textInDlg.ShowWindow(SW_SHOW);
  }
  return 0;
}

CMultiView* CVistrelDlg::MultiView() { return &m_display.MultiView(); }

LRESULT CVistrelDlg::OnRedrawImage(WPARAM, LPARAM) {
  m_display.SetAutoLayout(true);
  return 1;
}
