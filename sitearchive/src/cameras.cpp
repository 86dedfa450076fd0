/*
 * Holds the camera layer shared by the camera families, and the values of HITRON and Panasonic
 * products. Construction goes from general to particular: the video server part, the camera flag,
 * the family values, then one table row for the model, with later steps overwriting earlier ones.
 * Storing follows the class chain too, with the video server part ahead of the camera record in
 * both the archive and the stream form. Panasonic reads end with a correction of the watch stream
 * value.
 */
#include "cameras.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "z8archive.h"
#include "z8stream.h"

namespace Orno {

// ---- camera base ------------------------------------------------------------

Z8ProductInfo_IpCamera::CameraCaps::~CameraCaps() = default;

void Z8ProductInfo_IpCamera::CameraCaps::writeArchive(Z8Archive& a) const { a.writeBool(1, flag1); }

void Z8ProductInfo_IpCamera::CameraCaps::readArchive(Z8Archive& a) { a.readBool(1, flag1); }

// The stream carries the flag as one byte, 0 or 1; readStream takes any non-zero byte as true.
void Z8ProductInfo_IpCamera::CameraCaps::writeStream(Z8Stream& s) const { s.writeU8(flag1 ? 1 : 0); }

void Z8ProductInfo_IpCamera::CameraCaps::readStream(Z8Stream& s) { flag1 = s.readU8() != 0; }

Z8ProductInfo_IpCamera::Z8ProductInfo_IpCamera(std::uint32_t vendor, std::uint32_t modelCode, std::uint32_t oem,
                                               const Z8String& name)
    : Z8ProductInfo_VideoServer(vendor, modelCode, oem, name) {
  // The record itself defaults to false; a camera of any family starts with true, and a read may
  // replace it.
  cameraCaps.flag1 = true;
}

Z8ProductInfo_IpCamera::~Z8ProductInfo_IpCamera() = default;

void Z8ProductInfo_IpCamera::writeFamilyArchive(Z8Archive& a) const {
  Z8ProductInfo_VideoServer::writeFamilyArchive(a);
  a.writeObject(ItemCameraCaps, cameraCaps);
}

void Z8ProductInfo_IpCamera::writeFamilyStream(Z8Stream& s) const {
  Z8ProductInfo_VideoServer::writeFamilyStream(s);
  // No item number goes with the record here, so it must be written and read right after the video
  // server part.
  cameraCaps.writeStream(s);
}

void Z8ProductInfo_IpCamera::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_VideoServer::readFamilyArchive(a);
  a.readObject(ItemCameraCaps, cameraCaps);
}

void Z8ProductInfo_IpCamera::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_VideoServer::readFamilyStream(s);
  cameraCaps.readStream(s);
}

void correctWatchStreams(Z8ProductInfo_VideoServer& p) {
  // Only a zero is changed: with value2 at 1, value7 goes from 0 to 1 but a stored 3 stays 3, so
  // running this again changes nothing.
  if (p.remoteSearchCaps.value2 == 1 && p.remoteWatchCaps.value7 == 0) p.remoteWatchCaps.value7 = 1;
}

// ---- HITRON and Panasonic ---------------------------------------------------

// The values of the full family constructor, shared by both families except
// for the audio mode, the watch streams and the clip-copy flag7.
void setHitronPanasonicValues(Z8ProductInfo_IpCamera& p, bool panasonic) {
  // These are plain assignments, so they have to run before the model's row, which switches some
  // of them again: flag4 is set here and cleared for 1021001, value5 is zeroed here and raised to
  // 1 for 1020002.
  auto& access = p.remoteAccessableCaps;
  access.flag1 = access.flag2 = false;
  access.flag3 = access.flag4 = true;
  access.flag5 = false;
  access.flag6 = true;
  access.flag7 = access.flag8 = access.flag9 = access.flag10 = false;
  access.flag11 = access.flag12 = access.flag13 = access.flag14 = false;
  p.basicInfo.flag1 = true;
  p.basicInfo.flag2 = false;
  p.deviceCaps.textInCount = 0;
  auto& remote = p.remoteAccessCaps;
  remote.value1 = 0;
  remote.value2 = 1;
  remote.value3 = remote.value4 = remote.value5 = remote.value6 = 0;
  p.remotePtzCaps.flag1 = false;
  // Stays in force for rows whose audioMode is -1: 1010001 keeps 2 and 1020001 keeps 0.
  p.remoteAudioCaps.audioMode = panasonic ? 0 : 2;
  auto& watch = p.remoteWatchCaps;
  watch.flag1 = watch.flag2 = watch.flag3 = false;
  watch.value4 = 1;
  watch.flag5 = false;
  watch.value8 = 0;
  // HITRON keeps the value the video server part gave it. For Panasonic, 1 fits the search value2
  // of 1 set below, so a new product already meets the rule of correctWatchStreams.
  if (panasonic) watch.value7 = 1;
  p.remoteRecordCaps.flag1 = p.remoteRecordCaps.flag2 = p.remoteRecordCaps.flag3 = false;
  auto& search = p.remoteSearchCaps;
  search.value1 = 0;
  search.value2 = 1;
  search.value3 = 0;
  search.flag4 = search.flag5 = search.flag6 = false;
  auto& clip = p.remoteClipCopyCaps;
  clip.value1 = 0;
  clip.flag2 = clip.flag3 = clip.flag4 = clip.flag5 = clip.flag6 = false;
  clip.flag7 = !panasonic;
  clip.flag8 = clip.flag9 = false;
  p.remoteArchiveCaps.value1 = 0;
  p.cameraCaps.flag1 = true;
}

