// A protocol object from the factory on the recording line, driven by
// direct calls: each row runs one call and lists the frames it sent, each
// with the pause that followed it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "ptz_support.h"

namespace ptz_test {

using Frames = std::vector<std::string>;

struct CallRow {
  const char* what;
  std::function<void(DrPTZ&)> call;
  Frames frames;
};

class DriverTable : public ::testing::Test {
 protected:
  void Make(int protocol, int address = 1) {
    camera.reset(DrPTZ::NewPTZ(protocol));
    ASSERT_NE(camera, nullptr) << protocol;
    PTZ_INFO128 info = Record(protocol, 0, address);
    camera->SetInfo(info);
  }
  void Table(const std::vector<CallRow>& rows) {
    for (const CallRow& r : rows) {
      SCOPED_TRACE(r.what);
      line.ClearLog();
      r.call(*camera);
      EXPECT_EQ(line.Frames(), r.frames);
    }
  }
  // The pauses of the last call, in order (frame holds and port releases
  // included).
  std::vector<DWORD> Pauses() {
    std::vector<DWORD> out;
    for (const auto& e : line.Events())
      if (e.kind == ptz::testing::CommRecorder::Event::pause) out.push_back(e.value);
    return out;
  }

  vistrel::test::TempHome home;
  RecordedLine line;
  std::unique_ptr<DrPTZ> camera;
};

// The capability answers that are true, by name, for comparing against a
// driver's list.
inline std::string TrueCapabilities(DrPTZ& p) {
  struct {
    const char* name;
    bool (DrPTZ::*ask)();
  } const asks[] = {{"AutoPan", &DrPTZ::HasAutoPan},       {"MultiScan", &DrPTZ::HasMultiScan},
                    {"Speed", &DrPTZ::IsSpeedAdjustable},  {"Origin", &DrPTZ::HasMoveToOrigin},
                    {"Esc", &DrPTZ::HasEscKey},            {"Ctrl", &DrPTZ::HasCtrlKey},
                    {"Camera", &DrPTZ::HasCameraOnOff},    {"Pump", &DrPTZ::HasPumpOnOff},
                    {"Wiper", &DrPTZ::HasWiperOnOff},      {"Light", &DrPTZ::HasLightOnOff},
                    {"Aux", &DrPTZ::HasAuxOnOff},          {"Scan", &DrPTZ::HasScanOnOff},
                    {"Pattern", &DrPTZ::HasPatternOnOff},  {"Tour", &DrPTZ::HasTourOnOff},
                    {"Menu", &DrPTZ::HasMenuOnOff},        {"MenuEnter", &DrPTZ::HasMenuEnter},
                    {"Init", &DrPTZ::NeedToInitialize},    {"PresetDelete", &DrPTZ::HasPresetDelete}};
  std::string out;
  for (const auto& a : asks)
    if ((p.*a.ask)()) out += out.empty() ? a.name : std::string(" ") + a.name;
  return out;
}

// What every id of a family answers through the factory.
struct FactoryRow {
  int id;
  const char* cls;
  int speed;
  unsigned long repeat;
  const char* capabilities;
  int presets = 16;
  // The repeat time is a constant of the class: setRepeatTime leaves it.
  bool fixedRepeat = false;
};

inline void CheckFactory(const std::vector<FactoryRow>& rows) {
  for (const FactoryRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "id " << r.id);
    std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(r.id));
    ASSERT_NE(p, nullptr);
    const std::string name = typeid(*p).name();
    // Mangled names carry the length first: "21DrPTZ_HitronFastrax2" does
    // not match "DrPTZ_HitronFastrax2E".
    EXPECT_NE(name.find(std::to_string(std::string(r.cls).size()) + r.cls), std::string::npos) << name;
    EXPECT_EQ(p->Speed(), r.speed);
    EXPECT_EQ(p->NumPreset(), r.presets);
    EXPECT_EQ(p->CommandRepeatTime(), r.repeat);
    EXPECT_EQ(TrueCapabilities(*p), r.capabilities);
    p->setRepeatTime();
    EXPECT_EQ(p->CommandRepeatTime(), r.fixedRepeat ? r.repeat : 0u);
  }
}

}  // namespace ptz_test
