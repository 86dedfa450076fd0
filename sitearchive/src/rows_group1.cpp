// The type-2 catalogue rows of the GUNSKA recorders and of the VIRDOS,
// HURVAL, KUPRAL, ZULVET and RTSP cameras.
#include <iterator>

#include "factories.h"
#include "gunska.h"
#include "kupral_zulvet.h"
#include "virdos_hurval.h"

namespace Orno {
namespace {

// Pairs numeric product codes with the makeProduct instantiations that stand for their classes,
// and gives the catalogue access to the pairs through one function. The table is private to this
// source file and constant, so the function only has to report where it begins and ends. No
// product is built here, because each row names its factory without calling it.
constexpr Z8CatalogueEntry kRows[] = {
    {130000, makeProduct<Z8ProductInfo_KUPRAL>},
    {130001, makeProduct<Z8ProductInfo_KUPRAL_M01>},
    {130002, makeProduct<Z8ProductInfo_KUPRAL_M02>},
    {130003, makeProduct<Z8ProductInfo_KUPRAL_M03>},
    {130004, makeProduct<Z8ProductInfo_KUPRAL_M04>},
    {130005, makeProduct<Z8ProductInfo_KUPRAL_M05>},
    {130006, makeProduct<Z8ProductInfo_KUPRAL_M06>},
    {180000, makeProduct<Z8ProductInfo_HURVAL>},
    {180001, makeProduct<Z8ProductInfo_HURVAL_M01>},
    {180002, makeProduct<Z8ProductInfo_HURVAL_M02>},
    {180003, makeProduct<Z8ProductInfo_HURVAL_M03>},
    {180004, makeProduct<Z8ProductInfo_HURVAL_M04>},
    {180005, makeProduct<Z8ProductInfo_HURVAL_M05>},
    {180006, makeProduct<Z8ProductInfo_HURVAL_M06>},
    {180007, makeProduct<Z8ProductInfo_HURVAL_M07>},
    {180008, makeProduct<Z8ProductInfo_HURVAL_M08>},
    {180009, makeProduct<Z8ProductInfo_HURVAL_M09>},
    {180010, makeProduct<Z8ProductInfo_HURVAL_M10>},
    {180011, makeProduct<Z8ProductInfo_HURVAL_M11>},
    {180012, makeProduct<Z8ProductInfo_HURVAL_M12>},
    {210000, makeProduct<Z8ProductInfo_ZULVET>},
    {210001, makeProduct<Z8ProductInfo_ZULVET_M01>},
    {210002, makeProduct<Z8ProductInfo_ZULVET_M02>},
    {210003, makeProduct<Z8ProductInfo_ZULVET_M03>},
    {210004, makeProduct<Z8ProductInfo_ZULVET_M04>},
    {220000, makeProduct<Z8ProductInfo_VIRDOS>},
    {220001, makeProduct<Z8ProductInfo_VIRDOS_M01>},
    {220002, makeProduct<Z8ProductInfo_VIRDOS_M02>},
    {220003, makeProduct<Z8ProductInfo_VIRDOS_M03>},
    {220004, makeProduct<Z8ProductInfo_VIRDOS_M04>},
    {220005, makeProduct<Z8ProductInfo_VIRDOS_M05>},
    {220006, makeProduct<Z8ProductInfo_VIRDOS_M06>},
    {220007, makeProduct<Z8ProductInfo_VIRDOS_M07>},
    {220008, makeProduct<Z8ProductInfo_VIRDOS_M08>},
    {220009, makeProduct<Z8ProductInfo_VIRDOS_M09>},
    {220010, makeProduct<Z8ProductInfo_VIRDOS_M10>},
    {220011, makeProduct<Z8ProductInfo_VIRDOS_M11>},
    {220012, makeProduct<Z8ProductInfo_VIRDOS_M12>},
    {220013, makeProduct<Z8ProductInfo_VIRDOS_M13>},
    {220014, makeProduct<Z8ProductInfo_VIRDOS_M14>},
    {220015, makeProduct<Z8ProductInfo_VIRDOS_M15>},
    {220016, makeProduct<Z8ProductInfo_VIRDOS_M16>},
    {220017, makeProduct<Z8ProductInfo_VIRDOS_M17>},
    {220018, makeProduct<Z8ProductInfo_VIRDOS_M18>},
    {220019, makeProduct<Z8ProductInfo_VIRDOS_M19>},
    {220020, makeProduct<Z8ProductInfo_VIRDOS_M20>},
    {220021, makeProduct<Z8ProductInfo_VIRDOS_M21>},
    {220022, makeProduct<Z8ProductInfo_VIRDOS_M22>},
    {220023, makeProduct<Z8ProductInfo_VIRDOS_M23>},
    {220024, makeProduct<Z8ProductInfo_VIRDOS_M24>},
    {220025, makeProduct<Z8ProductInfo_VIRDOS_M25>},
    {220026, makeProduct<Z8ProductInfo_VIRDOS_M26>},
    {220027, makeProduct<Z8ProductInfo_VIRDOS_M27>},
    {220028, makeProduct<Z8ProductInfo_VIRDOS_M28>},
    {270000, makeProduct<Z8ProductInfo_GUNSKA>},
    {270001, makeProduct<Z8ProductInfo_GUNSKA_M01>},
    {270002, makeProduct<Z8ProductInfo_GUNSKA_M02>},
    {1050000, makeProduct<Z8ProductInfo_RTSP>},
    {1050001, makeProduct<Z8ProductInfo_RTSP_CAMERA>},
};

}  // namespace

// Gives the table as a half-open range: the first row and one past the last. The bounds come from
// the array type, so a new row is included without a count to update. The array has static storage
// duration, so pointers to it stay valid after the return.
Z8CatalogueRows videoServerRowsGroup1() { return {std::begin(kRows), std::end(kRows)}; }

}  // namespace Orno
