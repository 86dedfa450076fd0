/*
 * Keeps the floating text-in window in step with the drawn images. The camera's current
 * transaction is tried first, then the one shown last, and the window is emptied when neither is
 * ready. A mark of camera, time and key stops repeated images from refilling the window with the
 * same lines.
 */
#include "playback/TextInStep.h"

#include <algorithm>
#include <cstring>

#include "program_base/AppVersion.h"
#include "display/Views.h"
#include "program_base/Globals.h"
#include "searchcore/Transaction.h"

namespace playback {

// Shows the window and, unless `t` is the transaction written last, fills it
// with t's events. True when it wrote.
bool TextInStep::Write(int camera, Transaction& t) {
  m_window.ShowTextIn();
  if (m_mark.Matches(camera, t.time(), t.key())) return false;
  m_window.ClearTextIn();
  char line[kTextInLineBytes];
  for (int i = 0; i < t.m_nEventCount; ++i) {
    const EventDataHeader* header = t.eventDataHeader(i);
    const char* text = t.eventData(i);
    if (header == nullptr) continue;
    // One byte is kept for the closing zero. The loop below also stops at an earlier zero byte, so
    // a text shorter than its header's length is not read past its end.
    const std::size_t n = std::min<std::size_t>(header->length, sizeof line - 1);
    std::size_t copied = 0;
    if (text != nullptr) {
      while (copied < n && text[copied] != '\0') ++copied;
      std::memcpy(line, text, copied);
    }
    line[copied] = '\0';
    m_window.AddTextInLine(line);
  }
  m_mark.Remember(camera, t.time(), t.key());
  return true;
}

void TextInStep::ShowReady(int camera, LONG frameTime) {
  if (camera < 0 || camera >= kTextInCameras) return;
  Transaction& current = g_textInTransactions[camera];
  Transaction& shown = g_shownTransactions[camera];
  if (current.isDisplayReady(frameTime)) {
    if (Write(camera, current)) shown = current;
  } else if (shown.isDisplayReady(frameTime)) {
    Write(camera, shown);
  } else {
    m_window.ClearTextIn();
    // The window is now empty; with the mark kept, the same transaction becoming ready again would
    // be skipped.
    m_mark.Forget();
  }
}

void TextInStep::ShowReadyAgain(int camera, LONG frameTime) {
  m_mark.Forget();
  ShowReady(camera, frameTime);
}

void TextInStep::ResetForSource(ISearchCore& core, bool scheduledQueryDue) {
  if (g_appVersion.m_bTextIn) {
    std::memset(core.m_textInArea, 0, sizeof core.m_textInArea);
    core.m_bTextInQuery = scheduledQueryDue ? 0 : 1;
    for (int camera = 0; camera < g_appVersion.m_nCameraCount && camera < kTextInCameras; ++camera) {
      g_textInTransactions[camera].clear();
      g_shownTransactions[camera].clear();
    }
  } else {
    core.m_bTextInQuery = 0;
  }
}

}  // namespace playback
