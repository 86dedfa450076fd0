/*
 * Fills in the capability values of three camera families and repairs those of WOLTRA after a
 * read. setCameraFamilyValues turns the family into a column number, applies that column of
 * kFamilyValues, then adds the id sets and codecs that do not fit into a table of single numbers.
 * applyMakerCameraModelValues sets the one flag that differs by model. correctWoltra works on
 * values that have already been read and changes only what its conditions select. The tables are
 * constant, so all changes land in the object passed in.
 */
#include "woltra.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace Orno {
namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// A short name that keeps the table columns narrow. It marks a cell for which the family has no
// value in the table, such as WOLTRA's remotePtzCaps.flag1, which setCameraFamilyValues works out
// itself.
constexpr std::int32_t _ = kNotSet;

// CameraCaps.flag1 is set by the camera base; WOLTRA's RemotePtzCaps.flag1
// follows the model code.
const Z8FieldRow<3> kFamilyValues[] = {
    //                                          NOBRIL LOFKIR  WOLTRA
    {Z8_FIELD(remoteAccessableCaps.flag1),     {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag2),     {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag3),     {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag4),     {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag5),     {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag6),     {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag7),     {0,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag8),     {0,     0,      0}},
    {Z8_FIELD(remoteAccessableCaps.flag9),     {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag10),    {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag11),    {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag12),    {0,     0,      0}},
    {Z8_FIELD(remoteAccessableCaps.flag13),    {1,     1,      1}},
    {Z8_FIELD(remoteAccessableCaps.flag14),    {0,     0,      0}},
    {Z8_FIELD(characterSetCaps.characterSet),  {0,     0,      0}},
    {Z8_FIELD(basicInfo.flag1),                {1,     1,      1}},
    {Z8_FIELD(basicInfo.flag2),                {0,     0,      0}},
    {Z8_FIELD(deviceCaps.cameraCount),         {1,     1,      1}},
    {Z8_FIELD(deviceCaps.audioInCount),        {1,     1,      1}},
    {Z8_FIELD(deviceCaps.audioOutCount),       {1,     1,      1}},
    {Z8_FIELD(deviceCaps.alarmInCount),        {0,     1,      1}},
    {Z8_FIELD(deviceCaps.alarmOutCount),       {0,     1,      1}},
    {Z8_FIELD(deviceCaps.textInCount),         {0,     0,      0}},
    {Z8_FIELD(remoteAccessCaps.value1),        {2,     2,      2}},
    {Z8_FIELD(remoteAccessCaps.value2),        {10,    10,     10}},
    {Z8_FIELD(remoteAccessCaps.value3),        {0,     1,      1}},
    {Z8_FIELD(remoteAccessCaps.value4),        {1,     1,      1}},
    {Z8_FIELD(remoteAccessCaps.value5),        {10,    10,     10}},
    {Z8_FIELD(remoteAccessCaps.value6),        {1,     1,      1}},
    {Z8_FIELD(remoteAccessCaps.mask7),         {_,     0x35D2, _}},
    {Z8_FIELD(remotePtzCaps.flag1),            {1,     1,      _}},
    {Z8_FIELD(remoteAudioCaps.audioMode),      {4,     4,      4}},
    {Z8_FIELD(remoteAdminCaps.flag1),          {0,     0,      0}},
    {Z8_FIELD(remoteAdminCaps.value2),         {2,     2,      2}},
    {Z8_FIELD(remoteAdminCaps.flag3),          {0,     1,      1}},
    {Z8_FIELD(remoteAdminCaps.flag4),          {1,     1,      1}},
    {Z8_FIELD(remoteAdminCaps.flag5),          {0,     1,      1}},
    {Z8_FIELD(remoteAdminCaps.flag6),          {0,     1,      1}},
    {Z8_FIELD(remoteAdminCaps.value7),         {0,     1,      1}},
    {Z8_FIELD(remoteAdminCaps.value8),         {0,     0,      0}},
    {Z8_FIELD(remoteWatchCaps.flag1),          {0,     0,      0}},
    {Z8_FIELD(remoteWatchCaps.flag2),          {1,     1,      1}},
    {Z8_FIELD(remoteWatchCaps.flag3),          {0,     0,      0}},
    {Z8_FIELD(remoteWatchCaps.value4),         {2,     3,      2}},
    {Z8_FIELD(remoteWatchCaps.flag5),          {0,     0,      0}},
    {Z8_FIELD(remoteWatchCaps.flag6),          {1,     1,      1}},
    {Z8_FIELD(remoteWatchCaps.value7),         {1,     1,      1}},
    {Z8_FIELD(remoteWatchCaps.value8),         {0,     0,      0}},
    {Z8_FIELD(remoteRecordCaps.flag1),         {1,     1,      1}},
    {Z8_FIELD(remoteRecordCaps.flag2),         {1,     1,      1}},
    {Z8_FIELD(remoteRecordCaps.flag3),         {0,     0,      0}},
    {Z8_FIELD(remoteSearchCaps.value1),        {0,     2,      2}},
    {Z8_FIELD(remoteSearchCaps.value2),        {1,     1,      1}},
    {Z8_FIELD(remoteSearchCaps.value3),        {0,     2,      2}},
    {Z8_FIELD(remoteSearchCaps.flag4),         {0,     0,      0}},
    {Z8_FIELD(remoteSearchCaps.flag5),         {0,     0,      0}},
    {Z8_FIELD(remoteSearchCaps.flag6),         {0,     1,      1}},
    {Z8_FIELD(remoteClipCopyCaps.value1),      {0,     2,      2}},
    {Z8_FIELD(remoteClipCopyCaps.flag2),       {0,     1,      1}},
    {Z8_FIELD(remoteClipCopyCaps.flag3),       {0,     1,      1}},
    {Z8_FIELD(remoteClipCopyCaps.flag4),       {0,     1,      1}},
    {Z8_FIELD(remoteClipCopyCaps.flag5),       {0,     0,      0}},
    {Z8_FIELD(remoteClipCopyCaps.flag6),       {0,     0,      0}},
    {Z8_FIELD(remoteClipCopyCaps.flag7),       {0,     1,      1}},
    {Z8_FIELD(remoteClipCopyCaps.flag8),       {0,     0,      0}},
    {Z8_FIELD(remoteClipCopyCaps.flag9),       {0,     0,      0}},
    {Z8_FIELD(remoteArchiveCaps.value1),       {0,     1,      1}},
    {Z8_FIELD(textInSearchCaps.value1),        {0,     0,      0}},
    {Z8_FIELD(textInSearchCaps.flag2),         {0,     0,      0}},
    {Z8_FIELD(textInSearchCaps.flag3),         {0,     0,      0}},
    {Z8_FIELD(recordDbCaps.value1),            {0,     _,      _}},
};

