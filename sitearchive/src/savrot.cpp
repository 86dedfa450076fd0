/*
 * Fills in the capability values of seven recorder families and their models from constant tables.
 * setRecorderFamilyValues writes one column of the family table, applies the OEM exceptions, and
 * then adds the id sets, codecs and relays. applyRecorderModelValues looks up the channel counts
 * by model code, with further counts for hybrid recorders. The two correct functions run after a
 * read and put back values that the stored data lacks or has wrong for certain models. The family
 * enum is the index into both family tables, so its order and theirs must agree.
 */
#include "savrot.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace Orno {
namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// Marks a cell for which the family table has no value, which is different from 0: value15 is 0
// for KELSOP but not set for QUORVA. Writing 0 in place of the mark would turn a missing value
// into a real one.
constexpr std::int32_t _ = kNotSet;

// The family values; columns in the order of Z8RecorderFamily.
const Z8FieldRow<7> kFamilyValues[] = {
    //                                          KELSOP   QUORVA SAVROT   S_Hyb    TOSKAV SELPAK   DREMPO
    {Z8_FIELD(remoteAccessableCaps.flag1),     {1,       0,     1,       1,       0,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag2),     {1,       0,     1,       1,       0,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag3),     {1,       0,     1,       1,       0,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag4),     {1,       0,     1,       1,       0,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag5),     {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag6),     {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag7),     {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag8),     {0,       0,     1,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag9),     {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag10),    {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag11),    {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag12),    {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag13),    {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag14),    {1,       0,     1,       1,       0,     1,       0}},
    {Z8_FIELD(remoteAccessableCaps.value15),   {0,       _,     _,       0,       _,     0,       _}},
    {Z8_FIELD(remoteAccessableCaps.value16),   {0,       _,     _,       0,       _,     0,       _}},  // OEM 3, 22: 1
    {Z8_FIELD(characterSetCaps.characterSet),  {0,       0,     0,       0,       0,     0,       1}},
    {Z8_FIELD(basicInfo.flag1),                {1,       1,     1,       1,       1,     1,       0}},
    {Z8_FIELD(basicInfo.flag2),                {0,       0,     0,       1,       0,     1,       1}},
    {Z8_FIELD(basicInfo.value3),               {0,       _,     _,       0,       _,     0,       _}},
    {Z8_FIELD(deviceCaps.audioInCount),        {_,       4,     4,       _,       _,     _,       _}},
    {Z8_FIELD(deviceCaps.audioOutCount),       {_,       1,     1,       _,       _,     _,       _}},
    {Z8_FIELD(deviceCaps.alarmOutCount),       {_,       _,     4,       _,       _,     _,       _}},
    {Z8_FIELD(remoteAccessCaps.value1),        {2,       2,     2,       2,       2,     2,       2}},
    {Z8_FIELD(remoteAccessCaps.value2),        {10,      10,    10,      10,      10,    10,      16}},
    {Z8_FIELD(remoteAccessCaps.value3),        {2,       2,     2,       2,       2,     2,       16}},
    {Z8_FIELD(remoteAccessCaps.value4),        {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAccessCaps.value5),        {10,      0,     1,       1,       0,     10,      16}},
    {Z8_FIELD(remoteAccessCaps.value6),        {1,       0,     1,       1,       0,     1,       1}},
    {Z8_FIELD(remoteAccessCaps.mask7),         {0xFBFDF, _,     0xFFFDF, 0xFFFDF, _,     0xFFFDF, _}},  // OEM 480: | 0x300000
    {Z8_FIELD(remotePtzCaps.flag1),            {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteAudioCaps.audioMode),      {4,       0,     4,       4,       0,     4,       4}},
    {Z8_FIELD(remoteAdminCaps.flag1),          {1,       1,     1,       1,       1,     1,       0}},
    {Z8_FIELD(remoteAdminCaps.value2),         {2,       2,     2,       2,       2,     2,       2}},
    {Z8_FIELD(remoteAdminCaps.flag3),          {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteAdminCaps.flag4),          {1,       0,     1,       1,       0,     1,       1}},
    {Z8_FIELD(remoteAdminCaps.flag5),          {1,       0,     1,       1,       0,     1,       1}},
    {Z8_FIELD(remoteAdminCaps.flag6),          {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAdminCaps.value7),         {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAdminCaps.value8),         {1,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteAdminCaps.flag10),         {0,       _,     _,       _,       _,     _,       _}},
    {Z8_FIELD(remoteAdminCaps.value11),        {0,       _,     _,       1,       _,     1,       0}},
    {Z8_FIELD(remoteWatchCaps.flag1),          {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteWatchCaps.flag2),          {1,       0,     0,       1,       0,     1,       0}},
    {Z8_FIELD(remoteWatchCaps.flag3),          {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteWatchCaps.value4),         {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteWatchCaps.flag5),          {0,       1,     0,       0,       1,     0,       0}},
    {Z8_FIELD(remoteWatchCaps.flag6),          {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteWatchCaps.value7),         {1,       1,     0,       0,       0,     0,       1}},
    {Z8_FIELD(remoteWatchCaps.value8),         {0,       0,     0,       _,       0,     _,       _}},
    {Z8_FIELD(remoteRecordCaps.flag1),         {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteRecordCaps.flag2),         {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteRecordCaps.flag3),         {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteSearchCaps.value1),        {2,       2,     2,       2,       2,     2,       4}},
    {Z8_FIELD(remoteSearchCaps.value2),        {1,       0,     0,       1,       0,     1,       1}},
    {Z8_FIELD(remoteSearchCaps.value3),        {2,       1,     2,       2,       1,     2,       2}},
    {Z8_FIELD(remoteSearchCaps.flag4),         {0,       1,     1,       1,       0,     0,       1}},
    {Z8_FIELD(remoteSearchCaps.flag5),         {1,       1,     1,       1,       1,     1,       0}},
    {Z8_FIELD(remoteSearchCaps.flag6),         {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.value1),      {2,       2,     2,       2,       2,     2,       2}},
    {Z8_FIELD(remoteClipCopyCaps.flag2),       {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag3),       {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag4),       {1,       1,     1,       1,       1,     1,       0}},
    {Z8_FIELD(remoteClipCopyCaps.flag5),       {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag6),       {1,       0,     0,       1,       0,     1,       0}},
    {Z8_FIELD(remoteClipCopyCaps.flag7),       {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag8),       {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteClipCopyCaps.flag9),       {0,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(remoteArchiveCaps.value1),       {1,       1,     1,       1,       1,     1,       1}},
    {Z8_FIELD(eventCaps.value2),               {1,       _,     0,       1,       _,     1,       _}},
    {Z8_FIELD(textInSearchCaps.value1),        {2,       2,     2,       2,       2,     2,       0}},
    {Z8_FIELD(textInSearchCaps.flag2),         {1,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(textInSearchCaps.flag3),         {1,       0,     0,       0,       0,     0,       0}},
    {Z8_FIELD(recordDbCaps.value1),            {3,       _,     2,       3,       _,     3,       3}},
};

// Shared by QUORVA and TOSKAV, so a change here reaches both families.
const std::vector<std::uint32_t> kQuorvaSearch = {1,      2,      3,      100,    201,    202,   300,
                                                  100002, 200000, 200001, 200003, 300001, 300002, 400000};
// kTo between two ids stands for the whole range with both ends: 100000, kTo, 100003 means the
// four ids 100000 to 100003. Such a list has to go through insertIds; copied directly into a set,
// it would store the mark itself and miss the ids in between.
const std::vector<std::uint32_t> kQuorvaEvents = {1,      2,   3,      4,      100,    101,    201,    202,
                                                  300,    301, 100000, kTo,    100003, 200000, kTo,    200004,
                                                  300000, kTo, 300002, 400000, 400001};
// Shared by SAVROT, SAVROT_Hybrid and SELPAK. The last two add further events through
// optionalEvents, so anything placed here also reaches the plain SAVROT recorders.
const std::vector<std::uint32_t> kSavrotEvents = {1,      2,      3,      4,      100,    101,    200,    kTo,
                                                  204,    300,    301,    100000, kTo,    100003, 200000, kTo,
                                                  200004, 200007, 300000, kTo,    300004, 400000, 400001};

// Identifier sets, codecs and relays of a family. The `optional` ids are
// added unless the OEM code is one of `without`.
struct FamilySets {
  // The rows of kFamilySets fill these members by position. The first five have the same type, so
  // two lists in the wrong order would still compile.
  std::vector<std::uint32_t> search;
  std::vector<std::uint32_t> events;
  std::vector<std::uint32_t> optionalSearch;
  std::vector<std::uint32_t> optionalEvents;
  // Holds back both optional lists at once. When it is empty, every OEM gets them, as with SELPAK.
  std::vector<std::uint32_t> without;
  std::vector<VideoCodec> video;
  // Plain numbers, turned into AudioCodec values only when they are stored in the device.
  std::vector<std::uint32_t> audio;
  // Used only when the device is a hybrid recorder; the rows of the plain families leave it empty.
  std::vector<std::uint8_t> relays;
};

// One row per family in the order of Z8RecorderFamily, since the row is picked by the enum's
// number. An example of the OEM rule: SAVROT_Hybrid has 17 fixed search ids and five optional
// ones, so OEM 480 and 140 get 17 and other OEMs 22. For DREMPO only event 300010 is optional, and
// OEM 200 goes without it.
const FamilySets kFamilySets[] = {
    // KELSOP
    {{1, 2, 3, 100, 201, 202, 203, 300, 100002, 200000, 200001, 200003, 200005, 300001, 300002, 300003, 300004,
      400000},
     {1, 2, 3, 4, 100, 101, 200, kTo, 204, 300, 301, 100000, kTo, 100003, 200000, kTo, 200008, 300000, kTo, 300007,
      400000, 400001},
     {}, {}, {}, {{4, false}}, {4}, {}},
    // QUORVA
    {kQuorvaSearch, kQuorvaEvents, {}, {}, {}, {{2, true}}, {}, {}},
    // SAVROT
    {{1, 2, 3, 100, 201, 203, 300, 100002, 200000, 200001, 200003, 300001, 300002, 300003, 400000},
     kSavrotEvents, {}, {}, {}, {{4, false}}, {7}, {}},
    // SAVROT_Hybrid
    {{1, 2, 3, 100, 201, 202, 203, 300, 100002, 200000, 200001, 200003, 200007, 300001, 300002, 300003, 400000},
     kSavrotEvents,
     {104, 105, 205, 206, 500000},
     {104, 105, 205, 206, 500000, 500001},
     {480, 140},
     {{4, false}},
     {1, 7, 4},
     {0, 1}},
    // TOSKAV
    {kQuorvaSearch, kQuorvaEvents, {}, {}, {}, {{2, true}}, {1}, {}},
    // SELPAK
    {{1, 2, 3, 100, 104, 105, 201, 202, 203, 205, 206, 300, 100002, 200000, 200001, 200003, 200007, 300001, kTo,
      300004, 400000, 500000},
     kSavrotEvents, {}, {104, 105, 205, 206, 500000, 500001}, {}, {{4, false}}, {1, 7, 4}, {0, 1}},
    // DREMPO
    {{1, 100, 102, 120, 201, 202, 300}, {1, 100, 102, 120, 201, 202, 300, 200003}, {}, {300010}, {200},
     {{4, false}}, {6}, {0, 1}},
};

// Model values. Counts: cameras, audio in, audio out, alarm in, alarm out,
// text-in. Hybrid counts: local cameras, network cameras, alarm in, alarm
// out, audio in, audio out, value4, value8, value9, value10, flag11.
struct ModelRow {
  // Must be unique in kModels, because the lookup stops at the first match.
  std::uint32_t code;
  std::array<std::int32_t, 6> counts;
  // Empty for a plain recorder. Otherwise it needs all eleven entries, because setHybridCounts
  // reads up to index 10 without checking the size.
  std::vector<std::uint8_t> hybrid;
};

// In the SAVROT_Hybrid and SELPAK rows the first five counts are totals: the hybrid part's own
// count plus its network cameras. For 260001 that is 8 + 4 = 12 cameras, 4 + 4 = 8 audio in, 1 + 4
// = 5 audio out, 8 + 4 = 12 alarm in and 2 + 4 = 6 alarm out. A change in one part of such a row
// needs the matching change in the other.
const ModelRow kModels[] = {
    {250001, {8, 4, 1, 8, 2, 8}, {}},
    {250002, {16, 4, 1, 16, 2, 16}, {}},
    {10201, {9, 4, 1, 9, 9, 9}, {}},
    {10202, {16, 4, 1, 16, 16, 16}, {}},
    {100001, {8, 4, 1, 8, 4, 8}, {}},
    {100002, {16, 4, 1, 16, 4, 14}, {}},
    {100003, {4, 4, 1, 4, 4, 4}, {}},
    {102001, {16, 12, 9, 16, 12, 8}, {8, 8, 8, 4, 4, 1, 8, 8, 8, 8, 0}},  // OEM 480: see below
    {102002, {32, 20, 17, 32, 20, 16}, {16, 16, 16, 4, 4, 1, 16, 16, 16, 16, 0}},
    {102003, {8, 8, 5, 8, 5, 4}, {4, 4, 4, 1, 4, 1, 4, 4, 4, 4, 0}},
    {102004, {8, 8, 5, 8, 8, 4}, {4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 0}},
    {160001, {8, 4, 1, 8, 2, 8}, {}},
    {160002, {16, 4, 1, 16, 2, 16}, {}},
    {260001, {12, 8, 5, 12, 6, 12}, {8, 4, 8, 2, 4, 1, 4, 4, 4, 4, 0}},
    {260002, {20, 8, 5, 20, 6, 20}, {16, 4, 16, 2, 4, 1, 4, 4, 4, 4, 0}},
    {280001, {16, 16, 17, 16, 16, 16}, {16, 16, 16, 16, 16, 1, 0, 0, 16, 16, 1}},
};

// Copies by position, so the order of the list is the contract with kModels and with the OEM 480
// list in applyRecorderModelValues. The caller must not pass an empty list.
void setHybridCounts(Z8ProductInfo_HybridDVR::HybridDeviceCaps& h, const std::vector<std::uint8_t>& v) {
  h.localCameraCount = v[0];
  h.networkCameraCount = v[1];
  h.alarmInCount = v[2];
  h.alarmOutCount = v[3];
  h.audioInCount = v[4];
  h.audioOutCount = v[5];
  // From here on the position no longer matches the number in the member's name: entry 6 goes to
  // value4, entry 7 to value8.
  h.value4 = v[6];
  h.value8 = v[7];
  h.value9 = v[8];
  h.value10 = v[9];
  h.flag11 = v[10] != 0;
}

// Returns false for an empty list, and the test on `without` relies on that to give the optional
// ids to every OEM.
bool isOneOf(std::uint32_t value, const std::vector<std::uint32_t>& values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// Works from the general to the particular: the table column comes first, then the OEM exceptions,
// which change what the column has written. Run the other way round, the column would overwrite
// them.
void setRecorderFamilyValues(Z8ProductInfo_VideoServer& p, Z8RecorderFamily family, std::uint32_t oem) {
  using F = Z8RecorderFamily;
  // Serves as the index into both tables without a bounds check, so a new enum value needs a new
  // column and a new row at the same position.
  const auto column = static_cast<std::size_t>(family);
  applyFieldColumn(p, kFamilyValues, column);
  // These are the three families whose value16 cell holds 0; in the other columns the cell is not
  // set.
  if ((family == F::KELSOP || family == F::SAVROT_Hybrid || family == F::SELPAK) && (oem == 3 || oem == 22))
    p.remoteAccessableCaps.value16 = 1;
  // The bits are added to the mask from the table, so KELSOP goes from 0xFBFDF to 0x3FBFDF and
  // SAVROT_Hybrid from 0xFFFDF to 0x3FFFDF. SELPAK has the same table mask as SAVROT_Hybrid but
  // keeps it for OEM 480.
  if ((family == F::KELSOP || family == F::SAVROT_Hybrid) && oem == 480) p.remoteAccessCaps.mask7 |= 0x300000;

  const FamilySets& sets = kFamilySets[column];
  insertIds(p.remoteSearchCaps.set7, sets.search);
  insertIds(p.eventCaps.set1, sets.events);
  if (!isOneOf(oem, sets.without)) {
    insertIds(p.remoteSearchCaps.set7, sets.optionalSearch);
    insertIds(p.eventCaps.set1, sets.optionalEvents);
  }
  // Replaces the codecs that a base constructor may have stored, where an insert would keep them.
  p.videoCodecs.codecs = {sets.video.begin(), sets.video.end()};
  // The loop only inserts, so the old codecs have to go first. For QUORVA, whose list is empty,
  // the set then stays empty.
  p.audioCodecs.codecs.clear();
  for (std::uint32_t codec : sets.audio) p.audioCodecs.codecs.insert(AudioCodec(codec));
  // The cast gives null for a plain recorder, which has no relay member to fill.
  if (auto* hybrid = dynamic_cast<Z8ProductInfo_HybridDVR*>(&p)) hybrid->hybridRelayCaps.relays = sets.relays;
}

// Looks the model up in kModels and writes its counts in two steps: those that every recorder has,
// then those of the hybrid part. OEM 480 replaces both for one model, so p.oem must be set before
// the call.
void applyRecorderModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode) {
  const auto row = std::find_if(std::begin(kModels), std::end(kModels),
                                [&](const ModelRow& r) { return r.code == modelCode; });
  // A code without a row leaves the device exactly as it was.
  if (row == std::end(kModels)) return;
  setChannelCounts(p.deviceCaps, row->counts);
  auto* hybrid = dynamic_cast<Z8ProductInfo_HybridDVR*>(&p);
  // Both conditions are needed: the cast protects the member access below, and the size test keeps
  // setHybridCounts from indexing an empty list.
  if (!hybrid || row->hybrid.empty()) return;
  setHybridCounts(hybrid->hybridDeviceCaps, row->hybrid);
  // The SAVROT_M04 of OEM 480 takes sixteen network cameras.
  if (modelCode == 102001 && p.oem == 480) {
    // Overwrites the counts just taken from the row. With 16 network cameras instead of 8, the
    // cameras and alarm inputs become 8 + 16 = 24 and the audio outputs 1 + 16 = 17.
    setChannelCounts(p.deviceCaps, {24, 12, 17, 24, 12, 8});
    setHybridCounts(hybrid->hybridDeviceCaps, {8, 16, 8, 4, 4, 1, 16, 16, 16, 16, 0});
  }
}

void correctSavrot(Z8ProductInfo_VideoServer& p) {
  const std::uint32_t code = p.modelCode();
  // Other codes that come through this function are left unchanged.
  if (code < 100001 || code > 100003) return;
  // Only the exact version 1.0.0 gets these two steps; the ones after the block apply to every
  // version.
  if (p.sw == u"1.0.0") {
    if (p.remoteWatchCaps.flag3) p.remoteWatchCaps.flag3 = false;
    setAdminDefaults(p);
  }
  setTextInDefault(p, true);
  // Only an empty set is filled. These 17 ids are the family's 15 search ids with 202 and 300004
  // added, so a refilled set differs from a newly built one.
  fillEmptySearchIds(p, {1, 2, 100, 201, 202, 203, 300, 300001, 300002, 400000, 3, 100002, 200000, 200001, 200003,
                         300003, 300004});
  // 7 is the one audio codec that the family row of SAVROT lists.
  replaceLowestAudioBy7(p, {1});
  // The family table gives 1 as well, so this undoes a read that cleared the flag.
  if (!p.remoteSearchCaps.flag4) p.remoteSearchCaps.flag4 = true;
  // Zero counts as a missing mask, and any other stored value is kept. The number is the table's
  // 0xFFFDF without the bit 0x80000.
  if (p.remoteAccessCaps.mask7 == 0) p.remoteAccessCaps.mask7 = 0x7FFDF;
}

void correctSavrotHybrid(Z8ProductInfo_VideoServer& p) {
  const std::uint32_t code = p.modelCode();
  // 102003 and 102004 belong to the same family but keep the flag as it was read.
  if ((code == 102001 || code == 102002) && !p.remoteSearchCaps.flag4) p.remoteSearchCaps.flag4 = true;
}

}  // namespace Orno
