#include "program_base/Globals.h"

#include "program_base/site_list.h"

// Built at their places in the program's order of static objects
// (static_order in Globals.h); within one file, in the order written.
[[gnu::init_priority(static_order::kSiteList)]] CList<__site> g_siteList(10);
[[gnu::init_priority(static_order::kTextIn)]] Transaction g_textInCurrent[kTextInCameras];
[[gnu::init_priority(static_order::kTextIn)]] Transaction g_textInShown[kTextInCameras];

HINSTANCE g_hResourceLibrary = nullptr;
HINSTANCE g_hBrandLibrary = nullptr;
