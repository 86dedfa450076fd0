/*
 * Gives the RUMPEK recorders and the five families derived from them their capability values. A
 * value passes through three stages: the constructors lay down the family values, parent before
 * child; a model table adjusts them by model code; and correct() mends particular values after a
 * read. All stages write the same capability members and a later one overwrites an earlier one, so
 * their order decides the result. A derived object also runs its parents' corrections, which is
 * why those meant for one family check the model code first.
 */
#include "rumpek.h"

namespace Orno {
namespace {

// clang-format off
const Z8FamilyValues kRumpekValues = {
    .accessable = "11111111011000",
    .basic = {true, false},
    .video = {{4, false}},
    .audio = {5},
    .access = {2, 10, 2, 0, 1, 1},
    .ptz = true,
    .audioMode = 4,
    .admin = {1, 2, 1, 1, 0, 0, 0, 0},
    .watch = {0, 0, 0, 1, 0, 0, 0, 0},
    .record = "000",
    .search = {2, 0, 2, 0, 1, 1},
    .searchIds = {1, 2, 3, 100, 201, 202, 203, 300, 100002, 200000, 200001, 200003, 200005, 300001, 300002,
                  300003, 400000},
    .clip = {2, 1, 1, 1, 1, 0, 1, 0, 0},
    .archive = 2,
    .events = {1, 2, 3, 4, 100, 101, 201, 202, 203, 204, 300, 301, 100000, 100001, 100002, 100003, 200000,
               200001, 200002, 200003, 200004, 200005, 300000, 300001, 300002, 300003, 300004, 300005, 300006,
               300007, 400000, 400001},
    .textIn = {0, 0, 0},
    .recordDb = kKeep,
};

// Models with equal values share a row, as 90001 and 90003 do. The mask of 90002, 0xfddf, is the
// 0x1ffdf of the first row without the bits 0x10200. Its searchRemove names the same four ids that
// correct() leaves out when it fills an empty set for 90002, so the two lists must change
// together.
const Z8ModelTable kRumpekModels = {
    {.models = {{90001, {4, 4, 1, 4, 1, 4}}, {90003, {4, 4, 1, 4, 1, 4}}},
     .accessFlag8 = 0, .accessValue5 = 10, .mask7 = 0x1ffdf, .watchFlag2 = 1, .clipFlag6 = 1, .textIn = 2},
    {.models = {{90002, {4, 0, 0, 4, 1, 0}}},
     .accessFlag8 = 0, .audio = Z8Ids{}, .accessValue2 = 2, .accessValue5 = 0, .accessValue6 = 0, .mask7 = 0xfddf,
     .audioMode = 0, .searchValue3 = 1, .searchFlag6 = 0, .searchRemove = {203, 300, 300001, 300002},
     .clipFlag5 = 0, .clipFlag6 = 1, .textIn = 0, .eventRemove = {203, 204, 300, 301, 300001, 300002}},
};

// No search ids appear here because the BELOSK constructor sets them itself. OEM 360 in
// value15Oems has its counterpart in correct(), which puts value15 back to 1 for that OEM when a
// read leaves it 0.
const Z8ModelTable kBeloskModels = {
    {.models = {{92001, {4, 0, 0, 0, 0, kKeep}}, {92002, {4, 0, 0, 0, 0, kKeep}}},
     .accessFlag8 = 0, .value15Oems = {360}, .value16Oems = {360, 3, 22}, .audio = Z8Ids{}, .accessValue2 = 3,
     .accessValue5 = 0, .accessValue6 = 0, .mask7 = 0x3c5f, .ptz = 0, .audioMode = 0, .adminFlag1 = 0,
     .searchValue3 = 1, .searchFlag6 = 0, .clipFlag5 = 0, .textIn = 0,
     .eventRemove = {1, 2, 3, 4, 203, 204, 300, 301, 300001, 300002, 300003, 300004}},
};

// The nine ids of searchAdd are the ones the BELOSK constructor has already stored. The target is
// a std::set, so adding them again changes nothing.
const Z8ModelTable kMurdakModels = {
    {.models = {{92101, {4, 4, 1, 0, 0, kKeep}}},
     .accessFlag8 = 0, .value15Oems = {360, 240}, .value16Oems = {360, 240}, .audio = Z8Ids{5},
     .accessValue2 = 10, .accessValue5 = 1, .accessValue6 = 1, .mask7 = 0x3c5f, .ptz = 0, .audioMode = 4,
     .adminFlag1 = 0, .watchFlag2 = 1, .searchValue3 = 2, .searchFlag6 = 1,
     .searchAdd = {100, 201, 202, 100002, 200000, 200001, 200003, 200005, 400000}, .clipFlag5 = 0, .textIn = 0,
     .eventRemove = {1, 2, 3, 4, 203, 204, 300, 301, 300001, 300002, 300003, 300004}},
};

// No row gives a whole mask7: the constructor picks it by OEM, and a fixed number here would lose
// that choice. The rows of 93003, 93006 and 93007 name the bits 0x10200 in maskClear instead;
// 0x7ffdf without them is 0x6fddf.
const Z8ModelTable kFimbroModels = {
    {.models = {{93001, {4, 4, 1, 4, 1, 0}}, {93002, {8, 8, 1, 8, 1, 0}}},
     .accessFlag8 = 0, .value15Oems = {kAnyOem}, .value16Oems = {kAnyOem}, .accessValue5 = 10, .watchFlag2 = 1,
     .searchRemove = {203, 300}, .clipFlag5 = 0, .clipFlag6 = 1, .textIn = 0, .eventRemove = {203, 204, 300, 301}},
    {.models = {{93003, {4, 1, 1, 4, 1, 0}}},
     .accessFlag8 = 0, .accessValue5 = 10, .maskClear = 0x10200, .watchFlag2 = 1, .searchRemove = {203, 300},
     .clipFlag5 = 0, .clipFlag6 = 1, .textIn = 0, .eventRemove = {203, 204, 300, 301}},
    // M07 searches by method 2 for OEM 200 (see applyModelValues).
    {.models = {{93006, {4, 1, 1, 4, 1, 0}}, {93007, {4, 1, 1, 4, 1, 0}}},
     .accessFlag8 = 0, .accessValue5 = 10, .maskClear = 0x10200, .watchFlag2 = 1, .searchValue3 = 1,
     .searchRemove = {203, 300}, .clipFlag5 = 0, .textIn = 0, .eventRemove = {203, 204, 300, 301}},
    {.models = {{93004, {4, 4, 1, 4, 1, 4}}, {93005, {8, 4, 1, 8, 1, 8}}},
     .accessFlag8 = 0, .value15Oems = {360, 440}, .value16Oems = {360, 3, 22}, .accessValue5 = 10, .watchFlag2 = 1,
     .searchAdd = {303}, .clipFlag6 = 1, .textIn = 2, .eventAdd = {303, 304}},
};

// Serves both the constructor and the fill in correct(), so a new object and a refilled one hold
// the same 21 ids. Against the 17 search ids of kRumpekValues it lacks 300003 and has five more:
// 300008, 300009 and the three from 1210000000 on.
const Z8Ids kPrevanSearchIds = {1,      2,      3,      100,    201,    202,        203,        300,
                                100002, 200000, 200001, 200003, 200005, 300001,     300002,     300008,
                                300009, 400000, 1210000000, 1210000001, 1210000002};

// The five ids in eventAdd are the five that kPrevanSearchIds has beyond the RUMPEK search ids,
// which keeps events and search in step.
const Z8ModelTable kPrevanModels = {
    {.models = {{91001, {4, 1, 1, 4, 1, 4}}, {91002, {4, 1, 1, 4, 1, 4}}},
     .accessFlag8 = 0, .accessValue5 = 10, .watchFlag2 = 1, .textIn = 2,
     .eventAdd = {300008, 300009, 1210000000, 1210000001, 1210000002}, .eventRemove = {300003, 300004}},
};

// The mask is PREVAN's 0x1ffdf without the bits 0x8100. The same number stands in correct() and
// must change with this one. Events 203 and 204 are not listed because the constructor erases
// them.
const Z8ModelTable kDeksulModels = {
    {.models = {{91101, {4, 1, 1, 0, 0, 4}}},
     .mask7 = 0x17edf, .textIn = 2, .eventAdd = {300008, 300009, 1210000000, 1210000001, 1210000002},
     .eventRemove = {1, 2, 3, 4, 300003, 300004}},
};
// clang-format on

void fillIfEmpty(std::set<std::uint32_t>& ids, const Z8Ids& fill) {
  // One stored id is enough to keep the set as it is; the fill replaces a missing set and never
  // completes a partial one.
  if (ids.empty()) ids.insert(fill.begin(), fill.end());
}

}  // namespace

// ---- RUMPEK -----------------------------------------------------------------

Z8ProductInfo_RUMPEK::Z8ProductInfo_RUMPEK(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}

// Also runs as the base of every derived family, which passes its own root code as modelCode. A
// MURDAK 92101 therefore appends 92000 here, then 92100 in BELOSK and 92101 in MURDAK, and its own
// code ends up last.
Z8ProductInfo_RUMPEK::Z8ProductInfo_RUMPEK(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kRumpekValues);
  // A derived family arrives with its root code, such as 92000, and so gets true; only 90002
  // itself gets false.
  remoteAdminCaps.flag1 = modelCode != 90002;
  // FIMBRO, PREVAN and DEKSUL overwrite this in their constructors, so the OEM rule lasts only for
  // RUMPEK, BELOSK and MURDAK.
  remoteAdminCaps.value14 = oem == 200 ? 1 : 0;
}

