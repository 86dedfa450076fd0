/*
 * Builds the capability values of four related recorder families in layers and repairs them after
 * a read. A first-generation setter writes one table column, the shared id sets and the codecs;
 * the KOSTRIM and WELBOR setters then change only what differs, so they need the earlier layer in
 * place. The model row comes on top, with channel counts and, for some models, values that depend
 * on the OEM number. The correct functions are separate from this: they run on what a reader left,
 * check the model code first, and change just the stored values that need it.
 */
#include "muvela.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace Orno {
namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// Short form for table cells. A cell with it is skipped, while a 0 is written as a real value.
constexpr std::int32_t _ = kNotSet;

// Used as the index into a row's `values`, so the order here must match the column order of
// kFamilyValues.
enum Column { MUVELA, SIBLOK };

// Camera and text-in counts have no row here because they come from kModels. Where MUVELA has an
// unset cell, the class default stays until a later layer writes the field; the textInSearchCaps
// rows are an example, filled by setKostrimValues or by the model step.
const Z8FieldRow<2> kFamilyValues[] = {
    //                                          MUVELA   SIBLOK
    {Z8_FIELD(remoteAccessableCaps.flag1),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag2),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag3),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag4),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag5),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag6),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag7),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag8),     {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag9),     {0,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag10),    {1,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag11),    {1,       1}},
    {Z8_FIELD(remoteAccessableCaps.flag12),    {0,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag13),    {0,       0}},
    {Z8_FIELD(remoteAccessableCaps.flag14),    {_,       0}},
    {Z8_FIELD(remoteAccessableCaps.value15),   {0,       _}},
    {Z8_FIELD(remoteAccessableCaps.value16),   {0,       _}},
    {Z8_FIELD(characterSetCaps.characterSet),  {0,       0}},
    {Z8_FIELD(basicInfo.flag1),                {1,       1}},
    {Z8_FIELD(basicInfo.flag2),                {0,       0}},
    {Z8_FIELD(deviceCaps.audioInCount),        {4,       2}},
    {Z8_FIELD(deviceCaps.audioOutCount),       {1,       1}},
    {Z8_FIELD(deviceCaps.alarmInCount),        {4,       8}},
    {Z8_FIELD(deviceCaps.alarmOutCount),       {1,       2}},
    {Z8_FIELD(remoteAccessCaps.value1),        {2,       0}},
    {Z8_FIELD(remoteAccessCaps.value2),        {10,      10}},
    {Z8_FIELD(remoteAccessCaps.value3),        {2,       2}},
    {Z8_FIELD(remoteAccessCaps.value4),        {0,       0}},
    {Z8_FIELD(remoteAccessCaps.value5),        {1,       1}},
    {Z8_FIELD(remoteAccessCaps.value6),        {1,       1}},
    {Z8_FIELD(remoteAccessCaps.mask7),         {0xFFFDF, 0x463FDF}},
    {Z8_FIELD(remotePtzCaps.flag1),            {1,       1}},
    {Z8_FIELD(remoteAudioCaps.audioMode),      {4,       4}},
    {Z8_FIELD(remoteAdminCaps.flag1),          {1,       1}},
    {Z8_FIELD(remoteAdminCaps.value2),         {2,       2}},
    {Z8_FIELD(remoteAdminCaps.flag3),          {1,       1}},
    {Z8_FIELD(remoteAdminCaps.flag4),          {_,       1}},
    {Z8_FIELD(remoteAdminCaps.flag5),          {1,       0}},
    {Z8_FIELD(remoteAdminCaps.flag6),          {0,       0}},
    {Z8_FIELD(remoteAdminCaps.value7),         {0,       0}},
    {Z8_FIELD(remoteAdminCaps.value8),         {1,       0}},
    {Z8_FIELD(remoteAdminCaps.flag10),         {_,       1}},
    {Z8_FIELD(remoteWatchCaps.flag1),          {0,       0}},
    {Z8_FIELD(remoteWatchCaps.flag2),          {0,       0}},
    {Z8_FIELD(remoteWatchCaps.flag3),          {0,       0}},
    {Z8_FIELD(remoteWatchCaps.value4),         {1,       1}},
    {Z8_FIELD(remoteWatchCaps.flag5),          {0,       0}},
    {Z8_FIELD(remoteWatchCaps.flag6),          {0,       0}},
    {Z8_FIELD(remoteWatchCaps.value7),         {0,       0}},
    {Z8_FIELD(remoteWatchCaps.value8),         {0,       0}},
    {Z8_FIELD(remoteRecordCaps.flag1),         {0,       0}},
    {Z8_FIELD(remoteRecordCaps.flag2),         {0,       0}},
    {Z8_FIELD(remoteRecordCaps.flag3),         {0,       0}},
    {Z8_FIELD(remoteSearchCaps.value1),        {2,       2}},
    {Z8_FIELD(remoteSearchCaps.value2),        {0,       0}},
    {Z8_FIELD(remoteSearchCaps.value3),        {2,       2}},
    {Z8_FIELD(remoteSearchCaps.flag4),         {0,       0}},
    {Z8_FIELD(remoteSearchCaps.flag5),         {1,       1}},
    {Z8_FIELD(remoteSearchCaps.flag6),         {1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.value1),      {2,       2}},
    {Z8_FIELD(remoteClipCopyCaps.flag2),       {1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag3),       {1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag4),       {1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag5),       {1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag6),       {_,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag7),       {1,       1}},
    {Z8_FIELD(remoteClipCopyCaps.flag8),       {0,       0}},
    {Z8_FIELD(remoteClipCopyCaps.flag9),       {0,       0}},
    {Z8_FIELD(remoteArchiveCaps.value1),       {1,       1}},
    {Z8_FIELD(textInSearchCaps.value1),        {_,       2}},
    {Z8_FIELD(textInSearchCaps.flag2),         {_,       0}},
    {Z8_FIELD(textInSearchCaps.flag3),         {_,       0}},
};

