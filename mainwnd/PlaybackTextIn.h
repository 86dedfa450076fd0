// The text-in step of each drawn image: the camera's transaction that is
// ready for the image's time goes into the floating text-in window, one event
// a line, unless it is the one written last.
#pragma once

#include "mainwnd/PlaybackRules.h"
#include "searchcore/Transaction.h"

class CTextInFloatingDlg;

constexpr int kTextInCameras = 32;
// Each camera's current transaction (loaded when the core says one is ready
// for display), and the one last shown for it, in the window or in the video.
extern Transaction g_textInTransactions[kTextInCameras];
extern Transaction g_shownTextInTransactions[kTextInCameras];
// The transaction the step wrote last into the main window's text-in window.
extern playback::ShownTextInMark g_shownTextInMark;

// Writes into `window` the transaction of `camera` (0..31; others are
// ignored) that is ready for `frameTime`: the current one, else the one shown
// last. With neither ready the window is emptied (and stays as shown or
// hidden). The caller checks the single-tile layout, the overlay setting and
// the TEXT switch.
void ShowReadyTransaction(CTextInFloatingDlg& window, int camera, LONG frameTime);
