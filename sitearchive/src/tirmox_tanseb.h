// The TIRMOX and TANSEB recorders, the generations of the MUVELA line after
// KOSTRIM (muvela.h): TIRMOX builds on KOSTRIM (with audio), TANSEB on
// TIRMOX. Their reads run the MUVELA and KOSTRIM corrections, then the
// TIRMOX correction; TANSEB adds no correction of its own.
#pragma once

#include <cstdint>

#include "familymodels.h"
#include "muvela.h"

namespace Orno {

// The changes of TIRMOX over KOSTRIM and of TANSEB over TIRMOX.
void setTirmoxValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem);
void setTansebValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem);
// After every read of a TIRMOX or TANSEB object; acts on 111101 only.
void correctTirmox(Z8ProductInfo_VideoServer& p);
// The model rows of both families.
void applyTirmoxLineModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode);

struct Z8TirmoxTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 111100;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setTirmoxValues(p, oem); }
  static void correct(Z8ProductInfo_VideoServer& p) { correctTirmox(p); }
};

struct Z8TansebTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 111300;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setTansebValues(p, oem); }
};

using Z8ProductInfo_TIRMOX = Z8Family<Z8ProductInfo_KOSTRIM, Z8TirmoxTraits>;
using Z8ProductInfo_TANSEB = Z8Family<Z8ProductInfo_TIRMOX, Z8TansebTraits>;

template <class Family, std::uint32_t Code>
using Z8TirmoxLineModel = Z8CameraModel<Family, Code, &applyTirmoxLineModelValues>;

using Z8ProductInfo_TIRMOX_M01 = Z8TirmoxLineModel<Z8ProductInfo_TIRMOX, 111101>;
using Z8ProductInfo_TANSEB_M01 = Z8TirmoxLineModel<Z8ProductInfo_TANSEB, 111301>;
using Z8ProductInfo_TANSEB_M02 = Z8TirmoxLineModel<Z8ProductInfo_TANSEB, 111302>;

}  // namespace Orno