// The ids one family adds to remoteSearchCaps.set7 and eventCaps.set1. kFamilySets is indexed by
// the numeric value of Z8CameraFamily, so its rows must stay in the order of that enum, like the
// columns above.
struct FamilySets {
  std::vector<std::uint32_t> search;
  std::vector<std::uint32_t> events;
};

// Every family streams video 1 and 4 (flag3 false) and audio 4 and 5.
const FamilySets kFamilySets[] = {
    // NOBRIL
    {{}, {100, 101, 203, 204, 300000, 500000, 500001}},
    // LOFKIR
    {{1, 2, 100, 104, 105, 205, 206, 500000, 500001},
     {1, 2, 3, 4, 100, 101, 104, 105, 205, 206, 200006, 200007, 300000, 500000, 500001}},
    // WOLTRA
    {{1, 2, 100, 203, 500000, 500001}, {1, 2, 3, 4, 100, 101, 203, 204, 200006, 200007, 300000, 500000, 500001}},
};

struct ModelRow {
  std::uint32_t code;
  bool cameraFlag;
};

// One row for each of the twenty-six models. For WOLTRA the flag follows the parity of the code:
// 50001 is odd and true, 50002 is even and false. The other two families have no such pattern, so
// the flag is listed and not computed.
const ModelRow kModels[] = {
    {170001, false}, {170002, false}, {170003, true}, {170004, true}, {170005, true}, {170006, true},
    {230001, true},  {230002, true},
    {50001, true},   {50002, false},  {50003, true},  {50004, false}, {50005, true},  {50006, false},
    {50011, true},   {50012, false},  {50013, true},  {50014, false}, {50015, true},  {50016, false},
    {50021, true},   {50022, false},  {50023, true},  {50024, false}, {50025, true},  {50026, false},
};