// Used for SIBLOK as well. The ids are listed singly, since the numbers between them are not all
// wanted: 200002 and 200004, for example, are left out.
const std::vector<std::uint32_t> kMuvelaSearch = {1,      2,      3,      100,    201,    202,
                                                  203,    300,    100002, 200000, 200001, 200003,
                                                  200005, 300001, 300002, 300003, 400000};
// kTo fills the gap between its two neighbours: 201, kTo, 204 gives 201, 202, 203 and 204, and
// 300000, kTo, 300007 gives eight ids. It needs a number on both sides.
const std::vector<std::uint32_t> kMuvelaEvents = {1,      2,      3,   4,      100,    101,    201,    kTo,
                                                  204,    300,    301, 100000, kTo,    100003, 200000, kTo,
                                                  200005, 300000, kTo, 300007, 400000, 400001};

// The column decides the table fields only; ids and codecs are the same for both families. The ids
// are added to whatever the sets already hold, whereas the two codec assignments replace the
// device class's codecs.
void setFirstGenerationValues(Z8ProductInfo_VideoServer& p, Column column) {
  applyFieldColumn(p, kFamilyValues, column);
  insertIds(p.remoteSearchCaps.set7, kMuvelaSearch);
  insertIds(p.eventCaps.set1, kMuvelaEvents);
  p.videoCodecs.codecs = {VideoCodec(4, false)};
  p.audioCodecs.codecs = {AudioCodec(7)};
}

// Which model values beyond the counts a row has.
enum class LineValues { None, Muvela, Kostrim };

// One model's differences from its family. The order of `counts` is the one setChannelCounts
// expects.
struct ModelRow {
  std::uint32_t code;
  std::array<std::int32_t, 6> counts;  // cameras, audio in/out, alarm in/out, text-in
  LineValues values;
};

