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
