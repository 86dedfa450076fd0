// The messages between the main window and the recorder's own programs (its
// guard, manager, monitor and shell, and the companion program).
#pragma once

#include <afxwin.h>

// ---- to the main window ----------------------------------------------------------
// The clip copy's authority changed.
constexpr UINT WM_RECORDER_CLIP_AUTH = WM_USER + 1683;
// Give way: the main window yields the screen to the recorder's programs.
constexpr UINT WM_RECORDER_YIELD = WM_USER + 1684;
// Taken and ignored.
constexpr UINT WM_RECORDER_IGNORED_1685 = WM_USER + 1685;
constexpr UINT WM_RECORDER_IGNORED_3017 = WM_USER + 3017;

// ---- from the main window --------------------------------------------------------
// To the guard: the local disk is being searched.
constexpr UINT WM_RECORDER_LOCAL_SEARCH = WM_USER + 2992;
// To the guard at start-up, when the recorder's shell runs.
constexpr UINT WM_RECORDER_PROGRAM_UP = WM_USER + 3019;
// The local dates asked for (the search core's kMsgLocalDatesWanted), one
// message each.
constexpr UINT WM_RECORDER_LOCAL_DATES = WM_USER + 2005;
// To the guard at exit (wParam 400, lParam 515).
constexpr UINT WM_RECORDER_GUARD_EXIT = WM_USER + 6755;
