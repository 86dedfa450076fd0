// The VUSKEL recorders, built on the SAVROT families (savrot.h): the plain
// line on SAVROT, the hybrid line on SAVROT_Hybrid. Their reads run the
// SAVROT (or SAVROT_Hybrid) correction, then their own.
#pragma once

#include <cstdint>

#include "familymodels.h"
#include "savrot.h"

namespace Orno {

// The changes of the hybrid line over SAVROT_Hybrid (the plain line has
// none).
void setVuskelHybridValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem);
// After every read; the plain correction acts on 101001 and 101002, the
// hybrid one on 102101 and 102102.
void correctVuskel(Z8ProductInfo_VideoServer& p);
void correctVuskelHybrid(Z8ProductInfo_VideoServer& p);
void applyVuskelModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode);

struct Z8VuskelTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 101000;
  static void setValues(Z8ProductInfo_VideoServer&, std::uint32_t) {}
  static void correct(Z8ProductInfo_VideoServer& p) { correctVuskel(p); }
};

struct Z8VuskelHybridTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 102100;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setVuskelHybridValues(p, oem); }
  static void correct(Z8ProductInfo_VideoServer& p) { correctVuskelHybrid(p); }
};

using Z8ProductInfo_VUSKEL = Z8Family<Z8ProductInfo_SAVROT, Z8VuskelTraits>;
using Z8ProductInfo_VUSKEL_Hybrid = Z8Family<Z8ProductInfo_SAVROT_Hybrid, Z8VuskelHybridTraits>;

template <class Family, std::uint32_t Code>
using Z8VuskelModel = Z8CameraModel<Family, Code, &applyVuskelModelValues>;

using Z8ProductInfo_VUSKEL_M01 = Z8VuskelModel<Z8ProductInfo_VUSKEL, 101001>;
using Z8ProductInfo_VUSKEL_M02 = Z8VuskelModel<Z8ProductInfo_VUSKEL, 101002>;
using Z8ProductInfo_VUSKEL_M03 = Z8VuskelModel<Z8ProductInfo_VUSKEL_Hybrid, 102101>;
using Z8ProductInfo_VUSKEL_M04 = Z8VuskelModel<Z8ProductInfo_VUSKEL_Hybrid, 102102>;

}  // namespace Orno
