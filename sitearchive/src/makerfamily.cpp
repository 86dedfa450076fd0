/*
 * Supplies the steps that the families' value setters and post-read corrections are put together
 * from. They work in place on the product or counts handed in and keep nothing between calls, so
 * the order of steps is the caller's.
 */
#include "makerfamily.h"

namespace Orno {

void setChannelCounts(Z8ProductInfo_VideoServer::DeviceCaps& counts, const std::array<std::int32_t, 6>& values) {
  // Same order as `values`: the index alone ties a number to its field.
  std::uint8_t* fields[] = {&counts.cameraCount,  &counts.audioInCount,  &counts.audioOutCount,
                            &counts.alarmInCount, &counts.alarmOutCount, &counts.textInCount};
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] != kNotSet) *fields[i] = static_cast<std::uint8_t>(values[i]);
}

bool fillEmptySearchIds(Z8ProductInfo_VideoServer& p, std::initializer_list<std::uint32_t> ids) {
  auto& search = p.remoteSearchCaps.set7;
  if (!search.empty()) return false;
  const auto& events = p.eventCaps.set1;
  for (std::uint32_t id : ids) {
    if (id & kIfEvent) {
      // The marker bit must go before the lookup and the insert: kIfEvent | 300 is added as 300,
      // and only when event 300 is held.
      id &= ~kIfEvent;
      if (events.count(id) == 0) continue;
    }
    search.insert(id);
  }
  return true;
}

void replaceLowestAudioBy7(Z8ProductInfo_VideoServer& p, std::initializer_list<std::uint32_t> lowest) {
  auto& audio = p.audioCodecs.codecs;
  if (audio.empty()) return;
  for (std::uint32_t codec : lowest) {
    // Only the first codec is tested: with the list {4, 10}, {4, 7} becomes {7} but {7, 10} stays.
    if (audio.begin()->codec == codec) {
      audio = {Z8ProductInfoCaps::AudioCodecInfo::Codec(7)};
      return;
    }
  }
}

void setAdminDefaults(Z8ProductInfo_VideoServer& p) {
  auto& admin = p.remoteAdminCaps;
  if (!admin.flag1) admin.flag1 = true;
  if (admin.value2 == 0) admin.value2 = 2;
  if (!admin.flag3) admin.flag3 = true;
}

void setTextInDefault(Z8ProductInfo_VideoServer& p, bool always) {
  if (p.textInSearchCaps.value1 == 0 && (always || p.deviceCaps.textInCount != 0)) p.textInSearchCaps.value1 = 2;
}

void eraseSearch202And300004(Z8ProductInfo_VideoServer& p) { eraseIds(p.remoteSearchCaps.set7, {202, 300004}); }

}  // namespace Orno