void Z8ProductInfo_RUMPEK::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kRumpekModels); }

void Z8ProductInfo_RUMPEK::correct() {
  // Stands before the code check on purpose of reach: reads of the derived families come through
  // here too and need this step, while the rest is for 90001 to 90003 only.
  replaceLowestAudioCodec(*this, 1, 5);
  const std::uint32_t code = modelCode();
  if (code < 90001 || code > 90003) return;
  if (code != 90003) {
    setAdminDefaults(*this);
    setTextInDefault(*this, false);
  }
  // An empty id set is filled; otherwise a stored set loses 300004. The
  // removal is the alternative to the fill, not a step after it: the filled
  // set keeps 300004 (eighteen ids for 90001, fourteen for 90002).
  auto& ids = remoteSearchCaps.set7;
  if (ids.empty()) {
    insertIds(ids, {1, 2, 100, 201, 202});
    // 90002 does not have these four ids; its model row removes them as well.
    if (code != 90002) insertIds(ids, {203, 300, 300001, 300002});
    insertIds(ids, {400000, 3, 100002, 200000, 200001, 200003, 200005, 300003, 300004});
  } else {
    ids.erase(300004);
  }
  repairAccessMask(*this, 0x1ffdf);
}

ORNO_CORRECTED_READS(Z8ProductInfo_RUMPEK, Z8ProductInfo_DVR)

