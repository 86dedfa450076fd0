// The POSTRI recorders (with the BRESKO model), the GORVASK recorders and
// the VORMEKA video analysis server.
#pragma once

#include <cstdint>

#include "familymodels.h"

namespace Orno {

ORNO_FAMILY_CLASS(Z8ProductInfo_POSTRI, Z8ProductInfo_DVR, 10100);
ORNO_FAMILY_CLASS(Z8ProductInfo_GORVASK, Z8ProductInfo_DVR, 150000);

// The analysis server's model carries the analysis-server maker's vendor
// code 6; the family root object the factory builds for 1040000 alone
// carries vendor 1, as every other family root does.
class Z8ProductInfo_VORMEKA : public Z8ProductInfo_VideoServer {
 public:
  static constexpr std::uint32_t kRootCode = 1040000;
  static constexpr std::uint32_t kVendor = 6;
  Z8ProductInfo_VORMEKA(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_VORMEKA(const Z8ProductInfo_VORMEKA&) = default;
  ~Z8ProductInfo_VORMEKA() override;

 protected:
  Z8ProductInfo_VORMEKA(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);

 public:
  static void applyModelValues(Z8ProductInfo_VideoServer& product, std::uint32_t code);
};

using Z8ProductInfo_POSTRI_M01 = Z8FamilyModel<Z8ProductInfo_POSTRI, 10101>;
using Z8ProductInfo_POSTRI_M02 = Z8FamilyModel<Z8ProductInfo_POSTRI, 10102>;
using Z8ProductInfo_POSTRI_M03 = Z8FamilyModel<Z8ProductInfo_POSTRI, 10103>;
using Z8ProductInfo_BRESKO = Z8FamilyModel<Z8ProductInfo_POSTRI, 10104>;
using Z8ProductInfo_GORVASK_M01 = Z8FamilyModel<Z8ProductInfo_GORVASK, 150001>;
using Z8ProductInfo_GORVASK_M02 = Z8FamilyModel<Z8ProductInfo_GORVASK, 150002>;
using Z8ProductInfo_GORVASK_M03 = Z8FamilyModel<Z8ProductInfo_GORVASK, 150003>;
using Z8ProductInfo_VORMEKA_VideoAnalysis = Z8FamilyModel<Z8ProductInfo_VORMEKA, 1040001>;

}  // namespace Orno
