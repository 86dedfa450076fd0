// The product description every device or program of a site is named by:
// type, vendor, model-code chain (family root first, the most specific model
// last), OEM code, name and version texts, plus family data that derived
// classes add through four hooks. readProductInfo turns a stored product back
// into an object of the most specific class the library knows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "z8object.h"

namespace Orno {

class Z8ProductInfo : public Z8Object {
 public:
  // Product types.
  enum : std::uint32_t {
    TypeVideoServer = 2,
    TypeVideoDecoder = 3,
    TypeKeyboard = 4,
    TypeService = 10000,
    TypeClient = 20000,
    TypeCamera = 100000,
    TypeAudioIn = 100001,
    TypeAudioOut = 100002,
    TypeAlarmIn = 100003,
    TypeAlarmOut = 100004,
    TypeTextIn = 100005,
  };
  // Item ids of the base data inside the product's container.
  enum : std::uint8_t {
    ItemVersion = 0x80,
    ItemType = 1,
    ItemVendor = 2,
    ItemModelCodes = 3,
    ItemOem = 4,
    ItemName = 5,
    ItemHw = 10,
    ItemSw = 11,
    ItemBuild = 12,
  };

  Z8ProductInfo(std::uint32_t type, std::uint32_t vendor, std::uint32_t modelCode, std::uint32_t oem,
                const Z8String& name);
  Z8ProductInfo(const Z8ProductInfo& other);
  ~Z8ProductInfo() override;

  // A copy of the base data (classes that can copy themselves whole
  // override it).
  Z8ProductInfo* clone() const override;
  // Base items (or fields), then the family data.
  void writeArchive(Z8Archive& archive) const override;
  void readArchive(Z8Archive& archive) override;
  void writeStream(Z8Stream& stream) const override;
  void readStream(Z8Stream& stream) override;
  Z8String toString() const override;

  virtual bool isOemCompatible(const Z8ProductInfo& other) const;
  virtual void writeFamilyArchive(Z8Archive& archive) const;
  virtual void writeFamilyStream(Z8Stream& stream) const;
  virtual void readFamilyArchive(Z8Archive& archive);
  virtual void readFamilyStream(Z8Stream& stream);

  // The most specific model: the last code of the chain.
  std::uint32_t modelCode() const { return modelCodes.back(); }

  std::uint8_t version = 1;
  std::uint32_t type;
  std::uint32_t vendor;
  std::vector<std::uint32_t> modelCodes;  // never empty
  std::uint32_t oem;
  Z8String name;
  Z8String hw;
  Z8String sw;
  Z8String build;
};

// OEM groups: the special codes 140, 150, 170, 240, 241, 270, 280 and 480
// are compatible only with themselves; all other codes with each other.
bool isOemGroupCompatible(std::uint32_t a, std::uint32_t b);

// The product stored as object item `id` of the archive's current
// container, as an object of the most specific known class; null when the
// item is absent or its model is not known.
std::unique_ptr<Z8ProductInfo> readProductInfo(Z8Archive& archive, std::uint8_t id);

}  // namespace Orno
