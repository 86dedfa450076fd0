// The host program protocol: a controlling program in another process
// registers its window with the main window, asks it for go-tos and
// cameras and commands it; the main window keeps it told what it plays and
// shows. With them, the other outside programs' messages the main window
// takes.
#pragma once

#include <afxwin.h>

// ---- to the main window ----------------------------------------------------------
// A host command: wParam the command (5 quit).
constexpr UINT WM_HOST_COMMAND = WM_USER + 500;
// The host registers its window (also the main window's answer to it).
constexpr UINT WM_HOST_REGISTER = WM_USER + 1000;
// The host asks for a go-to.
constexpr UINT WM_HOST_GOTO_TIME = WM_USER + 1100;
// The host selects a camera (also the main window's report of its camera).
constexpr UINT WM_HOST_SELECT_CAMERA = WM_USER + 1101;
// Other outside programs: the text-in overlay off, and messages taken and
// ignored.
constexpr UINT WM_TEXT_OVERLAY = WM_USER + 22;
constexpr UINT WM_IGNORED_23 = WM_USER + 23;
constexpr UINT WM_IGNORED_117 = WM_USER + 117;
// Another program sets the clip copy's authority.
constexpr UINT WM_CLIP_AUTH = WM_USER + 116;

// ---- to the host -----------------------------------------------------------------
constexpr UINT WM_HOST_REGISTERED = WM_HOST_REGISTER;
constexpr UINT WM_HOST_DATE_FORMAT = WM_USER + 1020;
constexpr UINT WM_HOST_CAMERA = WM_HOST_SELECT_CAMERA;
constexpr UINT WM_HOST_ADDRESS = WM_USER + 1110;
constexpr UINT WM_HOST_IMAGE = WM_USER + 1112;
constexpr UINT WM_HOST_PLAY_STATE = WM_USER + 1120;
constexpr UINT WM_HOST_TEXT_WINDOW = WM_USER + 1121;
constexpr UINT WM_HOST_OPEN_CLIENT = WM_USER + 1122;
