// What every id of a family answers through the factory, for drivers whose
// preset count or repeat time is a constant of the class (setRepeatTime
// leaves it as it is).
#pragma once

#include "driver_table.h"

namespace ptz_test {

struct FixedFactoryRow {
  int id;
  const char* cls;
  int speed;
  int presets;
  unsigned long repeat;
  const char* capabilities;
};

inline void CheckFixedFactory(const std::vector<FixedFactoryRow>& rows) {
  std::vector<FactoryRow> same;
  for (const FixedFactoryRow& r : rows) same.push_back({r.id, r.cls, r.speed, r.repeat, r.capabilities, r.presets, true});
  CheckFactory(same);
}

}  // namespace ptz_test
