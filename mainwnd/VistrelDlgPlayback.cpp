// What the playback session (playback/PlaybackSession.h) asks of the main
// window: its time table, clock, progress bar, buttons, panels and dialogs.
#include "mainwnd/VistrelDlg.h"

#include "program_base/AppVersion.h"
#include "searchcore/ISearchCore.h"

// Connects the playback session to the window's controls: most methods pass a call straight on,
// while others choose the controls of the running edition or post a message to be handled later.
// OpenPlaybackSession must come first and needs an existing core. It copies the state out of the
// old session before that session is destroyed, so a replacement carries on with the same values.
// The display and the query dialog hold pointers into the session, so they must be pointed at the
// new one after each replacement, or they would read freed memory.
void CVistrelDlg::OpenPlaybackSession() {
  const playback::PlaybackState state = m_playback ? playback::PlaybackState(*m_playback) : playback::PlaybackState{};
  m_playback = std::make_unique<playback::PlaybackSession>(*this, *g_pSearchCore, m_display, m_pAudioOut, state);
  // The display and the query dialog read the shown flag where the session
  // keeps it.
  m_display.WatchPictureShown(&m_playback->m_bImageShown);
  m_queryDlg.m_pImageShown = &m_playback->m_bImageShown;
}

// ---- the window itself -----------------------------------------------------------------

bool CVistrelDlg::Minimized() { return IsIconic() != FALSE; }

// Returns before the message is handled; the work runs from the message queue later.
void CVistrelDlg::Post(UINT message, WPARAM wParam, LPARAM lParam) { PostMessage(message, wParam, lParam); }

void CVistrelDlg::PostRefreshCommand() {
  // If the control does not exist, the command is still posted, with a null handle.
  CWnd* refresh = GetDlgItem(14);
  PostMessage(WM_COMMAND, 14, reinterpret_cast<LPARAM>(refresh ? refresh->m_hWnd : nullptr));
}

int CVistrelDlg::WindowMessageBox(const char* text, const char* caption, UINT type) {
  return MessageBox(text, caption, type);
}

// The pointer itself is the answer, so it has to be null whenever no working dialog is open.
bool CVistrelDlg::WorkingDialogShown() { return m_pWorkingDlg != nullptr; }

// The zoom-in button stands for the whole group, so the view buttons have to be enabled and
// disabled together.
bool CVistrelDlg::ViewButtonsEnabled() { return m_btnZoomIn.IsWindowEnabled() != FALSE; }

// Changes the look of the buttons without switching the layout. The 32-channel edition presses 1x1
// and releases the other four, m_bOem1012 releases its three, and other editions change nothing.
void CVistrelDlg::ShowSingleLayoutButtons() {
  if (g_appVersion.m_b32ChannelEdition) {
    m_btnScreenMode1x1.SetState(1);
    m_btnScreenMode2x2.SetState(0);
    m_btnScreenMode3x3.SetState(0);
    m_btnScreenMode4x4.SetState(0);
    m_btnScreenMode6x6.SetState(0);
  } else if (g_appVersion.m_bOem1012) {
    m_btnScreenMode2x2.SetState(0);
    m_btnScreenMode3x3.SetState(0);
    m_btnScreenMode4x4.SetState(0);
  }
}

void CVistrelDlg::UpdateQueryButtons() {
  // The window handle is tested first because IsWindowEnabled needs an existing window. The
  // panoramic panel follows the state of the main play panel and not its own.
  const bool allowed = m_playPanel.m_hWnd && m_playPanel.IsWindowEnabled();
  m_playPanel.UpdateQueryButton(allowed);
  if (g_appVersion.m_b32ChannelEdition) m_panoramicPanel.UpdateQueryButton(allowed);
}

bool CVistrelDlg::FullScreen() { return m_bFullScreen; }

bool CVistrelDlg::RemoteSourceChecked() { return m_btnRemote.GetCheck() != 0; }

const CSearchSetup& CVistrelDlg::Setup() { return m_searchSetup; }

bool CVistrelDlg::AudioEnabled() { return m_bAudioEnabled; }

// ---- the time table, the calendar and the clock ----------------------------------------------

IDateTime CVistrelDlg::TableCursorTime() { return m_timeTable.m_cursorTime; }

void CVistrelDlg::SetTableDate(const IDateTime& time) { m_timeTable.SetDate(time); }

void CVistrelDlg::SetTableCursor(int position) { m_timeTable.UpdateCursor(position); }

void CVistrelDlg::SelectTableRow(int camera) { m_timeTable.SetCurSel(camera); }

int CVistrelDlg::SelectedTableCamera() { return m_timeTable.GetSelectedCamera(); }

void CVistrelDlg::SetCameraName(int camera, const char* title) { m_timeTable.m_camList.SetCameraName(camera, title); }

void CVistrelDlg::UpdateRecordedCameras() { m_timeTable.UpdateRecordedCameras(); }

// Marks the table as invalid; the drawing itself follows with its next paint message.
void CVistrelDlg::RedrawTable() { m_timeTable.Invalidate(TRUE); }

void CVistrelDlg::ResetTable() { m_timeTable.Reset(); }

void CVistrelDlg::SetPlayArgument(int argument) { m_timeTable.SetPlayArgument(argument); }

void CVistrelDlg::PlayFromCursor(int mode) { m_timeTable.PlayFromCursor(mode); }

void CVistrelDlg::RememberCardCamera() { m_timeTable.RememberCardCamera(); }

void CVistrelDlg::SetCalendarDate(int month, int day, int year) { m_calendar.SetDate(month, day, year); }

void CVistrelDlg::SetClockTime(const IDateTime& time) { m_searchClock.SetTime(time); }

