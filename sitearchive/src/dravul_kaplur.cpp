/*
 * Builds the capability values of two recorder families in layers. A model constructor appends its
 * code to modelCodes, copies the family defaults onto the object with applyFamilyValues and then
 * adjusts what depends on the OEM code or the audio switch. The static applyModelValues lays the
 * per-model differences on top, from a camera table for DRAVUL and a change table for KAPLUR, so
 * it has to run after the defaults. KAPLUR also has correct(), which tests single fields of a
 * filled object and replaces particular values, keeping in step with the same change table.
 */
#include "dravul_kaplur.h"

#include <algorithm>
#include <iterator>

#include "muvela.h"

namespace Orno {
namespace {

// clang-format off
const Z8FamilyValues kDravulValues = {
    .accessable = "11111110011001",
    .basic = {true, true},
    .video = {{1, false}, {4, false}},
    .audio = {4, 1},
    .access = {2, 10, 2, 0, 10, 1},
    .ptz = true,
    .audioMode = 4,
    .admin = {1, 2, 1, 1, 1, 0, 0, 0},
    .watch = {0, 1, 0, 1, 0, 0, 0, 0},
    .record = "000",
    .search = {2, 1, 2, 1, 1, 1},
    .searchIds = {1, 2, 3, 100, 104, 105, 201, 202, 203, 205, 206, 300, 100002, 200000, 200001, 200003, 300001,
                  300002, 300003, 300004, 400000, 500000, 500001},
    .clip = {2, 1, 1, 1, 1, 1, 1, 0, 0},
    .archive = 1,
    .events = {1, 2, 3, 4, 100, 101, 104, 105, 200, 201, 202, 203, 204, 205, 206, 300, 301, 100000, 100001,
               100002, 100003, 200000, 200001, 200002, 200003, 200004, 200007, 300000, 300001, 300002, 300003,
               300004, 400000, 400001, 500000, 500001},
    .textIn = {2, 0, 0},
    .recordDb = 3,
};

// The network cameras of each DRAVUL model.
const std::pair<std::uint32_t, std::uint8_t> kDravulCameras[] = {
    {240001, 16}, {240002, 32}, {240003, 16}, {240004, 32},
    {240005, 16}, {240006, 32}, {240007, 16}, {240008, 32},
};

const Z8FamilyValues kKaplurValues = {
    .accessable = "11001111011000",
    .basic = {true, false},
    .video = {{3, true}},
    .audio = {1},
    .access = {2, 10, 2, 0, 1, 1},
    .ptz = true,
    .audioMode = 4,
    .admin = {1, 2, 1, 0, 0, 0, 0, 0},
    .watch = {0, 0, 0, 1, 1, 0, 0, 0},
    .record = "000",
    .search = {2, 0, 2, 0, 1, 1},
    .searchIds = {1, 2, 3, 100, 201, 202, 300, 100002, 200000, 200001, 200003, 300001, 300002, 300003, 300004,
                  400000},
    .clip = {2, 1, 1, 1, 1, 0, 1, 0, 0},
    .archive = 1,
    .events = {1, 2, 3, 4, 100, 101, 201, 202, 300, 301, 100000, 100001, 100002, 100003, 200000, 200001, 200002,
               200003, 200004, 300000, 300001, 300002, 300003, 300004, 400000, 400001},
    .textIn = {0, 0, 0},
    .recordDb = kKeep,
};

// Every KAPLUR model sets TextInSearchCaps flag2 and flag3 to false (with
// textIn).
const Z8ModelTable kKaplurModels = {
    {.models = {{60001, {4, 4, 1, 4, 1, 4}}, {60010, {4, 4, 1, 4, 1, 4}}, {60011, {4, 4, 1, 4, 1, 4}}},
     .textIn = 2},
    // The access values of 60002 depend on the OEM code (see applyModelValues).
    {.models = {{60002, {4, 0, 0, 4, 1, 0}}},
     .videoAdd = 4, .adminFlag1 = 0, .searchValue3 = 1, .searchRemove = {300, 300001, 300002, 300003, 300004},
     .clipFlag5 = 0, .textIn = 0, .eventRemove = {300, 301, 300001, 300002, 300003, 300004}},
    {.models = {{60003, {16, 4, 1, 16, 1, 10}}, {60004, {8, 4, 1, 8, 1, 8}}},
     .videoAdd = 4, .textIn = 2},
    {.models = {{60005, {16, 0, 0, 16, 1, 10}}, {60006, {8, 0, 0, 8, 1, 8}}},
     .videoAdd = 4, .adminFlag1 = 0, .textIn = 2},
    {.models = {{60007, {16, 4, 1, 16, 1, 0}}, {60008, {8, 4, 1, 8, 1, 0}}, {60009, {4, 4, 1, 4, 1, 0}}},
     .adminFlag1 = 0, .searchRemove = {300, 300001, 300002}, .clipFlag5 = 0, .textIn = 0,
     .eventRemove = {300, 301, 300001, 300002}},
    {.models = {{60012, {16, 4, 1, 16, 1, 10}}, {60013, {8, 4, 1, 8, 1, 8}}, {60016, {4, 4, 1, 4, 1, 4}}},
     .adminFlag1 = 0, .searchRemove = {300001, 300002}, .textIn = 2, .eventRemove = {300001, 300002}},
};
// clang-format on

template <std::size_t N>
bool among(std::uint32_t code, const std::uint32_t (&codes)[N]) {
  // The array length is deduced from the argument, so lists of different lengths need no count or
  // end marker.
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

}  // namespace

// ---- DRAVUL -------------------------------------------------------------------

// The root object is a plain hybrid recorder.
Z8ProductInfo_DRAVUL::Z8ProductInfo_DRAVUL(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_NVR(kRootCode, oem, name) {}

// The channel counts are not set here but in applyModelValues. The OEM changes follow
// applyFamilyValues because that call rewrites flag1 to flag14 and would undo them.
Z8ProductInfo_DRAVUL::Z8ProductInfo_DRAVUL(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_NVR(kRootCode, oem, name) {
  // The code goes behind anything the base constructor stored, so the chain ends with the most
  // specific code, the end where createFromCatalogue starts.
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kDravulValues);
  auto& access = remoteAccessableCaps;
  // applyFamilyValues does not write value16, so for other OEM codes it stays as the base class
  // left it.
  if (oem == 3 || oem == 22) access.value16 = 1;
  // The family string has flag11 on and flag12 off; OEM 140 gets exactly the reverse.
  if (oem == 140) {
    access.flag11 = false;
    access.flag12 = true;
  }
  // From here on the fields have no place in Z8FamilyValues, so a change to kDravulValues does not
  // reach them.
  basicInfo.value3 = 2;
  hybridRelayCaps.relays = {0, 1};
  // The two masks differ in 0x300000, so OEM 480 has bits 20 and 21 set in addition.
  remoteAccessCaps.mask7 = oem == 480 ? 0x3e3fdf : 0xe3fdf;
  remoteAdminCaps.set9.clear();
  remoteAdminCaps.flag10 = false;
  remoteAdminCaps.value11 = 0;
  eventCaps.value2 = 1;
}

Z8ProductInfo_DRAVUL::~Z8ProductInfo_DRAVUL() = default;

// N network cameras: the device counts are the cameras plus the recorder's
// own 1 audio input, 2 audio outputs, 4 alarm inputs and 1 alarm output.
void Z8ProductInfo_DRAVUL::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) {
  // A code without a camera row, such as the root code, leaves the product untouched.
  const auto row = std::find_if(std::begin(kDravulCameras), std::end(kDravulCameras),
                                [&](const auto& r) { return r.first == code; });
  if (row == std::end(kDravulCameras)) return;
  const int n = row->second;
  // For 240001, n is 16 and the counts become 16, 17, 18, 20, 17 and 16. They must agree with the
  // split below: 20 alarm inputs here are 16 from cameras plus the 4 in alarmInCount.
  setChannelCounts(p.deviceCaps, {n, n + 1, n + 2, n + 4, n + 1, n});
  // The cast is unchecked, so a caller passing one of the DRAVUL codes must also pass a DRAVUL
  // object.
  auto& h = static_cast<Z8ProductInfo_DRAVUL&>(p).hybridDeviceCaps;
  h.flag11 = false;
  h.localCameraCount = 0;
  h.networkCameraCount = h.value4 = h.value8 = h.value9 = h.value10 = static_cast<std::uint8_t>(n);
  h.alarmInCount = 4;
  h.alarmOutCount = 1;
  h.audioInCount = 1;
  h.audioOutCount = 2;
}

// ---- KAPLUR -------------------------------------------------------------------

Z8ProductInfo_KAPLUR::Z8ProductInfo_KAPLUR(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}

// The family defaults come first and the audio step second, since the defaults also write the
// access flags and the audio codecs.
Z8ProductInfo_KAPLUR::Z8ProductInfo_KAPLUR(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name,
                                           bool withAudio)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kKaplurValues);
  if (withAudio) {
    setChannelCounts(deviceCaps, {kKeep, 4, 1, kKeep, kKeep, kKeep});
  } else {
    switchOffKostrimAudio(*this);  // the same switch as KOSTRIM's
  }
}

