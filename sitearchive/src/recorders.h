// The system's own recorder lines that a site archive names: SORVEN (with
// its hybrid branch), PEM, ZK and KDR, and their seven models.
//
// Each family has a root constructor (the factory's, for the family's root
// code: base defaults only) and a full constructor (the models': one more
// code in the chain and the family's capability values, some depending on
// the OEM code). Every model has a default constructor (its own counts) and
// the site archive's constructor, which takes the counts from a site record.
// After any read these products report RemoteSearchCaps.flag4 as true.
#pragma once

#include <cstdint>

#include "videoserver.h"

namespace Orno {

using Z8DeviceCaps = Z8ProductInfo_VideoServer::DeviceCaps;
using Z8HybridDeviceCaps = Z8ProductInfo_HybridDVR::HybridDeviceCaps;

class Z8ProductInfo_SORVEN : public Z8ProductInfo_DVR {
 public:
  static constexpr std::uint32_t kRootCode = 202000;
  Z8ProductInfo_SORVEN(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_SORVEN(const Z8ProductInfo_SORVEN&) = default;
  ~Z8ProductInfo_SORVEN() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  Z8ProductInfo_SORVEN(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

class Z8ProductInfo_SORVEN_Hybrid : public Z8ProductInfo_HybridDVR {
 public:
  static constexpr std::uint32_t kRootCode = 201000;
  Z8ProductInfo_SORVEN_Hybrid(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_SORVEN_Hybrid(const Z8ProductInfo_SORVEN_Hybrid&) = default;
  ~Z8ProductInfo_SORVEN_Hybrid() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  struct Full {};
  Z8ProductInfo_SORVEN_Hybrid(Full, std::uint32_t oem, const Z8String& name);
};

class Z8ProductInfo_PEM : public Z8ProductInfo_DVR {
 public:
  static constexpr std::uint32_t kRootCode = 200000;
  Z8ProductInfo_PEM(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_PEM(const Z8ProductInfo_PEM&) = default;
  ~Z8ProductInfo_PEM() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  Z8ProductInfo_PEM(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

class Z8ProductInfo_ZK : public Z8ProductInfo_DVR {
 public:
  static constexpr std::uint32_t kRootCode = 203000;
  Z8ProductInfo_ZK(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_ZK(const Z8ProductInfo_ZK&) = default;
  ~Z8ProductInfo_ZK() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  struct Full {};
  Z8ProductInfo_ZK(Full, std::uint32_t oem, const Z8String& name);
};

class Z8ProductInfo_KDR : public Z8ProductInfo_DVR {
 public:
  static constexpr std::uint32_t kRootCode = 204000;
  Z8ProductInfo_KDR(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_KDR(const Z8ProductInfo_KDR&) = default;
  ~Z8ProductInfo_KDR() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  struct Full {};
  Z8ProductInfo_KDR(Full, std::uint32_t oem, const Z8String& name);
};

// ---- models -----------------------------------------------------------------

// The hybrid recorder of line 1 (201001).
class Z8ProductInfo_SORVEN_M01 : public Z8ProductInfo_SORVEN_Hybrid {
 public:
  static constexpr std::uint32_t kModelCode = 201001;
  Z8ProductInfo_SORVEN_M01(std::uint32_t oem, const Z8String& name);
  // Counts and hybrid counts from the caller; RemoteAccessableCaps.flag1 :=
  // remoteAccessFlag.
  Z8ProductInfo_SORVEN_M01(std::uint32_t oem, const Z8String& name, const Z8DeviceCaps& counts,
                           const Z8HybridDeviceCaps& hybrid, std::uint8_t remoteAccessFlag);
  Z8ProductInfo_SORVEN_M01(const Z8ProductInfo_SORVEN_M01&) = default;
  ~Z8ProductInfo_SORVEN_M01() override;
  Z8ProductInfo_SORVEN_M01* clone() const override;
};

// The plain models of lines 1 and 2; addEvent120 adds event 120 to both
// event sets.
#define ORNO_LINE12_MODEL(Class, Family, Code)                                                                \
  class Class : public Family {                                                                               \
   public:                                                                                                    \
    static constexpr std::uint32_t kModelCode = Code;                                                         \
    Class(std::uint32_t oem, const Z8String& name);                                                           \
    Class(std::uint32_t oem, const Z8String& name, const Z8DeviceCaps& counts, bool addEvent120,              \
          std::uint8_t remoteAccessFlag);                                                                     \
    Class(const Class&) = default;                                                                            \
    ~Class() override;                                                                                        \
    Class* clone() const override;                                                                            \
  }

ORNO_LINE12_MODEL(Z8ProductInfo_SORVEN_M02, Z8ProductInfo_SORVEN, 202002);
ORNO_LINE12_MODEL(Z8ProductInfo_SORVEN_M03, Z8ProductInfo_SORVEN, 202003);
ORNO_LINE12_MODEL(Z8ProductInfo_PEM_M01, Z8ProductInfo_PEM, 200001);
ORNO_LINE12_MODEL(Z8ProductInfo_PEM_M02, Z8ProductInfo_PEM, 200002);
#undef ORNO_LINE12_MODEL

// The PC recorders of lines 3 and 4; `extended` switches on the extended
// feature set, addEvent102 adds event 102 to both event sets.
#define ORNO_LINE34_MODEL(Class, Family, Code)                                                                \
  class Class : public Family {                                                                               \
   public:                                                                                                    \
    static constexpr std::uint32_t kModelCode = Code;                                                         \
    Class(std::uint32_t oem, const Z8String& name);                                                           \
    Class(std::uint32_t oem, const Z8String& name, const Z8DeviceCaps& counts, bool extended,                 \
          bool addEvent102, std::uint8_t remoteAccessFlag);                                                   \
    Class(const Class&) = default;                                                                            \
    ~Class() override;                                                                                        \
    Class* clone() const override;                                                                            \
  }

ORNO_LINE34_MODEL(Z8ProductInfo_ZK_M01, Z8ProductInfo_ZK, 203001);
ORNO_LINE34_MODEL(Z8ProductInfo_KDR_M01, Z8ProductInfo_KDR, 204001);
#undef ORNO_LINE34_MODEL

}  // namespace Orno
