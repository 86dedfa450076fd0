/*
 * Sets the fields in which TIRMOX and TANSEB recorders differ from the generation below them, and
 * adjusts decoded TIRMOX objects by sw, oem and build. The setters change only what they name, so
 * the inherited values must already be in place.
 */
#include "tirmox_tanseb.h"

namespace Orno {

void setTirmoxValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) {
  auto& access = p.remoteAccessableCaps;
  access.flag3 = access.flag4 = access.flag10 = true;
  access.flag14 = false;
  // An oem can match several blocks here: 242 gets value15 and value16 set to 1, and further down
  // loses its text-in value and the 203 and 300 ids, while 440 is done after
  // remoteAccessCaps.value5.
  if (oem == 242 || oem == 440) {
    access.flag8 = false;
    access.value15 = 1;
    if (oem == 242) access.value16 = 1;
    if (oem == 440) p.remoteAccessCaps.value5 = 10;
    p.remoteWatchCaps.flag2 = true;
  }
  p.remoteAccessCaps.mask7 &= ~0x80000u;
  p.remoteAdminCaps.flag4 = true;
  p.remoteAdminCaps.flag5 = false;
  p.remoteClipCopyCaps.flag6 = false;
  auto& textIn = p.textInSearchCaps;
  textIn.value1 = 2;
  textIn.flag2 = textIn.flag3 = oem == 241;
  p.eventCaps.set1.insert(200005);
  if (oem == 240 || oem == 242) {
    eraseIds(p.remoteSearchCaps.set7, {203, 300});
    p.remoteClipCopyCaps.flag5 = false;
    // Has to follow the general assignment of 2 above, which would otherwise win for oem 240 and
    // 242.
    textIn.value1 = 0;
    eraseIds(p.eventCaps.set1, {203, 204, 300, 301});
  }
  p.remoteAdminCaps.value8 = 0;
  if (oem == 480) p.remoteAccessCaps.mask7 |= 0x300000u;
}

void setTansebValues(Z8ProductInfo_VideoServer& p, std::uint32_t) {
  p.remoteAccessableCaps.flag8 = false;
  setChannelCounts(p.deviceCaps, {kKeep, 1, kKeep, 4, 1, kKeep});
  p.remoteWatchCaps.flag2 = true;
  p.recordDbCaps.value1 = 2;
}

void applyTirmoxLineModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode) {
  switch (modelCode) {
    case 111101:
      setChannelCounts(p.deviceCaps, {16, kKeep, kKeep, 16, 1, 16});
      // Runs second on purpose: for oem 240 and 242 the last count, just set to 16, ends as 0.
      if (p.oem == 240 || p.oem == 242) setChannelCounts(p.deviceCaps, {kKeep, 8, kKeep, kKeep, kKeep, 0});
      break;
    case 111301: setChannelCounts(p.deviceCaps, {8, kKeep, kKeep, kKeep, kKeep, 8}); break;
    case 111302: setChannelCounts(p.deviceCaps, {16, kKeep, kKeep, kKeep, kKeep, 16}); break;
    default: break;
  }
}

void correctTirmox(Z8ProductInfo_VideoServer& p) {
  if (p.modelCode() != 111101) return;
  auto& access = p.remoteAccessableCaps;
  if (p.sw == u"1.2.0") {
    if (access.value15 == 0) access.value15 = 1;
    if (access.value16 == 0) access.value16 = 1;
  }
  if (p.sw == u"1.1.0" && p.remoteWatchCaps.flag3) p.remoteWatchCaps.flag3 = false;
  // The event ids go before the search fill below, whose 200005 entry carries kIfEvent.
  if (p.oem == 240 && (p.sw == u"1.0.0" || p.sw == u"1.0.1" || p.sw == u"1.0.2"))
    eraseIds(p.eventCaps.set1, {200005, 300005, 300006, 300007});
  setAdminDefaults(p);
  setTextInDefault(p, false);
  const bool filled = fillEmptySearchIds(p, {1, 2, 3, 100, 201, 202, 203, 300, 100002, 200000, 200001, 200003, 300001,
                                             300002, 400000, 200005 | kIfEvent, 300003, 300004});
  if (!filled) {
    // Builds before TMX5702 (compared code unit by code unit, an empty
    // build first) do not offer search 202.
    auto& ids = p.remoteSearchCaps.set7;
    // Build "TMX5701" sorts lower and loses 202; "TMX5702" itself keeps it.
    if (p.build.text() < std::u16string(u"TMX5702")) ids.erase(202);
    ids.erase(300004);
  }
  replaceLowestAudioBy7(p, {10});
}

}  // namespace Orno
