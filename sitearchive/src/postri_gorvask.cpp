/*
 * Builds the products of three families from constant value tables. Each family's short
 * constructor records only the root code, while the one that also takes a model code appends it to
 * the chain and applies the family's table. POSTRI and VORMEKA then set their channel counts on
 * the spot, so their applyModelValues does nothing; GORVASK keeps its per-model numbers in a
 * second table that applyModelValues hands on together with the code.
 */
#include "postri_gorvask.h"

namespace Orno {
namespace {

// clang-format off
const Z8FamilyValues kPostriValues = {
    .accessable = "00001110001000",
    .basic = {true, false},
    .video = {{2, true}},
    .audio = {},
    .access = {2, 10, 2, 0, 0, 0},
    .ptz = false,
    .audioMode = 0,
    .admin = {0, 1, 1, 0, 0, 0, 0, 0},
    .watch = {0, 0, 0, 1, 0, 0, 1, 0},
    .record = "000",
    .search = {1, 2, 1, 0, 1, 1},
    .searchIds = {1, 100, 201, 300},
    .clip = {1, 0, 0, 0, 0, 0, 0, 0, 0},
    .archive = 1,
    .events = {1, 2, 3, 4, 100, 101, 201, 202, 300, 301, 100000, 100001, 100002, 100003, 200000, 200001, 200002,
               200003, 200004, 300000, 300001, 300002, 400000, 400001},
    .textIn = {2, 0, 0},
    .recordDb = 1,
};

// Holds what the three GORVASK models share; whatever differs between them belongs in
// kGorvaskModels.
const Z8FamilyValues kGorvaskValues = {
    .accessable = "00001111011000",
    .basic = {true, false},
    .video = {{3, true}},
    .audio = {1},
    .access = {2, 10, 2, 0, 1, 1},
    .ptz = true,
    .audioMode = 4,
    .admin = {1, 2, 1, 0, 0, 0, 0, 0},
    .watch = {0, 0, 0, 1, 1, 0, 0, 0},
    .record = "000",
    .search = {2, 0, 2, 1, 1, 1},
    .searchIds = {1, 2, 3, 100, 201, 202, 300, 100002, 200000, 200001, 200003, 300001, 300002, 400000},
    .clip = {2, 1, 1, 1, 1, 0, 1, 0, 0},
    .archive = 1,
    .events = {1, 2, 3, 4, 100, 101, 201, 202, 300, 301, 100000, 100001, 100002, 100003, 200000, 200001, 200002,
               200003, 200004, 300000, 300001, 300002, 400000, 400001},
    .textIn = {2, 0, 0},
    .recordDb = kKeep,
};

// Keyed by model code: 150001 starts with 8, while 150002 and 150003 have equal rows that start
// with 16. A new model needs a row here, because the family constructor sets nothing that depends
// on the code.
const Z8ModelTable kGorvaskModels = {
    {.models = {{150001, {8, 4, 1, 8, 8, 8}}, {150002, {16, 4, 1, 16, 16, 16}}, {150003, {16, 4, 1, 16, 16, 16}}}},
};

const Z8FamilyValues kVormekaValues = {
    .accessable = "00000100000000",
    .basic = {true, false},
    .video = {{3, true}, {4, true}},
    .audio = {4, 13},
    .access = {0, 1, 0, 0, 0, 0},
    .ptz = false,
    .audioMode = 0,
    .admin = {0, 0, 0, 0, 0, 0, 0, 0},
    .watch = {0, 0, 0, 1, 0, 0, 1, 0},
    .record = "000",
    .search = {0, 1, 0, 0, 0, 0},
    .searchIds = {},
    .clip = {0, 0, 0, 0, 0, 0, 0, 0, 0},
    .archive = 0,
    .events = {100},
    .textIn = {0, 0, 0},
    .recordDb = kKeep,
};
// clang-format on

}  // namespace

// ---- POSTRI -------------------------------------------------------------------

Z8ProductInfo_POSTRI::Z8ProductInfo_POSTRI(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}

Z8ProductInfo_POSTRI::Z8ProductInfo_POSTRI(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  // Must come after the root code in the chain, since modelCode() returns the last entry: model
  // 10104 gives 10100, 10104.
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kPostriValues);
  // The BRESKO model has one audio input.
  setChannelCounts(deviceCaps, {4, modelCode == 10104 ? 1 : 4, 1, 4, 2, 4});
}

Z8ProductInfo_POSTRI::~Z8ProductInfo_POSTRI() = default;

// The models are the family constructor's products.
void Z8ProductInfo_POSTRI::applyModelValues(Z8ProductInfo_VideoServer&, std::uint32_t) {}

// ---- GORVASK ------------------------------------------------------------------

Z8ProductInfo_GORVASK::Z8ProductInfo_GORVASK(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {}

// Sets the family-wide values only. It does not call applyModelValues, so code that builds a model
// has to run that as a separate step.
Z8ProductInfo_GORVASK::Z8ProductInfo_GORVASK(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kGorvaskValues);
}

Z8ProductInfo_GORVASK::~Z8ProductInfo_GORVASK() = default;

// Takes the video server base instead of the family class, so a caller needs no GORVASK type to
// use it. The code is passed in, not taken from the product's chain.
void Z8ProductInfo_GORVASK::applyModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t code) { applyModelTable(p, code, kGorvaskModels); }

// ---- VORMEKA ------------------------------------------------------------------

Z8ProductInfo_VORMEKA::Z8ProductInfo_VORMEKA(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_VideoServer(1, kRootCode, oem, name) {}

Z8ProductInfo_VORMEKA::Z8ProductInfo_VORMEKA(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_VideoServer(kVendor, kRootCode, oem, name) {
  modelCodes.push_back(modelCode);
  applyFamilyValues(*this, kVormekaValues);
  // The order is the same as for POSTRI, so the second number gives one audio input; the last four
  // counts are zero.
  setChannelCounts(deviceCaps, {1, 1, 0, 0, 0, 0});
}

Z8ProductInfo_VORMEKA::~Z8ProductInfo_VORMEKA() = default;

// The one model is the family constructor's product.
void Z8ProductInfo_VORMEKA::applyModelValues(Z8ProductInfo_VideoServer&, std::uint32_t) {}

}  // namespace Orno
