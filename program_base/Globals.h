// Program-wide objects that every room may read. They are defined with the
// program's other objects of static lifetime by the shell (app/Globals.cpp,
// app/VistrelApp.cpp), which owns their construction order.
#pragma once

#include <windows.h>

#include "searchcore/Transaction.h"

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
