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

template <class T>
std::unique_ptr<Z8ProductInfo> make(std::uint32_t oem, const Z8String& name) {
  return std::make_unique<T>(oem, name);
}

constexpr Z8CatalogueEntry kRows[] = {
    {50000, make<Z8ProductInfo_WOLTRA>},
    {50001, make<Z8ProductInfo_WOLTRA_M01>},
    {50002, make<Z8ProductInfo_WOLTRA_M02>},
    {50003, make<Z8ProductInfo_WOLTRA_M03>},
    {50004, make<Z8ProductInfo_WOLTRA_M04>},
    {50005, make<Z8ProductInfo_WOLTRA_M05>},
    {50006, make<Z8ProductInfo_WOLTRA_M06>},
    {50011, make<Z8ProductInfo_WOLTRA_M07>},
    {50012, make<Z8ProductInfo_WOLTRA_M08>},
    {50013, make<Z8ProductInfo_WOLTRA_M09>},
    {50014, make<Z8ProductInfo_WOLTRA_M10>},
    {50015, make<Z8ProductInfo_WOLTRA_M11>},
    {50016, make<Z8ProductInfo_WOLTRA_M12>},
    {50021, make<Z8ProductInfo_WOLTRA_M13>},
    {50022, make<Z8ProductInfo_WOLTRA_M14>},
    {50023, make<Z8ProductInfo_WOLTRA_M15>},
    {50024, make<Z8ProductInfo_WOLTRA_M16>},
    {50025, make<Z8ProductInfo_WOLTRA_M17>},
    {50026, make<Z8ProductInfo_WOLTRA_M18>},
    {10200, make<Z8ProductInfo_QUORVA>},
    {10201, make<Z8ProductInfo_QUORVA_M01>},
    {10202, make<Z8ProductInfo_QUORVA_M02>},
    {100000, make<Z8ProductInfo_SAVROT>},
    {100001, make<Z8ProductInfo_SAVROT_M01>},
    {100002, make<Z8ProductInfo_SAVROT_M02>},
    {100003, make<Z8ProductInfo_SAVROT_M03>},
    {102000, make<Z8ProductInfo_SAVROT_Hybrid>},
    {102001, make<Z8ProductInfo_SAVROT_M04>},
    {102002, make<Z8ProductInfo_SAVROT_M05>},
    {102003, make<Z8ProductInfo_SAVROT_M06>},
    {102004, make<Z8ProductInfo_SAVROT_M07>},
    {110000, make<Z8ProductInfo_MUVELA>},
    {110001, make<Z8ProductInfo_MUVELA_M01>},
    {110002, make<Z8ProductInfo_MUVELA_M02>},
    {111000, make<Z8ProductInfo_KOSTRIM>},
    {111001, make<Z8ProductInfo_KOSTRIM_M01>},
    {111002, make<Z8ProductInfo_KOSTRIM_M02>},
    {111003, make<Z8ProductInfo_KOSTRIM_M01>},  // built as 111001 until the stored item is read
    {111200, make<Z8ProductInfo_WELBOR>},
    {111201, make<Z8ProductInfo_WELBOR_M01>},
    {111202, make<Z8ProductInfo_WELBOR_M02>},
    {120000, make<Z8ProductInfo_SIBLOK>},
    {120001, make<Z8ProductInfo_SIBLOK_M01>},
    {120002, make<Z8ProductInfo_SIBLOK_M02>},
    {120003, make<Z8ProductInfo_SIBLOK_M03>},
    {120004, make<Z8ProductInfo_SIBLOK_M04>},
    {160000, make<Z8ProductInfo_TOSKAV>},
    {160001, make<Z8ProductInfo_TOSKAV_M01>},
    {160002, make<Z8ProductInfo_TOSKAV_M02>},
    {170000, make<Z8ProductInfo_NOBRIL>},
    {170001, make<Z8ProductInfo_NOBRIL_M01>},
    {170002, make<Z8ProductInfo_NOBRIL_M02>},
    {170003, make<Z8ProductInfo_NOBRIL_M03>},
    {170004, make<Z8ProductInfo_NOBRIL_M04>},
    {170005, make<Z8ProductInfo_NOBRIL_M05>},
    {170006, make<Z8ProductInfo_NOBRIL_M06>},
    {230000, make<Z8ProductInfo_LOFKIR>},
    {230001, make<Z8ProductInfo_LOFKIR_M01>},
    {230002, make<Z8ProductInfo_LOFKIR_M02>},
    {250000, make<Z8ProductInfo_KELSOP>},
    {250001, make<Z8ProductInfo_KELSOP_M01>},
    {250002, make<Z8ProductInfo_KELSOP_M02>},
    {260000, make<Z8ProductInfo_SELPAK>},
    {260001, make<Z8ProductInfo_SELPAK_M01>},
    {260002, make<Z8ProductInfo_SELPAK_M02>},
    {280000, make<Z8ProductInfo_DREMPO>},
    {280001, make<Z8ProductInfo_DREMPO_M01>},
    {1000000, make<Z8ProductInfo_AXIS>},  // 1000001 names no class: such a chain is read as the family
    {1000002, make<Z8ProductInfo_AXISCAMERA1000>},
    {1000003, make<Z8ProductInfo_AXISENCODER4000>},
    {1000004, make<Z8ProductInfo_AXIS_210>},
    {1000005, make<Z8ProductInfo_AXIS_213_PTZ>},
    {1000006, make<Z8ProductInfo_AXIS_241Q>},
    {1000007, make<Z8ProductInfo_AXISCAMERA_H264>},
    {1000008, make<Z8ProductInfo_AXIS_P3301>},
    {1000009, make<Z8ProductInfo_AXIS_Q1755>},
    {1000010, make<Z8ProductInfo_AXIS_P3343>},
    {1000011, make<Z8ProductInfo_AXIS_P5534>},
    {1000012, make<Z8ProductInfo_AXIS_CAMERA>},
};

}  // namespace

Z8CatalogueRows videoServerRowsGroup3() { return {std::begin(kRows), std::end(kRows)}; }

}  // namespace Orno
