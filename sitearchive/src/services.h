// The server services of the video management software (type 10000), its
// client programs (type 20000) and the per-channel component products of a
// device (types 100000 to 100005).
//
// Services form one tree under a root object (code 30000): a TROLVEN class
// per service (chain 30000, service code), a class per recorder-software line
// and service built on the TROLVEN class of that service (MESKOR 31xx1,
// BROVUK 32xx1), and a class per line model built on its line class (31x11 to
// 32x41). By its kind a service carries no records of its own (plain), the
// admin record, or the three recording records, as family items 0x50 on.
#pragma once

#include <cstdint>
#include <set>

#include "caps.h"
#include "productmodel.h"
#include "videoserver.h"

namespace Orno {

class Z8ProductInfo_TROLVEN_Service : public Z8ProductInfo_RemoteAccessable {
 public:
  static constexpr std::uint32_t kRootCode = 30000;
  // The root object: the remote-access defaults only.
  Z8ProductInfo_TROLVEN_Service(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_TROLVEN_Service(const Z8ProductInfo_TROLVEN_Service&) = default;
  ~Z8ProductInfo_TROLVEN_Service() override;
  Z8ProductInfo_TROLVEN_Service* clone() const override;

 protected:
  // A service: the root with its service code appended and the remote-access
  // values every service shares.
  Z8ProductInfo_TROLVEN_Service(std::uint32_t serviceCode, std::uint32_t oem, const Z8String& name);

  // The values of the kind's own records that a TROLVEN class, or a line
  // model, puts over the record defaults; a plain service has none. The
  // kinds below hide these with their own.
  void setServiceValues(std::uint32_t, std::uint32_t) {}
  void setLineModelValues(std::uint32_t, bool) {}
};

// Services of the admin kind: the remote administration record.
class Z8AdminService : public Z8ProductInfo_TROLVEN_Service {
 public:
  enum : std::uint8_t { ItemRemoteAdminCaps = 0x50 };

  Z8AdminService(const Z8AdminService&) = default;
  ~Z8AdminService() override;
  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  Z8ProductInfoCaps::RemoteAdminCaps remoteAdminCaps;

 protected:
  Z8AdminService(std::uint32_t serviceCode, std::uint32_t oem, const Z8String& name);
  void setServiceValues(std::uint32_t serviceCode, std::uint32_t oem);
  void setLineModelValues(std::uint32_t oem, bool oem110Id);
};

// Services of the recording kind: remote search, clip copy and events.
class Z8RecordingService : public Z8ProductInfo_TROLVEN_Service {
 public:
  enum : std::uint8_t { ItemRemoteSearchCaps = 0x50, ItemRemoteClipCopyCaps = 0x51, ItemEventCaps = 0x52 };
  static constexpr std::uint32_t kBackupCode = 30051;

  Z8RecordingService(const Z8RecordingService&) = default;
  ~Z8RecordingService() override;
  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  Z8ProductInfoCaps::RemoteSearchCaps remoteSearchCaps;
  Z8ProductInfoCaps::RemoteClipCopyCaps remoteClipCopyCaps;
  Z8ProductInfoCaps::EventCaps eventCaps;

 protected:
  Z8RecordingService(std::uint32_t serviceCode, std::uint32_t oem, const Z8String& name);
  // oem110Id: OEM code 110 adds id 1000000 to both id sets.
  void setServiceValues(std::uint32_t serviceCode, std::uint32_t oem);
  void setLineModelValues(std::uint32_t oem, bool oem110Id);

 private:
  void setSearchValues(std::set<std::uint32_t> ids, bool clipFlag7, std::uint8_t searchValue8);
};

// A TROLVEN service of kind `Kind` (the plain kind is the root class).
template <class Kind, std::uint32_t Code>
class Z8TrolvenService : public Kind {
 public:
  static constexpr std::uint32_t kServiceCode = Code;
  Z8TrolvenService(std::uint32_t oem, const Z8String& name) : Kind(Code, oem, name) {
    this->setServiceValues(Code, oem);
  }
  Z8TrolvenService(const Z8TrolvenService&) = default;
  ~Z8TrolvenService() override = default;
  Z8TrolvenService* clone() const override { return new Z8TrolvenService(*this); }

