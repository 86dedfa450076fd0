/*
 * Fills the floating text-in window with the transaction that fits the time of the drawn image.
 * ShowReadyTransaction tries the camera's current transaction, then the one shown last, and
 * WriteTransaction turns its events into lines. A shared mark of camera, time and key keeps the
 * same text from being rewritten for each image.
 */
#include "mainwnd/PlaybackTextIn.h"

#include <algorithm>
#include <cstring>

#include "query/TextInFloatingDlg.h"

playback::ShownTextInMark g_shownTextInMark;

namespace {

// Shows the window and, unless `t` is the transaction written last, fills it
// with t's events. True when it wrote.
bool WriteTransaction(CTextInFloatingDlg& window, int camera, Transaction& t) {
  if (window.m_hWnd && !window.IsWindowVisible()) window.ShowWindow(SW_SHOW);
  if (g_shownTextInMark.Matches(camera, t.time(), t.key())) return false;
  window.ClearText();
  char line[playback::kTextInLineBytes];
  for (int i = 0; i < t.m_nEventCount; ++i) {
    const EventDataHeader* header = t.eventDataHeader(i);
    const char* text = t.eventData(i);
    if (header == nullptr) continue;
    // One byte is kept for the terminator, so longer event text is cut.
    const std::size_t n = std::min<std::size_t>(header->length, sizeof line - 1);
    std::size_t copied = 0;
    if (text != nullptr) {
      while (copied < n && text[copied] != '\0') ++copied;
      std::memcpy(line, text, copied);
    }
    line[copied] = '\0';
    window.AddLine(line);
  }
  g_shownTextInMark.Remember(camera, t.time(), t.key());
  return true;
}

}  // namespace

void ShowReadyTransaction(CTextInFloatingDlg& window, int camera, LONG frameTime) {
  if (camera < 0 || camera >= kTextInCameras) return;
  Transaction& current = g_textInTransactions[camera];
  Transaction& shown = g_shownTransactions[camera];
  if (current.isDisplayReady(frameTime)) {
    if (WriteTransaction(window, camera, current)) shown = current;
  } else if (shown.isDisplayReady(frameTime)) {
    WriteTransaction(window, camera, shown);
  } else {
    window.ClearText();
    // Without forgetting the mark, the same transaction becoming ready again would match it and
    // the window would stay empty.
    g_shownTextInMark.Forget();
  }
}
