// The RUMPEK recorder line and the families built on it: BELOSK (and MURDAK
// below it), FIMBRO, PREVAN (and DEKSUL below it). A derived family's
// constructor runs its parent family's with the family's own code, so the
// chain grows by one code per generation; its reads run the parent's reads
// (with their corrections) and then its own correction.
#pragma once

#include <cstdint>

#include "familymodels.h"

namespace Orno {

ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_RUMPEK, Z8ProductInfo_DVR, 90000);
ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_BELOSK, Z8ProductInfo_RUMPEK, 92000);
ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_MURDAK, Z8ProductInfo_BELOSK, 92100);
ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_FIMBRO, Z8ProductInfo_RUMPEK, 93000);
ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_PREVAN, Z8ProductInfo_RUMPEK, 91000);
ORNO_CORRECTED_FAMILY_CLASS(Z8ProductInfo_DEKSUL, Z8ProductInfo_PREVAN, 91100);

using Z8ProductInfo_RUMPEK_M01 = Z8FamilyModel<Z8ProductInfo_RUMPEK, 90001>;
using Z8ProductInfo_RUMPEK_M02 = Z8FamilyModel<Z8ProductInfo_RUMPEK, 90002>;
using Z8ProductInfo_RUMPEK_M03 = Z8FamilyModel<Z8ProductInfo_RUMPEK, 90003>;
using Z8ProductInfo_BELOSK_M01 = Z8FamilyModel<Z8ProductInfo_BELOSK, 92001>;
using Z8ProductInfo_BELOSK_M02 = Z8FamilyModel<Z8ProductInfo_BELOSK, 92002>;
using Z8ProductInfo_MURDAK_M01 = Z8FamilyModel<Z8ProductInfo_MURDAK, 92101>;
using Z8ProductInfo_FIMBRO_M01 = Z8FamilyModel<Z8ProductInfo_FIMBRO, 93001>;
using Z8ProductInfo_FIMBRO_M02 = Z8FamilyModel<Z8ProductInfo_FIMBRO, 93002>;
using Z8ProductInfo_FIMBRO_M03 = Z8FamilyModel<Z8ProductInfo_FIMBRO, 93003>;
using Z8ProductInfo_FIMBRO_M04 = Z8FamilyModel<Z8ProductInfo_FIMBRO, 93004>;
using Z8ProductInfo_FIMBRO_M05 = Z8FamilyModel<Z8ProductInfo_FIMBRO, 93005>;
using Z8ProductInfo_FIMBRO_M06 = Z8FamilyModel<Z8ProductInfo_FIMBRO, 93006>;
using Z8ProductInfo_FIMBRO_M07 = Z8FamilyModel<Z8ProductInfo_FIMBRO, 93007>;
using Z8ProductInfo_PREVAN_M01 = Z8FamilyModel<Z8ProductInfo_PREVAN, 91001>;
using Z8ProductInfo_PREVAN_M02 = Z8FamilyModel<Z8ProductInfo_PREVAN, 91002>;
using Z8ProductInfo_DEKSUL_M01 = Z8FamilyModel<Z8ProductInfo_DEKSUL, 91101>;

}  // namespace Orno
