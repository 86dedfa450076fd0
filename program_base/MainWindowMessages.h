// The main window's own messages: what its child windows, its panels and
// dialogs, its worker threads and the main window itself send or post to it
// (each WM_USER + n, the number its handler is registered with). The search
// core's notices, the host program's, the recorder programs' and the
// disc-burning program's messages have headers of their own beside this one.
#pragma once

#include <afxwin.h>

// Panels and export dialogs while they work: the main window's controls off
// and on.
constexpr UINT WM_DISABLE_CONTROLS = WM_USER + 1;        // 0x401
// Screen-mode commands and the views: wParam layout, lParam camera.
constexpr UINT WM_SET_SCREEN_LAYOUT = WM_USER + 2;       // 0x402
// A go-to request: wParam request kind (high word an argument), lParam time.
constexpr UINT WM_GOTO_POSITION = WM_USER + 3;           // 0x403
constexpr UINT WM_BOOKMARK_ADD = WM_USER + 4;            // 0x404
// The time table's camera list, the message view: wParam camera row.
constexpr UINT WM_CAMERA_SELECTED = WM_USER + 5;         // 0x405
// The play panels, the video export dialog: wParam the play mode, lParam 0.
constexpr UINT WM_PLAYSTATE_CHANGED = WM_USER + 6;       // 0x406
// The video export dialog when its export has ended: redraw the image.
constexpr UINT WM_REDRAW_IMAGE = WM_USER + 8;            // 0x408
// The query dialog, the scheduled text-in query and the video export dialog:
// play a camera from a time (wParam camera << 16 | type, lParam time).
constexpr UINT WM_QUERY_START = WM_USER + 9;             // 0x409
// The query dialog: one image step.
constexpr UINT WM_QUERY_STEP = WM_USER + 10;             // 0x40a
// The query dialog, a result chosen: wParam frame code << 16 | camera.
constexpr UINT WM_QUERY_PLAY_RESULT = WM_USER + 12;      // 0x40c
// The working window's cancel (also what the main window sends the query
// dialog to stop it), the text-in and error handlers.
constexpr UINT WM_WORKING_CANCEL = WM_USER + 13;         // 0x40d
// The remote site list: connect (wParam 1 LAN, 0 modem; lParam the row) and
// disconnect (wParam 1 confirmed, 0 the list was closed).
constexpr UINT WM_CONNECT_SITE = WM_USER + 14;           // 0x40e
constexpr UINT WM_DISCONNECT_SITE = WM_USER + 15;        // 0x40f
// The AVI writer: wParam 0 to 100 the merge's progress, -1 a failed or
// stopped save, 200 the merge is over.
constexpr UINT WM_SAVE_VIDEO_PROGRESS = WM_USER + 16;    // 0x410
// The clock window: the time format changed.
constexpr UINT WM_TIMEFORMAT_CHANGED = WM_USER + 17;     // 0x411
// The clip copy dialog and handlers: start (or the next part); the clip
// writer's threads and the dialog's stop: burn or stop.
constexpr UINT WM_CLIP_COPY_START = WM_USER + 18;        // 0x412
constexpr UINT WM_CLIP_COPY_BURN = WM_USER + 19;         // 0x413
// The multi-view's right button, the message view.
constexpr UINT WM_SHOW_FLOATING_PLAY_PANEL = WM_USER + 21;  // 0x415
// The query dialog: save the query's image.
constexpr UINT WM_SAVE_QUERY_IMAGE = WM_USER + 24;       // 0x418
// The main window to itself, at its first paint.
constexpr UINT WM_NETWORK_LOGIN = WM_USER + 25;          // 0x419
// The bookmark panel, the calendar: 0 calendar, 1 bookmark panel.
constexpr UINT WM_SWITCH_DATE_PANEL = WM_USER + 26;      // 0x41a
// The clip copy dialog: measure (wParam 1 size only).
constexpr UINT WM_CLIP_COPY_MEASURE = WM_USER + 27;      // 0x41b
// The time table: camera row or -1.
constexpr UINT WM_SOLO_CAMERA = WM_USER + 28;            // 0x41c
// The multi-view's left button: wParam the placed camera.
constexpr UINT WM_PLAY_CAMERA_AT_TIME = WM_USER + 29;    // 0x41d
// The clip copy handlers: the clip's size is measured.
constexpr UINT WM_CLIP_COPY_MEASURED = WM_USER + 115;    // 0x473
// Timer 104 and the image handler: the scheduled text-in query starts.
constexpr UINT WM_ATQ_START = WM_USER + 1942;            // 0xb96
// Either way between the main window and the scheduled query's runner: a
// step, or the run, is over.
constexpr UINT WM_ATQ_NEXT = WM_USER + 1944;             // 0xb98
// The multi-view's double click: wParam camera, lParam the tile's packed time.
constexpr UINT WM_TIME_TABLE_SYNC = WM_USER + 1945;      // 0xb99
// The play panels, before every play mode but STOP (0, 0): the visible
// cameras may change.
constexpr UINT WM_PLAY_COMMAND = WM_USER + 1946;         // 0xb9a
// The multi-view: full screen has ended.
constexpr UINT WM_EXIT_FULL_SCREEN = WM_USER + 2020;     // 0xbe4
// The report dialog: go to its chosen row.
constexpr UINT WM_REPORT_GOTO = WM_USER + 9159;          // 0x27c7
// The main window to itself: a go-to to try again.
constexpr UINT WM_GOTO_RETRY = WM_USER + 9160;           // 0x27c8

// Request kinds of WM_GOTO_POSITION.
constexpr WPARAM kGotoCalendarDay = 2;
constexpr WPARAM kGotoBookmark = 3;