// The codes come in three groups of six with gaps between them: 50006 and 50011 are models, 50007
// to 50010 are not. The root code 50000 is outside as well, so correctWoltra leaves a root object
// alone.
bool isWoltraModel(std::uint32_t code) {
  return (code >= 50001 && code <= 50006) || (code >= 50011 && code <= 50016) || (code >= 50021 && code <= 50026);
}

}  // namespace

void setCameraFamilyValues(Z8ProductInfo_VideoServer& p, Z8CameraFamily family) {
  const auto column = static_cast<std::size_t>(family);
  applyFieldColumn(p, kFamilyValues, column);
  if (family == Z8CameraFamily::WOLTRA) {
    const std::uint32_t code = p.modelCode();
    // Needs modelCode() to return the model's code already when the family values are set. The
    // middle group, 50011 to 50016, gets false, and so does any code outside the groups: 50003
    // gives true, 50013 gives false.
    p.remotePtzCaps.flag1 = (code >= 50001 && code <= 50006) || (code >= 50021 && code <= 50026);
  }
  insertIds(p.remoteSearchCaps.set7, kFamilySets[column].search);
  insertIds(p.eventCaps.set1, kFamilySets[column].events);
  // Assigning replaces whatever codecs the object held before, whereas the ids above are added to
  // their sets.
  p.videoCodecs.codecs = {VideoCodec(1, false), VideoCodec(4, false)};
  p.audioCodecs.codecs = {AudioCodec(4), AudioCodec(5)};
}

void applyMakerCameraModelValues(Z8ProductInfo_IpCamera& p, std::uint32_t modelCode) {
  const auto row = std::find_if(std::begin(kModels), std::end(kModels),
                                [&](const ModelRow& r) { return r.code == modelCode; });
  // A code without a row, such as a family's root code, keeps the flag as it was before the call.
  if (row != std::end(kModels)) p.cameraCaps.flag1 = row->cameraFlag;
}

// The order of the steps matters: the event ids are completed first, because the search ids at the
// end depend on them. Several of the steps lead back to the values in the WOLTRA column of
// kFamilyValues.
void correctWoltra(Z8ProductInfo_VideoServer& p) {
  if (!isWoltraModel(p.modelCode())) return;
  auto& events = p.eventCaps.set1;
  auto& audio = p.audioCodecs.codecs;
  auto& video = p.videoCodecs.codecs;
  const bool sw110 = p.sw == u"1.1.0";
  if (p.sw == u"1.0.0") p.remoteWatchCaps.flag1 = false;
  if (sw110 && events.count(500000) == 0) insertIds(events, {500000, 500001});
  // Testing id 3 alone decides for the pair: if it is there, 4 is not looked for.
  if (events.count(3) == 0) insertIds(events, {3, 4});
  events.insert(300000);
  // The size test comes before begin() is dereferenced, so an empty codec set is never read. Codec
  // 5 joins only where codec 4 stands alone; any other combination stays as read.
  if (sw110 && audio.size() == 1 && audio.begin()->codec == 4) audio.insert(AudioCodec(5));
  auto& admin = p.remoteAdminCaps;
  // A zero here becomes 2, the value of the WOLTRA column; any other number that was read is kept.
  if (admin.value2 == 0) admin.value2 = 2;
  if (!admin.flag3) admin.flag3 = true;
  if (!admin.flag4) admin.flag4 = true;
  p.remoteRecordCaps.flag3 = false;
  // Only a set of exactly three entries loses codec 3, so 1, 3 and 4 become 1 and 4, the family's
  // own pair.
  if (video.size() == 3) video.erase(VideoCodec(3, false));
  // The second insert runs only when fillEmptySearchIds returns true and event 500000 is present,
  // perhaps through the insert further up. Together the two steps then give 1, 2, 100, 203, 500000
  // and 500001, the same search ids as the WOLTRA row of kFamilySets.
  if (fillEmptySearchIds(p, {1, 2, 100, 203}) && events.count(500000) != 0)
    insertIds(p.remoteSearchCaps.set7, {500000, 500001});
}

}  // namespace Orno
