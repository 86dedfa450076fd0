// Program-wide objects of the shell that other rooms read.
#pragma once

#include "searchcore/Transaction.h"

inline constexpr int kTextInCameras = 32;

// The text-in data of each camera: what arrived last and what the views
// show. Alive for the whole run; opening a source clears them camera by
// camera rather than rebuilding them.
extern Transaction g_textInCurrent[kTextInCameras];
extern Transaction g_textInShown[kTextInCameras];

class CVistrelApp;
// The application object (theApp).
CVistrelApp& ProgramApplication();

// Installs the crash report at its place among the program's objects of
// static lifetime (app/Globals.cpp). Defined only by the program's entry
// file (app/main.cpp); in a program that does not define it the address is
// null and no report is installed.
[[gnu::weak]] void InstallEntryCrashReport();
