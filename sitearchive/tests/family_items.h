// The family items a product writes after its base items, in id order.
#pragma once

#include <cstdint>
#include <vector>

#include "archive_helpers.h"

namespace sitearchive_test {

inline std::vector<std::uint8_t> familyItems(const Orno::Z8ProductInfo& p) {
  std::vector<std::uint8_t> ids;
  throughArchive([&](Orno::Z8Archive& a) { p.writeArchive(a); },
                 [&](Orno::Z8Archive& a) {
                   for (std::uint8_t id : childIds(a))
                     if (id > Orno::Z8ProductInfo::ItemBuild && id != Orno::Z8ProductInfo::ItemVersion)
                       ids.push_back(id);
                 });
  return ids;
}

}  // namespace sitearchive_test
