// Image notifications, their text-in step, the end of playback and the
// control lock.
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

// ---- Images -----------------------------------------------------------------------------

void CVistrelDlg::SelectShownCamera(int camera) {
  m_display.SelectBigTileCamera(camera);
  m_timeTable.SetCurSel(camera);
}

LRESULT CVistrelDlg::OnImageReady(WPARAM wParam, LPARAM lParam) {
  CSingleLock lock(&m_csImage, TRUE);
  ISearchCore& core = *g_pSearchCore;
  if (m_bAbortPending) {
    OnCoreError(0, 0);
    return 0;
  }
  if (m_pWorkingDlg) ShowWorkingDialog(false, nullptr);
  if (m_nRequestKind == playback::kRequestSourceRemoved) {
    ResetMode();
    m_nRequestKind = playback::kRequestNone;
    return 1;
  }
  core.EndQueryImage();
  if (m_nRequestKind != playback::kRequestWaitLast && IsIconic() && !m_bAtqPending) return 1;
  const int camera = static_cast<int>(lParam);
  if (m_nGotoCamera >= 0) {
    m_nGotoCamera = -1;
    SelectShownCamera(camera);
  }
  if (m_bUseAtq && m_bAtqDue) {
    m_bAtqPending = false;
    m_bAtqDue = false;
    PostMessage(WM_ATQ_START, 0, 0);
    return 1;
  }
  if (m_bAtqPending) {
    m_bAtqPending = false;
    if (IsIconic()) return 1;
  }
  const bool playing = core.IsPlaying();
  if (!playing) EnableControls(true, false);
  const searchcore::OSDData* record = core.GetOSDData(camera, false);
  if (record == nullptr) return 1;
  m_bHasImage = true;
  m_bImageReceived = true;
  const LONG frameTime = record->time;
  // The host hears the camera of this picture, which in a multi-tile play
  // need not be the selected one.
  NotifyHostImage(camera, static_cast<int>(frameTime), true);
  const int step = wParam == 3 ? 1 : (wParam == 4 ? -1 : 0);
  const int recordCamera = record->cameraIndex();
  if (!playing) {
    const int mode = core.GetPlaybackMode();
    if (mode == searchcore::kModeLast || mode == searchcore::kModeFirst) SelectShownCamera(recordCamera);
    UpdateAudio();
  }
  bool otherDay = false;
  if (!g_appVersion.m_bOem1002) {
    const IDateTime loaded(static_cast<__time32_t>(core.m_loadedDay));
    const IDateTime frame(static_cast<__time32_t>(frameTime));
    otherDay = loaded.GetStatus() != COleDateTime::valid || frame.GetStatus() != COleDateTime::valid ||
               !playback::IsSameDay(loaded, frame);
  }
  if (otherDay) {
    m_bImageShown = false;
    m_display.ClearCamera(recordCamera, step);
    ResetMode();
  } else {
    if (m_nRequestKind == playback::kRequestWaitLast) {
      if (g_appVersion.m_bOem1002) ShowLastRecordingPosition();
      m_timeTable.Invalidate(TRUE);
      m_nRequestKind = playback::kRequestNone;
    }
    if (g_appVersion.m_bOem1002) {
      m_timeTable.UpdateCursor(record->timeLapsePosition);
    } else {
      m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(frameTime)));
      char title[sizeof record->cameraTitle + 1] = {};
      std::memcpy(title, record->cameraTitle, sizeof record->cameraTitle);
      m_timeTable.m_camList.SetCameraName(recordCamera, title);
    }
    m_display.ShowFrame(ShownFrame::FromNotice(core, *record, camera, step, m_display.GetFrameTable()[0]));
    m_bImageShown = true;
    if (g_appVersion.m_bTextIn) ShowImageTextIn(recordCamera, frameTime);
    if (g_appVersion.m_bOem1002) {
      m_searchClock.SetMarker(record->timeLapsePosition);
    } else {
      m_searchClock.SetTime(IDateTime(static_cast<__time32_t>(frameTime)));
    }
    if (!playing && !m_btnZoomIn.IsWindowEnabled()) {
      EnableViewButtons(true);
      EnableFilterButtons(true);
      EnableExportButtons(true);
    }
  }
  auto completeBar = [this] {
    m_progressBar.SetPos(m_progressBar.GetSteps());
    m_progressBar.SetPos(0);
  };
  if (m_btnRemote.GetCheck()) {
    if (core.IsPlaying()) completeBar();
    else m_progressBar.ShowWindow(SW_HIDE);
  } else {
    const int mode = core.GetPlaybackMode();
    if (mode == searchcore::kModeBack || mode == searchcore::kModeRewind) completeBar();
    else m_progressBar.ShowWindow(SW_HIDE);
  }
  return 1;
}

