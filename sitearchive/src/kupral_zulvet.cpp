/*
 * Builds the capability records of three IP camera families. KUPRAL and ZULVET start from one set
 * of shared values, add their family's own, and then adjust a few by a table lookup on the model
 * code; a code missing from the table keeps the family values. Both also override the archive and
 * stream reads, so that afterRead() can repair stored values once the base class has finished
 * reading. RTSP uses no table and no repair: its constructor switches most capabilities off
 * directly.
 */
#include "kupral_zulvet.h"

#include <algorithm>
#include <iterator>

#include "decoders.h"

namespace Orno {
namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// KUPRAL models with a loudspeaker: one audio output, both audio directions
// (audio mode 4) and the second stream; the others listen only (mode 1).
struct KupralModelRow {
  std::uint32_t code;
  bool audioOut;
};

const KupralModelRow kKupralModels[] = {
    {130001, false}, {130002, false}, {130003, true}, {130004, true}, {130005, true}, {130006, true},
};

// The ZULVET models: the first with alarms, the same without alarms, and
// the second generation (its own search and event ids, three watch streams,
// a higher administration level).
enum class ZulvetModel { First, NoAlarms, Second };

struct ZulvetModelRow {
  std::uint32_t code;
  ZulvetModel kind;
};

const ZulvetModelRow kZulvetModels[] = {
    {210001, ZulvetModel::First},
    {210002, ZulvetModel::NoAlarms},
    {210003, ZulvetModel::Second},
    {210004, ZulvetModel::Second},
};

// N is deduced from the argument, so this takes a whole array and not a pointer. The result points
// into the table itself, or is null for an unknown code, which each caller must test. With
// duplicate codes the first row would win.
template <class Row, std::size_t N>
const Row* findModel(const Row (&rows)[N], std::uint32_t code) {
  const Row* row = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) { return r.code == code; });
  return row == std::end(rows) ? nullptr : row;
}

// The values the KUPRAL and ZULVET lines share.
void setLineValues(Z8ProductInfo_IpCamera& p) {
  // Flags 7 and 8 are not written here, nor are the alarm and audio output counts, PTZ, audio
  // mode, administration, search, clip or event values. The two lines differ in these, so each
  // caller has to set them after this call.
  auto& access = p.remoteAccessableCaps;
  access.flag1 = access.flag2 = access.flag3 = access.flag4 = access.flag5 = access.flag6 = true;
  access.flag9 = access.flag10 = access.flag11 = true;
  access.flag12 = false;
  access.flag13 = true;
  access.flag14 = false;
  p.characterSetCaps.characterSet = 0;
  p.basicInfo.flag1 = true;
  p.basicInfo.flag2 = false;
  p.videoCodecs.codecs = {VideoCodec(1, false), VideoCodec(4, false)};
  p.audioCodecs.codecs = {AudioCodec(4), AudioCodec(5)};
  auto& d = p.deviceCaps;
  d.cameraCount = d.audioInCount = 1;
  d.textInCount = 0;
  auto& remote = p.remoteAccessCaps;
  remote.value1 = 2;
  remote.value2 = 10;
  remote.value4 = 1;
  remote.value5 = 10;
  auto& watch = p.remoteWatchCaps;
  watch.flag1 = false;
  watch.flag2 = true;
  watch.flag3 = false;
  // The starting value for both lines; second-generation ZULVET models raise it to 3 later, which
  // works only because the shared values are written first.
  watch.value4 = 2;
  watch.flag5 = false;
  watch.flag6 = true;
  watch.value7 = 1;
  watch.value8 = 0;
  p.remoteRecordCaps.flag1 = p.remoteRecordCaps.flag2 = true;
  p.remoteRecordCaps.flag3 = false;
  p.remoteArchiveCaps.value1 = 0;
  p.textInSearchCaps.value1 = 0;
  p.textInSearchCaps.flag2 = p.textInSearchCaps.flag3 = false;
}

// Takes the common base class so that KUPRAL and RTSP can both use it. value2 stays 1 even without
// search, and set7 is not touched, so it keeps what the base constructor gave it.
void setNoSearch(Z8ProductInfo_VideoServer& p) {
  auto& search = p.remoteSearchCaps;
  search.value1 = 0;
  search.value2 = 1;
  search.value3 = 0;
  search.flag4 = search.flag5 = search.flag6 = false;
  auto& clip = p.remoteClipCopyCaps;
  clip.value1 = 0;
  clip.flag2 = clip.flag3 = clip.flag4 = clip.flag5 = clip.flag6 = clip.flag7 = clip.flag8 = clip.flag9 = false;
}

