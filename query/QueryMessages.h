// Messages between the query dialog, its pages and the main window.
#pragma once

#include <afxwin.h>

#include "controls/PanelMessages.h"  // WM_GOTO_POSITION

constexpr UINT WM_QUERY_PAGE_CHANGED = WM_USER + 7;  // a page or the view: conditions changed
constexpr UINT WM_QUERY_START = WM_USER + 9;         // wParam camera << 16 | type, lParam time
constexpr UINT WM_QUERY_STEP = WM_USER + 10;
constexpr UINT WM_QUERY_END = WM_USER + 11;          // wParam: signed 32-bit time, -1 none
constexpr UINT WM_QUERY_PLAY_RESULT = WM_USER + 12;  // wParam frame code << 16 | camera
constexpr UINT WM_SAVE_QUERY_IMAGE = WM_USER + 24;
