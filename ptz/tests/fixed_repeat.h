// CheckFactory for protocols whose repeat time is fixed: the same answers,
// and setRepeatTime leaves the repeat time as it was.
#pragma once

#include "driver_table.h"

namespace ptz_test {

inline void CheckFactoryFixedRepeat(const std::vector<FactoryRow>& rows) {
  for (const FactoryRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "id " << r.id);
    std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(r.id));
    ASSERT_NE(p, nullptr);
    const std::string name = typeid(*p).name();
    EXPECT_NE(name.find(std::to_string(std::string(r.cls).size()) + r.cls), std::string::npos) << name;
    EXPECT_EQ(p->Speed(), r.speed);
    EXPECT_EQ(p->NumPreset(), 16);
    EXPECT_EQ(TrueCapabilities(*p), r.capabilities);
    EXPECT_EQ(p->CommandRepeatTime(), r.repeat);
    p->setRepeatTime();
    EXPECT_EQ(p->CommandRepeatTime(), r.repeat);
  }
}

}  // namespace ptz_test