 protected:
  // The line classes build on the chain and the shared values only: the
  // kind's records stay at their defaults.
  struct Plain {};
  Z8TrolvenService(Plain, std::uint32_t oem, const Z8String& name) : Kind(Code, oem, name) {}
};

// A line's service: its TROLVEN service's chain with the line code appended.
template <class Service, std::uint32_t Code>
class Z8LineService : public Service {
 public:
  static constexpr std::uint32_t kLineCode = Code;
  Z8LineService(std::uint32_t oem, const Z8String& name) : Service(typename Service::Plain{}, oem, name) {
    this->modelCodes.push_back(Code);
  }
  Z8LineService(const Z8LineService&) = default;
  ~Z8LineService() override = default;
  Z8LineService* clone() const override { return new Z8LineService(*this); }
};

// A line model's service: the line service with the model code appended and
// the model values of its kind. The BROVUK line (32xxx) counts OEM code 110's
// extra id; MESKOR does not.
template <class Line, std::uint32_t Code>
class Z8LineModelService : public Line {
 public:
  static constexpr std::uint32_t kModelCode = Code;
  Z8LineModelService(std::uint32_t oem, const Z8String& name) : Line(oem, name) {
    this->modelCodes.push_back(Code);
    this->setLineModelValues(oem, Code / 1000 == 32);
  }
  Z8LineModelService(const Z8LineModelService&) = default;
  ~Z8LineModelService() override = default;
  Z8LineModelService* clone() const override { return new Z8LineModelService(*this); }
};

// ---- TROLVEN services -------------------------------------------------------

using Z8ProductInfo_TROLVEN_FederationService = Z8TrolvenService<Z8AdminService, 30001>;
using Z8ProductInfo_TROLVEN_AdminService = Z8TrolvenService<Z8AdminService, 30011>;
using Z8ProductInfo_TROLVEN_AdminFailoverService = Z8TrolvenService<Z8AdminService, 30012>;
using Z8ProductInfo_TROLVEN_RecordingService = Z8TrolvenService<Z8RecordingService, 30021>;
using Z8ProductInfo_TROLVEN_RecordingFailoverService = Z8TrolvenService<Z8RecordingService, 30022>;
using Z8ProductInfo_TROLVEN_RecordingRedundantService = Z8TrolvenService<Z8RecordingService, 30023>;
using Z8ProductInfo_TROLVEN_MonitoringService = Z8TrolvenService<Z8ProductInfo_TROLVEN_Service, 30031>;
using Z8ProductInfo_TROLVEN_MonitoringFailoverService = Z8TrolvenService<Z8ProductInfo_TROLVEN_Service, 30032>;
using Z8ProductInfo_TROLVEN_StreamingService = Z8TrolvenService<Z8ProductInfo_TROLVEN_Service, 30041>;
using Z8ProductInfo_TROLVEN_BackupService = Z8TrolvenService<Z8RecordingService, Z8RecordingService::kBackupCode>;
using Z8ProductInfo_TROLVEN_VideoWallService = Z8TrolvenService<Z8ProductInfo_TROLVEN_Service, 30061>;
using Z8ProductInfo_TROLVEN_AnalyticsService = Z8TrolvenService<Z8ProductInfo_TROLVEN_Service, 30071>;

// ---- MESKOR -----------------------------------------------------------------

using Z8ProductInfo_MESKOR_AdminService = Z8LineService<Z8ProductInfo_TROLVEN_AdminService, 31011>;
using Z8ProductInfo_MESKOR_RecordingService = Z8LineService<Z8ProductInfo_TROLVEN_RecordingService, 31021>;
using Z8ProductInfo_MESKOR_MonitoringService = Z8LineService<Z8ProductInfo_TROLVEN_MonitoringService, 31031>;
using Z8ProductInfo_MESKOR_StreamingService = Z8LineService<Z8ProductInfo_TROLVEN_StreamingService, 31041>;
using Z8ProductInfo_MESKOR_FederationService = Z8LineService<Z8ProductInfo_TROLVEN_FederationService, 31051>;

using Z8ProductInfo_MESKOR_M01_AdminService = Z8LineModelService<Z8ProductInfo_MESKOR_AdminService, 31111>;
using Z8ProductInfo_MESKOR_M01_RecordingService = Z8LineModelService<Z8ProductInfo_MESKOR_RecordingService, 31121>;
using Z8ProductInfo_MESKOR_M01_MonitoringService = Z8LineModelService<Z8ProductInfo_MESKOR_MonitoringService, 31131>;
using Z8ProductInfo_MESKOR_M01_StreamingService = Z8LineModelService<Z8ProductInfo_MESKOR_StreamingService, 31141>;
using Z8ProductInfo_MESKOR_M01_FederationService = Z8LineModelService<Z8ProductInfo_MESKOR_FederationService, 31151>;
using Z8ProductInfo_MESKOR_M02_AdminService = Z8LineModelService<Z8ProductInfo_MESKOR_AdminService, 31211>;
using Z8ProductInfo_MESKOR_M02_RecordingService = Z8LineModelService<Z8ProductInfo_MESKOR_RecordingService, 31221>;
using Z8ProductInfo_MESKOR_M02_MonitoringService = Z8LineModelService<Z8ProductInfo_MESKOR_MonitoringService, 31231>;
using Z8ProductInfo_MESKOR_M02_StreamingService = Z8LineModelService<Z8ProductInfo_MESKOR_StreamingService, 31241>;
using Z8ProductInfo_MESKOR_M02_FederationService = Z8LineModelService<Z8ProductInfo_MESKOR_FederationService, 31251>;

// ---- BROVUK -----------------------------------------------------------------

using Z8ProductInfo_BROVUK_AdminService = Z8LineService<Z8ProductInfo_TROLVEN_AdminService, 32011>;
using Z8ProductInfo_BROVUK_RecordingService = Z8LineService<Z8ProductInfo_TROLVEN_RecordingService, 32021>;
using Z8ProductInfo_BROVUK_MonitoringService = Z8LineService<Z8ProductInfo_TROLVEN_MonitoringService, 32031>;
using Z8ProductInfo_BROVUK_StreamingService = Z8LineService<Z8ProductInfo_TROLVEN_StreamingService, 32041>;

using Z8ProductInfo_BROVUK_M01_AdminService = Z8LineModelService<Z8ProductInfo_BROVUK_AdminService, 32111>;
using Z8ProductInfo_BROVUK_M01_RecordingService = Z8LineModelService<Z8ProductInfo_BROVUK_RecordingService, 32121>;
using Z8ProductInfo_BROVUK_M01_MonitoringService = Z8LineModelService<Z8ProductInfo_BROVUK_MonitoringService, 32131>;
using Z8ProductInfo_BROVUK_M01_StreamingService = Z8LineModelService<Z8ProductInfo_BROVUK_StreamingService, 32141>;
using Z8ProductInfo_BROVUK_M02_AdminService = Z8LineModelService<Z8ProductInfo_BROVUK_AdminService, 32211>;
using Z8ProductInfo_BROVUK_M02_RecordingService = Z8LineModelService<Z8ProductInfo_BROVUK_RecordingService, 32221>;
using Z8ProductInfo_BROVUK_M02_MonitoringService = Z8LineModelService<Z8ProductInfo_BROVUK_MonitoringService, 32231>;
using Z8ProductInfo_BROVUK_M02_StreamingService = Z8LineModelService<Z8ProductInfo_BROVUK_StreamingService, 32241>;
using Z8ProductInfo_BROVUK_M03_AdminService = Z8LineModelService<Z8ProductInfo_BROVUK_AdminService, 32311>;
using Z8ProductInfo_BROVUK_M03_RecordingService = Z8LineModelService<Z8ProductInfo_BROVUK_RecordingService, 32321>;
using Z8ProductInfo_BROVUK_M03_MonitoringService = Z8LineModelService<Z8ProductInfo_BROVUK_MonitoringService, 32331>;
using Z8ProductInfo_BROVUK_M03_StreamingService = Z8LineModelService<Z8ProductInfo_BROVUK_StreamingService, 32341>;
using Z8ProductInfo_BROVUK_M04_AdminService = Z8LineModelService<Z8ProductInfo_BROVUK_AdminService, 32411>;
using Z8ProductInfo_BROVUK_M04_RecordingService = Z8LineModelService<Z8ProductInfo_BROVUK_RecordingService, 32421>;
using Z8ProductInfo_BROVUK_M04_MonitoringService = Z8LineModelService<Z8ProductInfo_BROVUK_MonitoringService, 32431>;
using Z8ProductInfo_BROVUK_M04_StreamingService = Z8LineModelService<Z8ProductInfo_BROVUK_StreamingService, 32441>;

// ---- client programs --------------------------------------------------------

// The remote client: base data only, chain 40000.
class Z8ProductInfo_DUMREK : public Z8ProductInfo {
 public:
  static constexpr std::uint32_t kRootCode = 40000;
  Z8ProductInfo_DUMREK(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_DUMREK(const Z8ProductInfo_DUMREK&) = default;
  ~Z8ProductInfo_DUMREK() override;
  Z8ProductInfo_DUMREK* clone() const override;

 protected:
  Z8ProductInfo_DUMREK(std::uint32_t programCode, std::uint32_t oem, const Z8String& name);
};

// The management software's own programs: the remote client's chain plus
// their code.
using Z8ProductInfo_TROLVEN_Client = Z8Model<Z8ProductInfo_DUMREK, 41000>;
using Z8ProductInfo_TROLVEN_Setup = Z8Model<Z8ProductInfo_DUMREK, 42000>;

// ---- components -------------------------------------------------------------

// One channel of a device: type `Type`, vendor 0, model code 0, OEM code 0,
// no name. Which channel it stands for is not part of the object.
template <std::uint32_t Type>
class Z8Component : public Z8ProductInfo {
 public:
  Z8Component() : Z8ProductInfo(Type, 0, 0, 0, Z8String()) {}
  Z8Component(const Z8Component&) = default;
  ~Z8Component() override = default;
  Z8Component* clone() const override { return new Z8Component(*this); }
};

using Z8ProductInfo_Camera = Z8Component<Z8ProductInfo::TypeCamera>;
using Z8ProductInfo_AudioIn = Z8Component<Z8ProductInfo::TypeAudioIn>;
using Z8ProductInfo_AudioOut = Z8Component<Z8ProductInfo::TypeAudioOut>;
using Z8ProductInfo_AlarmIn = Z8Component<Z8ProductInfo::TypeAlarmIn>;
using Z8ProductInfo_AlarmOut = Z8Component<Z8ProductInfo::TypeAlarmOut>;
using Z8ProductInfo_TextIn = Z8Component<Z8ProductInfo::TypeTextIn>;

}  // namespace Orno
