// CheckFactory for protocols whose repeat time is fixed: setRepeatTime
// leaves the repeat time as it was.
#pragma once

#include "driver_table.h"

namespace ptz_test {

inline void CheckFactoryFixedRepeat(std::vector<FactoryRow> rows) {
  for (FactoryRow& r : rows) r.fixedRepeat = true;
  CheckFactory(rows);
}

}  // namespace ptz_test
