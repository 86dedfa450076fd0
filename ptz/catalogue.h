// The protocol catalogue: display name, flag, parameter and driver class of
// each protocol id a channel can speak.
#pragma once

#include "drptz.h"
#include "ornoptz.h"

namespace ptz {
constexpr int kCatalogueCount = 89;
constexpr int kCatalogueSize = 100;

struct CatalogueRow {
  const char* name;
  bool flag;
  int param;
  const char* driver;  // the class DrPTZ::NewPTZ makes; null for none
  DrPTZ* (*make)();    // null when there is no class; null result without memory
};
// The row of each id, in id order.
extern const CatalogueRow kCatalogue[kCatalogueCount];

// Fills all 100 entries (those from 89 on: empty name, id = index, flag
// false, parameter 0).
void FillCatalogue(PTZ_PROTOCOL_INFO* entries);
}  // namespace ptz
