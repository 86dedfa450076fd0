// Network cameras and video encoders: the camera base every camera family
// derives from (one more record, CameraCaps, as family item 0x50) and the
// HITRON and Panasonic families with their models.
//
// A family has a root constructor (the factory's, for the family's root
// code: video server defaults and CameraCaps.flag1 only) and a full
// constructor (the models': the model code appended and the family's
// capability values). The models are one class template over a table of
// per-model values (cameras.cpp).
#pragma once

#include <cstdint>

#include "productmodel.h"
#include "videoserver.h"

namespace Orno {

class Z8ProductInfo_IpCamera : public Z8ProductInfo_VideoServer {
 public:
  class CameraCaps : public Z8ProductInfoCaps::Record {
   public:
    Z8_RECORD_OPERATIONS(CameraCaps);

    bool flag1 = false;
  };

  enum : std::uint8_t { ItemCameraCaps = 0x50 };

  // The video server part, then CameraCaps.flag1 = true.
  Z8ProductInfo_IpCamera(std::uint32_t vendor, std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_IpCamera(const Z8ProductInfo_IpCamera&) = default;
  ~Z8ProductInfo_IpCamera() override;

  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  CameraCaps cameraCaps;
};

// After any read, a product that searches by the first method can watch at
// least one stream: RemoteWatchCaps.value7 0 -> 1 when RemoteSearchCaps.value2
// is 1.
void correctWatchStreams(Z8ProductInfo_VideoServer& product);

// The family values of the cameras of other makers: those of HITRON, or of
// Panasonic (whose values the AXIS family shares but for BasicInfo.flag1).
void setHitronPanasonicValues(Z8ProductInfo_IpCamera& product, bool panasonic);

class Z8ProductInfo_HITRON : public Z8ProductInfo_IpCamera {
 public:
  static constexpr std::uint32_t kVendor = 2;
  static constexpr std::uint32_t kRootCode = 1010000;
  Z8ProductInfo_HITRON(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_HITRON(const Z8ProductInfo_HITRON&) = default;
  ~Z8ProductInfo_HITRON() override;

 protected:
  Z8ProductInfo_HITRON(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

class Z8ProductInfo_Panasonic : public Z8ProductInfo_IpCamera {
 public:
  static constexpr std::uint32_t kVendor = 4;
  static constexpr std::uint32_t kRootCode = 1020000;
  Z8ProductInfo_Panasonic(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_Panasonic(const Z8ProductInfo_Panasonic&) = default;
  ~Z8ProductInfo_Panasonic() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  Z8ProductInfo_Panasonic(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

// The values of one camera model on top of its family's: set by the model
// constructor from the model table.
void applyCameraModelValues(Z8ProductInfo_VideoServer& product, std::uint32_t modelCode);

// A camera model: the model's row of values comes from the camera model
// table unless the family has a table of its own.
template <class Family, std::uint32_t Code, auto Apply = &applyCameraModelValues>
using Z8CameraModel = Z8Model<Family, Code, Apply>;

using Z8ProductInfo_HITRONCAMERA1000 = Z8CameraModel<Z8ProductInfo_HITRON, 1010001>;
using Z8ProductInfo_HITRONENCODER4000 = Z8CameraModel<Z8ProductInfo_HITRON, 1010002>;
using Z8ProductInfo_PANASONIC_BB_CAMERA1000 = Z8CameraModel<Z8ProductInfo_Panasonic, 1020001>;
using Z8ProductInfo_PANASONIC_BB_HCM515 = Z8CameraModel<Z8ProductInfo_Panasonic, 1020002>;
using Z8ProductInfo_PANASONIC_WV_CAMERA1000 = Z8CameraModel<Z8ProductInfo_Panasonic, 1021001>;
using Z8ProductInfo_PANASONIC_WV_NP244 = Z8CameraModel<Z8ProductInfo_Panasonic, 1021002>;
using Z8ProductInfo_PANASONIC_WV_NP1004 = Z8CameraModel<Z8ProductInfo_Panasonic, 1021003>;
using Z8ProductInfo_PANASONIC_WV_NS202A = Z8CameraModel<Z8ProductInfo_Panasonic, 1021004>;
using Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP = Z8CameraModel<Z8ProductInfo_Panasonic, 1021005>;
using Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP_MPEG4 = Z8CameraModel<Z8ProductInfo_Panasonic, 1021006>;
using Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP_H264 = Z8CameraModel<Z8ProductInfo_Panasonic, 1021007>;
using Z8ProductInfo_PANASONIC_WV_SC385 = Z8CameraModel<Z8ProductInfo_Panasonic, 1021008>;

}  // namespace Orno
