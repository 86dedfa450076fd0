/*
 * Builds the VIRDOS and HURVAL network cameras from values held in code. A constructor given a
 * model code applies three layers in turn: the values both lines share, those of its own line, and
 * those of the model's row in a table. Later layers overwrite earlier ones, so the order of the
 * calls decides the result. The constructors without a model code skip all of this and keep what
 * the base class set.
 */
#include "virdos_hurval.h"

#include <algorithm>
#include <iterator>

namespace Orno {
namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// A model's value set over its line's values. A full model has alarms and
// the remote search, clip copy and archive functions; a limited one has
// none of them, and a silent one (limited VIRDOS models) no audio either.
struct ValueSet {
  bool full;
  bool silent;
  // The sets with ptz on have bit 0x80 in this mask, and those with it off lack it: 0x35D2 against
  // 0x3552. Keep the two in step when adding a set.
  std::uint32_t accessMask;  // RemoteAccessCaps.mask7
  bool ptz;                  // RemotePtzCaps.flag1
};

// The only silent set. A silent set has to be limited as well, since the silent step runs last and
// would take the audio back from a full model.
constexpr ValueSet kVirdosA{false, true, 0x452, false};
constexpr ValueSet kVirdosB{true, false, 0x3552, false};
constexpr ValueSet kVirdosC{true, false, 0x35D2, true};
constexpr ValueSet kHurvalA{true, false, 0x35D2, true};
// Limited but not silent, so these models keep the audio that the HURVAL line gives them.
constexpr ValueSet kHurvalB{false, false, 0x452, false};
constexpr ValueSet kHurvalC{true, false, 0x3552, false};

struct ModelRow {
  std::uint32_t code;
  ValueSet values;
};

// Codes are matched exactly and the first hit wins, so each code should appear once. The rows need
// no sorting, as the search goes from the start.
const ModelRow kModels[] = {
    // VIRDOS
    {220001, kVirdosA}, {220002, kVirdosA}, {220003, kVirdosA}, {220004, kVirdosA},
    {220005, kVirdosA}, {220006, kVirdosA}, {220007, kVirdosA}, {220008, kVirdosA},
    {220009, kVirdosB}, {220010, kVirdosB}, {220011, kVirdosB}, {220012, kVirdosB},
    {220013, kVirdosA}, {220014, kVirdosA}, {220015, kVirdosA}, {220016, kVirdosA},
    {220017, kVirdosB}, {220018, kVirdosB}, {220019, kVirdosB}, {220020, kVirdosB},
    {220021, kVirdosB}, {220022, kVirdosB}, {220023, kVirdosA}, {220024, kVirdosA},
    {220025, kVirdosA}, {220026, kVirdosA}, {220027, kVirdosC}, {220028, kVirdosC},
    // HURVAL
    {180001, kHurvalA}, {180002, kHurvalA}, {180003, kHurvalB}, {180004, kHurvalB},
    {180005, kHurvalA}, {180006, kHurvalA}, {180007, kHurvalC}, {180008, kHurvalC},
    {180009, kHurvalA}, {180010, kHurvalC}, {180011, kHurvalA}, {180012, kHurvalA},
};

// The values both lines share.
void setLineValues(Z8ProductInfo_IpCamera& p) {
  // Touches only fields that are the same for every model with a code; what differs by line or
  // model is left to the later steps.
  auto& access = p.remoteAccessableCaps;
  access.flag1 = access.flag2 = access.flag3 = access.flag4 = access.flag5 = access.flag6 = true;
  access.flag8 = false;
  access.flag9 = access.flag10 = access.flag11 = true;
  access.flag12 = false;
  access.flag13 = true;
  access.flag14 = false;
  p.characterSetCaps.characterSet = 0;
  p.basicInfo.flag1 = true;
  p.basicInfo.flag2 = false;
  p.videoCodecs.codecs = {VideoCodec(1, false), VideoCodec(4, false)};
  p.deviceCaps.cameraCount = 1;
  p.deviceCaps.textInCount = 0;
  auto& remote = p.remoteAccessCaps;
  remote.value1 = 2;
  remote.value2 = 10;
  remote.value4 = 1;
  remote.value5 = 10;
  remote.value6 = 1;
  auto& admin = p.remoteAdminCaps;
  admin.flag1 = false;
  admin.value2 = 2;
  admin.flag4 = admin.flag5 = admin.flag6 = true;
  admin.value7 = 1;
  admin.value8 = 0;
  admin.value12 = 2;
  auto& watch = p.remoteWatchCaps;
  watch.flag1 = watch.flag3 = false;
  watch.value4 = 3;
  watch.flag5 = false;
  watch.flag6 = true;
  watch.value7 = 1;
  watch.value8 = 0;
  p.remoteRecordCaps.flag1 = p.remoteRecordCaps.flag2 = true;
  p.remoteRecordCaps.flag3 = false;
  p.textInSearchCaps.value1 = 0;
  p.textInSearchCaps.flag2 = p.textInSearchCaps.flag3 = false;
}

void setVirdosValues(Z8ProductInfo_IpCamera& p) {
  setLineValues(p);
  // The VIRDOS line sets no audio at all. Its full models get theirs from setModelValues, and its
  // silent ones are set to none there.
  p.remoteAccessableCaps.value15 = p.remoteAccessableCaps.value16 = 0;
  auto& admin = p.remoteAdminCaps;
  admin.set9.clear();
  admin.flag10 = false;
  admin.value11 = 0;
}

void setHurvalValues(Z8ProductInfo_IpCamera& p, std::uint32_t o) {
  setLineValues(p);
  // For any other oem, value15 stays as the base constructor left it.
  if (o == 200) p.remoteAccessableCaps.value15 = 1;
  p.audioCodecs.codecs = {AudioCodec(4), AudioCodec(5)};
  p.deviceCaps.audioInCount = p.deviceCaps.audioOutCount = 1;
  // Appends to the list, while the codecs and event ids around it are assigned and replace what
  // was there.
  p.remotePtzCaps.list2.push_back(0);
  p.remoteAudioCaps.audioMode = 4;
  p.remoteAdminCaps.value13 = 1;
  p.remoteAdminCaps.set9.insert(8);
  p.remoteWatchCaps.flag2 = true;
  p.eventCaps.set1 = {100, 101, 104, 105, 205, 206, 300000, 500000, 500001};
  p.recordDbCaps.value1 = 2;
}

void setModelValues(Z8ProductInfo_IpCamera& p, std::uint32_t modelCode) {
  const auto row = std::find_if(std::begin(kModels), std::end(kModels),
                                [&](const ModelRow& r) { return r.code == modelCode; });
  // A code without a row is no error: the camera keeps its line values, without the alarms, mask
  // and search settings a row would bring.
  if (row == std::end(kModels)) return;
  const ValueSet& v = row->values;
  // One alarm input and one output, or none. For 220009, a full model, both counts and value3
  // become 1; for 220001 they become 0.
  const std::uint8_t alarms = v.full ? 1 : 0;
  p.remoteAccessableCaps.flag7 = v.full;
  p.deviceCaps.alarmInCount = p.deviceCaps.alarmOutCount = alarms;
  p.remoteAccessCaps.value3 = alarms;
  p.remoteAccessCaps.mask7 = v.accessMask;
  p.remotePtzCaps.flag1 = v.ptz;
  p.remoteAdminCaps.flag3 = v.full;
  p.remoteArchiveCaps.value1 = v.full ? 1 : 0;
  auto& search = p.remoteSearchCaps;
  auto& clip = p.remoteClipCopyCaps;
  search.value2 = 1;
  search.flag4 = search.flag5 = false;
  clip.flag5 = clip.flag6 = clip.flag8 = clip.flag9 = false;
  if (v.full) {
    search.value1 = 2;
    search.value3 = 2;
    search.flag6 = true;
    // Assigned, so these nine ids are the whole search list, whatever was there before.
    search.set7 = {1, 2, 100, 104, 105, 205, 206, 500000, 500001};
    clip.value1 = 2;
    clip.flag2 = clip.flag3 = clip.flag4 = clip.flag7 = true;
    // Audio as the HURVAL line has it anyway.
    p.deviceCaps.audioInCount = p.deviceCaps.audioOutCount = 1;
    // Repeats the line's values for HURVAL, but for full VIRDOS models this is the only place that
    // gives them audio.
    p.audioCodecs.codecs = {AudioCodec(4), AudioCodec(5)};
    p.remoteAudioCaps.audioMode = 4;
    p.remoteWatchCaps.flag2 = true;
    p.recordDbCaps.value1 = 2;
    // Inserted, not assigned, so ids already present stay. A HURVAL model arrives with nine, all
    // of them in this list, and leaves with these fifteen.
    p.eventCaps.set1.insert({1, 2, 3, 4, 100, 101, 104, 105, 205, 206, 200006, 200007, 300000, 500000, 500001});
  } else {
    // Limited models lose the remote functions but not the audio: 180003 keeps its one input and
    // output and both codecs, while recordDbCaps.value1 drops from 2 to 0.
    search.value1 = search.value3 = 0;
    search.flag6 = false;
    clip.value1 = 0;
    clip.flag2 = clip.flag3 = clip.flag4 = clip.flag7 = false;
    p.recordDbCaps.value1 = 0;
  }
  if (v.silent) {
    // Comes last so that it overrides the shared values: value5 goes from 10 to 0 and value6 from
    // 1 to 0.
    p.deviceCaps.audioInCount = p.deviceCaps.audioOutCount = 0;
    p.remoteAccessCaps.value5 = p.remoteAccessCaps.value6 = 0;
    p.remoteAudioCaps.audioMode = 0;
    p.remoteWatchCaps.flag2 = false;
    // Replaces the whole set, leaving seven ids; 500000 and 500001 are not among them.
    p.eventCaps.set1 = {100, 101, 104, 105, 205, 206, 300000};
  }
}

}  // namespace

Z8ProductInfo_VIRDOS::Z8ProductInfo_VIRDOS(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {}

Z8ProductInfo_VIRDOS::Z8ProductInfo_VIRDOS(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {
  // The base was given the line's root code, and the model's own code is added behind it.
  modelCodes.push_back(modelCode);
  setVirdosValues(*this);
  // Must follow the line values, which would otherwise undo parts of the row. The table is
  // searched with the argument, not with the stored list.
  setModelValues(*this, modelCode);
}

Z8ProductInfo_VIRDOS::~Z8ProductInfo_VIRDOS() = default;

Z8ProductInfo_HURVAL::Z8ProductInfo_HURVAL(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {}

Z8ProductInfo_HURVAL::Z8ProductInfo_HURVAL(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  // The oem matters only to this step; the model row is the same for all of them.
  setHurvalValues(*this, oem);
  setModelValues(*this, modelCode);
}

Z8ProductInfo_HURVAL::~Z8ProductInfo_HURVAL() = default;

}  // namespace Orno
