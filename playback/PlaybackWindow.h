// What the playback session asks of the main window it plays in: the time
// table, the search clock, the progress bar, the buttons and panels, the
// working dialog and message boxes, the host program's notices, and the
// window's own requests (posts, timers, the source's control states). The
// main window implements it; the session reaches the window through nothing
// else.
#pragma once

#include "idatetime.h"
#include "win32/types.h"

class CBitmap;
class CSearchSetup;
class CSaveVideoDlg;
class CQueryDlg;
class CATQ;
class CReportDlg;

namespace playback {

class TextInStep;

class IPlaybackWindow {
 public:
  // ---- the window itself ------------------------------------------------------------
  // The window is minimised.
  virtual bool Minimized() = 0;
  virtual void Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Posts the REFRESH command (control 14) as its button would.
  virtual void PostRefreshCommand() = 0;
  virtual int WindowMessageBox(const char* text, const char* caption, UINT type) = 0;
  // Shows the working dialog with `text`, or hides it; whether it is shown.
  virtual void ShowWorkingDialog(bool show, const char* text) = 0;
  virtual bool WorkingDialogShown() = 0;
  // The idle reset of the window and its source, the display and clock
  // reset, and the controls' enabled state.
  virtual void ResetMode() = 0;
  virtual void ResetDisplayAndClock() = 0;
  virtual void EnableControls(bool enable, bool keepTimer) = 0;
  virtual void EnableViewButtons(bool enable) = 0;
  virtual void EnableFilterButtons(bool enable) = 0;
  virtual void EnableExportButtons(bool enable) = 0;
  // The view buttons are enabled now (the zoom-in button stands for them).
  virtual bool ViewButtonsEnabled() = 0;
  // The layout buttons as the single layout shows them.
  virtual void ShowSingleLayoutButtons() = 0;
  // The query buttons of the play panels, enabled as the play panel is.
  virtual void UpdateQueryButtons() = 0;
  virtual bool FullScreen() = 0;
  // The REMOTE source button is down.
  virtual bool RemoteSourceChecked() = 0;
  // The window's settings.
  virtual const CSearchSetup& Setup() = 0;
  // Sound is switched on in the window.
  virtual bool AudioEnabled() = 0;

  // ---- the time table, the calendar and the clock --------------------------------------
  virtual IDateTime TableCursorTime() = 0;
  virtual void SetTableDate(const IDateTime& time) = 0;
  // The time-lapse edition's cursor position.
  virtual void SetTableCursor(int position) = 0;
  virtual void SelectTableRow(int camera) = 0;
  virtual int SelectedTableCamera() = 0;
  virtual void SetCameraName(int camera, const char* title) = 0;
  virtual void UpdateRecordedCameras() = 0;
  virtual void RedrawTable() = 0;
  virtual void ResetTable() = 0;
  virtual void SetPlayArgument(int argument) = 0;
  // Plays from the table's cursor in `mode`.
  virtual void PlayFromCursor(int mode) = 0;
  virtual void RememberCardCamera() = 0;
  // Selects the camera in the window (table, panels and display).
  virtual void SelectCamera(int camera) = 0;
  virtual void SetCalendarDate(int month, int day, int year) = 0;
  virtual void SetClockTime(const IDateTime& time) = 0;
  virtual void SetClockMarker(int position) = 0;

  // ---- the progress bar ---------------------------------------------------------------
  virtual void ShowProgress(bool show) = 0;
  virtual void StartProgress(int steps) = 0;
  virtual void SetProgressPos(int position) = 0;
  virtual int ProgressSteps() = 0;

  // ---- the play panels ----------------------------------------------------------------
  enum class Panel { Play, Floating, Panoramic };
  virtual void SetPanelPlayState(Panel panel, int mode) = 0;
  virtual bool PanoramicModeChecked() = 0;
  virtual void ResetPlaySpeed() = 0;
  // The play panel (and the 32-camera editions' panoramic panel) enabled.
  virtual void EnablePlayPanels(bool enable) = 0;

  // ---- text-in ------------------------------------------------------------------------
  // The TEXT button is down (the tool panel's in the 32-camera editions).
  virtual bool TextButtonChecked() = 0;
  // The text window the start-up setting asks for is opened once, at the
  // first image of the single layout.
  virtual void OpenPendingTextWindow() = 0;
  virtual TextInStep& TextIn() = 0;

  // ---- the runs beside playback ---------------------------------------------------------
  // The clip copy's dialog runs.
  virtual bool ClipCopyDialogShown() = 0;
  // A remote recorder's own clip copy runs; the recorder builds none, so it
  // is copied through the core as a local one.
  virtual bool RemoteClipActive() = 0;
  virtual void CopyRemoteClipThroughCore() = 0;
  // Ends the query or video export and the clip copy that the core's error
  // broke off.
  virtual void EndBrokenRuns(bool queryMode, bool clipCopy) = 0;
  // The video export runs, and its dialog.
  virtual bool SavingVideo() = 0;
  virtual CSaveVideoDlg& SaveVideo() = 0;
  // The local recording dates the image query waits for.
  virtual void UpdateLocalDates() = 0;
  // A selected bookmark's camera (-1 none) and time; the query dialog's
  // selected result.
  virtual int SelectedBookmark(LONG* time) = 0;
  virtual int SelectedQueryCamera() = 0;
  virtual LONG SelectedQueryTime() = 0;
  // The scheduled text-in query's activation timer is started.
  virtual void StartAtqTimer() = 0;

  // ---- the queries the core's answers go to ----------------------------------------
  // The query dialog, the scheduled text-in query and its report.
  virtual CQueryDlg& Query() = 0;
  virtual CATQ& Atq() = 0;
  virtual CReportDlg& Report() = 0;
  // The picture the video export writes, captured from the view.
  virtual CBitmap& StillBitmap() = 0;
  // The single layout a query's start time plays in, without the layout's
  // own replay of the picture.
  virtual void ShowQueryLayout() = 0;
  // A bookmark of `camera` at `time` (ask: the description is asked for).
  virtual void AddBookmark(const IDateTime& time, int camera, bool ask) = 0;

  // ---- the host program ---------------------------------------------------------------
  virtual void NotifyHostPlayState(int state, unsigned value) = 0;
  virtual void NotifyHostImage(int camera, int time, bool withTime) = 0;

 protected:
  ~IPlaybackWindow() = default;
};

}  // namespace playback
