/*
 * Copies table values onto a product's capability fields in two steps. applyFamilyValues
 * overwrites whole groups of fields with the defaults of a family; applyModelTable then finds the
 * row of one model code, sets its channel counts and applies the row's differences, where kKeep
 * means no change. The order matters, because the first step would wipe out the second. Two small
 * helpers at the end replace single values only when the product holds a particular old one.
 */
#include "familymodels.h"

namespace Orno {
namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// Flag n of a flag string (flag1 first).
bool flagAt(const char* flags, int n) { return flags[n - 1] == '1'; }

// Zero is an ordinary value here and is written; kKeep alone leaves the field as it was.
template <class T>
void setIf(T& field, std::int64_t value) {
  if (value != kKeep) field = static_cast<T>(value);
}

// For flags any value other than 0 and kKeep means true, so adminFlag1 = 0 switches the flag off.
template <>
void setIf(bool& field, std::int64_t value) {
  if (value != kKeep) field = value != 0;
}

// An empty list matches no OEM code, while a kAnyOem entry matches every one.
bool listsOem(const Z8Ids& oems, std::uint32_t oem) {
  for (std::uint32_t o : oems)
    if (o == oem || o == kAnyOem) return true;
  return false;
}

// Erasing an id that is not in the set does nothing, so a row may list ids its family lacks.
void removeListedIds(std::set<std::uint32_t>& ids, const Z8Ids& removed) {
  for (std::uint32_t id : removed) ids.erase(id);
}

// Works on top of the family defaults: for 60002, searchValue3 = 1 replaces the family's 2.
void applyRow(Z8ProductInfo_VideoServer& p, const Z8ModelValues& v) {
  auto& a = p.remoteAccessableCaps;
  setIf(a.flag3, v.accessFlag3);
  setIf(a.flag4, v.accessFlag4);
  setIf(a.flag7, v.accessFlag7);
  setIf(a.flag8, v.accessFlag8);
  setIf(a.flag13, v.accessFlag13);
  if (listsOem(v.value15Oems, p.oem)) a.value15 = 1;
  if (listsOem(v.value16Oems, p.oem)) a.value16 = 1;

  if (v.videoAdd != kKeep) p.videoCodecs.codecs.insert(VideoCodec(static_cast<std::uint32_t>(v.videoAdd), false));
  if (v.videoRemove != kKeep) p.videoCodecs.codecs.erase(VideoCodec(static_cast<std::uint32_t>(v.videoRemove), false));
  // A missing audio list keeps the family's codecs; a list that is present but empty removes them
  // all.
  if (v.audio) {
    p.audioCodecs.codecs.clear();
    for (std::uint32_t codec : *v.audio) p.audioCodecs.codecs.insert(AudioCodec(codec));
  }

  auto& r = p.remoteAccessCaps;
  setIf(r.value2, v.accessValue2);
  setIf(r.value3, v.accessValue3);
  setIf(r.value5, v.accessValue5);
  setIf(r.value6, v.accessValue6);
  setIf(r.mask7, v.mask7);
  // Runs after mask7 may have been replaced, so the bits in maskClear are also cleared from a new
  // mask.
  r.mask7 &= ~v.maskClear;
  setIf(p.remotePtzCaps.flag1, v.ptz);
  setIf(p.remoteAudioCaps.audioMode, v.audioMode);

  auto& m = p.remoteAdminCaps;
  setIf(m.flag1, v.adminFlag1);
  setIf(m.flag3, v.adminFlag3);
  setIf(m.flag5, v.adminFlag5);
  setIf(m.flag6, v.adminFlag6);
  setIf(m.value7, v.adminValue7);
  setIf(m.value12, v.adminValue12);

  auto& w = p.remoteWatchCaps;
  setIf(w.flag2, v.watchFlag2);
  setIf(w.value4, v.watchValue4);
  setIf(w.flag6, v.watchFlag6);
  setIf(w.value8, v.watchValue8);

  auto& s = p.remoteSearchCaps;
  setIf(s.value1, v.searchValue1);
  setIf(s.value3, v.searchValue3);
  setIf(s.flag6, v.searchFlag6);
  // The order is replace, add, remove, so an id listed as both added and removed ends up absent.
  // The row of 60007 removes 3 of the family's 16 ids and leaves 13.
  if (v.searchIds) s.set7 = std::set<std::uint32_t>(v.searchIds->begin(), v.searchIds->end());
  s.set7.insert(v.searchAdd.begin(), v.searchAdd.end());
  removeListedIds(s.set7, v.searchRemove);

  auto& c = p.remoteClipCopyCaps;
  setIf(c.value1, v.clipValue1);
  setIf(c.flag2, v.clipFlag2);
  setIf(c.flag3, v.clipFlag3);
  setIf(c.flag4, v.clipFlag4);
  setIf(c.flag5, v.clipFlag5);
  setIf(c.flag6, v.clipFlag6);
  setIf(c.flag7, v.clipFlag7);
  // Giving any textIn value, even 0, also switches off flag2 and flag3.
  if (v.textIn != kKeep) {
    p.textInSearchCaps.value1 = static_cast<std::uint8_t>(v.textIn);
    p.textInSearchCaps.flag2 = p.textInSearchCaps.flag3 = false;
  }
  setIf(p.recordDbCaps.value1, v.recordDb);
  p.eventCaps.set1.insert(v.eventAdd.begin(), v.eventAdd.end());
  removeListedIds(p.eventCaps.set1, v.eventRemove);
}

}  // namespace