void setKupralValues(Z8ProductInfo_IpCamera& p, std::uint32_t modelCode) {
  setLineValues(p);
  p.remoteAccessableCaps.flag7 = false;
  p.deviceCaps.alarmInCount = p.deviceCaps.alarmOutCount = 1;
  p.remoteAccessCaps.value3 = 0;
  p.remotePtzCaps.flag1 = true;
  setBasicAdminValues(p.remoteAdminCaps);
  setNoSearch(p);
  p.eventCaps.set1 = {1, 2, 3, 4, 100, 101, 203, 204, 300000, 500000, 500001};
  p.recordDbCaps.value1 = 0;

  const KupralModelRow* row = findModel(kKupralModels, modelCode);
  // Everything above applies to any code; what follows is set only for codes in the table.
  if (!row) return;
  p.remoteAccessableCaps.flag8 = false;
  // One flag drives three fields so that they agree: 130003 gets one output, value6 1 and mode 4,
  // while 130001 gets no output, value6 0 and mode 1.
  p.deviceCaps.audioOutCount = row->audioOut ? 1 : 0;
  p.remoteAccessCaps.value6 = row->audioOut ? 1 : 0;
  p.remoteAudioCaps.audioMode = row->audioOut ? 4 : 1;
}

void setZulvetValues(Z8ProductInfo_IpCamera& p, std::uint32_t modelCode, std::uint32_t o) {
  setLineValues(p);
  p.remoteAccessableCaps.flag7 = true;
  p.remoteAccessableCaps.flag8 = false;
  p.deviceCaps.audioOutCount = 1;
  p.remoteAccessCaps.value3 = 1;
  p.remoteAccessCaps.value6 = 1;
  p.remotePtzCaps.flag1 = false;
  p.remoteAudioCaps.audioMode = 4;
  auto& admin = p.remoteAdminCaps;
  admin.flag1 = false;
  admin.value2 = 2;
  admin.flag3 = admin.flag4 = admin.flag5 = admin.flag6 = true;
  admin.value7 = 1;
  admin.value8 = 0;
  auto& search = p.remoteSearchCaps;
  search.value1 = 2;
  search.value2 = 1;
  search.value3 = 2;
  search.flag4 = search.flag5 = false;
  search.flag6 = true;
  // The ids common to all kinds of model; the switch below edits this set and the event set in
  // place through references.
  search.set7 = {100, 203, 500000, 500001};
  auto& clip = p.remoteClipCopyCaps;
  clip.value1 = 2;
  clip.flag2 = clip.flag3 = clip.flag4 = clip.flag7 = true;
  clip.flag5 = clip.flag6 = clip.flag8 = clip.flag9 = false;
  auto& events = p.eventCaps.set1;
  events = {100, 101, 203, 204, 200006, 200007, 300000, 500000, 500001};

  const ZulvetModelRow* row = findModel(kZulvetModels, modelCode);
  if (!row) return;
  // NoAlarms gets zero alarm counts and keeps the common ids. The other two kinds also gain search
  // ids 1 and 2 and events 1 to 4, so counts and ids have to change together.
  const bool alarms = row->kind != ZulvetModel::NoAlarms;
  p.deviceCaps.alarmInCount = p.deviceCaps.alarmOutCount = alarms ? 1 : 0;
  switch (row->kind) {
    case ZulvetModel::First:
      search.set7.insert({1, 2});
      events.insert({1, 2, 3, 4});
      break;
    case ZulvetModel::NoAlarms:
      break;
    case ZulvetModel::Second:
      // Depends on the OEM code as well as the model: for other OEM codes value15 keeps what the
      // base constructor set.
      if (o == 200) p.remoteAccessableCaps.value15 = 1;
      p.remoteWatchCaps.value4 = 3;
      // Search ends as {1, 2, 100, 104, 105, 205, 206, 500000, 500001}. The events lose 203 and
      // 204 in the same way and keep 100, 101, 200006, 200007 and 300000.
      search.set7.erase(203);
      search.set7.insert({1, 2, 104, 105, 205, 206});
      events.erase(203);
      events.erase(204);
      events.insert({1, 2, 3, 4, 104, 105, 205, 206});
      admin.value12 = 2;
      admin.value13 = 1;
      break;
  }
}

}  // namespace

// ---- KUPRAL -------------------------------------------------------------------