// An unset count keeps the family's number: 110001 gets 4 cameras and 4 text-in channels but stays
// at the MUVELA column's 4 audio inputs and 1 alarm output. The 0 for text-in at 111201 and 111202
// is written, not skipped.
const ModelRow kModels[] = {
    {110001, {4, _, _, _, _, 4}, LineValues::Muvela},
    {110002, {4, _, _, _, _, 4}, LineValues::Muvela},
    {111001, {8, _, _, 8, 2, 8}, LineValues::Kostrim},
    {111002, {16, _, _, 16, 2, 16}, LineValues::Kostrim},
    {111201, {8, _, _, 8, 2, 0}, LineValues::None},
    {111202, {16, _, _, 16, 2, 0}, LineValues::None},
    {120001, {8, _, _, _, _, 8}, LineValues::None},
    {120002, {16, _, _, _, _, 16}, LineValues::None},
    {120003, {4, _, _, _, _, 4}, LineValues::None},
    {120004, {8, _, _, _, _, 8}, LineValues::None},
};

// Keeps the mode and its two flags in step, so that switching text-in search off leaves no flag
// set behind.
void setTextInSearch(Z8ProductInfo_VideoServer& p, std::uint8_t value1, bool flags) {
  p.textInSearchCaps.value1 = value1;
  p.textInSearchCaps.flag2 = p.textInSearchCaps.flag3 = flags;
}

// The MUVELA and KOSTRIM models of OEM 280: no text-in, no remote
// configuration, fewer streams.
void setOem280Values(Z8ProductInfo_VideoServer& p) {
  // Clears bits 17 and 18. The caller has already cleared bit 19, so the family's 0xFFFDF, by then
  // 0x7FFDF, ends as 0x1FFDF.
  p.remoteAccessCaps.mask7 &= ~0x60000u;
  // Overrides the count just taken from the model row, such as 16 for 111002; this is why the
  // counts have to be applied first.
  p.deviceCaps.textInCount = 0;
  auto& access = p.remoteAccessableCaps;
  access.flag1 = access.flag2 = access.flag3 = access.flag4 = false;
  p.remoteAccessCaps.value2 = 4;
  // Search and event sets are trimmed together, so that no search is offered for an event id
  // removed below.
  eraseIds(p.remoteSearchCaps.set7, {300, 200005});
  p.remoteClipCopyCaps.flag5 = p.remoteClipCopyCaps.flag6 = false;
  setTextInSearch(p, 0, false);
  eraseIds(p.eventCaps.set1, {300, 301, 200005});
}

// General values come first and OEM changes after them, because the OEM branches switch off some
// of what the lines above switch on. Putting an OEM branch earlier would lose its changes.
void setLineModelValues(Z8ProductInfo_VideoServer& p, LineValues line) {
  const std::uint32_t oem = p.oem;
  // Clears bit 19: 0xFFFDF becomes 0x7FFDF.
  p.remoteAccessCaps.mask7 &= ~0x80000u;
  if (line == LineValues::Muvela) {
    p.remoteAdminCaps.flag4 = true;
    setTextInSearch(p, 2, true);
  }
  // For KOSTRIM models this takes back the true that setKostrimValues wrote.
  p.remoteAccessableCaps.flag14 = false;
  p.remoteClipCopyCaps.flag6 = true;
  if (oem == 280) {
    setOem280Values(p);
    // Takes back the true set above for this line. A KOSTRIM model of the same OEM keeps flag4,
    // which its family setter switched on.
    if (line == LineValues::Muvela) p.remoteAdminCaps.flag4 = false;
  }
  // What follows is for KOSTRIM models only; a MUVELA row is complete here.
  if (line != LineValues::Kostrim) return;
  if (oem == 140) {
    p.remoteClipCopyCaps.flag6 = false;
    p.remoteAccessableCaps.flag12 = true;
    insertIds(p.eventCaps.set1, {1200000000, 1200000001});
  }
  // Adds bits 20 and 21: 0x7FFDF becomes 0x37FFDF.
  if (oem == 480) p.remoteAccessCaps.mask7 |= 0x300000;
  if (oem == 240) p.remoteClipCopyCaps.flag6 = false;
}

