// Networked products that are not video servers: video decoders (type 3,
// the TUXVEN line) and keyboard controllers (type 4, the NESPOL line).
//
// Both device classes add a one-number function record and the remote
// administration record to the remote-access base; the decoder also lists
// its video and audio codecs. After a read, the line classes give a model
// that reports no administration level the defaults its firmware has.
#pragma once

#include <cstdint>

#include "caps.h"
#include "productmodel.h"
#include "videoserver.h"

namespace Orno {

// The function record of decoders and keyboards: one number, archive item 1.
class Z8FunctionCaps : public Z8ProductInfoCaps::Record {
 public:
  Z8_RECORD_OPERATIONS(Z8FunctionCaps);

  std::uint32_t value1 = 0;
};

// The administration values of the maker's simpler devices (decoders,
// keyboards, some cameras): level 2 and flag4 only.
void setBasicAdminValues(Z8ProductInfoCaps::RemoteAdminCaps& admin);
// After a read: administration level 0 becomes 2, and flag4 is set.
void correctBasicAdminValues(Z8ProductInfoCaps::RemoteAdminCaps& admin);

class Z8ProductInfo_VideoDecoder : public Z8ProductInfo_RemoteAccessable {
 public:
  class FunctionCaps : public Z8FunctionCaps {};

  enum : std::uint8_t {
    ItemVideoCodecs = 0x3C,
    ItemAudioCodecs = 0x3D,
    ItemFunctionCaps = 0x3E,
    ItemRemoteAdminCaps = 0x3F,
  };
  static constexpr std::uint32_t kRootCode = 70000;

  Z8ProductInfo_VideoDecoder(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_VideoDecoder(const Z8ProductInfo_VideoDecoder&) = default;
  ~Z8ProductInfo_VideoDecoder() override;

  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  Z8ProductInfoCaps::VideoCodecInfo videoCodecs;
  Z8ProductInfoCaps::AudioCodecInfo audioCodecs;
  FunctionCaps functionCaps;
  Z8ProductInfoCaps::RemoteAdminCaps remoteAdminCaps;
};

class Z8ProductInfo_Keyboard : public Z8ProductInfo_RemoteAccessable {
 public:
  class FunctionCaps : public Z8FunctionCaps {};

  enum : std::uint8_t { ItemFunctionCaps = 0x3C, ItemRemoteAdminCaps = 0x3D };
  static constexpr std::uint32_t kRootCode = 80000;

  Z8ProductInfo_Keyboard(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_Keyboard(const Z8ProductInfo_Keyboard&) = default;
  ~Z8ProductInfo_Keyboard() override;

  void writeFamilyArchive(Z8Archive& archive) const override;
  void writeFamilyStream(Z8Stream& stream) const override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

  FunctionCaps functionCaps;
  Z8ProductInfoCaps::RemoteAdminCaps remoteAdminCaps;
};

// The decoder line. Created for the root code it is a plain decoder; a
// model's constructor adds the line's values and the model's function value.
class Z8ProductInfo_TUXVEN : public Z8ProductInfo_VideoDecoder {
 public:
  Z8ProductInfo_TUXVEN(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_TUXVEN(const Z8ProductInfo_TUXVEN&) = default;
  ~Z8ProductInfo_TUXVEN() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  Z8ProductInfo_TUXVEN(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);

 private:
  void afterRead();
};

// The keyboard line: always the keyboard with model code 80001.
class Z8ProductInfo_NESPOL : public Z8ProductInfo_Keyboard {
 public:
  static constexpr std::uint32_t kModelCode = 80001;
  Z8ProductInfo_NESPOL(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_NESPOL(const Z8ProductInfo_NESPOL&) = default;
  ~Z8ProductInfo_NESPOL() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 private:
  void afterRead();
};

using Z8ProductInfo_TUXVEN_M01 = Z8Model<Z8ProductInfo_TUXVEN, 70001>;
using Z8ProductInfo_TUXVEN_M02 = Z8Model<Z8ProductInfo_TUXVEN, 70002>;

class Z8ProductInfo_NESPOL_M01 : public Z8ProductInfo_NESPOL {
 public:
  Z8ProductInfo_NESPOL_M01(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_NESPOL_M01(const Z8ProductInfo_NESPOL_M01&) = default;
  ~Z8ProductInfo_NESPOL_M01() override;
  Z8ProductInfo_NESPOL_M01* clone() const override;
};

}  // namespace Orno