// Sets and codec lists are replaced, not merged. Fields without a family value, such as mask7 and
// value16, are not touched.
void applyFamilyValues(Z8ProductInfo_VideoServer& p, const Z8FamilyValues& v) {
  auto& a = p.remoteAccessableCaps;
  bool* accessFlags[] = {&a.flag1, &a.flag2, &a.flag3,  &a.flag4,  &a.flag5,  &a.flag6,  &a.flag7,
                         &a.flag8, &a.flag9, &a.flag10, &a.flag11, &a.flag12, &a.flag13, &a.flag14};
  // The string needs at least 14 characters. In "11001111011000" the third is 0 and the eighth is
  // 1, so flag3 becomes false and flag8 true.
  for (int n = 1; n <= 14; ++n) *accessFlags[n - 1] = flagAt(v.accessable, n);
  p.characterSetCaps.characterSet = 0;
  p.basicInfo.flag1 = v.basic[0];
  p.basicInfo.flag2 = v.basic[1];

  p.videoCodecs.codecs.clear();
  for (const auto& [codec, flag3] : v.video) p.videoCodecs.codecs.insert(VideoCodec(codec, flag3));
  p.audioCodecs.codecs.clear();
  for (std::uint32_t codec : v.audio) p.audioCodecs.codecs.insert(AudioCodec(codec));

  auto& r = p.remoteAccessCaps;
  std::uint8_t* accessValues[] = {&r.value1, &r.value2, &r.value3, &r.value4, &r.value5, &r.value6};
  for (int i = 0; i < 6; ++i) *accessValues[i] = v.access[i];
  p.remotePtzCaps.flag1 = v.ptz;
  p.remoteAudioCaps.audioMode = v.audioMode;

  auto& m = p.remoteAdminCaps;
  m.flag1 = v.admin[0] != 0;
  m.value2 = v.admin[1];
  m.flag3 = v.admin[2] != 0;
  m.flag4 = v.admin[3] != 0;
  m.flag5 = v.admin[4] != 0;
  m.flag6 = v.admin[5] != 0;
  m.value7 = v.admin[6];
  m.value8 = v.admin[7];

  auto& w = p.remoteWatchCaps;
  w.flag1 = v.watch[0] != 0;
  w.flag2 = v.watch[1] != 0;
  w.flag3 = v.watch[2] != 0;
  w.value4 = v.watch[3];
  w.flag5 = v.watch[4] != 0;
  w.flag6 = v.watch[5] != 0;
  w.value7 = v.watch[6];
  w.value8 = v.watch[7];

  p.remoteRecordCaps.flag1 = flagAt(v.record, 1);
  p.remoteRecordCaps.flag2 = flagAt(v.record, 2);
  p.remoteRecordCaps.flag3 = flagAt(v.record, 3);

  auto& s = p.remoteSearchCaps;
  s.value1 = v.search[0];
  s.value2 = v.search[1];
  s.value3 = v.search[2];
  s.flag4 = v.search[3] != 0;
  s.flag5 = v.search[4] != 0;
  s.flag6 = v.search[5] != 0;
  s.set7 = std::set<std::uint32_t>(v.searchIds.begin(), v.searchIds.end());

  auto& c = p.remoteClipCopyCaps;
  c.value1 = v.clip[0];
  bool* clipFlags[] = {&c.flag2, &c.flag3, &c.flag4, &c.flag5, &c.flag6, &c.flag7, &c.flag8, &c.flag9};
  // Index 0 of the clip values went to value1, so the flags read one place further on: flag2 takes
  // clip[1] and flag9 takes clip[8].
  for (int i = 0; i < 8; ++i) *clipFlags[i] = v.clip[i + 1] != 0;
  p.remoteArchiveCaps.value1 = v.archive;

  p.eventCaps.set1 = std::set<std::uint32_t>(v.events.begin(), v.events.end());
  p.textInSearchCaps.value1 = v.textIn[0];
  p.textInSearchCaps.flag2 = v.textIn[1] != 0;
  p.textInSearchCaps.flag3 = v.textIn[2] != 0;
  // A negative recordDb leaves the value the product already has.
  if (v.recordDb >= 0) p.recordDbCaps.value1 = static_cast<std::uint8_t>(v.recordDb);
}

// The first row naming the code wins and ends the search, so a code repeated in a later row has no
// effect there.
bool applyModelTable(Z8ProductInfo_VideoServer& p, std::uint32_t code, const Z8ModelTable& table) {
  for (const Z8ModelValues& row : table)
    for (const auto& [modelCode, counts] : row.models)
      if (modelCode == code) {
        // The counts belong to the single model while the row is shared: 60003 and 60004 get 16
        // and 8 as first count but the same changes.
        setChannelCounts(p.deviceCaps, counts);
        applyRow(p, row);
        return true;
      }
  // The product is unchanged in this case.
  return false;
}

// With codecs 1 and 4, from 1 and to 2, the set becomes just 2, as the other codecs are dropped
// too. With from 4 nothing happens, because 4 is not the lowest.
void replaceLowestAudioCodec(Z8ProductInfo_VideoServer& p, std::uint32_t from, std::uint32_t to) {
  auto& codecs = p.audioCodecs.codecs;
  if (codecs.empty() || codecs.begin()->codec != from) return;
  codecs.clear();
  codecs.insert(AudioCodec(to));
}

// Zero counts as not set; any other mask is kept, even if it differs from the given one.
void repairAccessMask(Z8ProductInfo_VideoServer& p, std::uint32_t mask) {
  if (p.remoteAccessCaps.mask7 == 0) p.remoteAccessCaps.mask7 = mask;
}

}  // namespace Orno
