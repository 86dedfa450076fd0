/*
 * Sets and corrects the capability values of the VUSKEL recorders. The traits and model templates
 * in vuskel.h lead here: setVuskelHybridValues serves the hybrid line, applyVuskelModelValues a
 * single model code, and the two correct functions repair values after a read. The functions share
 * no changing state; they work on the object passed in and choose their cases by model code or
 * OEM.
 */
#include "vuskel.h"

namespace Orno {
namespace {

// A hybrid model: its own inputs and outputs and its network cameras (a
// second count for OEM 480); the device counts are the sums.
struct HybridModel {
  std::uint32_t code;
  std::uint8_t local;  // local cameras, audio inputs and alarm inputs
  std::uint8_t network;
  std::uint8_t network480;
  std::uint8_t textIn;
};

constexpr HybridModel kHybridModels[] = {
    {102101, 8, 8, 16, 8},
    {102102, 16, 16, 16, 16},
};

constexpr std::uint8_t kAudioOuts = 1;
constexpr std::uint8_t kAlarmOuts = 4;

void setSearchFlag4(Z8ProductInfo_VideoServer& p) {
  if (!p.remoteSearchCaps.flag4) p.remoteSearchCaps.flag4 = true;
}

}  // namespace

void setVuskelHybridValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) {
  p.remoteAdminCaps.flag5 = true;
  if (oem == 140) {
    p.remoteAccessableCaps.flag11 = false;
    p.remoteAccessableCaps.flag12 = true;
  }
}

void applyVuskelModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode) {
  if (modelCode == 101001) setChannelCounts(p.deviceCaps, {8, 8, kKeep, 8, kKeep, 8});
  if (modelCode == 101002) setChannelCounts(p.deviceCaps, {16, 16, kKeep, 16, kKeep, 14});
  for (const HybridModel& m : kHybridModels) {
    if (m.code != modelCode) continue;
    const std::uint8_t n = p.oem == 480 ? m.network480 : m.network;
    // The cast is unchecked. It holds because vuskel.h gives the two table codes to models of the
    // hybrid family alone.
    auto& h = static_cast<Z8ProductInfo_HybridDVR&>(p).hybridDeviceCaps;
    h.flag11 = false;
    h.localCameraCount = h.audioInCount = h.alarmInCount = m.local;
    h.audioOutCount = kAudioOuts;
    h.alarmOutCount = kAlarmOuts;
    h.networkCameraCount = h.value4 = h.value8 = h.value9 = h.value10 = n;
    // Code 102101 under OEM 480 has n = 16: 8 + 16 = 24 cameras, audio inputs and alarm inputs, 1
    // + 16 = 17 audio outputs, 4 + 16 = 20 alarm outputs and 8 text inputs.
    setChannelCounts(p.deviceCaps, {m.local + n, m.local + n, kAudioOuts + n, m.local + n, kAlarmOuts + n, m.textIn});
  }
}

void correctVuskel(Z8ProductInfo_VideoServer& p) {
  const std::uint32_t code = p.modelCode();
  if (code != 101001 && code != 101002) return;
  setTextInDefault(p, true);
  fillEmptySearchIds(p, {1, 2, 100, 201, 202, 203, 300, 300001, 300002, 400000, 3, 100002, 200000, 200001, 200003,
                         300003, 300004});
  replaceLowestAudioBy7(p, {1});
  setSearchFlag4(p);
  repairAccessMask(p, 0x7ffdf);
}

void correctVuskelHybrid(Z8ProductInfo_VideoServer& p) {
  const std::uint32_t code = p.modelCode();
  if (code == 102101 || code == 102102) setSearchFlag4(p);
}

}  // namespace Orno