// ---- BELOSK and MURDAK --------------------------------------------------------

Z8ProductInfo_BELOSK::Z8ProductInfo_BELOSK(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RUMPEK(kRootCode, oem, name) {}

Z8ProductInfo_BELOSK::Z8ProductInfo_BELOSK(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RUMPEK(kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  // Assigns instead of inserting, so the ids that the RUMPEK constructor stored are dropped.
  remoteSearchCaps.set7 = {100, 201, 202, 400000, 100002, 200000, 200001, 200003, 200005};
  remoteArchiveCaps.value1 = 1;
}

void Z8ProductInfo_BELOSK::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kBeloskModels); }

void Z8ProductInfo_BELOSK::correct() {
  const std::uint32_t code = modelCode();
  if (code == 92001) {
    // An exact comparison: a version such as 1.0.1 skips this block.
    if (sw == u"1.0.0") {
      auto& a = remoteAccessableCaps;
      a.flag5 = a.flag6 = a.flag7 = true;
      // Only a zero is replaced, by the 3 that the model table also gives; any other value that
      // was read stays.
      if (remoteAccessCaps.value2 == 0) remoteAccessCaps.value2 = 3;
    }
    // The fill of an empty id set does not depend on the version.
    fillEmptySearchIds(*this, {100, 201, 202, 400000, 100002, 200000, 200001, 200003, 200005});
  }
  if ((code == 92001 || code == 92002) && oem == 360 && remoteAccessableCaps.value15 == 0)
    remoteAccessableCaps.value15 = 1;
}

ORNO_CORRECTED_READS(Z8ProductInfo_BELOSK, Z8ProductInfo_RUMPEK)

Z8ProductInfo_MURDAK::Z8ProductInfo_MURDAK(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_BELOSK(kRootCode, oem, name) {}

Z8ProductInfo_MURDAK::Z8ProductInfo_MURDAK(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_BELOSK(kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
}

void Z8ProductInfo_MURDAK::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kMurdakModels); }

void Z8ProductInfo_MURDAK::correct() {
  // The parent's corrections have run by now, but BELOSK's check for 92001 and 92002, so 92101
  // needs its own OEM step.
  if (modelCode() != 92101 || (oem != 360 && oem != 240)) return;
  auto& a = remoteAccessableCaps;
  if (a.value15 == 0) a.value15 = 1;
  if (a.value16 == 0) a.value16 = 1;
}

// The second argument has to be the direct parent. With RUMPEK here, the BELOSK reads would drop
// out of the chain.
ORNO_CORRECTED_READS(Z8ProductInfo_MURDAK, Z8ProductInfo_BELOSK)

// ---- FIMBRO -----------------------------------------------------------------