Z8ProductInfo_HITRON::Z8ProductInfo_HITRON(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(kVendor, kRootCode, oem, name) {}

Z8ProductInfo_HITRON::Z8ProductInfo_HITRON(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_HITRON(oem, name) {
  // The delegated constructor has already built the root product, so the model code is appended to
  // it and the family values replace its defaults.
  modelCodes.push_back(modelCode);
  setHitronPanasonicValues(*this, false);
}

Z8ProductInfo_HITRON::~Z8ProductInfo_HITRON() = default;

Z8ProductInfo_Panasonic::Z8ProductInfo_Panasonic(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_IpCamera(kVendor, kRootCode, oem, name) {}

Z8ProductInfo_Panasonic::Z8ProductInfo_Panasonic(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_Panasonic(oem, name) {
  modelCodes.push_back(modelCode);
  setHitronPanasonicValues(*this, true);
}

Z8ProductInfo_Panasonic::~Z8ProductInfo_Panasonic() = default;

void Z8ProductInfo_Panasonic::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_IpCamera::readFamilyArchive(a);
  // Comes after the base read, since stored values may have replaced the 1 that the constructor
  // set.
  correctWatchStreams(*this);
}

void Z8ProductInfo_Panasonic::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_IpCamera::readFamilyStream(s);
  correctWatchStreams(*this);
}

// ---- camera models ----------------------------------------------------------

namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// One model's differences from its family. A false flag or an audioMode of -1 leaves the family's
// value alone instead of clearing it; counts and codec lists replace what was there, so an empty
// audio list means no audio codecs.
struct CameraModelRow {
  std::uint32_t code;
  std::uint8_t counts[5];  // cameras, audio in, audio out, alarm in, alarm out
  std::vector<VideoCodec> video;
  std::vector<std::uint32_t> audio;
  bool stream5;       // RemoteAccessCaps.value5 = 1
  int audioMode;      // -1: the family's
  bool noAccessFlag4; // RemoteAccessableCaps.flag4 = 0
  bool accessFlag13;  // RemoteAccessableCaps.flag13 = 1
};

const CameraModelRow kCameraModels[] = {
    //  code       counts            video                                  audio   s5     mode  !f4    f13
    {1010001, {1, 1, 0, 0, 0}, {{0, true}}, {}, false, -1, false, false},
    {1010002, {4, 1, 0, 0, 0}, {{0, true}}, {}, false, -1, false, false},
    {1020001, {1, 1, 0, 0, 0}, {{3, true}}, {}, true, -1, false, false},
    {1020002, {1, 1, 0, 0, 0}, {{3, true}}, {4}, true, 1, false, false},
    {1021001, {1, 0, 0, 0, 0}, {{3, true}}, {}, false, -1, true, false},
    {1021002, {1, 1, 0, 0, 0}, {{3, true}}, {4}, true, 1, true, false},
    {1021003, {1, 1, 0, 0, 0}, {{3, true}}, {4}, true, 1, true, false},
    {1021004, {1, 1, 0, 0, 0}, {{3, true}}, {4}, true, 1, true, false},
    {1021005, {1, 1, 0, 0, 0}, {{4, false}, {3, true}}, {4}, true, 1, false, false},
    {1021006, {1, 1, 0, 0, 0}, {{3, true}}, {4}, true, 1, false, false},
    {1021007, {1, 1, 0, 0, 0}, {{4, false}}, {4}, true, 1, false, false},
    {1021008, {1, 1, 0, 0, 0}, {{4, false}, {3, true}}, {4, 5}, true, 1, false, true},
};

}  // namespace

void applyCameraModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode) {
  const auto row = std::find_if(std::begin(kCameraModels), std::end(kCameraModels),
                                [&](const CameraModelRow& r) { return r.code == modelCode; });
  if (row == std::end(kCameraModels)) return;
  auto& d = p.deviceCaps;
  d.cameraCount = row->counts[0];
  d.audioInCount = row->counts[1];
  d.audioOutCount = row->counts[2];
  d.alarmInCount = row->counts[3];
  d.alarmOutCount = row->counts[4];
  // Cleared first so that codecs set earlier do not remain beside the row's.
  p.videoCodecs.codecs.clear();
  p.videoCodecs.codecs.insert(row->video.begin(), row->video.end());
  p.audioCodecs.codecs.clear();
  for (std::uint32_t c : row->audio) p.audioCodecs.codecs.insert(AudioCodec(c));
  // From here on a row overrides only where it asks to. 1021008 gets value5 1, audio mode 1 and
  // flag13 true, and keeps flag4 true from its family.
  if (row->stream5) p.remoteAccessCaps.value5 = 1;
  if (row->audioMode >= 0) p.remoteAudioCaps.audioMode = static_cast<std::uint32_t>(row->audioMode);
  if (row->noAccessFlag4) p.remoteAccessableCaps.flag4 = false;
  if (row->accessFlag13) p.remoteAccessableCaps.flag13 = true;
}

}  // namespace Orno