Z8ProductInfo_KUPRAL::Z8ProductInfo_KUPRAL(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {}

Z8ProductInfo_KUPRAL::Z8ProductInfo_KUPRAL(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {
  // The base constructor receives the root code, and the model's own code is appended here. The
  // value setter gets the code as an argument, so it does not rely on the chain.
  modelCodes.push_back(modelCode);
  setKupralValues(*this, modelCode);
}

Z8ProductInfo_KUPRAL::~Z8ProductInfo_KUPRAL() = default;

// Firmware of the models may store an audio set without its second codec,
// and version 1.1.0 leaves out two access flags; every model reports at
// least the basic administration values.
void Z8ProductInfo_KUPRAL::afterRead() {
  // Products whose code is not in the table stay exactly as read.
  if (!findModel(kKupralModels, modelCode())) return;
  auto& audio = audioCodecs.codecs;
  // Only the set {4} is completed, to {4, 5}; an empty set, a single other codec or a longer set
  // is kept. The size test comes first because begin() of an empty set must not be dereferenced.
  if (audio.size() == 1 && audio.begin()->codec == 4) audio.insert(AudioCodec(5));
  // An exact text match, so any other version string skips these two flags.
  if (sw == u"1.1.0") {
    if (!remoteAccessableCaps.flag3) remoteAccessableCaps.flag3 = true;
    if (!remoteAccessableCaps.flag4) remoteAccessableCaps.flag4 = true;
  }
  // Runs for every listed model, whatever its version.
  correctBasicAdminValues(remoteAdminCaps);
}

void Z8ProductInfo_KUPRAL::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_IpCamera::readFamilyArchive(a);
  // Must follow the base read: the repair tests the stored codecs, flags and version, and a later
  // read would overwrite what it sets.
  afterRead();
}

void Z8ProductInfo_KUPRAL::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_IpCamera::readFamilyStream(s);
  afterRead();
}

// ---- ZULVET -------------------------------------------------------------------

Z8ProductInfo_ZULVET::Z8ProductInfo_ZULVET(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {}

Z8ProductInfo_ZULVET::Z8ProductInfo_ZULVET(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  setZulvetValues(*this, modelCode, oem);
}

Z8ProductInfo_ZULVET::~Z8ProductInfo_ZULVET() = default;

// The first-generation models can watch with audio but may store no audio
// mode.
void Z8ProductInfo_ZULVET::afterRead() {
  const std::uint32_t code = modelCode();
  if (code != 210001 && code != 210002) return;
  // A stored mode other than 0 is kept, and so is 0 when flag2 is off. Second-generation models
  // have already returned above.
  if (remoteWatchCaps.flag2 && remoteAudioCaps.audioMode == 0) remoteAudioCaps.audioMode = 4;
}

void Z8ProductInfo_ZULVET::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_IpCamera::readFamilyArchive(a);
  // Both read paths end in the same repair, so a product comes out alike from an archive and from
  // a stream.
  afterRead();
}

void Z8ProductInfo_ZULVET::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_IpCamera::readFamilyStream(s);
  afterRead();
}

// ---- RTSP ---------------------------------------------------------------------

Z8ProductInfo_RTSP::Z8ProductInfo_RTSP(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(kVendor, kRootCode, oem, name) {}

Z8ProductInfo_RTSP::Z8ProductInfo_RTSP(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(kVendor, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  auto& access = remoteAccessableCaps;
  // Resets the whole record to its defaults, so this has to come before the three flags are set;
  // afterwards it would wipe them.
  access = Z8ProductInfoCaps::RemoteAccessableCaps();
  access.flag3 = access.flag4 = access.flag6 = true;
  basicInfo.flag1 = basicInfo.flag2 = false;
  videoCodecs.codecs.clear();
  audioCodecs.codecs.clear();
  deviceCaps.textInCount = 0;
  auto& remote = remoteAccessCaps;
  remote.value1 = 0;
  remote.value2 = 1;
  remote.value3 = remote.value4 = 0;
  remotePtzCaps.flag1 = false;
  remoteAudioCaps.audioMode = 0;
  auto& watch = remoteWatchCaps;
  watch.flag1 = watch.flag2 = watch.flag3 = false;
  watch.value4 = 1;
  watch.flag5 = false;
  watch.value7 = 1;
  watch.value8 = 0;
  remoteRecordCaps.flag1 = remoteRecordCaps.flag2 = remoteRecordCaps.flag3 = false;
  // Reuses the KUPRAL helper, so a change made there for KUPRAL also reaches RTSP.
  setNoSearch(*this);
  remoteArchiveCaps.value1 = 0;
  // Emptied along with both codec sets, so a new RTSP model starts with no codec and no event id
  // listed.
  eventCaps.set1.clear();
}

Z8ProductInfo_RTSP::~Z8ProductInfo_RTSP() = default;

}  // namespace Orno
