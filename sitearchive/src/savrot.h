// Seven recorder families of the maker: KELSOP, QUORVA, SAVROT and TOSKAV
// (plain recorders), SAVROT_Hybrid, SELPAK and DREMPO (hybrid recorders),
// and their sixteen models. The family values are one table with a column
// per family (savrot.cpp); the models one table of channel counts.
//
// SAVROT and SAVROT_Hybrid correct a few values of their models after every
// read; the VUSKEL families build on them and inherit both corrections.
#pragma once

#include <cstdint>

#include "cameras.h"
#include "makerfamily.h"

namespace Orno {

// The columns of the family table.
enum class Z8RecorderFamily { KELSOP, QUORVA, SAVROT, SAVROT_Hybrid, TOSKAV, SELPAK, DREMPO };

void setRecorderFamilyValues(Z8ProductInfo_VideoServer& p, Z8RecorderFamily family, std::uint32_t oem);
// The model's channel counts (and hybrid counts) from the model table.
void applyRecorderModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode);
// After a read of the plain SAVROT models (100001 to 100003).
void correctSavrot(Z8ProductInfo_VideoServer& p);
// After a read of the hybrid SAVROT models 102001 and 102002.
void correctSavrotHybrid(Z8ProductInfo_VideoServer& p);

template <Z8RecorderFamily F, std::uint32_t Root>
struct Z8RecorderTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = Root;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setRecorderFamilyValues(p, F, oem); }
};

struct Z8SavrotTraits : Z8RecorderTraits<Z8RecorderFamily::SAVROT, 100000> {
  static void correct(Z8ProductInfo_VideoServer& p) { correctSavrot(p); }
};

struct Z8SavrotHybridTraits : Z8RecorderTraits<Z8RecorderFamily::SAVROT_Hybrid, 102000> {
  static void correct(Z8ProductInfo_VideoServer& p) { correctSavrotHybrid(p); }
};

using Z8PlainRecorder = Z8MakerDevice<Z8ProductInfo_DVR>;
using Z8HybridRecorder = Z8MakerDevice<Z8ProductInfo_HybridDVR>;

using Z8ProductInfo_KELSOP = Z8Family<Z8PlainRecorder, Z8RecorderTraits<Z8RecorderFamily::KELSOP, 250000>>;
using Z8ProductInfo_QUORVA = Z8Family<Z8PlainRecorder, Z8RecorderTraits<Z8RecorderFamily::QUORVA, 10200>>;
using Z8ProductInfo_SAVROT = Z8Family<Z8PlainRecorder, Z8SavrotTraits>;
using Z8ProductInfo_SAVROT_Hybrid = Z8Family<Z8HybridRecorder, Z8SavrotHybridTraits>;
using Z8ProductInfo_TOSKAV = Z8Family<Z8PlainRecorder, Z8RecorderTraits<Z8RecorderFamily::TOSKAV, 160000>>;
using Z8ProductInfo_SELPAK = Z8Family<Z8HybridRecorder, Z8RecorderTraits<Z8RecorderFamily::SELPAK, 260000>>;
using Z8ProductInfo_DREMPO = Z8Family<Z8HybridRecorder, Z8RecorderTraits<Z8RecorderFamily::DREMPO, 280000>>;

template <class Family, std::uint32_t Code>
using Z8RecorderModel = Z8CameraModel<Family, Code, &applyRecorderModelValues>;

using Z8ProductInfo_KELSOP_M01 = Z8RecorderModel<Z8ProductInfo_KELSOP, 250001>;
using Z8ProductInfo_KELSOP_M02 = Z8RecorderModel<Z8ProductInfo_KELSOP, 250002>;
using Z8ProductInfo_QUORVA_M01 = Z8RecorderModel<Z8ProductInfo_QUORVA, 10201>;
using Z8ProductInfo_QUORVA_M02 = Z8RecorderModel<Z8ProductInfo_QUORVA, 10202>;
using Z8ProductInfo_SAVROT_M01 = Z8RecorderModel<Z8ProductInfo_SAVROT, 100001>;
using Z8ProductInfo_SAVROT_M02 = Z8RecorderModel<Z8ProductInfo_SAVROT, 100002>;
using Z8ProductInfo_SAVROT_M03 = Z8RecorderModel<Z8ProductInfo_SAVROT, 100003>;
using Z8ProductInfo_SAVROT_M04 = Z8RecorderModel<Z8ProductInfo_SAVROT_Hybrid, 102001>;
using Z8ProductInfo_SAVROT_M05 = Z8RecorderModel<Z8ProductInfo_SAVROT_Hybrid, 102002>;
using Z8ProductInfo_SAVROT_M06 = Z8RecorderModel<Z8ProductInfo_SAVROT_Hybrid, 102003>;
using Z8ProductInfo_SAVROT_M07 = Z8RecorderModel<Z8ProductInfo_SAVROT_Hybrid, 102004>;
using Z8ProductInfo_TOSKAV_M01 = Z8RecorderModel<Z8ProductInfo_TOSKAV, 160001>;
using Z8ProductInfo_TOSKAV_M02 = Z8RecorderModel<Z8ProductInfo_TOSKAV, 160002>;
using Z8ProductInfo_SELPAK_M01 = Z8RecorderModel<Z8ProductInfo_SELPAK, 260001>;
using Z8ProductInfo_SELPAK_M02 = Z8RecorderModel<Z8ProductInfo_SELPAK, 260002>;
using Z8ProductInfo_DREMPO_M01 = Z8RecorderModel<Z8ProductInfo_DREMPO, 280001>;

}  // namespace Orno
