/*
 * Fills the capability records of three product families from constant tables. A family
 * constructor appends the model code and copies the family row into the product; TARVUX and FRUNEL
 * then set channel counts. The model hook runs afterwards and overlays the matching model row, so
 * a value named there wins over the family's. When a GALBRO or FRUNEL product is read from an
 * archive or stream, correct() runs last and fills gaps in the stored values. The public
 * constructors stop at the base class defaults.
 */
#include "galbro_tarvux.h"

namespace Orno {
namespace {

// clang-format off
const Z8FamilyValues kGalbroValues = {
    .accessable = "11001100111000",
    .basic = {true, false},
    .video = {{1, false}, {3, true}, {4, true}},
    .audio = {1},
    .access = {3, 20, 0, 1, 0, 0},
    .ptz = true,
    .audioMode = 0,
    .admin = {0, 2, 0, 1, 0, 0, 0, 0},
    .watch = {1, 0, 1, 1, 0, 0, 1, 1},
    .record = "111",
    .search = {0, 1, 0, 0, 0, 0},
    .searchIds = {},
    .clip = {0, 0, 0, 0, 0, 0, 0, 0, 0},
    .archive = 0,
    .events = {100, 101, 203, 204, 300000},
    .textIn = {0, 0, 0},
    .recordDb = kKeep,
};

// Fields a row leaves out keep the family value. For 20005 the family's video codecs 1, 3 and 4
// become 1 and 4, and its events lose 203 and 204 while 100, 101 and 300000 stay beside the added
// ones. In the row of 20004 the zeros for the access fields and the audio mode repeat the family
// values, while ptz really is switched off.
const Z8ModelTable kGalbroModels = {
    {.models = {{20001, {1, 1, 1, 1, 1, 0}}},
     .accessFlag3 = 1, .accessFlag4 = 1, .accessFlag8 = 1, .accessFlag13 = 1, .accessValue5 = 1, .accessValue6 = 1,
     .audioMode = 4, .recordDb = 0, .eventAdd = {1, 2, 3, 4, 201, 202}},
    {.models = {{20002, {4, 1, 1, 4, 1, 0}}},
     .accessFlag8 = 1, .accessValue5 = 1, .accessValue6 = 1, .audioMode = 4, .recordDb = 0,
     .eventAdd = {1, 2, 3, 4, 201, 202}},
    {.models = {{20003, {1, 1, 1, 0, 0, 0}}},
     .accessFlag8 = 1, .accessValue5 = 1, .accessValue6 = 1, .ptz = 0, .audioMode = 4, .recordDb = 0},
    {.models = {{20004, {1, 0, 0, 0, 0, 0}}},
     .accessFlag8 = 0, .accessValue5 = 0, .accessValue6 = 0, .ptz = 0, .audioMode = 0, .recordDb = 0},
    {.models = {{20005, {1, 1, 1, 1, 1, 0}}},
     .accessFlag3 = 1, .accessFlag4 = 1, .accessFlag7 = 1, .accessFlag8 = 0, .accessFlag13 = 1, .videoRemove = 3,
     .audio = Z8Ids{4, 5}, .accessValue3 = 1, .accessValue5 = 20, .accessValue6 = 1, .audioMode = 4,
     .adminFlag3 = 1, .adminFlag5 = 1, .adminFlag6 = 1, .adminValue7 = 1, .adminValue12 = 2,
     .watchFlag2 = 1, .watchValue4 = 3, .watchFlag6 = 1, .watchValue8 = 2,
     .searchValue1 = 2, .searchValue3 = 2, .searchFlag6 = 1,
     .searchIds = Z8Ids{1, 2, 100, 104, 105, 201, 202, 205, 206, 500000, 500001},
     .clipValue1 = 2, .clipFlag2 = 1, .clipFlag3 = 1, .clipFlag4 = 1, .clipFlag7 = 1, .recordDb = 2,
     .eventAdd = {1, 2, 3, 4, 104, 105, 201, 202, 205, 206, 200006, 200007, 500000, 500001},
     .eventRemove = {203, 204}},
};

// The flag string is read by position: here it turns on flags 5 to 8, 10 and 11. The model hook of
// this family adds nothing, so a constructed model keeps these values.
const Z8FamilyValues kTarvuxValues = {
    .accessable = "00001111011000",
    .basic = {true, false},
    .video = {{3, false}},
    .audio = {1},
    .access = {2, 10, 2, 0, 1, 1},
    .ptz = true,
    .audioMode = 4,
    .admin = {1, 2, 1, 0, 0, 0, 0, 0},
    .watch = {0, 0, 0, 1, 1, 0, 1, 0},
    .record = "000",
    .search = {2, 0, 2, 1, 1, 1},
    .searchIds = {1, 2, 3, 100, 102, 201, 202, 203, 300, 100002, 200000, 200001, 200003, 300001, 300002, 400000},
    .clip = {2, 1, 1, 1, 1, 0, 1, 0, 0},
    .archive = 1,
    .events = {1, 2, 3, 4, 100, 101, 102, 103, 201, 202, 203, 204, 300, 301, 100000, 100001, 100002, 100003,
               200000, 200001, 200002, 200003, 200004, 300000, 300001, 300002, 400000, 400001},
    .textIn = {2, 0, 0},
    .recordDb = kKeep,
};

// searchIds serves twice: at construction, and as the fallback correct() gives a read product
// whose search set is empty. Changing the list therefore also changes how such stored products
// come out.
const Z8FamilyValues kFrunelValues = {
    .accessable = "00001110001000",
    .basic = {true, false},
    .video = {{3, true}},
    .audio = {1},
    .access = {2, 10, 2, 0, 0, 0},
    .ptz = false,
    .audioMode = 0,
    .admin = {1, 2, 1, 0, 0, 0, 0, 0},
    .watch = {0, 0, 0, 1, 1, 0, 1, 0},
    .record = "000",
    .search = {2, 0, 1, 0, 1, 1},
    .searchIds = {1, 2, 3, 100, 201, 202, 300, 100002, 200000, 200001, 200003, 200005, 300001, 300002, 400000},
    .clip = {2, 1, 1, 1, 1, 1, 1, 0, 0},
    .archive = 1,
    .events = {1, 2, 3, 4, 100, 101, 201, 202, 300, 301, 100000, 100001, 100002, 100003, 200000, 200001, 200002,
               200003, 200004, 200005, 300000, 300001, 300002, 400000, 400001},
    .textIn = {0, 0, 0},
    .recordDb = 1,
};

// These counts complete the ones from the family constructor, each side marking the other's with
// kKeep. 190001 ends with 4 cameras, 2 audio in, 1 audio out, 4 alarm in, 2 alarm out and 4 text
// in.
const Z8ModelTable kFrunelModels = {
    {.models = {{190001, {4, kKeep, kKeep, 4, kKeep, 4}}, {190002, {8, kKeep, kKeep, 8, kKeep, 8}}}},
};
// clang-format on

}  // namespace

// ---- GALBRO -------------------------------------------------------------------

Z8ProductInfo_GALBRO::Z8ProductInfo_GALBRO(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_VideoServer(1, kRootCode, oem, name) {}

Z8ProductInfo_GALBRO::Z8ProductInfo_GALBRO(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_VideoServer(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kGalbroValues);
}

// The lookup result is dropped: a code without a row simply keeps the family values.
void Z8ProductInfo_GALBRO::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kGalbroModels); }

