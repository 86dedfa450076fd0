// The text-in step of each drawn image: the camera's transaction that is
// ready for the image's time goes into the floating text-in window, one event
// a line, unless it is the one written last.
#pragma once

#include "playback/PlaybackRules.h"
#include "searchcore/ISearchCore.h"
#include "win32/types.h"

namespace playback {

// The floating text-in window as the step writes it; the main window
// implements it over its own window.
class ITextInWindow {
 public:
  // Shows the window where it exists and is hidden.
  virtual void ShowTextIn() = 0;
  virtual void ClearTextIn() = 0;
  virtual void AddTextInLine(const char* line) = 0;

 protected:
  ~ITextInWindow() = default;
};

// Each camera's current transaction (g_textInTransactions) and the one last
// shown for it, in the window or in the video (g_shownTransactions), are the
// program's globals; the step keeps which one it wrote last into the window.
class TextInStep {
 public:
  explicit TextInStep(ITextInWindow& window) : m_window(window) {}

  // Writes the transaction of `camera` (0..31; others are ignored) that is
  // ready for `frameTime`: the current one, else the one shown last. With
  // neither ready the window is emptied (and stays as shown or hidden). The
  // caller checks the single-tile layout, the overlay setting and the TEXT
  // switch.
  void ShowReady(int camera, LONG frameTime);
  // The same, with the window emptied and filled again even when it shows
  // that transaction already.
  void ShowReadyAgain(int camera, LONG frameTime);
  // A source change: the core's text-in area and every camera's current and
  // shown transaction emptied on a text-in edition, and the core told
  // whether to read text-in data (not while the scheduled query is due).
  static void ResetForSource(ISearchCore& core, bool scheduledQueryDue);

  const ShownTextInMark& WrittenLast() const { return m_mark; }

 private:
  bool Write(int camera, Transaction& t);

  ITextInWindow& m_window;
  ShownTextInMark m_mark;
};

}  // namespace playback
