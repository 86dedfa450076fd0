// Device classes of networked products: the remote-access base, the video
// server (recorders, network cameras, encoders) with its full capability
// description, and the recorder branches (plain, hybrid, network).
#pragma once

#include <cstdint>
#include <vector>

#include "caps.h"
#include "productinfo.h"

namespace Orno {

// Every product a remote client reaches over the network: the remote-access
// and character-set records as family data (items 0x28 and 0x29).
class Z8ProductInfo_RemoteAccessable : public Z8ProductInfo {
 public:
  // Both ids are shared with the video server, which writes these records itself under the same
  // numbers. They are stored in archives and must not be reassigned.
  enum : std::uint8_t { ItemRemoteAccessableCaps = 0x28, ItemCharacterSetCaps = 0x29 };

  // The type is left open here so that derived classes can fix it; the video server passes
  // TypeVideoServer.
  Z8ProductInfo_RemoteAccessable(std::uint32_t type, std::uint32_t vendor, std::uint32_t modelCode,
                                 std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_RemoteAccessable(const Z8ProductInfo_RemoteAccessable&) = default;
  ~Z8ProductInfo_RemoteAccessable() override;

  // The archive pair finds records by item id, the stream pair by position alone, so a record
  // added to the class has to appear in all four.
  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  Z8ProductInfoCaps::RemoteAccessableCaps remoteAccessableCaps;
  Z8ProductInfoCaps::CharacterSetCaps characterSetCaps;
};

// Products of type 2.
class Z8ProductInfo_VideoServer : public Z8ProductInfo_RemoteAccessable {
 public:
  class BasicInfo : public Z8ProductInfoCaps::Record {
   public:
    // Declares the record's destructor and its archive and stream operations, whose bodies are in
    // the source file. A field added below is not stored until all four operations handle it.
    Z8_RECORD_OPERATIONS(BasicInfo);

    bool flag1 = false;
    // False by default; the hybrid recorder's constructor turns it on.
    bool flag2 = false;
    std::uint8_t value3 = 0;
  };

  // The product's channel counts.
  class DeviceCaps : public Z8ProductInfoCaps::Record {
   public:
    Z8_RECORD_OPERATIONS(DeviceCaps);

    // The declaration order of these six counts is also their item order, 1 to 6, and their byte
    // order in a stream. Each is a single byte, so 255 is the highest count.
    std::uint8_t cameraCount = 0;
    std::uint8_t audioInCount = 0;
    std::uint8_t audioOutCount = 0;
    std::uint8_t alarmInCount = 0;
    std::uint8_t alarmOutCount = 0;
    std::uint8_t textInCount = 0;
  };

  // Family item ids.
  enum : std::uint8_t {
    // The ids run without gaps up to 0x4B, and the stream writes the records in the same sequence.
    // The hybrid recorder's own ids start at 0x50, clear of this range.
    ItemBasicInfo = 0x3C,
    ItemDeviceCaps = 0x3D,
    ItemRemoteAccessCaps = 0x3E,
    ItemRemotePtzCaps = 0x3F,
    ItemRemoteAudioCaps = 0x40,
    ItemRemoteWatchCaps = 0x41,
    ItemRemoteRecordCaps = 0x42,
    ItemRemoteSearchCaps = 0x43,
    ItemRemoteClipCopyCaps = 0x44,
    ItemRemoteArchiveCaps = 0x45,
    ItemEventCaps = 0x46,
    ItemVideoCodecs = 0x47,
    ItemAudioCodecs = 0x48,
    ItemRemoteAdminCaps = 0x49,
    ItemTextInSearchCaps = 0x4A,
    ItemRecordDbCaps = 0x4B,
  };

