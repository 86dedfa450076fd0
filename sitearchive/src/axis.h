// The AXIS network cameras and encoders (vendor 3): the family class with
// its version record (family item 0x64) and post-read correction, and its
// eleven models, one table of per-model values (axis.cpp).
#pragma once

#include <cstdint>

#include "cameras.h"

namespace Orno {

class Z8ProductInfo_AXIS : public Z8ProductInfo_IpCamera {
 public:
  class NetworkVersionCaps : public Z8ProductInfoCaps::Record {
   public:
    Z8_RECORD_OPERATIONS(NetworkVersionCaps);

    Z8String version1 = u"1.0";
    Z8String version2 = u"1.0";
  };

  enum : std::uint8_t { ItemNetworkVersionCaps = 0x64 };
  static constexpr std::uint32_t kVendor = 3;
  static constexpr std::uint32_t kRootCode = 1000000;

  // The factory's object for the root code: the camera base's defaults.
  Z8ProductInfo_AXIS(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_AXIS(const Z8ProductInfo_AXIS&) = default;
  ~Z8ProductInfo_AXIS() override;

  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  // Both read the camera data and the versions, then correct.
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  NetworkVersionCaps networkVersionCaps;

 protected:
  // The models': the model code appended, then the family values.
  Z8ProductInfo_AXIS(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

// After every read: alarm inputs and the event ids that go with them.
void correctAxis(Z8ProductInfo_VideoServer& p);
// The model's channel counts, event ids and codecs.
void applyAxisModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode);

template <std::uint32_t Code>
using Z8AxisModel = Z8CameraModel<Z8ProductInfo_AXIS, Code, &applyAxisModelValues>;

using Z8ProductInfo_AXISCAMERA1000 = Z8AxisModel<1000002>;
using Z8ProductInfo_AXISENCODER4000 = Z8AxisModel<1000003>;
using Z8ProductInfo_AXIS_210 = Z8AxisModel<1000004>;
using Z8ProductInfo_AXIS_213_PTZ = Z8AxisModel<1000005>;
using Z8ProductInfo_AXIS_241Q = Z8AxisModel<1000006>;
using Z8ProductInfo_AXISCAMERA_H264 = Z8AxisModel<1000007>;
using Z8ProductInfo_AXIS_P3301 = Z8AxisModel<1000008>;
using Z8ProductInfo_AXIS_Q1755 = Z8AxisModel<1000009>;
using Z8ProductInfo_AXIS_P3343 = Z8AxisModel<1000010>;
using Z8ProductInfo_AXIS_P5534 = Z8AxisModel<1000011>;
using Z8ProductInfo_AXIS_CAMERA = Z8AxisModel<1000012>;  // the family values alone

}  // namespace Orno
