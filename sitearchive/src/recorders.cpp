/*
 * Builds the recorder products of five families and gives each its capability values according to
 * family and OEM code. A model's constructor first runs its family's full constructor, which
 * appends the model code and calls setFamilyValues; only then does the model set its channel
 * counts, extra events and remaining flags, so its values win over the family's. A family's short
 * constructor records the root code and calls none of these helpers. When a stored product is
 * read, the base class's reader runs first and afterRead then adjusts the result.
 */
#include "recorders.h"

namespace Orno {
namespace {

// Selects the branches in setFamilyValues. The switches for the codecs and for the search ids have
// no default, so a new family without a case there would keep whatever those sets held before.
enum class Family { KDR, ZK, PEM, SORVEN, SORVEN_Hybrid };

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// The capability values every full family constructor sets; o is the OEM
// code passed in. Fields a model sets itself are left alone here.
void setFamilyValues(Z8ProductInfo_VideoServer& p, Family f, std::uint32_t o) {
  // PEM and SORVEN share the rules that depend on OEM 390. KDR and ZK match neither this test nor
  // the hybrid one, so flag8, value5, value6 and audioMode are left for setExtended to fill in.
  const bool pemOrSorven = f == Family::PEM || f == Family::SORVEN;
  auto& access = p.remoteAccessableCaps;
  access.flag1 = false;
  access.flag2 = true;
  bool flags34 = true;
  // The result goes to both flag3 and flag4. KDR and PEM always get false, SORVEN gets false for
  // OEM 390 and 460 only, and ZK and the hybrid fall to the default and keep true.
  switch (f) {
    case Family::KDR: flags34 = false; break;
    case Family::PEM: flags34 = false; break;
    case Family::SORVEN: flags34 = !(o == 390 || o == 460); break;
    default: break;
  }
  access.flag3 = access.flag4 = flags34;
  access.flag5 = false;
  access.flag6 = access.flag7 = true;
  // OEM 390 turns off flag8 here and sets value5, value6 and audioMode to 0 further down; the four
  // change together, just as they do in setExtended. PEM with OEM 0, for example, gets true, 10,
  // 10 and 4.
  if (pemOrSorven) access.flag8 = o != 390;
  if (f == Family::SORVEN_Hybrid) access.flag8 = true;
  access.flag9 = false;
  // Only SORVEN with OEM 460 loses flag10. That OEM code also clears flag3 and flag4 above but,
  // unlike 390, leaves flag8 on.
  access.flag10 = f == Family::SORVEN ? o != 460 : true;
  access.flag11 = true;
  access.flag12 = access.flag13 = access.flag14 = false;
  // The other families do not touch value15 and value16, which keep the values the object was
  // constructed with.
  if (f == Family::SORVEN) {
    access.value15 = o == 200 ? 1 : 0;
    access.value16 = 0;
  }
  p.characterSetCaps.characterSet = 0;
  p.basicInfo.flag1 = false;
  p.basicInfo.flag2 = f == Family::SORVEN_Hybrid;

  // These are references to the product's own sets, so the assignments below replace their whole
  // content and the later inserts add to it.
  auto& video = p.videoCodecs.codecs;
  auto& audio = p.audioCodecs.codecs;
  switch (f) {
    case Family::KDR:
    case Family::ZK:
      video = {VideoCodec(3, true)};
      audio = {AudioCodec(1)};
      break;
    case Family::PEM:
      video = {VideoCodec(3, true)};
      audio = {AudioCodec(1)};
      // OEM 0 gets a second codec of each kind on top of the common pair: video 3 and 4, audio 1
      // and 7. Other OEM codes keep video 3 and audio 1 only.
      if (o == 0) {
        video.insert(VideoCodec(4, true));
        audio.insert(AudioCodec(7));
      }
      break;
    case Family::SORVEN:
      // This is the only entry in the function built with false as its second argument; the hybrid
      // and PEM pass true for the same video codec 4.
      video = {VideoCodec(4, false)};
      audio = {AudioCodec(7)};
      break;
    case Family::SORVEN_Hybrid:
      video = {VideoCodec(3, true), VideoCodec(4, true)};
      audio = {AudioCodec(7)};
      break;
  }

  auto& remote = p.remoteAccessCaps;
  remote.value1 = 0;
  remote.value2 = 16;
  remote.value3 = 10;
  remote.value4 = 0;
  // The conditional is evaluated first and its result goes to both fields: 0 for OEM 390,
  // otherwise 10.
  if (pemOrSorven) remote.value5 = remote.value6 = o == 390 ? 0 : 10;
  if (f == Family::SORVEN_Hybrid) remote.value5 = remote.value6 = 10;
  p.remotePtzCaps.flag1 = true;
  if (pemOrSorven) p.remoteAudioCaps.audioMode = o == 390 ? 0 : 4;
  if (f == Family::SORVEN_Hybrid) p.remoteAudioCaps.audioMode = 4;

  auto& admin = p.remoteAdminCaps;
  admin.flag1 = false;
  admin.value2 = 3;
  admin.flag3 = true;
  admin.flag4 = admin.flag5 = admin.flag6 = false;
  admin.value7 = admin.value8 = 0;

  auto& watch = p.remoteWatchCaps;
  watch.flag1 = watch.flag2 = watch.flag3 = false;
  watch.value4 = 1;
  watch.flag5 = watch.flag6 = false;
  watch.value7 = 2;
  watch.value8 = 0;

  p.remoteRecordCaps.flag1 = p.remoteRecordCaps.flag2 = p.remoteRecordCaps.flag3 = false;

  auto& search = p.remoteSearchCaps;
  search.value1 = 1;
  search.value2 = 2;
  search.value3 = 3;
  search.flag4 = true;
  search.flag5 = false;
  search.flag6 = true;
  // All families share 1, 100, 201, 202 and 300. PEM, SORVEN and the hybrid also have 102, and
  // only the hybrid has 120 from the start; the models of the other families add what they lack
  // through addEvent.
  switch (f) {
    case Family::KDR:
    case Family::ZK: search.set7 = {1, 100, 201, 202, 300}; break;
    case Family::PEM:
    case Family::SORVEN: search.set7 = {1, 100, 102, 201, 202, 300}; break;
    case Family::SORVEN_Hybrid: search.set7 = {1, 100, 102, 120, 201, 202, 300}; break;
  }

  auto& clip = p.remoteClipCopyCaps;
  clip.value1 = 2;
  clip.flag2 = clip.flag3 = true;
  clip.flag4 = false;
  clip.flag5 = true;
  clip.flag6 = false;
  clip.flag7 = true;
  clip.flag8 = clip.flag9 = false;

  p.remoteArchiveCaps.value1 = 1;
  // This has to follow the switch above, because it copies the finished search ids. It is a copy
  // and not a link: an id put into only one of the sets later does not show up in the other.
  p.eventCaps.set1 = search.set7;
  p.eventCaps.set1.insert(200003);
  // OEM 200 is the one code without event 300010. For PEM with OEM 0 the event set ends up as 1,
  // 100, 102, 201, 202, 300, 200003 and 300010.
  if (o != 200) p.eventCaps.set1.insert(300010);
  p.textInSearchCaps.value1 = 1;
  p.textInSearchCaps.flag2 = p.textInSearchCaps.flag3 = false;
  p.recordDbCaps.value1 = 1;
}

// These products report RemoteSearchCaps.flag4 after every read.
void afterRead(Z8ProductInfo_VideoServer& p) {
  // A stored false is overwritten, so a product that was read can differ from its stored data in
  // this flag. setFamilyValues sets the same value for a newly built product.
  if (!p.remoteSearchCaps.flag4) p.remoteSearchCaps.flag4 = true;
}

// All six counts are plain bytes, so the compiler does not notice two that are swapped, and none
// can exceed 255. The order is camera, audio in, audio out, alarm in, alarm out, text in.
void setCounts(Z8DeviceCaps& d, std::uint8_t camera, std::uint8_t audioIn, std::uint8_t audioOut,
               std::uint8_t alarmIn, std::uint8_t alarmOut, std::uint8_t textIn) {
  d.cameraCount = camera;
  d.audioInCount = audioIn;
  d.audioOutCount = audioOut;
  d.alarmInCount = alarmIn;
  d.alarmOutCount = alarmOut;
  d.textInCount = textIn;
}

// Takes over the six counts alone rather than assigning the whole object.
void copyCounts(Z8DeviceCaps& d, const Z8DeviceCaps& from) {
  setCounts(d, from.cameraCount, from.audioInCount, from.audioOutCount, from.alarmInCount, from.alarmOutCount,
            from.textInCount);
}

// Keeps the event set and the search ids in step after setFamilyValues has made its copy. Adding
// an id that is already present changes nothing.
void addEvent(Z8ProductInfo_VideoServer& p, std::uint32_t event) {
  p.eventCaps.set1.insert(event);
  p.remoteSearchCaps.set7.insert(event);
}

// The extended feature set of the PC recorders.
void setExtended(Z8ProductInfo_VideoServer& p, bool on) {
  // Writes exactly the fields that setFamilyValues leaves open for KDR and ZK, so each constructor
  // of their models has to call it, with either value. Both settings are written out in full,
  // which means a call with false also undoes an earlier call with true.
  p.remoteAccessableCaps.flag8 = on;
  p.remoteAccessCaps.value5 = p.remoteAccessCaps.value6 = on ? 10 : 0;
  p.remoteAudioCaps.audioMode = on ? 4 : 0;
}

}  // namespace

// ---- families ---------------------------------------------------------------

#define ORNO_FAMILY_READS(Class, Base)                \
  void Class::readFamilyArchive(Z8Archive& archive) { \
    Base::readFamilyArchive(archive);                 \
    afterRead(*this);                                 \
  }                                                   \
  void Class::readFamilyStream(Z8Stream& stream) {    \
    Base::readFamilyStream(stream);                   \
    afterRead(*this);                                 \
  }                                                   \
  Class::~Class() = default;

// Leaves the chain at the root code and does not call setFamilyValues, so the object does not
// stand for a particular model.
Z8ProductInfo_SORVEN::Z8ProductInfo_SORVEN(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}
// Takes the model code as a parameter because two models, M02 and M03, share this family. The OEM
// code is used once, here: changing the oem member later does not recompute the values derived
// from it.
Z8ProductInfo_SORVEN::Z8ProductInfo_SORVEN(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  setFamilyValues(*this, Family::SORVEN, oem);
}
// Defines both readers and the destructor. In the readers the base call has to come first, since
// afterRead would otherwise work on data that is about to be overwritten.
ORNO_FAMILY_READS(Z8ProductInfo_SORVEN, Z8ProductInfo_DVR)

Z8ProductInfo_SORVEN_Hybrid::Z8ProductInfo_SORVEN_Hybrid(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_HybridDVR(kRootCode, oem, name) {}
// The Full tag only tells this constructor apart from the short one, which takes the same OEM code
// and name.
Z8ProductInfo_SORVEN_Hybrid::Z8ProductInfo_SORVEN_Hybrid(Full, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_HybridDVR(kRootCode, oem, name) {
  // SORVEN_M01 belongs to the hybrid family and not to the SORVEN one. Its code is a class
  // constant, so it can be used here although the derived part of the object is not constructed
  // yet.
  modelCodes.push_back(Z8ProductInfo_SORVEN_M01::kModelCode);
  setFamilyValues(*this, Family::SORVEN_Hybrid, oem);
}
// Names the hybrid recorder as the base, so that class's own readers run before the flag is
// adjusted.
ORNO_FAMILY_READS(Z8ProductInfo_SORVEN_Hybrid, Z8ProductInfo_HybridDVR)

Z8ProductInfo_PEM::Z8ProductInfo_PEM(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}
Z8ProductInfo_PEM::Z8ProductInfo_PEM(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  // As in the SORVEN family, the code comes from the model, since PEM_M01 and PEM_M02 both build
  // on this constructor.
  modelCodes.push_back(modelCode);
  setFamilyValues(*this, Family::PEM, oem);
}
ORNO_FAMILY_READS(Z8ProductInfo_PEM, Z8ProductInfo_DVR)

Z8ProductInfo_ZK::Z8ProductInfo_ZK(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}
Z8ProductInfo_ZK::Z8ProductInfo_ZK(Full, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  // ZK has a single model, so its code is fixed here and the constructor needs only the Full tag.
  modelCodes.push_back(Z8ProductInfo_ZK_M01::kModelCode);
  setFamilyValues(*this, Family::ZK, oem);
}
ORNO_FAMILY_READS(Z8ProductInfo_ZK, Z8ProductInfo_DVR)

Z8ProductInfo_KDR::Z8ProductInfo_KDR(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}
Z8ProductInfo_KDR::Z8ProductInfo_KDR(Full, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  modelCodes.push_back(Z8ProductInfo_KDR_M01::kModelCode);
  // KDR depends least on the OEM code: in setFamilyValues only event 300010 varies with it. The
  // extended fields are still open when this returns, and KDR_M01 sets them.
  setFamilyValues(*this, Family::KDR, oem);
}
ORNO_FAMILY_READS(Z8ProductInfo_KDR, Z8ProductInfo_DVR)

#undef ORNO_FAMILY_READS

// ---- models -----------------------------------------------------------------

Z8ProductInfo_SORVEN_M01::Z8ProductInfo_SORVEN_M01(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_SORVEN_Hybrid(Full{}, oem, name) {
  // Everything is fixed at this point except the network cameras: OEM 110 gets flag11 false and a
  // networkCameraCount of 0, any other code gets true and 16.
  setCounts(deviceCaps, 16, 16, 1, 16, 16, 16);
  auto& h = hybridDeviceCaps;
  h.localCameraCount = 16;
  h.alarmInCount = 16;
  h.alarmOutCount = 1;
  h.audioInCount = 16;
  h.audioOutCount = 16;
  h.value4 = h.value8 = h.value9 = h.value10 = 0;
  const bool networkCameras = oem != 110;
  h.flag11 = networkCameras;
  h.networkCameraCount = networkCameras ? 16 : 0;
}

Z8ProductInfo_SORVEN_M01::Z8ProductInfo_SORVEN_M01(std::uint32_t oem, const Z8String& name,
                                                   const Z8DeviceCaps& counts, const Z8HybridDeviceCaps& hybrid,
                                                   std::uint8_t remoteAccessFlag)
    : Z8ProductInfo_SORVEN_Hybrid(Full{}, oem, name) {
  // The caller's counts are taken as they are, and the rule for OEM 110 in the other constructor
  // is not applied. The caller therefore has to pass a flag11 and a networkCameraCount that agree.
  copyCounts(deviceCaps, counts);
  auto& h = hybridDeviceCaps;
  h.flag11 = hybrid.flag11;
  h.localCameraCount = hybrid.localCameraCount;
  h.alarmInCount = hybrid.alarmInCount;
  h.alarmOutCount = hybrid.alarmOutCount;
  h.audioInCount = hybrid.audioInCount;
  h.audioOutCount = hybrid.audioOutCount;
  h.networkCameraCount = hybrid.networkCameraCount;
  h.value4 = hybrid.value4;
  h.value8 = hybrid.value8;
  h.value9 = hybrid.value9;
  h.value10 = hybrid.value10;
  remoteAccessableCaps.flag1 = remoteAccessFlag != 0;
}

Z8ProductInfo_SORVEN_M01::~Z8ProductInfo_SORVEN_M01() = default;
Z8ProductInfo_SORVEN_M01* Z8ProductInfo_SORVEN_M01::clone() const { return new Z8ProductInfo_SORVEN_M01(*this); }

// Generates a model's two constructors, its destructor and its clone. The first constructor uses
// the fixed counts, always adds event 120 and leaves flag1 at the family's false. The second takes
// the counts from the caller, adds the event only on request and turns any nonzero
// remoteAccessFlag into true; that assignment works only because the family constructor has
// already run.
#define ORNO_LINE12_MODEL(Class, Family, c, ai, ao, li, lo, t)                                               \
  Class::Class(std::uint32_t oem, const Z8String& name) : Family(kModelCode, oem, name) {                    \
    setCounts(deviceCaps, c, ai, ao, li, lo, t);                                                             \
    addEvent(*this, 120);                                                                                    \
  }                                                                                                          \
  Class::Class(std::uint32_t oem, const Z8String& name, const Z8DeviceCaps& counts, bool addEvent120,        \
               std::uint8_t remoteAccessFlag)                                                                \
      : Family(kModelCode, oem, name) {                                                                      \
    copyCounts(deviceCaps, counts);                                                                          \
    if (addEvent120) addEvent(*this, 120);                                                                   \
    remoteAccessableCaps.flag1 = remoteAccessFlag != 0;                                                      \
  }                                                                                                          \
  Class::~Class() = default;                                                                                 \
  Class* Class::clone() const { return new Class(*this); }

// With OEM 0 this model has 16 cameras, 16 audio inputs and 1 audio output. Its search ids become
// 1, 100, 102, 120, 201, 202 and 300, and its event set holds these plus 200003 and 300010.
ORNO_LINE12_MODEL(Z8ProductInfo_SORVEN_M02, Z8ProductInfo_SORVEN, 16, 16, 1, 16, 16, 16)
ORNO_LINE12_MODEL(Z8ProductInfo_SORVEN_M03, Z8ProductInfo_SORVEN, 32, 32, 1, 32, 32, 16)
ORNO_LINE12_MODEL(Z8ProductInfo_PEM_M01, Z8ProductInfo_PEM, 16, 1, 1, 16, 16, 16)
ORNO_LINE12_MODEL(Z8ProductInfo_PEM_M02, Z8ProductInfo_PEM, 32, 32, 1, 32, 32, 16)
#undef ORNO_LINE12_MODEL

#define ORNO_LINE34_MODEL(Class, Family, c, ai, ao, li, lo, t)                                               \
  Class::Class(std::uint32_t oem, const Z8String& name) : Family(Full{}, oem, name) {                        \
    setCounts(deviceCaps, c, ai, ao, li, lo, t);                                                             \
    setExtended(*this, true);                                                                                \
    addEvent(*this, 102);                                                                                    \
  }                                                                                                          \
  Class::Class(std::uint32_t oem, const Z8String& name, const Z8DeviceCaps& counts, bool extended,           \
               bool addEvent102, std::uint8_t remoteAccessFlag)                                              \
      : Family(Full{}, oem, name) {                                                                          \
    copyCounts(deviceCaps, counts);                                                                          \
    setExtended(*this, extended);                                                                            \
    if (addEvent102) addEvent(*this, 102);                                                                   \
    remoteAccessableCaps.flag1 = remoteAccessFlag != 0;                                                      \
  }                                                                                                          \
  Class::~Class() = default;                                                                                 \
  Class* Class::clone() const { return new Class(*this); }

ORNO_LINE34_MODEL(Z8ProductInfo_ZK_M01, Z8ProductInfo_ZK, 16, 16, 1, 16, 16, 16)
ORNO_LINE34_MODEL(Z8ProductInfo_KDR_M01, Z8ProductInfo_KDR, 16, 1, 1, 16, 16, 4)
#undef ORNO_LINE34_MODEL

}  // namespace Orno
