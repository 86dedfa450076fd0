// The type-2 catalogue rows of family group 3: the recorder families
// KELSOP, QUORVA, SAVROT, TOSKAV, SELPAK, DREMPO, MUVELA, KOSTRIM, WELBOR and
// SIBLOK, the camera families NOBRIL, LOFKIR and WOLTRA, and AXIS.
#include <iterator>

#include "factories.h"
#include "axis.h"
#include "muvela.h"
#include "savrot.h"
#include "woltra.h"

namespace Orno {
namespace {

// Supplies the third set of code-to-factory pairs, covering recorder and camera families as well
// as AXIS, through the same kind of range function as the other groups. Unlike in those groups,
// the rows are not in ascending code order and the link from code to class is not one to one. Code
// that uses the range must therefore compare codes row by row and must not treat a factory as
// identifying a single code.
constexpr Z8CatalogueEntry kRows[] = {
    {50000, makeProduct<Z8ProductInfo_WOLTRA>},
    {50001, makeProduct<Z8ProductInfo_WOLTRA_M01>},
    {50002, makeProduct<Z8ProductInfo_WOLTRA_M02>},
    {50003, makeProduct<Z8ProductInfo_WOLTRA_M03>},
    {50004, makeProduct<Z8ProductInfo_WOLTRA_M04>},
    {50005, makeProduct<Z8ProductInfo_WOLTRA_M05>},
    {50006, makeProduct<Z8ProductInfo_WOLTRA_M06>},
    {50011, makeProduct<Z8ProductInfo_WOLTRA_M07>},
    {50012, makeProduct<Z8ProductInfo_WOLTRA_M08>},
    {50013, makeProduct<Z8ProductInfo_WOLTRA_M09>},
    {50014, makeProduct<Z8ProductInfo_WOLTRA_M10>},
    {50015, makeProduct<Z8ProductInfo_WOLTRA_M11>},
    {50016, makeProduct<Z8ProductInfo_WOLTRA_M12>},
    {50021, makeProduct<Z8ProductInfo_WOLTRA_M13>},
    {50022, makeProduct<Z8ProductInfo_WOLTRA_M14>},
    {50023, makeProduct<Z8ProductInfo_WOLTRA_M15>},
    {50024, makeProduct<Z8ProductInfo_WOLTRA_M16>},
    {50025, makeProduct<Z8ProductInfo_WOLTRA_M17>},
    {50026, makeProduct<Z8ProductInfo_WOLTRA_M18>},
    {10200, makeProduct<Z8ProductInfo_QUORVA>},
    {10201, makeProduct<Z8ProductInfo_QUORVA_M01>},
    {10202, makeProduct<Z8ProductInfo_QUORVA_M02>},
    {100000, makeProduct<Z8ProductInfo_SAVROT>},
    {100001, makeProduct<Z8ProductInfo_SAVROT_M01>},
    {100002, makeProduct<Z8ProductInfo_SAVROT_M02>},
    {100003, makeProduct<Z8ProductInfo_SAVROT_M03>},
    {102000, makeProduct<Z8ProductInfo_SAVROT_Hybrid>},
    {102001, makeProduct<Z8ProductInfo_SAVROT_M04>},
    {102002, makeProduct<Z8ProductInfo_SAVROT_M05>},
    {102003, makeProduct<Z8ProductInfo_SAVROT_M06>},
    {102004, makeProduct<Z8ProductInfo_SAVROT_M07>},
    {110000, makeProduct<Z8ProductInfo_MUVELA>},
    {110001, makeProduct<Z8ProductInfo_MUVELA_M01>},
    {110002, makeProduct<Z8ProductInfo_MUVELA_M02>},
    {111000, makeProduct<Z8ProductInfo_KOSTRIM>},
    {111001, makeProduct<Z8ProductInfo_KOSTRIM_M01>},
    {111002, makeProduct<Z8ProductInfo_KOSTRIM_M02>},
    {111003, makeProduct<Z8ProductInfo_KOSTRIM_M01>},  // built as 111001 until the stored item is read
    {111200, makeProduct<Z8ProductInfo_WELBOR>},
    {111201, makeProduct<Z8ProductInfo_WELBOR_M01>},
    {111202, makeProduct<Z8ProductInfo_WELBOR_M02>},
    {120000, makeProduct<Z8ProductInfo_SIBLOK>},
    {120001, makeProduct<Z8ProductInfo_SIBLOK_M01>},
    {120002, makeProduct<Z8ProductInfo_SIBLOK_M02>},
    {120003, makeProduct<Z8ProductInfo_SIBLOK_M03>},
    {120004, makeProduct<Z8ProductInfo_SIBLOK_M04>},
    {160000, makeProduct<Z8ProductInfo_TOSKAV>},
    {160001, makeProduct<Z8ProductInfo_TOSKAV_M01>},
    {160002, makeProduct<Z8ProductInfo_TOSKAV_M02>},
    {170000, makeProduct<Z8ProductInfo_NOBRIL>},
    {170001, makeProduct<Z8ProductInfo_NOBRIL_M01>},
    {170002, makeProduct<Z8ProductInfo_NOBRIL_M02>},
    {170003, makeProduct<Z8ProductInfo_NOBRIL_M03>},
    {170004, makeProduct<Z8ProductInfo_NOBRIL_M04>},
    {170005, makeProduct<Z8ProductInfo_NOBRIL_M05>},
    {170006, makeProduct<Z8ProductInfo_NOBRIL_M06>},
    {230000, makeProduct<Z8ProductInfo_LOFKIR>},
    {230001, makeProduct<Z8ProductInfo_LOFKIR_M01>},
    {230002, makeProduct<Z8ProductInfo_LOFKIR_M02>},
    {250000, makeProduct<Z8ProductInfo_KELSOP>},
    {250001, makeProduct<Z8ProductInfo_KELSOP_M01>},
    {250002, makeProduct<Z8ProductInfo_KELSOP_M02>},
    {260000, makeProduct<Z8ProductInfo_SELPAK>},
    {260001, makeProduct<Z8ProductInfo_SELPAK_M01>},
    {260002, makeProduct<Z8ProductInfo_SELPAK_M02>},
    {280000, makeProduct<Z8ProductInfo_DREMPO>},
    {280001, makeProduct<Z8ProductInfo_DREMPO_M01>},
    {1000000, makeProduct<Z8ProductInfo_AXIS>},  // 1000001 names no class: such a chain is read as the family
    {1000002, makeProduct<Z8ProductInfo_AXISCAMERA1000>},
    {1000003, makeProduct<Z8ProductInfo_AXISENCODER4000>},
    {1000004, makeProduct<Z8ProductInfo_AXIS_210>},
    {1000005, makeProduct<Z8ProductInfo_AXIS_213_PTZ>},
    {1000006, makeProduct<Z8ProductInfo_AXIS_241Q>},
    {1000007, makeProduct<Z8ProductInfo_AXISCAMERA_H264>},
    {1000008, makeProduct<Z8ProductInfo_AXIS_P3301>},
    {1000009, makeProduct<Z8ProductInfo_AXIS_Q1755>},
    {1000010, makeProduct<Z8ProductInfo_AXIS_P3343>},
    {1000011, makeProduct<Z8ProductInfo_AXIS_P5534>},
    {1000012, makeProduct<Z8ProductInfo_AXIS_CAMERA>},
};

}  // namespace

// The range runs from the WOLTRA root to one past the last AXIS row, in table order and not
// sorted. Callers may keep the pointers, since the array lives as long as the program, but must
// not dereference the end. Rows may be moved without changing which code belongs to which factory,
// as no code occurs twice in the table; adding a second row for an existing code would make the
// result depend on the search order.
Z8CatalogueRows videoServerRowsGroup3() { return {std::begin(kRows), std::end(kRows)}; }

}  // namespace Orno
