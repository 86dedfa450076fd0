// Network cameras of the maker's KUPRAL (six models) and ZULVET (four models)
// lines, and the generic RTSP camera (vendor 0) that stands for any camera
// reached by RTSP and not made by a known vendor. KUPRAL and ZULVET models
// are corrected after every read (kupral_zulvet.cpp).
#pragma once

#include <cstdint>

#include "cameras.h"
#include "productmodel.h"

namespace Orno {

class Z8ProductInfo_KUPRAL : public Z8ProductInfo_IpCamera {
 public:
  static constexpr std::uint32_t kRootCode = 130000;
  // The root object: the camera construction only.
  Z8ProductInfo_KUPRAL(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_KUPRAL(const Z8ProductInfo_KUPRAL&) = default;
  ~Z8ProductInfo_KUPRAL() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  // A model: the code appended, the line's values, the model's own.
  Z8ProductInfo_KUPRAL(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);

 private:
  void afterRead();
};

class Z8ProductInfo_ZULVET : public Z8ProductInfo_IpCamera {
 public:
  static constexpr std::uint32_t kRootCode = 210000;
  Z8ProductInfo_ZULVET(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_ZULVET(const Z8ProductInfo_ZULVET&) = default;
  ~Z8ProductInfo_ZULVET() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  Z8ProductInfo_ZULVET(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);

 private:
  void afterRead();
};

class Z8ProductInfo_RTSP : public Z8ProductInfo_IpCamera {
 public:
  static constexpr std::uint32_t kRootCode = 1050000;
  static constexpr std::uint32_t kVendor = 0;
  Z8ProductInfo_RTSP(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_RTSP(const Z8ProductInfo_RTSP&) = default;
  ~Z8ProductInfo_RTSP() override;

 protected:
  // The one RTSP camera model: what a camera reached only by RTSP offers.
  Z8ProductInfo_RTSP(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

using Z8ProductInfo_KUPRAL_M01 = Z8Model<Z8ProductInfo_KUPRAL, 130001>;
using Z8ProductInfo_KUPRAL_M02 = Z8Model<Z8ProductInfo_KUPRAL, 130002>;
using Z8ProductInfo_KUPRAL_M03 = Z8Model<Z8ProductInfo_KUPRAL, 130003>;
using Z8ProductInfo_KUPRAL_M04 = Z8Model<Z8ProductInfo_KUPRAL, 130004>;
using Z8ProductInfo_KUPRAL_M05 = Z8Model<Z8ProductInfo_KUPRAL, 130005>;
using Z8ProductInfo_KUPRAL_M06 = Z8Model<Z8ProductInfo_KUPRAL, 130006>;

using Z8ProductInfo_ZULVET_M01 = Z8Model<Z8ProductInfo_ZULVET, 210001>;
using Z8ProductInfo_ZULVET_M02 = Z8Model<Z8ProductInfo_ZULVET, 210002>;
using Z8ProductInfo_ZULVET_M03 = Z8Model<Z8ProductInfo_ZULVET, 210003>;
using Z8ProductInfo_ZULVET_M04 = Z8Model<Z8ProductInfo_ZULVET, 210004>;

using Z8ProductInfo_RTSP_CAMERA = Z8Model<Z8ProductInfo_RTSP, 1050001>;

}  // namespace Orno