void CVistrelDlg::SetClockMarker(int position) { m_searchClock.SetMarker(position); }

// ---- the progress bar -------------------------------------------------------------------

void CVistrelDlg::ShowProgress(bool show) { m_progressBar.ShowWindow(show ? SW_SHOW : SW_HIDE); }

void CVistrelDlg::StartProgress(int steps) { m_progressBar.Start(steps); }

void CVistrelDlg::SetProgressPos(int position) { m_progressBar.SetPos(position); }

int CVistrelDlg::ProgressSteps() { return m_progressBar.GetSteps(); }

// ---- the play panels --------------------------------------------------------------------

void CVistrelDlg::SetPanelPlayState(Panel panel, int mode) {
  // The floating panel is a frame around a play panel of its own, so the call goes one level
  // deeper there. A new Panel value needs its own case, since without one it would change nothing.
  switch (panel) {
    case Panel::Play: m_playPanel.SetPlayState(mode, true); break;
    case Panel::Floating: m_floatingPlayPanel.m_playPanel.SetPlayState(mode, true); break;
    case Panel::Panoramic: m_panoramicPanel.SetPlayState(mode, true); break;
  }
}

bool CVistrelDlg::PanoramicModeChecked() { return m_btnPanoramicMode.GetCheck() != 0; }

void CVistrelDlg::ResetPlaySpeed() { m_playPanel.ResetSpeed(); }

void CVistrelDlg::EnablePlayPanels(bool enable) {
  m_playPanel.EnableWindow(enable ? TRUE : FALSE);
  // The panoramic panel is touched only in the 32-channel edition, as in UpdateQueryButtons.
  if (g_appVersion.m_b32ChannelEdition) m_panoramicPanel.EnableWindow(enable ? TRUE : FALSE);
}

// ---- text-in ----------------------------------------------------------------------------

bool CVistrelDlg::TextButtonChecked() {
  // The 32-channel edition has its text button on the tool panel. SaveSettings makes the same
  // choice, and the two must agree.
  if (g_appVersion.m_b32ChannelEdition) return m_toolPanel.m_btnText.GetCheck() != 0;
  return m_btnText.GetCheck() != 0;
}

void CVistrelDlg::OpenPendingTextWindow() {
  // Works once per request: the flag is cleared after OnText, so a second call does nothing. While
  // OnText runs the flag is still set.
  if (!m_bTextDisplay) return;
  OnText();
  m_bTextDisplay = false;
}

// Hands out the window's own object, so changes made by the session stay in the window.
playback::TextInStep& CVistrelDlg::TextIn() { return m_textIn; }

// ---- the runs beside playback -------------------------------------------------------------

bool CVistrelDlg::ClipCopyDialogShown() { return m_pClipDlg != nullptr; }

bool CVistrelDlg::RemoteClipActive() { return m_bRemoteClipActive; }

void CVistrelDlg::CopyRemoteClipThroughCore() {
  // Both flags are switched before the message is posted, so its handler already finds the copy
  // marked as going through the core.
  m_bRemoteClipViaCore = true;
  m_bRemoteClipActive = false;
  PostMessage(WM_CLIP_COPY_START, 0, 0);
}

// An open query dialog gets a posted message and cancels in its own time. The save dialog is
// cleaned up at once, but only if no query dialog is open, so one broken query ends one of them.
void CVistrelDlg::EndBrokenRuns(bool queryMode, bool clipCopy) {
  if (queryMode) {
    if (m_queryDlg.m_hWnd) {
      m_queryDlg.PostMessage(WM_WORKING_CANCEL, 0, 0);
    } else if (m_saveVideoDlg.m_hWnd) {
      m_saveVideoDlg.Cleanup();
    }
  }
  // A remote clip is cancelled even when clipCopy is false, because its run is known by the
  // window's own flag.
  if (clipCopy || m_bRemoteClipActive) CancelClipCopy();
}

bool CVistrelDlg::SavingVideo() { return m_bSavingVideo; }

CSaveVideoDlg& CVistrelDlg::SaveVideo() { return m_saveVideoDlg; }

int CVistrelDlg::SelectedBookmark(LONG* time) { return m_bookmark.GetSelected(time); }

int CVistrelDlg::SelectedQueryCamera() { return m_queryDlg.GetSelectedCamera(); }

LONG CVistrelDlg::SelectedQueryTime() { return static_cast<LONG>(m_queryDlg.GetSelectedTime()); }

// Fires every 500 ms until the timer is killed. Calling it again restarts the same timer and does
// not add a second one.
void CVistrelDlg::StartAtqTimer() { SetTimer(kTimerAtq, 500, nullptr); }

// ---- the queries the core's answers go to --------------------------------------------------

CQueryDlg& CVistrelDlg::Query() { return m_queryDlg; }

CATQ& CVistrelDlg::Atq() { return m_atq; }

CReportDlg& CVistrelDlg::Report() { return m_reportDlg; }

CBitmap& CVistrelDlg::StillBitmap() { return m_bmpStill; }

void CVistrelDlg::ShowQueryLayout() {
  // Set before the layout changes, so that it is already in force inside OnScreenMode1x1. It is
  // not cleared here.
  m_bSuppressLayoutReplay = true;
  if (g_appVersion.m_b32ChannelEdition) m_btnScreenMode1x1.SetState(1);
  OnScreenMode1x1();
}

void CVistrelDlg::AddBookmark(const IDateTime& time, int camera, bool ask) {
  // The bookmark is handed over with an empty text; ask goes through unchanged.
  m_bookmark.AddBookmark(time, camera, "", ask);
}