// Stored software 1.1.0 shows no third watch mode.
void correctWatch110(Z8ProductInfo_VideoServer& p) {
  if (p.sw == u"1.1.0" && p.remoteWatchCaps.flag3) p.remoteWatchCaps.flag3 = false;
}

}  // namespace

// The OEM number has no effect at this layer; for MUVELA models it counts only in the model step.
void setMuvelaValues(Z8ProductInfo_VideoServer& p, std::uint32_t) { setFirstGenerationValues(p, MUVELA); }

// The single event 200008 is added by itself because the shared list stops at 200005 in that
// range.
void setSiblokValues(Z8ProductInfo_VideoServer& p, std::uint32_t) {
  setFirstGenerationValues(p, SIBLOK);
  p.remoteAdminCaps.set9 = {2};
  p.eventCaps.set1.insert(200008);
}

// Runs on an object that already holds the MUVELA values. Apart from value14, which is 1 for OEM
// 200 and 0 for others, it fills fields that the MUVELA column leaves unset.
void setKostrimValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) {
  p.remoteAccessableCaps.flag14 = true;
  p.remoteAdminCaps.flag4 = true;
  setTextInSearch(p, 2, true);
  p.remoteAdminCaps.value14 = oem == 200 ? 1 : 0;
}

// Undoes each audio value that the MUVELA layer set: codec 7, 4 inputs, 1 output, mode 4 and the
// related flags. It is reached through setRootValues, which only the root constructor calls, so
// WELBOR models built by the full constructor keep their audio.
void switchOffKostrimAudio(Z8ProductInfo_VideoServer& p) {
  p.remoteAccessableCaps.flag8 = false;
  p.audioCodecs.codecs.clear();
  p.deviceCaps.audioInCount = p.deviceCaps.audioOutCount = 0;
  p.remoteAccessCaps.value5 = p.remoteAccessCaps.value6 = 0;
  p.remoteAudioCaps.audioMode = 0;
  p.remoteSearchCaps.flag6 = false;
}

// WELBOR rows are marked None and never reach setLineModelValues, so the clearing of flag14 and of
// mask bit 19 has to be done here. Text-in search goes to 0, in line with the 0 text-in channels
// of both rows.
void setWelborValues(Z8ProductInfo_VideoServer& p, std::uint32_t) {
  p.remoteAccessableCaps.flag14 = false;
  p.remoteAccessCaps.mask7 = 0x7FFDF;
  p.remoteAdminCaps.flag4 = true;
  p.remoteAdminCaps.value8 = 0;
  eraseIds(p.remoteSearchCaps.set7, {203, 300});
  p.remoteClipCopyCaps.flag5 = p.remoteClipCopyCaps.flag6 = false;
  setTextInSearch(p, 0, false);
  eraseIds(p.eventCaps.set1, {203, 204, 300, 301});
}

// A code without a row leaves the family's values as they are. The counts go in before the line
// values, since the OEM 280 branch sets the text-in count back to 0.
void applyMuvelaLineModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode) {
  const auto row = std::find_if(std::begin(kModels), std::end(kModels),
                                [&](const ModelRow& r) { return r.code == modelCode; });
  if (row == std::end(kModels)) return;
  setChannelCounts(p.deviceCaps, row->counts);
  if (row->values != LineValues::None) setLineModelValues(p, row->values);
}

// Derived families read through their parent, so this also runs for KOSTRIM and WELBOR objects;
// the code check makes it do nothing there. 110002 is left as read too.
void correctMuvela(Z8ProductInfo_VideoServer& p) {
  if (p.modelCode() != 110001) return;
  replaceLowestAudioBy7(p, {4, 10});
  correctWatch110(p);
  setAdminDefaults(p);
  setTextInDefault(p, false);
  // Has to come before the fill below: with event 200005 gone, the entry kIfEvent | 200005 is
  // passed over and the search id is not added.
  if (p.oem == 280) p.eventCaps.set1.erase(200005);
  // The two cases exclude each other. An empty set gets the whole list, including 202 and 300004,
  // while a set that was read with ids loses those two.
  if (!fillEmptySearchIds(p, {1, 2, 100, 201, 202, 203, kIfEvent | 300, 300001, 300002, 400000, 3, 100002, 200000,
                              200001, 200003, kIfEvent | 200005, 300003, 300004}))
    eraseSearch202And300004(p);
}

