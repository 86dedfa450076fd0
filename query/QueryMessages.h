// Messages between the query dialog, its pages and the main window.
#pragma once

#include <afxwin.h>

#include "program_base/MainWindowMessages.h"  // what the query dialog sends the main window

constexpr UINT WM_QUERY_PAGE_CHANGED = WM_USER + 7;  // a page or the view: conditions changed
constexpr UINT WM_QUERY_END = WM_USER + 11;          // wParam: signed 32-bit time, -1 none
