// Messages the panels send or post to their parent window.
#pragma once

#include <afxwin.h>

constexpr UINT WM_DISABLE_CONTROLS = WM_USER + 1;     // 0x401
constexpr UINT WM_GOTO_POSITION = WM_USER + 3;        // 0x403: wParam request kind, lParam time
constexpr UINT WM_BOOKMARK_ADD = WM_USER + 4;         // 0x404
constexpr UINT WM_CAMERA_SELECTED = WM_USER + 5;      // 0x405: wParam camera row
constexpr UINT WM_TIMEFORMAT_CHANGED = WM_USER + 17;  // 0x411
constexpr UINT WM_SWITCH_DATE_PANEL = WM_USER + 26;   // 0x41a: 0 calendar, 1 bookmark panel
constexpr UINT WM_SOLO_CAMERA = WM_USER + 28;         // 0x41c: camera row or -1

// Request kinds of WM_GOTO_POSITION.
constexpr WPARAM kGotoCalendarDay = 2;
constexpr WPARAM kGotoBookmark = 3;
