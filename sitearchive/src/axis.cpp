/*
 * Builds, stores and corrects the product description of AXIS cameras. A model starts from the
 * camera base's defaults, takes most of Panasonic's family values, and then gets its own counts,
 * event ids and codecs from a table looked up by model code. Writing and reading handle the camera
 * part first and the version record second, in the archive form and in the stream form. Both reads
 * finish with correctAxis, which fills in alarm and event data the stored product lacks.
 */
#include "axis.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "z8archive.h"
#include "z8stream.h"

namespace Orno {

// ---- version record -----------------------------------------------------------

Z8ProductInfo_AXIS::NetworkVersionCaps::~NetworkVersionCaps() = default;

void Z8ProductInfo_AXIS::NetworkVersionCaps::writeArchive(Z8Archive& a) const {
  a.writeObject(1, version1);
  a.writeObject(2, version2);
}

void Z8ProductInfo_AXIS::NetworkVersionCaps::readArchive(Z8Archive& a) {
  a.readObject(1, version1);
  a.readObject(2, version2);
}

// Nothing but the order tells the two strings apart here, so readStream must take them in the same
// order.
void Z8ProductInfo_AXIS::NetworkVersionCaps::writeStream(Z8Stream& s) const {
  version1.writeStream(s);
  version2.writeStream(s);
}

void Z8ProductInfo_AXIS::NetworkVersionCaps::readStream(Z8Stream& s) {
  version1.readStream(s);
  version2.readStream(s);
}

// ---- family -----------------------------------------------------------------------

Z8ProductInfo_AXIS::Z8ProductInfo_AXIS(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(kVendor, kRootCode, oem, name) {}

Z8ProductInfo_AXIS::Z8ProductInfo_AXIS(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_AXIS(oem, name) {
  modelCodes.push_back(modelCode);
  // Panasonic's values, without the first basic flag.
  setHitronPanasonicValues(*this, true);
  // The shared setter turns this flag on, so clearing it has to come after the call.
  basicInfo.flag1 = false;
}

Z8ProductInfo_AXIS::~Z8ProductInfo_AXIS() = default;

void Z8ProductInfo_AXIS::writeFamilyArchive(Z8Archive& a) const {
  Z8ProductInfo_IpCamera::writeFamilyArchive(a);
  a.writeObject(ItemNetworkVersionCaps, networkVersionCaps);
}

void Z8ProductInfo_AXIS::writeFamilyStream(Z8Stream& s) const {
  Z8ProductInfo_IpCamera::writeFamilyStream(s);
  networkVersionCaps.writeStream(s);
}

void Z8ProductInfo_AXIS::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_IpCamera::readFamilyArchive(a);
  a.readObject(ItemNetworkVersionCaps, networkVersionCaps);
  // Runs last so that it works on the values as read and nothing read here can overwrite its
  // result.
  correctAxis(*this);
}

void Z8ProductInfo_AXIS::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_IpCamera::readFamilyStream(s);
  networkVersionCaps.readStream(s);
  correctAxis(*this);
}

void correctAxis(Z8ProductInfo_VideoServer& p) {
  correctWatchStreams(p);
  auto& events = p.eventCaps.set1;
  auto& counts = p.deviceCaps;
  if (counts.alarmInCount == 0) {
    // The models whose alarm input the stored item may not count.
    const std::uint32_t withAlarm[] = {1000004, 1000005, 1000008, 1000009, 1000010, 1000011};
    // Event 1 is enough for any model; without it the code must be listed. With count 0 and no
    // events, 1000004 ends with one input and events 1, 2, 100 and 101, while 1000002 keeps 0 and
    // gains only 100 and 101.
    if (events.count(1) != 0 || std::find(std::begin(withAlarm), std::end(withAlarm), p.modelCode()) !=
                                    std::end(withAlarm))
      counts.alarmInCount = 1;
  }
  // Tests the count after it may have been raised above, so the order of these two steps matters.
  if (counts.alarmInCount != 0 && events.count(1) == 0) events.insert({1, 2});
  if (events.count(100) == 0) events.insert({100, 101});
}

// ---- models -----------------------------------------------------------------------

namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

struct AxisModelRow {
  std::uint32_t code;
  std::uint8_t counts[3];  // cameras, audio in, alarm in; no outputs
  std::vector<VideoCodec> video;
  std::vector<std::uint32_t> audio;  // with audio: RemoteAccessCaps.value5 1, audio mode 4
};

const AxisModelRow kAxisModels[] = {
    {1000002, {1, 0, 1}, {{3, true}}, {}},
    {1000003, {4, 0, 1}, {{3, true}}, {}},
    {1000004, {1, 0, 1}, {{3, true}, {1, true}, {5, true}}, {}},
    {1000005, {1, 1, 1}, {{3, true}, {1, true}, {5, true}}, {5, 10, 3}},
    {1000006, {4, 0, 1}, {{1, false}, {3, true}}, {}},
    {1000007, {1, 0, 1}, {{4, false}}, {}},
    {1000008, {1, 1, 1}, {{4, false}, {1, false}, {5, false}}, {5, 4, 11}},
    {1000009, {1, 1, 1}, {{4, false}, {1, false}, {5, false}}, {5, 4, 11}},
    {1000010, {1, 1, 1}, {{4, false}, {1, false}, {5, false}}, {5, 4, 11}},
    {1000011, {1, 1, 1}, {{4, false}, {1, false}, {5, false}}, {5, 4, 11}},
    // 1000012 (AXIS_CAMERA) has the family values alone.
};

}  // namespace

void applyAxisModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode) {
  const auto row = std::find_if(std::begin(kAxisModels), std::end(kAxisModels),
                                [&](const AxisModelRow& r) { return r.code == modelCode; });
  // A code without a row is no error: the product keeps the values it already has.
  if (row == std::end(kAxisModels)) return;
  auto& d = p.deviceCaps;
  d.cameraCount = row->counts[0];
  d.audioInCount = row->counts[1];
  d.alarmInCount = row->counts[2];
  d.audioOutCount = d.alarmOutCount = 0;
  // Every row has one alarm input, so events 1 and 2 suit all of them; the ids are added to those
  // already there.
  p.eventCaps.set1.insert({1, 2, 100, 101});
  p.videoCodecs.codecs = {row->video.begin(), row->video.end()};
  p.audioCodecs.codecs.clear();
  for (std::uint32_t codec : row->audio) p.audioCodecs.codecs.insert(AudioCodec(codec));
  // Without audio both values stay as the family set them, 0 and 0; 1000005 gets 1 and 4.
  if (!row->audio.empty()) {
    p.remoteAccessCaps.value5 = 1;
    p.remoteAudioCaps.audioMode = 4;
  }
}

}  // namespace Orno
