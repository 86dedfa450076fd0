// What the clip copy, the video export and the section deletion ask of the
// main window around them. The main window implements it; the export
// dialogs find it by asking their parent or the program's main window for
// it, and do without it when that window is another one (a test's parent).
#pragma once

#include <cstdint>

#include "win32/types.h"

class IExportHost {
 public:
  virtual ~IExportHost() = default;

  // The clip copy's state the burner statuses consult: a picture is shown,
  // the clip goes on in a next part, the disc cut the clip short, and the
  // time the clip ends at.
  virtual bool PictureShown() const = 0;
  virtual bool ClipNextPart() const = 0;
  virtual bool ClipDiscCut() const = 0;
  virtual int32_t ClipEnd() const = 0;

  // An image of the current source has been shown (the video export's
  // pictures are loaded).
  virtual bool HasSourceImage() const = 0;

  // The search time limit as the main window holds it: whether it is on,
  // whether it counts a period of days back from today or from a date, the
  // days and the date.
  struct SearchLimitSetting {
    bool on = false;
    bool byPeriod = false;
    int periodDays = 0;
    int fromDate = 0;
  };
  virtual SearchLimitSetting SearchLimit() const = 0;

  // Shows the working dialog with `text`, or hides it.
  virtual void ShowWorkingDialog(bool show, const char* text) = 0;
};

class CDialog;
class CSaveReelbox;
class CSaveReelboxDlg;

// What the clip copy's run (CClipCopyRun) asks of the main window it runs
// in: the Save command's dialog and writer, the window's posts, message
// boxes and export dialogs, the size request's watchdog, the position the
// view returns to, and the remote copy's flags the main window's other
// handlers share with it. The main window implements it.
class IClipCopyHost {
 public:
  virtual ~IClipCopyHost() = default;

  // The clip copy dialog of the Save command's clip branch and the
  // program's clip writer; null when none runs.
  virtual CSaveReelboxDlg* ClipDialog() const = 0;
  virtual CSaveReelbox* ClipWriter() const = 0;

  // Posts `message` with (0, 0) to the main window.
  virtual void PostToMainWindow(UINT message) = 0;
  // A message box owned by the main window; the button pressed.
  virtual int MainWindowMessageBox(const char* text, const char* caption, UINT type) = 0;
  // Runs a dialog of the Save command (tests answer it in its place).
  virtual INT_PTR RunExportDialog(CDialog& dialog) = 0;
  // Appends one record to the export log.
  virtual void WriteExportLog(BYTE kind, LONG begin, LONG end, const BYTE* cameras) = 0;

  // The size request's watchdog: armed right before the request, ended by
  // its answer or a refused request.
  virtual void ArmClipCopyWatch() = 0;
  virtual void EndClipCopyWatch() = 0;

  // The time table's cursor, and the time the view goes back to once the
  // Save command's dialog has closed.
  virtual std::int32_t CursorTime() const = 0;
  virtual void SetReturnTime(std::int32_t time) = 0;

  // The search time limit as the main window holds it.
  virtual IExportHost::SearchLimitSetting SearchLimit() const = 0;

  // A remote recorder's own copy runs; the recorder builds no clips, so the
  // copy goes through the core as a local one.
  virtual void SetRemoteClipActive(bool active) = 0;
  virtual bool RemoteClipViaCore() const = 0;
};
