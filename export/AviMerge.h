// Joins the video part and the WAV side file of an AVI export into one AVI,
// reporting progress to the main window and keeping the UI alive while the
// save runs.
#pragma once

#include "program_base/MainWindowMessages.h"

#include <windows.h>

#include <vfw.h>

class CAviMerge;
// The one live merge, found by the progress callback.
extern CAviMerge* g_pAviMerge;

// The merge's progress goes to the main window as WM_SAVE_VIDEO_PROGRESS.

class CAviMerge {
 public:
  static constexpr int kMaxStreams = 2;

  CAviMerge();
  ~CAviMerge();
  CAviMerge(const CAviMerge&) = delete;
  CAviMerge& operator=(const CAviMerge&) = delete;

  bool AddVideoFile(const char* name);
  bool AddAudioFile(const char* name);
  // Opens an input and takes its streams; false when it cannot be opened
  // (a message box says why) or when two streams are already held.
  bool AddFile(const char* name);
  // Saves every input stream into `outputName`, which takes the new file
  // only when it is whole; false (and -1 posted) when the save failed or
  // was cancelled.
  bool Save(const char* outputName);
  void Cancel() { m_bCancel = true; }
  void ReleaseAll();
  bool IsCancelled() const { return m_bCancel; }

  PAVIFILE m_pFiles[kMaxStreams] = {};
  PAVISTREAM m_pStreams[kMaxStreams] = {};
  int m_nStreams = 0;
  AVICOMPRESSOPTIONS m_saveOptions[kMaxStreams] = {};
  AVICOMPRESSOPTIONS* m_pSaveOptions[kMaxStreams] = {};
  bool m_bCancel = false;

 private:
  void BuildOptions();
};

// Posts the progress message to the application's main window, if any.
void PostSaveVideoProgress(int value);
// Dispatches every waiting message of the thread.
void PumpMessages();
// The save's progress callback: 0 goes on, anything else stops.
BOOL AviSaveProgress(int percent);