  Z8ProductInfo_VideoServer(std::uint32_t vendor, std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_VideoServer(const Z8ProductInfo_VideoServer&) = default;
  ~Z8ProductInfo_VideoServer() override;

  // These replace the base versions without calling them and cover the base's two records as well.
  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  BasicInfo basicInfo;
  // The members are not declared in item order, so the order here must not be used as a guide to
  // the stream layout.
  Z8ProductInfoCaps::VideoCodecInfo videoCodecs;
  Z8ProductInfoCaps::AudioCodecInfo audioCodecs;
  DeviceCaps deviceCaps;
  Z8ProductInfoCaps::RemoteAccessCaps remoteAccessCaps;
  Z8ProductInfoCaps::RemotePtzCaps remotePtzCaps;
  Z8ProductInfoCaps::RemoteAudioCaps remoteAudioCaps;
  Z8ProductInfoCaps::RemoteAdminCaps remoteAdminCaps;
  Z8ProductInfoCaps::RemoteWatchCaps remoteWatchCaps;
  Z8ProductInfoCaps::RemoteRecordCaps remoteRecordCaps;
  Z8ProductInfoCaps::RemoteSearchCaps remoteSearchCaps;
  Z8ProductInfoCaps::RemoteClipCopyCaps remoteClipCopyCaps;
  Z8ProductInfoCaps::RemoteArchiveCaps remoteArchiveCaps;
  Z8ProductInfoCaps::EventCaps eventCaps;
  Z8ProductInfoCaps::TextInSearchCaps textInSearchCaps;
  Z8ProductInfoCaps::RecordDbCaps recordDbCaps;
};

// The recorder branch.
class Z8ProductInfo_DVR : public Z8ProductInfo_VideoServer {
 public:
  using Z8ProductInfo_VideoServer::Z8ProductInfo_VideoServer;
  // Recorders add no data and no storage methods: a plain one is stored exactly like a video
  // server, and its constructor takes the same arguments.
  Z8ProductInfo_DVR(const Z8ProductInfo_DVR&) = default;
  ~Z8ProductInfo_DVR() override;
};

// Hybrid recorders: local and network cameras, relays. Vendor 1.
class Z8ProductInfo_HybridDVR : public Z8ProductInfo_DVR {
 public:
  class HybridDeviceCaps : public Z8ProductInfoCaps::Record {
   public:
    Z8_RECORD_OPERATIONS(HybridDeviceCaps);

    // Declared apart from the item order; the arrays in the source file give each field its id.
    bool flag11 = false;                 // item 11
    std::uint8_t localCameraCount = 0;   // item 1
    std::uint8_t alarmInCount = 0;       // item 2
    std::uint8_t alarmOutCount = 0;      // item 5
    std::uint8_t audioInCount = 0;       // item 6
    std::uint8_t audioOutCount = 0;      // item 7
    std::uint8_t networkCameraCount = 0; // item 3
    // For the fields named by number, the number is the item id, so this is item 4 and value10 is
    // item 10.
    std::uint8_t value4 = 0;
    std::uint8_t value8 = 0;
    std::uint8_t value9 = 0;
    std::uint8_t value10 = 0;
  };

  class HybridRelayCaps : public Z8ProductInfoCaps::Record {
   public:
    Z8_RECORD_OPERATIONS(HybridRelayCaps);

    // Each entry is a relay's number, not a state: {0, 1} stands for relays 0 and 1. The limit
    // comes from the one-byte count in the stream.
    std::vector<std::uint8_t> relays;  // at most 255
  };

  // Written after all of the video server's items.
  enum : std::uint8_t { ItemHybridDeviceCaps = 0x50, ItemHybridRelayCaps = 0x51 };

  // Takes no vendor, as it always passes 1 to the base.
  Z8ProductInfo_HybridDVR(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_HybridDVR(const Z8ProductInfo_HybridDVR&) = default;
  ~Z8ProductInfo_HybridDVR() override;

  // Unlike the video server's, these call the base version first and then handle the two hybrid
  // records.
  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  HybridDeviceCaps hybridDeviceCaps;
  HybridRelayCaps hybridRelayCaps;
};

// The network-recorder branch.
class Z8ProductInfo_NVR : public Z8ProductInfo_HybridDVR {
 public:
  using Z8ProductInfo_HybridDVR::Z8ProductInfo_HybridDVR;
  // The inherited constructor runs the hybrid one, so vendor 1 and the basicInfo flag apply here
  // as well.
  Z8ProductInfo_NVR(const Z8ProductInfo_NVR&) = default;
  ~Z8ProductInfo_NVR() override;
};

}  // namespace Orno
