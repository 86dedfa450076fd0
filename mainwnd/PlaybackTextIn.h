// The text-in step of each drawn image: the camera's transaction that is
// ready for the image's time goes into the floating text-in window, one event
// a line, unless it is the one written last.
#pragma once

#include "program_base/Globals.h"
#include "display/Views.h"
#include "mainwnd/PlaybackRules.h"
#include "searchcore/Transaction.h"

class CTextInFloatingDlg;

// Each camera's current transaction (g_textInTransactions) and the one last
// shown for it, in the window or in the video (g_shownTransactions), are the
// program's globals.
// The transaction the step wrote last into the main window's text-in window.
extern playback::ShownTextInMark g_shownTextInMark;

// Writes into `window` the transaction of `camera` (0..31; others are
// ignored) that is ready for `frameTime`: the current one, else the one shown
// last. With neither ready the window is emptied (and stays as shown or
// hidden). The caller checks the single-tile layout, the overlay setting and
// the TEXT switch.
void ShowReadyTransaction(CTextInFloatingDlg& window, int camera, LONG frameTime);
