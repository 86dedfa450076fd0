/*
 * Builds the capability records of two hybrid recorder models. The family constructor does all the
 * work: it appends the model code, writes the values both models share, then looks the code up in
 * a table for the channel counts. Those counts go into two records, the general device record and
 * the hybrid one. Nothing is adjusted after a read, so stored values stand as they were read.
 */
#include "gunska.h"

#include <algorithm>
#include <iterator>

namespace Orno {
namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// The arrays are matched to record fields by position in setGunskaModelValues, so a reordered
// column needs the same change there. Each entry is one byte, which limits a count to 255.
struct GunskaModelRow {
  std::uint32_t code;
  // cameras, audio in, audio out, alarm in, alarm out, text in
  std::uint8_t counts[6];
  // local cameras, alarm in, alarm out, audio in, audio out, network cameras
  std::uint8_t hybridCounts[6];
  // hybrid value4, value8, value9, value10
  std::uint8_t hybridValues[4];
};

// The two count groups depend on each other: apart from text in, each general count is the
// matching hybrid count plus one per network camera. For 270001, alarm in is 4 + 4 = 8 and audio
// out is 1 + 4 = 5; for 270002 they are 4 + 8 = 12 and 1 + 8 = 9. Keep this sum when adding a
// model.
const GunskaModelRow kGunskaModels[] = {
    //  code       counts                  hybrid counts         hybrid values
    {270001, {4, 4, 5, 8, 5, 0}, {0, 4, 1, 0, 1, 4}, {4, 4, 4, 4}},
    {270002, {8, 8, 9, 12, 9, 0}, {0, 4, 1, 0, 1, 8}, {8, 8, 8, 8}},
};

void setGunskaValues(Z8ProductInfo_HybridDVR& p, std::uint32_t o) {
  auto& access = p.remoteAccessableCaps;
  access.flag1 = access.flag2 = access.flag3 = access.flag4 = true;
  access.flag5 = access.flag6 = access.flag7 = access.flag8 = true;
  access.flag9 = false;
  access.flag10 = access.flag11 = true;
  access.flag12 = false;
  access.flag13 = true;
  access.flag14 = false;
  access.value15 = 1;
  // The conditional binds more loosely than the comparison, so OEM codes 3 and 22 both give 1 and
  // every other code gives 0.
  access.value16 = o == 3 || o == 22 ? 1 : 0;
  p.characterSetCaps.characterSet = 0;
  p.basicInfo.flag1 = p.basicInfo.flag2 = true;
  p.basicInfo.value3 = 1;
  p.videoCodecs.codecs = {VideoCodec(4, false)};
  p.audioCodecs.codecs = {AudioCodec(4), AudioCodec(1)};
  p.hybridRelayCaps.relays = {0, 1};

  auto& remote = p.remoteAccessCaps;
  remote.value1 = 2;
  remote.value2 = 5;
  remote.value3 = 2;
  remote.value4 = 0;
  remote.value5 = 5;
  remote.value6 = 1;
  // Of bits 0 to 19, bits 5, 14, 15 and 16 are clear and the rest are set.
  remote.mask7 = 0xE3FDF;
  p.remotePtzCaps.flag1 = true;
  p.remoteAudioCaps.audioMode = 4;

  auto& admin = p.remoteAdminCaps;
  admin.flag1 = true;
  admin.value2 = 2;
  admin.flag3 = admin.flag4 = admin.flag5 = true;
  admin.flag6 = false;
  admin.value7 = admin.value8 = 0;
  admin.set9.clear();
  admin.flag10 = false;
  admin.value11 = 0;

  auto& watch = p.remoteWatchCaps;
  watch.flag1 = false;
  watch.flag2 = true;
  watch.flag3 = false;
  watch.value4 = 1;
  watch.flag5 = watch.flag6 = false;
  watch.value7 = watch.value8 = 0;
  p.remoteRecordCaps.flag1 = p.remoteRecordCaps.flag2 = p.remoteRecordCaps.flag3 = false;

  auto& search = p.remoteSearchCaps;
  search.value1 = 2;
  search.value2 = 1;
  search.value3 = 2;
  search.flag4 = false;
  search.flag5 = search.flag6 = true;
  // The assignment replaces the whole set, so no id from the base constructor survives. Each id
  // here also occurs in the event set below; an id taken out there should be checked here too.
  search.set7 = {1,      2,      3,      100,    104,    105,    201,    202,    203,    205,    206,   300,
                 100002, 200000, 200001, 200003, 300001, 300002, 300003, 300004, 400000, 500000, 500001};

  auto& clip = p.remoteClipCopyCaps;
  clip.value1 = 2;
  clip.flag2 = clip.flag3 = clip.flag4 = true;
  clip.flag5 = false;
  clip.flag6 = clip.flag7 = true;
  clip.flag8 = clip.flag9 = false;
  p.remoteArchiveCaps.value1 = 1;

  p.eventCaps.value2 = 1;
  p.eventCaps.set1 = {1,      2,      3,      4,      100,    101,    104,    105,    200,    201,    202,    203,
                      204,    205,    206,    300,    301,    100000, 100001, 100002, 100003, 200000, 200001, 200002,
                      200003, 200004, 200007, 300000, 300001, 300002, 300003, 300004, 400000, 400001, 500000, 500001};
  p.textInSearchCaps.value1 = 0;
  p.textInSearchCaps.flag2 = p.textInSearchCaps.flag3 = false;
  p.recordDbCaps.value1 = 3;
}

void setGunskaModelValues(Z8ProductInfo_HybridDVR& p, std::uint32_t modelCode) {
  const auto row = std::find_if(std::begin(kGunskaModels), std::end(kGunskaModels),
                                [&](const GunskaModelRow& r) { return r.code == modelCode; });
  // An unlisted code leaves both count records as the base constructor set them.
  if (row == std::end(kGunskaModels)) return;
  auto& d = p.deviceCaps;
  d.cameraCount = row->counts[0];
  d.audioInCount = row->counts[1];
  d.audioOutCount = row->counts[2];
  d.alarmInCount = row->counts[3];
  d.alarmOutCount = row->counts[4];
  d.textInCount = row->counts[5];
  // The hybrid columns put alarms before audio, unlike the general ones, so the indexes do not
  // line up: alarm in is counts[3] but hybridCounts[1].
  auto& h = p.hybridDeviceCaps;
  h.flag11 = false;
  h.localCameraCount = row->hybridCounts[0];
  h.alarmInCount = row->hybridCounts[1];
  h.alarmOutCount = row->hybridCounts[2];
  h.audioInCount = row->hybridCounts[3];
  h.audioOutCount = row->hybridCounts[4];
  h.networkCameraCount = row->hybridCounts[5];
  h.value4 = row->hybridValues[0];
  h.value8 = row->hybridValues[1];
  h.value9 = row->hybridValues[2];
  h.value10 = row->hybridValues[3];
}

}  // namespace

Z8ProductInfo_GUNSKA::Z8ProductInfo_GUNSKA(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_NVR(kRootCode, oem, name) {}

Z8ProductInfo_GUNSKA::Z8ProductInfo_GUNSKA(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_NVR(kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  // The two calls write separate fields: this one leaves deviceCaps and hybridDeviceCaps to the
  // model lookup.
  setGunskaValues(*this, oem);
  setGunskaModelValues(*this, modelCode);
}

Z8ProductInfo_GUNSKA::~Z8ProductInfo_GUNSKA() = default;

}  // namespace Orno
