// What the clip copy, the video export and the section deletion ask of the
// main window around them. The main window implements it; the export
// dialogs find it by asking their parent or the program's main window for
// it, and do without it when that window is another one (a test's parent).
#pragma once

#include <cstdint>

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
