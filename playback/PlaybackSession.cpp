// The playback session: the core's notices and the go-to requests.
#include "playback/PlaybackSession.h"

#include <atomic>
#include <cstring>

#include "display/AudioOut.h"
#include "display/DirectSound.h"
#include "display/IDisplay.h"
#include "export/SaveVideoDlg.h"
#include "query/ATQ.h"
#include "query/QueryDlg.h"
#include "query/ReportDlg.h"
#include "playback/TextInStep.h"
#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/MainWindowMessages.h"
#include "program_base/SearchSetup.h"
#include "searchcore/ISearchCore.h"

namespace playback {

// The window, core and display are held by reference and must outlive the session. The audio
// output may be null; the handlers test for that before they use it.
PlaybackSession::PlaybackSession(IPlaybackWindow& window, ISearchCore& core, IDisplay& display, IAudioOut* audio,
                                 const PlaybackState& state)
    : PlaybackState(state), m_window(window), m_core(core), m_display(display), m_audio(audio) {}

namespace {
// The caption of the program's message boxes.
const char* Caption() { return g_appVersion.m_bTezPlayback ? "TEZPlayback" : "Vistrel"; }
}  // namespace

// ---- Core errors, status and progress ---------------------------------------------------------

LRESULT PlaybackSession::CoreError(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = m_core;
  IPlaybackWindow& w = m_window;
  const LONG code = static_cast<LONG>(lParam);
  // While a remote clip is being fetched, this code only means that the clip has to be copied
  // through the core instead. It returns before the pause and the message box, so the session's
  // state stays as it was.
  if (w.RemoteClipActive() && code == searchcore::kErrRemoteNoClips) {
    w.CopyRemoteClipThroughCore();
    return 1;
  }
  // Read before the pause and the reset, which may end the core's brackets
  // themselves, so that the query or export is still ended here.
  const bool queryMode = core.m_bQueryMode;
  const bool clipCopy = core.m_bClipCopy;
  // CoreStatus does nothing while this is set, so a status notice that arrives during the handling
  // below cannot bring the working window back.
  m_bInCoreError = true;
  // ImageReady, PlaybackEnd and SingleImage call this handler when they find the flag set.
  // Clearing it first makes one abort give one report.
  m_bAbortPending = false;
  SetPlaybackMode(&m_core, searchcore::kModeStop, 0, 0, true);
  w.ShowWorkingDialog(false, nullptr);
  const CString text = CoreErrorMessage(code, wParam);
  // The box is left out only when the program is minimized and this thread still has an active
  // window. The clean-up below runs either way.
  if (!(w.Minimized() && ::GetActiveWindow() != nullptr)) w.WindowMessageBox(text, Caption(), MB_OK | MB_ICONERROR);
  w.ResetMode();
  w.EndBrokenRuns(queryMode, clipCopy);
  m_nRequestKind = kRequestNone;
  w.ShowProgress(false);
  m_bInCoreError = false;
  // A scheduled query waiting for a picture will not get one after an error, so its start is given
  // up and its timer set again.
  AbandonAtqStart();
  return 1;
}

LRESULT PlaybackSession::CoreBusy(WPARAM wParam) {
  // A notice that arrives after the core has gone idle is dropped, so it cannot open a progress
  // bar that nothing would close.
  if (m_window.SavingVideo() || !m_core.IsBusy()) return 1;
  if (m_window.FullScreen()) {
    m_window.ShowProgress(false);
  } else if (wParam != 0) {
    // Full screen hides the bar. Otherwise a nonzero wParam is the value handed to StartProgress,
    // and zero leaves the bar as it is.
    m_window.ShowProgress(true);
    m_window.StartProgress(static_cast<int>(wParam));
  }
  return 1;
}

LRESULT PlaybackSession::CoreProgress(WPARAM wParam) {
  m_window.SetProgressPos(static_cast<int>(wParam));
  return 1;
}

LRESULT PlaybackSession::CoreStatus(WPARAM wParam) {
  if (m_bInCoreError) return 1;
  ISearchCore& core = m_core;
  // While local dates are pending, status 0 only refreshes them and opens no working window.
  if (wParam == 0 && m_bLocalDatesPending) {
    m_window.UpdateLocalDates();
    return 1;
  }
  const bool remoteLogin = g_appVersion.m_bRemoteSites && core.m_nSourceType == core.m_nRemoteType;
  CString text;
  // A status without a text leaves the string empty, but the working window is still shown.
  // Queries and clip copies suppress the window altogether.
  if (const UINT id = CoreStatusTextId(wParam, remoteLogin)) text.LoadString(id);
  if (!core.m_bQueryMode && !m_window.ClipCopyDialogShown()) m_window.ShowWorkingDialog(true, text);
  return 1;
}

// ---- Images -----------------------------------------------------------------------------

void PlaybackSession::SelectShownCamera(int camera) {
  m_display.SelectBigTileCamera(camera);
  m_window.SelectTableRow(camera);
}

// The checks run from what overrides everything to the ordinary case: an abort, a removed source,
// a minimized window, a scheduled query, and only then the picture itself. The result is 0 after
// an abort and 1 on every other path.
LRESULT PlaybackSession::ImageReady(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = m_core;
  IPlaybackWindow& w = m_window;
  if (m_bAbortPending) {
    CoreError(0, 0);
    return 0;
  }
  if (w.WorkingDialogShown()) w.ShowWorkingDialog(false, nullptr);
  // For this request the picture only tells that the core has got far enough to be reset; it is
  // not displayed.
  if (m_nRequestKind == kRequestSourceRemoved) {
    w.ResetMode();
    m_nRequestKind = kRequestNone;
    return 1;
  }
  core.EndQueryImage();
  // A minimized window skips the picture, except when the wait for the day's last image or a
  // pending scheduled query still has to be completed by it.
  if (m_nRequestKind != kRequestWaitLast && w.Minimized() && !m_bAtqPending) return 1;
  const int camera = static_cast<int>(lParam);
  // Works once per request: the camera is cleared here, so later pictures leave the user's
  // selection alone. RecTimeInfoReady leaves it at 0 or above for an explicit time.
  if (m_nGotoCamera >= 0) {
    m_nGotoCamera = -1;
    SelectShownCamera(camera);
  }
  // This picture is what the due query was waiting for. Both flags are cleared before posting, so
  // the next picture cannot start it twice, and posting lets this handler return first.
  if (m_bUseAtq && m_bAtqDue) {
    m_bAtqPending = false;
    m_bAtqDue = false;
    w.Post(WM_ATQ_START, 0, 0);
    return 1;
  }
  if (m_bAtqPending) {
    m_bAtqPending = false;
    if (w.Minimized()) return 1;
  }
  const bool playing = core.IsPlaying();
  if (!playing) w.EnableControls(true, false);
  const searchcore::OSDData* record = core.GetOSDData(camera, false);
  if (record == nullptr) return 1;
  m_bHasImage = true;
  m_bPictureShown = true;
  const LONG frameTime = record->time;
  // The host hears the camera of this picture, which in a multi-tile play
  // need not be the selected one.
  w.NotifyHostImage(camera, static_cast<int>(frameTime), true);
  // The notice's 3 and 4 become a step of +1 and -1, and anything else is 0. The value goes on to
  // both ClearCamera and ShowFrame.
  const int step = wParam == 3 ? 1 : (wParam == 4 ? -1 : 0);
  const int recordCamera = record->cameraIndex();
  if (!playing) {
    const int mode = core.GetPlaybackMode();
    // In the last and first modes the core picks the camera, so the selection is moved to the one
    // the record names.
    if (mode == searchcore::kModeLast || mode == searchcore::kModeFirst) SelectShownCamera(recordCamera);
    UpdateAudio();
  }
  bool otherDay = false;
  if (!g_appVersion.m_bOem1002) {
    const IDateTime loaded(static_cast<__time32_t>(core.m_loadedDay));
    const IDateTime frame(static_cast<__time32_t>(frameTime));
    // An unreadable time on either side counts as another day. IsSameDay alone would not do,
    // because it calls two unreadable times equal.
    otherDay = loaded.GetStatus() != COleDateTime::valid || frame.GetStatus() != COleDateTime::valid ||
               !IsSameDay(loaded, frame);
  }
  if (otherDay) {
    // A picture from outside the loaded day does not belong to the time table on screen, so its
    // tile is cleared and the mode reset instead of showing it.
    m_bImageShown = false;
    m_display.ClearCamera(recordCamera, step);
    w.ResetMode();
  } else {
    // Ends the wait that RecTimeInfoReady began when it played the day's last image. PlaybackEnd
    // ends the same wait when playback finishes with wParam 0.
    if (m_nRequestKind == kRequestWaitLast) {
      if (g_appVersion.m_bOem1002) ShowLastRecordingPosition();
      w.RedrawTable();
      m_nRequestKind = kRequestNone;
    }
    if (g_appVersion.m_bOem1002) {
      w.SetTableCursor(record->timeLapsePosition);
    } else {
      w.SetTableDate(IDateTime(static_cast<__time32_t>(frameTime)));
      // One byte longer than the field and zeroed, so a title that fills the field without a NUL
      // is still terminated.
      char title[sizeof record->cameraTitle + 1] = {};
      std::memcpy(title, record->cameraTitle, sizeof record->cameraTitle);
      w.SetCameraName(recordCamera, title);
    }
    m_display.ShowFrame(ShownFrame::FromNotice(core, *record, camera, step, m_display.GetFrameTable()[0]));
    m_bImageShown = true;
    if (g_appVersion.m_bTextIn) ShowImageTextIn(recordCamera, frameTime);
    if (g_appVersion.m_bOem1002) {
      w.SetClockMarker(record->timeLapsePosition);
    } else {
      w.SetClockTime(IDateTime(static_cast<__time32_t>(frameTime)));
    }
    // Buttons come back only on a still picture, and the test keeps them from being enabled again
    // for each one. PlaybackEnd is what turns them off.
    if (!playing && !w.ViewButtonsEnabled()) {
      w.EnableViewButtons(true);
      w.EnableFilterButtons(true);
      w.EnableExportButtons(true);
    }
  }
  // Runs the bar to its end and back to zero while leaving it visible, ready for the next picture.
  auto completeBar = [&w] {
    w.SetProgressPos(w.ProgressSteps());
    w.SetProgressPos(0);
  };
  // A remote source keeps the bar for as long as playback runs. Other sources keep it only in the
  // back and rewind modes and hide it otherwise.
  if (w.RemoteSourceChecked()) {
    if (core.IsPlaying()) completeBar();
    else w.ShowProgress(false);
  } else {
    const int mode = core.GetPlaybackMode();
    if (mode == searchcore::kModeBack || mode == searchcore::kModeRewind) completeBar();
    else w.ShowProgress(false);
  }
  return 1;
}

// Time-lapse edition: the time table's cursor and camera row on the day's
// last recording.
void PlaybackSession::ShowLastRecordingPosition() {
  int position = 0;
  const int last = m_core.FindLastRecCam(&position);
  m_window.SetTableCursor(position);
  m_window.SelectTableRow(last);
}

void PlaybackSession::ShowImageTextIn(int camera, LONG frameTime) {
  CMultiView* view = &m_display.MultiView();
  // Screen mode 0 is the single-tile layout. Text-in follows the picture only there, and where the
  // edition has a text button, only while that button is checked.
  const bool singleTile = view != nullptr && view->m_nScreenMode == 0;
  const bool textSwitch = !g_appVersion.m_bTextInButton || m_window.TextButtonChecked();
  if (!singleTile || !textSwitch) return;
  m_window.OpenPendingTextWindow();
  // The pending window is opened before this test, so with the overlay setting it still opens but
  // is not filled from here.
  if (m_window.Setup().TextInOverlay) return;
  m_window.TextIn().ShowReady(camera, frameTime);
}

// ---- End of playback --------------------------------------------------------------------------

LRESULT PlaybackSession::PlaybackEnd(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = m_core;
  IPlaybackWindow& w = m_window;
  w.ShowWorkingDialog(false, nullptr);
  if (m_bAbortPending) {
    CoreError(0, 0);
    return 0;
  }
  core.EndQueryImage();
  m_bHasImage = true;
  // With playback over, no picture will come to start a due scheduled query.
  AbandonAtqStart();
  // With wParam 0 the request is settled and the view, filter and export buttons go off. Other
  // values leave those alone and mainly return the play panel to stop.
  const bool endForm = wParam == 0;
  if (endForm) {
    // lParam 0 also empties the selected camera's tile, so no stale picture stays behind.
    if (lParam == 0) {
      m_display.ClearCamera(w.SelectedTableCamera(), false);
      m_bImageShown = false;
    }
    if (m_nRequestKind == kRequestWaitLast) {
      if (g_appVersion.m_bOem1002) {
        ShowLastRecordingPosition();
      } else {
        w.SetTableDate(IDateTime(static_cast<__time32_t>(core.GetLastRecTime())));
      }
      m_nRequestKind = kRequestNone;
    } else if (m_nRequestKind == kRequestSourceRemoved) {
      w.ResetMode();
      m_nRequestKind = kRequestNone;
      // The reset has already been done, so the button and panel updates below are skipped.
      return 1;
    }
    w.RedrawTable();
    w.EnableControls(true, false);
    // With MoveChannel set, the view buttons keep their state even though there is no picture.
    if (w.Setup().MoveChannel == 0) w.EnableViewButtons(false);
    w.EnableFilterButtons(false);
    w.EnableExportButtons(false);
  } else if (!g_appVersion.m_b32ChannelEdition && !g_appVersion.m_bPellu32Edition) {
    w.ResetPlaySpeed();
  }
  // Full screen updates the floating panel in both cases. Outside it, the panel is set to stop
  // here only when wParam was not 0.
  if (w.FullScreen()) {
    w.SetPanelPlayState(IPlaybackWindow::Panel::Floating, searchcore::kModeStop);
  } else if (!endForm) {
    if (g_appVersion.m_b32ChannelEdition && w.PanoramicModeChecked()) {
      w.SetPanelPlayState(IPlaybackWindow::Panel::Panoramic, searchcore::kModeStop);
    } else {
      w.SetPanelPlayState(IPlaybackWindow::Panel::Play, searchcore::kModeStop);
    }
  }
  w.NotifyHostImage(static_cast<int>(core.m_nCurrentCamera), 0, false);
  w.EnablePlayPanels(true);
  w.RememberCardCamera();
  w.ShowProgress(false);
  UpdateAudio();
  return 1;
}

// ---- Sound ------------------------------------------------------------------------------------

// Two seconds at most: the output's loop turns every 50 ms, and ends its
// writing at the first turn after the stop.
void PlaybackSession::StopAudioOutputAndWait() {
  // Does not test m_audio, so callers must have done so.
  m_audio->Stop();
  m_audio->WaitUntilNotWriting(2000);
}

LRESULT PlaybackSession::AudioData(LPARAM lParam) {
  ISearchCore& core = m_core;
  if (m_audio == nullptr) return 1;
  // Sound is dropped while minimized unless a scheduled query is pending, and in every mode except
  // normal play.
  if (m_window.Minimized() && !m_bAtqPending) return 1;
  if (core.GetPlaybackMode() != searchcore::kModePlay) return 1;
  const int mode = AudioRateModeOf(core.m_pCurReader);
  const bool restart = AudioBlockRestarts(lParam);
  if (mode != static_cast<int>(m_bAudio16k)) {
    // Blocks queued at the old rate are dropped, so none plays at the new
    // size and rate; the player's lock keeps the re-open apart from the
    // output thread's writes.
    m_audio->Reset();
    const AudioDeviceSettings settings = AudioSettingsFor(mode);
    // The rate and sizes change between Close and Open. Mode 1 gives 16000 Hz with 32000-byte
    // chunks and blocks, mode 0 half of each. The mode is recorded last, so the device is reopened
    // only when a block's rate differs from the one before.
    g_directSound.Close();
    g_directSound.SetSampleRate(settings.sampleRate);
    g_directSound.SetChunkSize(settings.chunkBytes);
    m_audio->SetBlockSize(settings.blockBytes);
    g_directSound.Open();
    m_bAudio16k = static_cast<uint32_t>(mode);
  }
  if (restart) {
    // The output must have finished writing before it resumes; the current block is pushed only
    // after that, so it is the first one added after the restart.
    StopAudioOutputAndWait();
    m_audio->Resume();
  }
  m_audio->PushBlock();
  return 1;
}

// Stops a running output first and then decides again from the present state: sound needs the
// audio switch, the single-tile layout and a camera in that tile. Handlers call it after play or
// stop rather than keeping sound in step themselves.
void PlaybackSession::UpdateAudio() {
  ISearchCore& core = m_core;
  if (m_audio != nullptr && !m_audio->m_bStopped.load()) {
    m_audio->Stop();
    ::Sleep(100);
  }
  bool wanted = false;
  CMultiView* view = &m_display.MultiView();
  if (view != nullptr && m_window.AudioEnabled() && view->m_nScreenMode == 0) {
    // Room for the largest layout, 6 x 6 tiles.
    int cameras[36];
    wanted = view->GetTileCameras(cameras) >= 1 && cameras[0] >= 0;
  }
  if (wanted) {
    if (core.IsPlaying() && m_audio != nullptr) m_audio->Resume();
    core.SetAudioOn(true);
    // Written through atomic_ref, so any other access that can happen at the same time has to be
    // atomic too.
    if (core.m_pCurReader != nullptr) std::atomic_ref<BYTE>(core.m_pCurReader->audioRestart).store(1);
  } else {
    core.SetAudioOn(false);
  }
}

LRESULT PlaybackSession::SaveVideoFrame(WPARAM wParam) {
  if (!m_window.SavingVideo() || m_audio == nullptr) return 1;
  CSaveVideoDlg& save = m_window.SaveVideo();
  if (wParam == 1) {
    // Each export step asks the core for the next one, so returning without SetPlaybackMode is
    // what ends the chain once the export has been stopped.
    if (save.m_bStopped) return 1;
    save.OnAudioFrame(m_audio->m_pStagingBuffer, true);
    SetPlaybackMode(&m_core, save.GetAudioSyncFlag() ? searchcore::kModeExportNext : searchcore::kModeNext, 0, 0, true);
  } else {
    save.OnAudioFrame(m_audio->m_pStagingBuffer, false);
    SetPlaybackMode(&m_core, searchcore::kModeNext, 0, 0, true);
  }
  return 1;
}

// ---- Go-to requests and the day information --------------------------------------------------

LRESULT PlaybackSession::GotoTime(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = m_core;
  IPlaybackWindow& w = m_window;
  // The request is recorded only after the core is idle. On a timeout the earlier request kind
  // stays in place and a posted error does the clean-up.
  if (!WaitForIdleCore(core)) {
    w.Post(searchcore::kMsgError, 0, 0);
    return 1;
  }
  // The low word is the kind and the high word its argument: 0x00050004 is kind 4 with argument 5,
  // which RecTimeInfoReady later plays in the explicit-time mode. Both must be stored before the
  // day information arrives.
  m_nRequestKind = static_cast<int>(LOWORD(wParam));
  m_nRequestArg = static_cast<int>(HIWORD(wParam));
  const RequestKindRule& rule = RuleOf(m_nRequestKind);

  // lParam 0 means the time under the table's cursor; any other value is the time itself.
  IDateTime requested = w.TableCursorTime();
  if (lParam != 0) requested = IDateTime(static_cast<__time32_t>(lParam));

  if (rule.selectsCalendarDay) {
    int year = -1, month = -1, day = -1;
    SYSTEMTIME st{};
    if (requested.GetStatus() == COleDateTime::valid && requested.GetAsSystemTime(st)) {
      year = st.wYear;
      month = st.wMonth;
      day = st.wDay;
    }
    // The order of the arguments is month, day, year. A time that cannot be read passes -1 for all
    // three.
    w.SetCalendarDate(month, day, year);
  }
  if (rule.showsSingleLayout) w.ShowSingleLayoutButtons();

  const IDateTime cursor = w.TableCursorTime();
  // The day is already loaded, so the core is not asked again. The message is posted, not handled
  // at once, so the rest of this handler runs first.
  if (IsSameDay(requested, cursor)) {
    w.Post(searchcore::kMsgDayReady, 0, 0);
  } else {
    // Controls stay off while the day loads, and the old day's map, table and display are emptied
    // first so that nothing of it shows under the new date.
    w.EnableControls(false, false);
    w.ResetDisplayAndClock();
    std::memset(core.m_dayMap, 0, sizeof core.m_dayMap);
    w.ResetTable();
    const LONG newest = NewestRecordedDay(core.m_recDates);
    // This must use the m_bDayRequested left by earlier requests. Clearing it afterwards means the
    // click that follows a refresh asks the core as usual.
    if (RefreshRuleApplies(wParam, requested, newest, m_bDayRequested)) {
      w.PostRefreshCommand();
      m_bDayRequested = false;
      return 1;
    }
    if (!core.ReqRecTimeInfo(static_cast<LONG>(lParam))) {
      // The core refused the request, so no day information will follow. Everything that waits for
      // it is undone here: the kind, the working window, the controls and a due scheduled query.
      m_nRequestKind = kRequestNone;
      w.ShowWorkingDialog(false, nullptr);
      w.EnableControls(true, false);
      AbandonAtqStart();
    }
    m_bDayRequested = true;
  }
  w.NotifyHostPlayState(12, static_cast<unsigned>(lParam));
  return 1;
}

// For a bookmark or query row without a camera or a positive time. It gives back the controls that
// GotoTime turned off, since no picture will arrive to do it.
void PlaybackSession::EndRequestWithoutSelection() {
  m_window.ShowWorkingDialog(false, nullptr);
  m_window.EnableControls(true, false);
  m_nRequestKind = kRequestNone;
}

// The second half of a go-to: GotoTime stored the kind and its argument, and this picks the
// matching action once the day is loaded. Camera names and recorded cameras are refreshed for
// every kind before anything is played.
LRESULT PlaybackSession::RecTimeInfoReady() {
  ISearchCore& core = m_core;
  IPlaybackWindow& w = m_window;
  CString working;
  working.LoadString(0x804);
  if (!core.m_bQueryMode && !w.ClipCopyDialogShown()) w.ShowWorkingDialog(true, working);

  char title[searchcore::kTitleBytes];
  for (int camera = 0; camera < g_appVersion.m_nCameraCount; ++camera) {
    // Emptied for each camera, so one that gets no title does not show the previous camera's.
    title[0] = '\0';
    core.GetCamLocation(camera, title);
    title[sizeof title - 1] = '\0';
    w.SetCameraName(camera, title);
  }
  w.UpdateRecordedCameras();

  switch (RuleOf(m_nRequestKind).onDayReady) {
    case DayAction::PlayLastOfDay: {
      int position = 0;
      // A camera chosen for the refresh goes before the one with the last recording. When neither
      // exists, the table is placed on the loaded day and the request ends without playing.
      const int camera = m_nRefreshCamera >= 0 ? m_nRefreshCamera : core.FindLastRecCam(&position);
      if (camera >= 0) {
        w.SelectCamera(camera);
        SetPlaybackMode(&m_core, searchcore::kModeLast, 0, 0, true);
        // The request is not finished yet: the new kind lets ImageReady accept the picture even
        // when minimized, and ImageReady or PlaybackEnd then clears it.
        m_nRequestKind = kRequestWaitLast;
      } else {
        w.ShowWorkingDialog(false, nullptr);
        if (g_appVersion.m_bOem1002) {
          w.SetTableCursor(0);
        } else {
          w.SetTableDate(IDateTime(static_cast<__time32_t>(core.m_loadedDay)));
        }
        w.RedrawTable();
        m_nRequestKind = kRequestNone;
        w.EnableControls(true, false);
        AbandonAtqStart();
      }
      break;
    }
    case DayAction::Bookmark: {
      LONG time = -1;
      const int camera = w.SelectedBookmark(&time);
      if (camera < 0 || time <= 0) {
        EndRequestWithoutSelection();
        break;
      }
      // The display goes to one tile before the camera is selected and played. Retry below does
      // the same.
      m_display.SetScreenMode(0, -1);
      w.SelectCamera(camera);
      w.SetTableDate(IDateTime(static_cast<__time32_t>(time)));
      w.PlayFromCursor(searchcore::kModePlayFrom);
      w.UpdateQueryButtons();
      break;
    }
    case DayAction::ExplicitTime:
      // With no camera given, camera 0 is used. The value is kept, so ImageReady can select the
      // camera of the picture that arrives.
      if (m_nGotoCamera == -1) m_nGotoCamera = 0;
      w.SelectCamera(m_nGotoCamera);
      w.SetTableDate(m_gotoTime);
      w.SetPlayArgument(m_nRequestArg);
      w.PlayFromCursor(ExplicitTimePlayMode(m_nRequestArg));
      break;
    case DayAction::SourceRemoved: {
      int position = 0;
      if (core.FindLastRecCam(&position) >= 0) {
        // The kind is kept on purpose: the picture or end notice that follows sees it and resets
        // the mode. Without a recording no such notice will come, so the reset is done at once.
        SetPlaybackMode(&m_core, searchcore::kModeLast, 0, 0, true);
      } else {
        w.ResetMode();
        m_nRequestKind = kRequestNone;
      }
      break;
    }
    case DayAction::QueryResult:
    case DayAction::TextInResult: {
      const int camera = w.SelectedQueryCamera();
      const LONG time = w.SelectedQueryTime();
      if (camera < 0 || time <= 0) {
        EndRequestWithoutSelection();
        break;
      }
      w.SelectCamera(camera);
      w.SetTableDate(IDateTime(static_cast<__time32_t>(time)));
      // Both kinds share the row lookup, but only a text-in result passes its argument on, and it
      // must be set before play starts.
      if (m_nRequestKind == kRequestTextInResult) {
        w.SetPlayArgument(m_nRequestArg);
        w.PlayFromCursor(searchcore::kModeTextInResult);
      } else {
        w.PlayFromCursor(searchcore::kModePlayFrom);
      }
      break;
    }
    case DayAction::Retry:
      m_display.SetScreenMode(0, -1);
      w.SelectCamera(m_nRetryGotoCamera);
      w.SetTableDate(IDateTime(static_cast<__time32_t>(m_nRetryGotoTime)));
      w.PlayFromCursor(searchcore::kModePlayCursor);
      w.UpdateQueryButtons();
      break;
    case DayAction::Close:
      w.ShowWorkingDialog(false, nullptr);
      break;
  }
  return 1;
}

// ---- Single images ---------------------------------------------------------------------------

LRESULT PlaybackSession::SingleImage(WPARAM wParam) {
  ISearchCore& core = m_core;
  IPlaybackWindow& w = m_window;
  CQueryDlg& query = w.Query();
  if (m_bAbortPending) {
    CoreError(0, 0);
    return 0;
  }
  // Clip copies and scheduled queries do not use single images, so neither the query nor the
  // export may react to one.
  if (core.m_bClipCopy || m_bAtqRunning) return 1;
  // Searches and exports advance one image at a time through this call. Every path below that
  // leaves it out ends or pauses the chain.
  auto next = [this](int mode, LONG time = 0) { SetPlaybackMode(&m_core, mode, time, 0, true); };
  if (wParam != 1) {
    if (query.m_bImageQuery) {
      m_nRequestKind = kRequestNone;
      query.EndImageQuery();
      return 1;
    }
    // No picture at the start time is not the end of the query: the core is asked for the next
    // one. As the kind is cleared below, a second miss takes one of the other branches.
    if (m_nRequestKind == kRequestQueryStart) {
      next(searchcore::kModeNext);
    } else if (w.SavingVideo()) {
      w.SaveVideo().StopExport();
    } else {
      core.m_bTextInQuery = g_appVersion.m_bTextIn ? 1 : 0;
      query.PostMessage(WM_QUERY_END, static_cast<WPARAM>(-1), 0);
    }
    m_nRequestKind = kRequestNone;
    return 1;
  }
  const int camera = core.m_nCurrentCamera;
  const searchcore::OSDData* record = core.GetOSDData(camera, false);
  if (record == nullptr) return 1;
  const LONG frameTime = record->time;
  // The record counts in steps of 4 ms, so 100 stands for 400 ms.
  const int ms = record->subSecond * 4;
  const int code = record->resolution;
  int width = 0, height = 0;
  const bool usable = SingleImageSize(core, code, width, height);
  if (!w.SavingVideo()) {
    if (usable && !core.isTamsaCard() && !core.isTamsaData()) m_display.SetFrameSize(SIZE{width, height});
    if (!usable) {
      // A picture no frame buffer holds is skipped as if it did not match.
      if (query.m_bQueryRunning && !query.m_bImageQuery) next(searchcore::kModeNext);
      m_nRequestKind = kRequestNone;
      return 1;
    }
    if (query.m_bImageQuery) {
      if (!core.IsPlaying()) w.EnableControls(true, false);
      // An image that does not match moves the search on. A match is recorded and handed over, and
      // only find-all continues after it; if the result is not accepted, find-all is cancelled. A
      // stopped query asks for nothing more.
      GiveQueryPicture(camera, width, height, frameTime, ms);
    } else if (query.IsInRange(frameTime) && query.m_bQueryRunning) {
      if (!query.m_bStopped) {
        if (!query.AddImageQueryHit(frameTime, m_display.GetCurrentImage(), width, height, record)) {
          next(searchcore::kModeNext);
        } else if (query.AddResult(core.m_nCurrentCamera, frameTime, 0)) {
          GiveQueryPicture(camera, width, height, frameTime, ms);
          if (query.m_bFindAll) next(searchcore::kModeNext);
        } else if (query.m_bFindAll) {
          query.PostMessage(WM_WORKING_CANCEL, 0, 0);
        }
      }
    } else {
      core.m_bTextInQuery = g_appVersion.m_bTextIn ? 1 : 0;
      // The search has left its range or is no longer running. The query is told the time it
      // reached, where a missing picture reports -1.
      query.PostMessage(WM_QUERY_END, static_cast<WPARAM>(frameTime), 0);
    }
    m_nRequestKind = kRequestNone;
    return 1;
  }
  // A frame of the AVI export.
  CSaveVideoDlg& save = w.SaveVideo();
  if (g_appVersion.m_bOem1002) {
    w.SetTableCursor(0);
  } else {
    w.SetTableDate(IDateTime(static_cast<__time32_t>(frameTime)));
  }
  // The frame has to be on the display before CaptureBitmap below, because the export takes its
  // still from the view and not from the record.
  m_display.ShowFrame(ShownFrame::FromNotice(core, *record, camera, 0, m_display.GetFrameTable()[0]));
  if (m_display.AutoLayout()) m_display.SetAutoLayout(false);
  w.SetClockTime(IDateTime(static_cast<__time32_t>(frameTime)));
  if (!save.m_bStopped) {
    if (!usable || !save.IsInRange(frameTime)) {
      save.StopExport();
      return 1;
    }
    CBitmap& still = w.StillBitmap();
    // Frees the previous frame's bitmap, so the same object can take the new one.
    still.DeleteObject();
    if (!m_display.MultiView().CaptureBitmap(still, false)) {
      save.StopExport();
      return 1;
    }
    BITMAP info{};
    still.GetObject(sizeof info, &info);
    // A frame that is not accepted asks for no successor, which stops the export chain. Otherwise
    // the audio flag chooses the next mode, and a pending split passes this frame's time along.
    if (save.OnVideoFrame(&still, info.bmWidth, info.bmHeight, frameTime, ms)) {
      if (!save.GetAudioSyncFlag()) {
        next(searchcore::kModeNext);
      } else if (save.TakeSplitFlag()) {
        next(searchcore::kModeExportSplit, frameTime);
      } else {
        next(searchcore::kModeExportNext);
      }
    }
  }
  m_nRequestKind = kRequestNone;
  return 1;
}

void PlaybackSession::GiveQueryPicture(int camera, int width, int height, LONG time, int ms) {
  const BYTE* rgb = m_display.GetCurrentImageRGB(width, height);
  m_window.Query().SetQueryImage(camera, rgb, width, height, time, ms);
}

// ---- Query requests -------------------------------------------------------------------------

LRESULT PlaybackSession::GotoTimeCamera(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = m_core;
  m_nAtqHitCount = 0;
  // A low word of 2 starts a text-in query, which needs no camera. Otherwise the high word is the
  // camera: 0x00030001 selects camera 3.
  if (LOWORD(wParam) == 2) {
    core.m_bTextInQuery = 1;
    SetPlaybackMode(&m_core, searchcore::kModeTextInQuery, static_cast<LONG>(lParam), 0, true);
    return 1;
  }
  if (g_appVersion.m_bTextIn) core.m_bTextInQuery = 0;
  // Lets SingleImage tell a missing picture at the start time from the end of the search.
  m_nRequestKind = kRequestQueryStart;
  m_window.SelectCamera(HIWORD(wParam));
  m_window.ShowQueryLayout();
  SetPlaybackMode(&m_core, searchcore::kModePlayFrom, static_cast<LONG>(lParam), 0, true);
  return 1;
}

LRESULT PlaybackSession::StepImage(WPARAM wParam) {
  // Cleared before the core is asked, so the next notice is not taken for the start of a query.
  m_nRequestKind = kRequestNone;
  SetPlaybackMode(&m_core, LOWORD(wParam) == 2 ? searchcore::kModeTextInNext : searchcore::kModeNext, 0, 0, true);
  return 1;
}

LRESULT PlaybackSession::AddBookmark(WPARAM wParam) {
  ISearchCore& core = m_core;
  const searchcore::OSDData* record = core.GetOSDData(core.m_nCurrentCamera, false);
  if (record == nullptr) return 1;
  const int camera = m_window.SelectedTableCamera();
  const IDateTime time(static_cast<__time32_t>(record->time));
  // The time comes from the current camera's record and the camera from the selected table row.
  // The last argument is false only when wParam is 1.
  m_window.AddBookmark(time, camera, wParam != 1);
  return 1;
}

// ---- Text-in events --------------------------------------------------------------------------------

LRESULT PlaybackSession::TextInEvent(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = m_core;
  CQueryDlg& query = m_window.Query();
  CATQ& atq = m_window.Atq();
  query.ClearImageQueryFlag();
  auto endQuery = [&query](WPARAM at) { query.PostMessage(WM_QUERY_END, at, 0); };
  auto nextAtq = [&atq] { atq.PostMessage(WM_ATQ_NEXT, 0, 0); };
  if (wParam != 1) {
    // Without a transaction, a scheduled run moves on to its next query. Otherwise the one-time
    // skip flag swallows a single notice, and without it the query ends with -1.
    if (m_bAtqRunning) {
      nextAtq();
    } else if (query.m_bSkipTextInOnce) {
      query.m_bSkipTextInOnce = 0;
    } else {
      endQuery(static_cast<WPARAM>(-1));
    }
    m_nRequestKind = kRequestNone;
    return 1;
  }
  const searchcore::OSDData* record = core.GetOSDData(static_cast<int>(lParam), false);
  if (record == nullptr) {
    // A null record empties the transaction display before the query or the scheduled step is
    // ended.
    query.ShowTransaction(nullptr, true);
    if (m_bAtqRunning) nextAtq();
    else endQuery(static_cast<WPARAM>(-1));
    return 1;
  }
  const int camera = record->textInCameraIndex();
  const LONG t = record->textInTime;
  const int ms = record->textInSubSecond * 4;
  if (m_bAtqRunning) {
    // Transactions are stepped through until one falls outside the period, and that is what moves
    // the scheduled run to its next query.
    if (t < atq.m_periodFrom.GetTime() || t > atq.m_periodTo.GetTime()) {
      nextAtq();
      return 1;
    }
    if (atq.MatchTransaction(record)) {
      double amount = 0;
      const bool found = atq.ExtractTotal(record, amount);
      CReportDlg& report = m_window.Report();
      // The first hit is preceded by one call without a record, carrying only the query text. The
      // hits themselves are numbered from 0, and GotoTimeCamera sets the count back for each
      // query.
      if (m_nAtqHitCount == 0) report.AddTransaction(0, 0, 0, atq.GetQueryText(), nullptr, false);
      const int n = m_nAtqHitCount++;
      report.AddTransaction(camera, n, found ? amount : 0, atq.GetQueryText(), record, found);
    }
    SetPlaybackMode(&m_core, searchcore::kModeTextInNext, 0, 0, true);
    return 1;
  }
  m_nRequestKind = kRequestNone;
  // The order matters: the one-time skip and show flags are looked at even when no query runs, and
  // the range is tested before the stop flag, so a query that has left its range ends normally.
  if (query.m_bSkipTextInOnce) {
    query.m_bSkipTextInOnce = 0;
  } else if (query.m_bShowTransactionOnce) {
    query.ShowTransaction(record, true);
  } else if (!query.m_bQueryRunning) {
  } else if (!query.IsInRange(t)) {
    endQuery(static_cast<WPARAM>(t));
  } else if (query.m_bStopped) {
    query.PostMessage(WM_WORKING_CANCEL, 0, 0);
  } else if (!query.MatchTextInQuery(record)) {
    // Only this case and a find-all hit ask for another transaction, so a single search rests on
    // its first match.
    SetPlaybackMode(&m_core, searchcore::kModeTextInNext, 0, 0, true);
  } else if (query.AddResult(camera, t, ms)) {
    query.ShowTransaction(record, false);
    if (query.m_bFindAll) SetPlaybackMode(&m_core, searchcore::kModeTextInNext, 0, 0, true);
  } else if (query.m_bFindAll) {
    query.PostMessage(WM_WORKING_CANCEL, 0, 0);
  }
  return 1;
}

void PlaybackSession::AbandonAtqStart() {
  // Does nothing unless a start is due, so error and end handlers can call it freely, and a second
  // call has no effect. The timer is set again only while scheduled queries are in use.
  if (!m_bAtqDue) return;
  m_bAtqDue = false;
  m_bAtqPending = false;
  if (m_bUseAtq) m_window.StartAtqTimer();
}

}  // namespace playback