// The three codes excluded here are the ones whose kKaplurModels rows have 0 as second and third
// count. A new model without audio has to be entered in both places.
Z8ProductInfo_KAPLUR::Z8ProductInfo_KAPLUR(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_KAPLUR(modelCode, oem, name, !(modelCode == 60002 || modelCode == 60005 || modelCode == 60006)) {}

void Z8ProductInfo_KAPLUR::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) {
  // The result is ignored: a code without a row, such as 60014, simply keeps the family values.
  applyModelTable(p, code, kKaplurModels);
  if (code != 60002) return;
  auto& r = p.remoteAccessCaps;
  // These values replace the 2, 10, 2 of the family defaults, so p.oem must already be set. OEM 22
  // ends with 1, 3, 1, OEM 110 with 2, 1, 1 and an unlisted OEM with 2, 2, 2.
  if (p.oem == 3 || p.oem == 22 || p.oem == 130 || p.oem == 200) {
    r.value1 = 1, r.value2 = 3, r.value3 = 1;
  } else if (p.oem == 110) {
    r.value1 = 2, r.value2 = 1, r.value3 = 1;
  } else {
    r.value1 = 2, r.value2 = 2, r.value3 = 2;
  }
}

void Z8ProductInfo_KAPLUR::correct() {
  auto& d = deviceCaps;
  // Each row of kKaplurModels has one alarm output. Only 0 and 2 are replaced; a count of 4, for
  // example, would stay.
  if (d.alarmOutCount == 0 || d.alarmOutCount == 2) d.alarmOutCount = 1;
  const std::uint32_t code = modelCode();
  // Both counts must be 0 before the table's 4 and 1 are put back. A product with 4 inputs and 0
  // outputs is left alone, and so is one with flag8 off.
  if ((code == 60003 || code == 60004) && remoteAccessableCaps.flag8 && d.audioInCount == 0 &&
      d.audioOutCount == 0) {
    d.audioInCount = 4;
    d.audioOutCount = 1;
  }
  if (code >= 60001 && code <= 60016) {
    // Within the range tested above, these are the codes that no row gives adminFlag1 = 0. Adding
    // a code that has such a row would switch on a flag the table switches off.
    static constexpr std::uint32_t kAdminRepaired[] = {60001, 60003, 60004, 60010, 60011, 60014, 60015};
    // These are the codes whose rows have textIn = 2, so this list has to follow the table as
    // well.
    static constexpr std::uint32_t kTextInRepaired[] = {60001, 60003, 60004, 60005, 60006,
                                                        60010, 60011, 60012, 60013, 60016};
    auto& admin = remoteAdminCaps;
    if (among(code, kAdminRepaired) && !admin.flag1) admin.flag1 = true;
    if (admin.value2 == 0) admin.value2 = 2;
    if (!admin.flag3) admin.flag3 = true;
    if (among(code, kTextInRepaired)) setTextInDefault(*this, false);
    // The ids are the same 16 as in kKaplurValues.searchIds. Those marked with kIfEvent are the
    // five that some model row removes from both the search and the event ids.
    fillEmptySearchIds(*this, {1, 2, 100, 201, 202, 300 | kIfEvent, 300001 | kIfEvent, 300002 | kIfEvent, 400000, 3,
                               100002, 200000, 200001, 200003, 300003 | kIfEvent, 300004 | kIfEvent});
  }
  // The family default is 2 and the table row of 60002 lowers it to 1; this keeps the same rule
  // for a value of 2 found later.
  if (code == 60002 && remoteSearchCaps.value3 == 2) remoteSearchCaps.value3 = 1;
}

// The second argument is the direct base class, so it has to change along with the class
// declaration.
ORNO_CORRECTED_READS(Z8ProductInfo_KAPLUR, Z8ProductInfo_DVR)

}  // namespace Orno