// Models 1 to 4 (not 5): motion event 300000, models 1 and 2 also the
// events 3 and 4, and the administration defaults.
void Z8ProductInfo_GALBRO::correct() {
  const std::uint32_t code = modelCode();
  if (code < 20001 || code > 20004) return;
  auto& events = eventCaps.set1;
  events.insert(300000);
  // Event 3 alone decides whether the pair goes in. For 20001 a stored set {1, 2, 100} ends as {1,
  // 2, 3, 4, 100, 300000}.
  if ((code == 20001 || code == 20002) && !events.count(3)) insertIds(events, {3, 4});
  // Only a stored 0 or false is replaced, by the value the family row holds; any other stored
  // value2 survives.
  if (remoteAdminCaps.value2 == 0) remoteAdminCaps.value2 = 2;
  if (!remoteAdminCaps.flag4) remoteAdminCaps.flag4 = true;
}

ORNO_CORRECTED_READS(Z8ProductInfo_GALBRO, Z8ProductInfo_VideoServer)

// ---- TARVUX -------------------------------------------------------------------

Z8ProductInfo_TARVUX::Z8ProductInfo_TARVUX(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}

Z8ProductInfo_TARVUX::Z8ProductInfo_TARVUX(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kTarvuxValues);
  setChannelCounts(deviceCaps, {16, 16, 1, 16, 16, 16});
}

// The plain family macro only declares the destructor. GALBRO and FRUNEL get theirs from
// ORNO_CORRECTED_READS, so switching this class to that macro means dropping this line.
Z8ProductInfo_TARVUX::~Z8ProductInfo_TARVUX() = default;

// The one model is the family constructor's product.
void Z8ProductInfo_TARVUX::applyModelValues(Z8ProductInfo_VideoServer&, std::uint32_t) {}

// ---- FRUNEL -------------------------------------------------------------------

Z8ProductInfo_FRUNEL::Z8ProductInfo_FRUNEL(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}

Z8ProductInfo_FRUNEL::Z8ProductInfo_FRUNEL(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kFrunelValues);
  // Cameras, alarm inputs and text inputs differ by model and come from kFrunelModels.
  setChannelCounts(deviceCaps, {kKeep, 2, 1, kKeep, 2, kKeep});
}

void Z8ProductInfo_FRUNEL::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kFrunelModels); }

void Z8ProductInfo_FRUNEL::correct() {
  const std::uint32_t code = modelCode();
  // A set with even one id counts as stored data and is kept. The family list is a vector, so it
  // is copied through its iterators into a set.
  if ((code == 190001 || code == 190002) && remoteSearchCaps.set7.empty())
    remoteSearchCaps.set7 = std::set<std::uint32_t>(kFrunelValues.searchIds.begin(), kFrunelValues.searchIds.end());
}

ORNO_CORRECTED_READS(Z8ProductInfo_FRUNEL, Z8ProductInfo_DVR)

}  // namespace Orno
