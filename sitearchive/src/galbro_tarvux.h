// The GALBRO video encoders (with the LUBRAT sub-line, models 3 and 4), the
// TARVUX recorder and the FRUNEL recorders.
#pragma once

#include <cstdint>

#include "familymodels.h"

namespace Orno {

ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_GALBRO, Z8ProductInfo_VideoServer, 20000);
ORNO_FAMILY_CLASS(Z8ProductInfo_TARVUX, Z8ProductInfo_DVR, 140000);
ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_FRUNEL, Z8ProductInfo_DVR, 190000);

using Z8ProductInfo_GALBRO_M01 = Z8FamilyModel<Z8ProductInfo_GALBRO, 20001>;
using Z8ProductInfo_GALBRO_M02 = Z8FamilyModel<Z8ProductInfo_GALBRO, 20002>;
using Z8ProductInfo_GALBRO_M03 = Z8FamilyModel<Z8ProductInfo_GALBRO, 20003>;
using Z8ProductInfo_GALBRO_M04 = Z8FamilyModel<Z8ProductInfo_GALBRO, 20004>;
using Z8ProductInfo_GALBRO_M05 = Z8FamilyModel<Z8ProductInfo_GALBRO, 20005>;
using Z8ProductInfo_TARVUX_M01 = Z8FamilyModel<Z8ProductInfo_TARVUX, 140001>;
using Z8ProductInfo_FRUNEL_M01 = Z8FamilyModel<Z8ProductInfo_FRUNEL, 190001>;
using Z8ProductInfo_FRUNEL_M02 = Z8FamilyModel<Z8ProductInfo_FRUNEL, 190002>;

}  // namespace Orno
