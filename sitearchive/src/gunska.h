// The system's own network recorders of the GUNSKA line (type 2, vendor 1):
// hybrid-recorder data throughout, no correction after reading.
#pragma once

#include <cstdint>

#include "productmodel.h"
#include "videoserver.h"

namespace Orno {

class Z8ProductInfo_GUNSKA : public Z8ProductInfo_NVR {
 public:
  static constexpr std::uint32_t kRootCode = 270000;
  // The root object: hybrid recorder defaults only.
  Z8ProductInfo_GUNSKA(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_GUNSKA(const Z8ProductInfo_GUNSKA&) = default;
  ~Z8ProductInfo_GUNSKA() override;

 protected:
  // A model: the model code appended, the family's values, then the
  // model's channel counts.
  Z8ProductInfo_GUNSKA(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

using Z8ProductInfo_GUNSKA_M01 = Z8Model<Z8ProductInfo_GUNSKA, 270001>;
using Z8ProductInfo_GUNSKA_M02 = Z8Model<Z8ProductInfo_GUNSKA, 270002>;

}  // namespace Orno
