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
  for (const FixedFactoryRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "id " << r.id);
    std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(r.id));
    ASSERT_NE(p, nullptr);
    const std::string name = typeid(*p).name();
    EXPECT_NE(name.find(std::to_string(std::string(r.cls).size()) + r.cls), std::string::npos) << name;
    EXPECT_EQ(p->Speed(), r.speed);
    EXPECT_EQ(p->NumPreset(), r.presets);
    EXPECT_EQ(TrueCapabilities(*p), r.capabilities);
    p->setRepeatTime();
    EXPECT_EQ(p->CommandRepeatTime(), r.repeat);
  }
}

}  // namespace ptz_test
