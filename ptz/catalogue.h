// The protocol catalogue: display name, flag and parameter of each protocol
// id a channel can speak.
#pragma once

#include "ornoptz.h"

namespace ptz {
constexpr int kCatalogueCount = 89;
constexpr int kCatalogueSize = 100;
// Fills all 100 entries (those from 89 on: empty name, id = index, flag
// false, parameter 0).
void FillCatalogue(PTZ_PROTOCOL_INFO* entries);
}  // namespace ptz
