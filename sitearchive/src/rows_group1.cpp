// The type-2 catalogue rows of the GUNSKA recorders and of the VIRDOS,
// HURVAL, KUPRAL, ZULVET and RTSP cameras.
#include <iterator>

#include "factories.h"
#include "gunska.h"
#include "kupral_zulvet.h"
#include "virdos_hurval.h"

namespace Orno {
namespace {

template <class T>
std::unique_ptr<Z8ProductInfo> make(std::uint32_t oem, const Z8String& name) {
  return std::make_unique<T>(oem, name);
}

constexpr Z8CatalogueEntry kRows[] = {
    {130000, make<Z8ProductInfo_KUPRAL>},
    {130001, make<Z8ProductInfo_KUPRAL_M01>},
    {130002, make<Z8ProductInfo_KUPRAL_M02>},
    {130003, make<Z8ProductInfo_KUPRAL_M03>},
    {130004, make<Z8ProductInfo_KUPRAL_M04>},
    {130005, make<Z8ProductInfo_KUPRAL_M05>},
    {130006, make<Z8ProductInfo_KUPRAL_M06>},
    {180000, make<Z8ProductInfo_HURVAL>},
    {180001, make<Z8ProductInfo_HURVAL_M01>},
    {180002, make<Z8ProductInfo_HURVAL_M02>},
    {180003, make<Z8ProductInfo_HURVAL_M03>},
    {180004, make<Z8ProductInfo_HURVAL_M04>},
    {180005, make<Z8ProductInfo_HURVAL_M05>},
    {180006, make<Z8ProductInfo_HURVAL_M06>},
    {180007, make<Z8ProductInfo_HURVAL_M07>},
    {180008, make<Z8ProductInfo_HURVAL_M08>},
    {180009, make<Z8ProductInfo_HURVAL_M09>},
    {180010, make<Z8ProductInfo_HURVAL_M10>},
    {180011, make<Z8ProductInfo_HURVAL_M11>},
    {180012, make<Z8ProductInfo_HURVAL_M12>},
    {210000, make<Z8ProductInfo_ZULVET>},
    {210001, make<Z8ProductInfo_ZULVET_M01>},
    {210002, make<Z8ProductInfo_ZULVET_M02>},
    {210003, make<Z8ProductInfo_ZULVET_M03>},
    {210004, make<Z8ProductInfo_ZULVET_M04>},
    {220000, make<Z8ProductInfo_VIRDOS>},
    {220001, make<Z8ProductInfo_VIRDOS_M01>},
    {220002, make<Z8ProductInfo_VIRDOS_M02>},
    {220003, make<Z8ProductInfo_VIRDOS_M03>},
    {220004, make<Z8ProductInfo_VIRDOS_M04>},
    {220005, make<Z8ProductInfo_VIRDOS_M05>},
    {220006, make<Z8ProductInfo_VIRDOS_M06>},
    {220007, make<Z8ProductInfo_VIRDOS_M07>},
    {220008, make<Z8ProductInfo_VIRDOS_M08>},
    {220009, make<Z8ProductInfo_VIRDOS_M09>},
    {220010, make<Z8ProductInfo_VIRDOS_M10>},
    {220011, make<Z8ProductInfo_VIRDOS_M11>},
    {220012, make<Z8ProductInfo_VIRDOS_M12>},
    {220013, make<Z8ProductInfo_VIRDOS_M13>},
    {220014, make<Z8ProductInfo_VIRDOS_M14>},
    {220015, make<Z8ProductInfo_VIRDOS_M15>},
    {220016, make<Z8ProductInfo_VIRDOS_M16>},
    {220017, make<Z8ProductInfo_VIRDOS_M17>},
    {220018, make<Z8ProductInfo_VIRDOS_M18>},
    {220019, make<Z8ProductInfo_VIRDOS_M19>},
    {220020, make<Z8ProductInfo_VIRDOS_M20>},
    {220021, make<Z8ProductInfo_VIRDOS_M21>},
    {220022, make<Z8ProductInfo_VIRDOS_M22>},
    {220023, make<Z8ProductInfo_VIRDOS_M23>},
    {220024, make<Z8ProductInfo_VIRDOS_M24>},
    {220025, make<Z8ProductInfo_VIRDOS_M25>},
    {220026, make<Z8ProductInfo_VIRDOS_M26>},
    {220027, make<Z8ProductInfo_VIRDOS_M27>},
    {220028, make<Z8ProductInfo_VIRDOS_M28>},
    {270000, make<Z8ProductInfo_GUNSKA>},
    {270001, make<Z8ProductInfo_GUNSKA_M01>},
    {270002, make<Z8ProductInfo_GUNSKA_M02>},
    {1050000, make<Z8ProductInfo_RTSP>},
    {1050001, make<Z8ProductInfo_RTSP_CAMERA>},
};

}  // namespace

Z8CatalogueRows videoServerRowsGroup1() { return {std::begin(kRows), std::end(kRows)}; }

}  // namespace Orno
