// Program-wide objects that every room may read, and the order in which the
// program's objects of static lifetime are built.
#pragma once

#include <windows.h>

#include "searchcore/Transaction.h"

// Each room defines the objects of static lifetime it declares, and each of
// them is built at its place in this order, whatever order the linker puts
// the rooms' files in: before the entry step, lowest first, and destroyed
// in the reverse order after the exit step. Objects with no place here (the
// storage library's constants and presets, the base64 alphabet, every
// first-use object) are built after all of them, so after the crash report
// goes in, and destroyed before it comes out. The DirectSound object
// (display/DirectSound.cpp) is constant-initialised and has nothing to
// destroy, so it stands from the program's load to its end. The places lie
// ten apart so that a test program can put its own objects between them.
namespace static_order {
inline constexpr int kFonts = 1010;           // g_fontNormal, g_fontBold, g_fontLocal (program_base/Layout.cpp)
inline constexpr int kInfoDialog = 1020;      // g_infoDlg (display/InfoDlg.cpp)
inline constexpr int kSiteList = 1030;        // g_siteList (program_base/Globals.cpp)
inline constexpr int kBrowseStart = 1040;     // g_strBrowseStart (export/OutputTargetDlg.cpp)
inline constexpr int kApplication = 1050;     // theApp (app/Globals.cpp)
inline constexpr int kEditionRecord = 1060;   // g_appVersion (program_base/AppVersion.cpp)
inline constexpr int kTextIn = 1070;          // g_textInCurrent, then g_textInShown (program_base/Globals.cpp)
inline constexpr int kCrashReport = 1080;     // the crash report's filter goes in (app/Globals.cpp)
}  // namespace static_order

inline constexpr int kTextInCameras = 32;

// The text-in data of each camera: what arrived last and what the views
// show. Alive for the whole run; opening a source clears them camera by
// camera rather than rebuilding them.
extern Transaction g_textInCurrent[kTextInCameras];
extern Transaction g_textInShown[kTextInCameras];

// The resource library ("VistrelRes.dll") and the branding library the
// shell loads at start-up; null while not loaded.
extern HINSTANCE g_hResourceLibrary;
extern HINSTANCE g_hBrandLibrary;
