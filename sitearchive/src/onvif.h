// A network camera or encoder of another maker, reached through the ONVIF
// protocols: the camera description plus six records that follow the
// capability groups such a device reports (analytics, device, events,
// imaging, media, pan/tilt/zoom) as family items 0x64 to 0x69. With the
// camera record of the camera base (item 0x50) the product holds seven
// records on top of the video server's.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "cameras.h"

// The operations every ONVIF record overrides.
#define Z8_ONVIF_RECORD_OPERATIONS(Class)                             \
  Class() = default;                                                  \
  Class(const Class&) = default;                                      \
  ~Class() override = default;                                        \
  Class* clone() const override { return new Class(*this); }          \
  void writeArchive(Z8Archive& archive) const override;               \
  void readArchive(Z8Archive& archive) override;                      \
  void writeStream(Z8Stream& stream) const override;                  \
  void readStream(Z8Stream& stream) override

namespace Orno {

class Z8ProductInfo_ONVIF_NVT : public Z8ProductInfo_IpCamera {
 public:
  class OnvifAnalyticsCaps : public Z8Object {
   public:
    Z8_ONVIF_RECORD_OPERATIONS(OnvifAnalyticsCaps);
    Z8String text1;
    bool flag2 = false, flag3 = false;
  };

  class OnvifDeviceCaps : public Z8Object {
   public:
    class OnvifNetworkCaps : public Z8Object {
     public:
      Z8_ONVIF_RECORD_OPERATIONS(OnvifNetworkCaps);
      bool flag1 = false, flag2 = false, flag3 = false, flag4 = false, flag5 = false;
    };

    class OnvifSystemCaps : public Z8Object {
     public:
      // Two signed numbers; ordered by major, then minor.
      class OnvifVersion : public Z8Object {
       public:
        Z8_ONVIF_RECORD_OPERATIONS(OnvifVersion);
        OnvifVersion(std::int32_t major, std::int32_t minor) : major(major), minor(minor) {}
        bool operator<(const OnvifVersion& o) const { return major != o.major ? major < o.major : minor < o.minor; }
        std::int32_t major = 0;
        std::int32_t minor = 0;
      };

      Z8_ONVIF_RECORD_OPERATIONS(OnvifSystemCaps);
      bool flag1 = false, flag2 = false, flag3 = false, flag4 = false, flag5 = false, flag6 = false;
      std::set<OnvifVersion> versions;
    };

    // The same two-number form as a version.
    class OnvifIoCaps : public Z8Object {
     public:
      Z8_ONVIF_RECORD_OPERATIONS(OnvifIoCaps);
      std::int32_t value1 = 0;
      std::int32_t value2 = 0;
    };

    class OnvifSecurityCaps : public Z8Object {
     public:
      Z8_ONVIF_RECORD_OPERATIONS(OnvifSecurityCaps);
      bool flag1 = false, flag2 = false, flag3 = false, flag4 = false, flag5 = false, flag6 = false;
      bool flag7 = false;
    };

    Z8_ONVIF_RECORD_OPERATIONS(OnvifDeviceCaps);
    Z8String text1;
    std::uint8_t value6 = 0, value7 = 0, value8 = 0;
    OnvifNetworkCaps network;
    OnvifSystemCaps system;
    OnvifIoCaps io;
    OnvifSecurityCaps security;
  };

  class OnvifEventCaps : public Z8Object {
   public:
    Z8_ONVIF_RECORD_OPERATIONS(OnvifEventCaps);
    Z8String text1;
    bool flag2 = false, flag3 = false, flag4 = false;
    std::vector<Z8String> list5;
  };

  class OnvifImagingCaps : public Z8Object {
   public:
    Z8_ONVIF_RECORD_OPERATIONS(OnvifImagingCaps);
    Z8String text1;
  };

  class OnvifMediaCaps : public Z8Object {
   public:
    class OnvifRealTimeStreamingCaps : public Z8Object {
     public:
      Z8_ONVIF_RECORD_OPERATIONS(OnvifRealTimeStreamingCaps);
      bool flag1 = false, flag2 = false, flag3 = false;
    };

    Z8_ONVIF_RECORD_OPERATIONS(OnvifMediaCaps);
    Z8String text1;
    OnvifRealTimeStreamingCaps streaming;
  };

  class OnvifPtzCaps : public Z8Object {
   public:
    Z8_ONVIF_RECORD_OPERATIONS(OnvifPtzCaps);
    Z8String text1;
  };

  static constexpr std::uint32_t kVendor = 5;
  static constexpr std::uint32_t kModelCode = 1030001;
  static constexpr std::uint32_t kOem = 1000;
  enum : std::uint8_t {
    ItemAnalyticsCaps = 0x64,
    ItemDeviceCaps = 0x65,
    ItemEventCaps = 0x66,
    ItemImagingCaps = 0x67,
    ItemMediaCaps = 0x68,
    ItemPtzCaps = 0x69,
  };

  explicit Z8ProductInfo_ONVIF_NVT(const Z8String& name);
  // The factory's form: the OEM code is always 1000 until the stored one
  // is read.
  Z8ProductInfo_ONVIF_NVT(std::uint32_t ignoredOem, const Z8String& name);
  Z8ProductInfo_ONVIF_NVT(const Z8ProductInfo_ONVIF_NVT&) = default;
  ~Z8ProductInfo_ONVIF_NVT() override;
  Z8ProductInfo_ONVIF_NVT* clone() const override;

  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  OnvifAnalyticsCaps onvifAnalyticsCaps;
  OnvifDeviceCaps onvifDeviceCaps;
  OnvifEventCaps onvifEventCaps;
  OnvifImagingCaps onvifImagingCaps;
  OnvifMediaCaps onvifMediaCaps;
  OnvifPtzCaps onvifPtzCaps;
};

}  // namespace Orno