// Time-lapse edition: the time table's cursor and camera row on the day's
// last recording.
void CVistrelDlg::ShowLastRecordingPosition() {
  int position = 0;
  const int last = g_pSearchCore->FindLastRecCam(&position);
  m_timeTable.UpdateCursor(position);
  m_timeTable.SetCurSel(last);
}

void CVistrelDlg::ShowImageTextIn(int camera, LONG frameTime) {
  CMultiView* view = (&m_display.MultiView());
  const bool singleTile = view != nullptr && view->m_nScreenMode == 0;
  bool textSwitch = !g_appVersion.m_bTextInButton;
  if (g_appVersion.m_b32ChannelEdition) {
    textSwitch = textSwitch || (m_toolPanel.m_btnText.GetCheck() != 0);
  } else {
    textSwitch = textSwitch || m_btnText.GetCheck() != 0;
  }
  if (!singleTile || !textSwitch) return;
  if (m_bTextDisplay) {
    OnText();
    m_bTextDisplay = false;
  }
  if (m_searchSetup.TextInOverlay) return;
  m_textIn.ShowReady(camera, frameTime);
}

// ---- End of playback and the control lock ---------------------------------------------------

LRESULT CVistrelDlg::OnPlaybackEnd(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = *g_pSearchCore;
  ShowWorkingDialog(false, nullptr);
  if (m_bAbortPending) {
    OnCoreError(0, 0);
    return 0;
  }
  core.EndQueryImage();
  m_bHasImage = true;
  AbandonAtqStart();
  const bool endForm = wParam == 0;
  if (endForm) {
    if (lParam == 0) {
      m_display.ClearCamera(m_timeTable.GetSelectedCamera(), false);
      m_bImageShown = false;
    }
    if (m_nRequestKind == playback::kRequestWaitLast) {
      if (g_appVersion.m_bOem1002) {
        ShowLastRecordingPosition();
      } else {
        m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(core.GetLastRecTime())));
      }
      m_nRequestKind = playback::kRequestNone;
    } else if (m_nRequestKind == playback::kRequestSourceRemoved) {
      ResetMode();
      m_nRequestKind = playback::kRequestNone;
      return 1;
    }
    m_timeTable.Invalidate(TRUE);
    EnableControls(true, false);
    if (m_searchSetup.MoveChannel == 0) EnableViewButtons(false);
    EnableFilterButtons(false);
    EnableExportButtons(false);
  } else if (!g_appVersion.m_b32ChannelEdition && !g_appVersion.m_bPellu32Edition) {
    m_playPanel.ResetSpeed();
  }
  if (m_bFullScreen) {
    m_floatingPlayPanel.m_playPanel.SetPlayState(searchcore::kModeStop, true);
  } else if (!endForm) {
    if (g_appVersion.m_b32ChannelEdition && m_btnPanoramicMode.GetCheck()) {
      m_panoramicPanel.SetPlayState(searchcore::kModeStop, true);
    } else {
      m_playPanel.SetPlayState(searchcore::kModeStop, true);
    }
  }
  NotifyHostImage(static_cast<int>(core.m_nCurrentCamera), 0, false);
  m_playPanel.EnableWindow(TRUE);
  if (g_appVersion.m_b32ChannelEdition) m_panoramicPanel.EnableWindow(TRUE);
  m_timeTable.RememberCardCamera();
  m_progressBar.ShowWindow(SW_HIDE);
  UpdateAudio();
  return 1;
}

LRESULT CVistrelDlg::OnDisableControls(WPARAM, LPARAM) {
  if (m_queryDlg.m_hWnd && m_queryDlg.IsWindowVisible()) return 1;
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
