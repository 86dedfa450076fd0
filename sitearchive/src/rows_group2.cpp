// The type-2 catalogue rows of the RUMPEK line (RUMPEK, BELOSK, MURDAK,
// FIMBRO, PREVAN, DEKSUL), KAPLUR and DRAVUL, POSTRI, GORVASK, VORMEKA,
// TIRMOX and TANSEB, GALBRO, TARVUX, FRUNEL and VUSKEL.
#include <iterator>
#include <memory>

#include "dravul_kaplur.h"
#include "factories.h"
#include "galbro_tarvux.h"
#include "postri_gorvask.h"
#include "rumpek.h"
#include "tirmox_tanseb.h"
#include "vuskel.h"

namespace Orno {
namespace {

// Holds a second set of code-to-factory pairs, in the same form as the other group tables, and
// exposes it through one range-returning function. The families here are smaller and their codes
// are packed more closely, with several roots inside one block of a thousand. A code therefore has
// to be matched as a whole against the rows; neither its leading digits nor its distance from a
// root is enough to tell which class belongs to it.
const Z8CatalogueEntry kRows[] = {
    {10100, makeProduct<Z8ProductInfo_POSTRI>},
    {10101, makeProduct<Z8ProductInfo_POSTRI_M01>},
    {10102, makeProduct<Z8ProductInfo_POSTRI_M02>},
    {10103, makeProduct<Z8ProductInfo_POSTRI_M03>},
    {10104, makeProduct<Z8ProductInfo_BRESKO>},
    {20000, makeProduct<Z8ProductInfo_GALBRO>},
    {20001, makeProduct<Z8ProductInfo_GALBRO_M01>},
    {20002, makeProduct<Z8ProductInfo_GALBRO_M02>},
    {20003, makeProduct<Z8ProductInfo_GALBRO_M03>},
    {20004, makeProduct<Z8ProductInfo_GALBRO_M04>},
    {20005, makeProduct<Z8ProductInfo_GALBRO_M05>},
    {60000, makeProduct<Z8ProductInfo_KAPLUR>},
    {60001, makeProduct<Z8ProductInfo_KAPLUR_M01>},
    {60002, makeProduct<Z8ProductInfo_KAPLUR_M02>},
    {60003, makeProduct<Z8ProductInfo_KAPLUR_M03>},
    {60004, makeProduct<Z8ProductInfo_KAPLUR_M04>},
    {60005, makeProduct<Z8ProductInfo_KAPLUR_M05>},
    {60006, makeProduct<Z8ProductInfo_KAPLUR_M06>},
    {60007, makeProduct<Z8ProductInfo_KAPLUR_M07>},
    {60008, makeProduct<Z8ProductInfo_KAPLUR_M08>},
    {60009, makeProduct<Z8ProductInfo_KAPLUR_M09>},
    {60010, makeProduct<Z8ProductInfo_KAPLUR_M10>},
    {60011, makeProduct<Z8ProductInfo_KAPLUR_M11>},
    {60012, makeProduct<Z8ProductInfo_KAPLUR_M12>},
    {60013, makeProduct<Z8ProductInfo_KAPLUR_M13>},
    {60016, makeProduct<Z8ProductInfo_KAPLUR_M14>},
    {90000, makeProduct<Z8ProductInfo_RUMPEK>},
    {90001, makeProduct<Z8ProductInfo_RUMPEK_M01>},
    {90002, makeProduct<Z8ProductInfo_RUMPEK_M02>},
    {90003, makeProduct<Z8ProductInfo_RUMPEK_M03>},
    {91000, makeProduct<Z8ProductInfo_PREVAN>},
    {91001, makeProduct<Z8ProductInfo_PREVAN_M01>},
    {91002, makeProduct<Z8ProductInfo_PREVAN_M02>},
    {91100, makeProduct<Z8ProductInfo_DEKSUL>},
    {91101, makeProduct<Z8ProductInfo_DEKSUL_M01>},
    {92000, makeProduct<Z8ProductInfo_BELOSK>},
    {92001, makeProduct<Z8ProductInfo_BELOSK_M01>},
    {92002, makeProduct<Z8ProductInfo_BELOSK_M02>},
    {92100, makeProduct<Z8ProductInfo_MURDAK>},
    {92101, makeProduct<Z8ProductInfo_MURDAK_M01>},
    {93000, makeProduct<Z8ProductInfo_FIMBRO>},
    {93001, makeProduct<Z8ProductInfo_FIMBRO_M01>},
    {93002, makeProduct<Z8ProductInfo_FIMBRO_M02>},
    {93003, makeProduct<Z8ProductInfo_FIMBRO_M03>},
    {93004, makeProduct<Z8ProductInfo_FIMBRO_M04>},
    {93005, makeProduct<Z8ProductInfo_FIMBRO_M05>},
    {93006, makeProduct<Z8ProductInfo_FIMBRO_M06>},
    {93007, makeProduct<Z8ProductInfo_FIMBRO_M07>},
    {101000, makeProduct<Z8ProductInfo_VUSKEL>},
    {101001, makeProduct<Z8ProductInfo_VUSKEL_M01>},
    {101002, makeProduct<Z8ProductInfo_VUSKEL_M02>},
    {102100, makeProduct<Z8ProductInfo_VUSKEL_Hybrid>},
    {102101, makeProduct<Z8ProductInfo_VUSKEL_M03>},
    {102102, makeProduct<Z8ProductInfo_VUSKEL_M04>},
    {111100, makeProduct<Z8ProductInfo_TIRMOX>},
    {111101, makeProduct<Z8ProductInfo_TIRMOX_M01>},
    {111300, makeProduct<Z8ProductInfo_TANSEB>},
    {111301, makeProduct<Z8ProductInfo_TANSEB_M01>},
    {111302, makeProduct<Z8ProductInfo_TANSEB_M02>},
    {140000, makeProduct<Z8ProductInfo_TARVUX>},
    {140001, makeProduct<Z8ProductInfo_TARVUX_M01>},
    {150000, makeProduct<Z8ProductInfo_GORVASK>},
    {150001, makeProduct<Z8ProductInfo_GORVASK_M01>},
    {150002, makeProduct<Z8ProductInfo_GORVASK_M02>},
    {150003, makeProduct<Z8ProductInfo_GORVASK_M03>},
    {190000, makeProduct<Z8ProductInfo_FRUNEL>},
    {190001, makeProduct<Z8ProductInfo_FRUNEL_M01>},
    {190002, makeProduct<Z8ProductInfo_FRUNEL_M02>},
    {240000, makeProduct<Z8ProductInfo_DRAVUL>},
    {240001, makeProduct<Z8ProductInfo_DRAVUL_M01>},
    {240002, makeProduct<Z8ProductInfo_DRAVUL_M02>},
    {240003, makeProduct<Z8ProductInfo_DRAVUL_M03>},
    {240004, makeProduct<Z8ProductInfo_DRAVUL_M04>},
    {240005, makeProduct<Z8ProductInfo_DRAVUL_M05>},
    {240006, makeProduct<Z8ProductInfo_DRAVUL_M06>},
    {240007, makeProduct<Z8ProductInfo_DRAVUL_M07>},
    {240008, makeProduct<Z8ProductInfo_DRAVUL_M08>},
    {1040000, makeProduct<Z8ProductInfo_VORMEKA>},
    {1040001, makeProduct<Z8ProductInfo_VORMEKA_VideoAnalysis>},
};

}  // namespace

// Returns the bounds of this file's own kRows; the unnamed namespace lets the other group files
// use the same array name without a clash. Code ranges of the groups interleave, so a code's size
// does not tell which group to search: 102100 is here while 102000 is in group 3, and 111100 and
// 111300 here surround 111200 there. A lookup has to consider the groups together, and a new code
// must be checked against all of them.
Z8CatalogueRows videoServerRowsGroup2() { return {std::begin(kRows), std::end(kRows)}; }

}  // namespace Orno