void correctKostrim(Z8ProductInfo_VideoServer& p) {
  const std::uint32_t code = p.modelCode();
  if (code != 111001 && code != 111002) return;
  replaceLowestAudioBy7(p, {4, 10});
  auto& counts = p.deviceCaps;
  // 1 is the MUVELA family value; the rows of both KOSTRIM models say 2.
  if (counts.alarmOutCount == 1) counts.alarmOutCount = 2;
  if (p.sw == u"1.1.0") {
    correctWatch110(p);
    // Brings the stored count to the 16 of this model's row; 111001 really has 8 and is not
    // touched.
    if (code == 111002 && counts.alarmInCount == 8) counts.alarmInCount = 16;
    if (p.oem == 240) {
      if (p.remoteAccessableCaps.flag3) p.remoteAccessableCaps.flag3 = false;
      if (p.remoteAccessableCaps.flag4) p.remoteAccessableCaps.flag4 = false;
    }
    // Done before the fill for the same reason as in correctMuvela: the fill asks the event set
    // about 200005.
    if (p.oem == 240 || p.oem == 280 || p.oem == 140) p.eventCaps.set1.erase(200005);
  }
  setAdminDefaults(p);
  setTextInDefault(p, false);
  // A filled set is final, as its list has neither 202 nor 300004. The removals below are for sets
  // that came with ids.
  if (fillEmptySearchIds(p, {1, 2, 100, 201, 203, kIfEvent | 300, 300001, 300002, 400000, 3, 100002, 200000, 200001,
                             200003, kIfEvent | 200005, 300003}))
    return;
  // Builds before this one could not search by the id 202.
  if (p.build.text() < std::u16string(u"KSM8264")) p.remoteSearchCaps.set7.erase(202);
  // Removed whatever the build. The removal of 202 above depends on a text comparison, character
  // by character: KSM8263 loses the id, KSM8264 keeps it.
  p.remoteSearchCaps.set7.erase(300004);
}

// Text-in search is not defaulted here, so the 0 from setWelborValues can stand. The list has no
// kIfEvent entries, so the event set plays no part in the fill.
void correctWelbor(Z8ProductInfo_VideoServer& p) {
  const std::uint32_t code = p.modelCode();
  if (code != 111201 && code != 111202) return;
  if (!fillEmptySearchIds(p, {1, 2, 100, 201, 202, 300001, 300002, 400000, 3, 100002, 200000, 200001, 200003,
                              200005, 300003, 300004}))
    eraseSearch202And300004(p);
  // Codec 4 is not in the list, so a stored set whose lowest codec is 4 stays as it is, unlike in
  // the other three families.
  replaceLowestAudioBy7(p, {10});
}

// The upper bound leaves 120004 as read, although it has a row in kModels.
void correctSiblok(Z8ProductInfo_VideoServer& p) {
  const std::uint32_t code = p.modelCode();
  if (code < 120001 || code > 120003) return;
  replaceLowestAudioBy7(p, {4, 10});
  correctWatch110(p);
  // 4 becomes the 2 of the SIBLOK column; any other stored count is kept.
  if (p.deviceCaps.audioInCount == 4) p.deviceCaps.audioInCount = 2;
  setAdminDefaults(p);
  setTextInDefault(p, false);
  // Here 300 and 200005 are added without asking the event set, and 202 and 300004 are not in the
  // list.
  if (!fillEmptySearchIds(p, {1, 2, 100, 201, 203, 300, 300001, 300002, 400000, 3, 100002, 200000, 200001, 200003,
                              200005, 300003}))
    eraseSearch202And300004(p);
}

}  // namespace Orno