Z8ProductInfo_FIMBRO::Z8ProductInfo_FIMBRO(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RUMPEK(kRootCode, oem, name) {}

Z8ProductInfo_FIMBRO::Z8ProductInfo_FIMBRO(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RUMPEK(kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  // The OEM 480 mask is 0x7ffdf with the bits 0x300000 added.
  remoteAccessCaps.mask7 = oem == 480 ? 0x37ffdf : 0x7ffdf;
  remoteAdminCaps.flag5 = true;
  remoteAdminCaps.value14 = 0;
  // The family search ids contain 300003 but not 300004, so 16 of 17 remain; the family events
  // contain both.
  eraseIds(remoteSearchCaps.set7, {300003, 300004});
  eraseIds(eventCaps.set1, {300003, 300004});
}

void Z8ProductInfo_FIMBRO::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) {
  applyModelTable(p, code, kFimbroModels);
  // Has to follow the table, whose row for 93007 sets this value to 1 for every OEM.
  if (code == 93007 && p.oem == 200) p.remoteSearchCaps.value3 = 2;
}

void Z8ProductInfo_FIMBRO::correct() {
  const std::uint32_t code = modelCode();
  // 93006 and 93007 lie outside the range and get only the audio codec step of the RUMPEK
  // correction.
  if (code < 93001 || code > 93005) return;
  if (sw == u"1.0.0" && remoteWatchCaps.flag3) remoteWatchCaps.flag3 = false;
  setAdminDefaults(*this);
  setTextInDefault(*this, false);
  // One list serves both kinds of model. Ids 203 and 300 carry the kIfEvent mark because the rows
  // of 93001 to 93003 remove them from search and events, while 93004 and 93005 keep them.
  fillEmptySearchIds(*this, {1, 2, 100, 201, 202, 203 | kIfEvent, 300 | kIfEvent, 300001, 300002, 400000, 3, 100002,
                             200000, 200001, 200003, 200005});
  if ((code == 93004 || code == 93005) && oem == 360 && remoteAccessableCaps.value15 == 0)
    remoteAccessableCaps.value15 = 1;
}

ORNO_CORRECTED_READS(Z8ProductInfo_FIMBRO, Z8ProductInfo_RUMPEK)

// ---- PREVAN and DEKSUL --------------------------------------------------------

Z8ProductInfo_PREVAN::Z8ProductInfo_PREVAN(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RUMPEK(kRootCode, oem, name) {}

Z8ProductInfo_PREVAN::Z8ProductInfo_PREVAN(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RUMPEK(kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  remoteSearchCaps.set7 = std::set<std::uint32_t>(kPrevanSearchIds.begin(), kPrevanSearchIds.end());
  remoteAccessCaps.mask7 = 0x1ffdf;
  remoteAdminCaps.value14 = 0;
  remoteArchiveCaps.value1 = 1;
}

void Z8ProductInfo_PREVAN::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kPrevanModels); }

void Z8ProductInfo_PREVAN::correct() {
  const std::uint32_t code = modelCode();
  // Keeps DEKSUL out: its 91101 runs this too, and the fill below would bring back ids 1, 2, 3 and
  // 203, which its constructor erases.
  if (code != 91001 && code != 91002) return;
  setAdminDefaults(*this);
  setTextInDefault(*this, false);
  // The model row removes these two events already, but a read comes later and may store them
  // again.
  if (oem == 200) eraseIds(eventCaps.set1, {300003, 300004});
  fillIfEmpty(remoteSearchCaps.set7, kPrevanSearchIds);
  repairAccessMask(*this, 0x1ffdf);
}

ORNO_CORRECTED_READS(Z8ProductInfo_PREVAN, Z8ProductInfo_RUMPEK)

Z8ProductInfo_DEKSUL::Z8ProductInfo_DEKSUL(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_PREVAN(kRootCode, oem, name) {}

Z8ProductInfo_DEKSUL::Z8ProductInfo_DEKSUL(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_PREVAN(kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  // Leaves 17 of the 21 ids that the PREVAN constructor has just assigned, so this must come after
  // it.
  eraseIds(remoteSearchCaps.set7, {1, 2, 3, 203});
  remoteAdminCaps.value14 = 1;
  eraseIds(eventCaps.set1, {203, 204});
}

void Z8ProductInfo_DEKSUL::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kDeksulModels); }

void Z8ProductInfo_DEKSUL::correct() {
  if (modelCode() == 91101) repairAccessMask(*this, 0x17edf);
}

ORNO_CORRECTED_READS(Z8ProductInfo_DEKSUL, Z8ProductInfo_PREVAN)

}  // namespace Orno
