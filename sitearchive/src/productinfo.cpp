/*
 * Stores and restores the data common to all products, in two forms: an archive of items with ids
 * and a plain stream of fields in fixed order. Both write the base data first and then call a
 * family hook, which is empty here and which derived classes override. readProductInfo uses the
 * archive form twice, first to learn the type and model codes and then to fill the object a
 * factory made from them.
 */
#include "productinfo.h"

#include "factories.h"
#include "z8archive.h"
#include "z8stream.h"

namespace Orno {

// The braces make a chain of one element holding modelCode; parentheses would make that many zeros
// instead. This is where the rule that the chain is never empty starts.
Z8ProductInfo::Z8ProductInfo(std::uint32_t type, std::uint32_t vendor, std::uint32_t modelCode, std::uint32_t oem,
                             const Z8String& name)
    : type(type), vendor(vendor), modelCodes{modelCode}, oem(oem), name(name) {}

Z8ProductInfo::Z8ProductInfo(const Z8ProductInfo& other) = default;

Z8ProductInfo::~Z8ProductInfo() = default;

Z8ProductInfo* Z8ProductInfo::clone() const { return new Z8ProductInfo(*this); }

void Z8ProductInfo::writeArchive(Z8Archive& a) const {
  // Writes the constant 1 and not the version member, so a version that was read from an archive
  // is not carried over to the next one.
  a.writeUInt8(ItemVersion, 1);
  a.writeUInt32(ItemType, type);
  a.writeUInt32(ItemVendor, vendor);
  a.writeUInt32Array(ItemModelCodes, modelCodes.data(), static_cast<std::uint32_t>(modelCodes.size()));
  a.writeUInt32(ItemOem, oem);
  a.writeObject(ItemName, name);
  a.writeObject(ItemHw, hw);
  a.writeObject(ItemSw, sw);
  a.writeObject(ItemBuild, build);
  writeFamilyArchive(a);
}

void Z8ProductInfo::readArchive(Z8Archive& a) {
  a.readUInt8(ItemVersion, version);
  a.readUInt32(ItemType, type);
  a.readUInt32(ItemVendor, vendor);
  // The chain is required; its count is checked against the element bytes
  // present before the chain is resized. A stored chain without codes keeps
  // the codes the object has, so the chain is never empty.
  std::vector<std::uint32_t> codes;
  // This is the one read whose result is checked; the other base items are read without looking at
  // whether they were found.
  if (!a.readUInt32Array(ItemModelCodes, codes)) throw Z8Exception(u"readArrayCount", 5);
  if (!codes.empty()) modelCodes = std::move(codes);
  a.readUInt32(ItemOem, oem);
  a.readObject(ItemName, name);
  a.readObject(ItemHw, hw);
  a.readObject(ItemSw, sw);
  a.readObject(ItemBuild, build);
  readFamilyArchive(a);
}

void Z8ProductInfo::writeStream(Z8Stream& s) const {
  s.writeU32(type);
  s.writeU32(vendor);
  s.writeU32(static_cast<std::uint32_t>(modelCodes.size()));
  s.writeU32Array(modelCodes.data(), static_cast<std::uint32_t>(modelCodes.size()));
  s.writeU32(oem);
  name.writeStream(s);
  hw.writeStream(s);
  sw.writeStream(s);
  build.writeStream(s);
  writeFamilyStream(s);
}

// The stream carries no ids and no version, so the fields must be read in exactly the order
// writeStream puts them.
void Z8ProductInfo::readStream(Z8Stream& s) {
  type = s.readU32();
  vendor = s.readU32();
  const std::uint32_t n = s.readCount(4);
  std::vector<std::uint32_t> codes(n);
  s.readU32Array(codes.data(), n);
  // As in readArchive, an empty stored chain leaves the present codes in place, which keeps
  // modelCode() valid.
  if (!codes.empty()) modelCodes = std::move(codes);
  oem = s.readU32();
  name.readStream(s);
  hw.readStream(s);
  sw.readStream(s);
  build.readStream(s);
  readFamilyStream(s);
}

Z8String Z8ProductInfo::toString() const {
  Z8String s;
  s.format(u"type=%u, vendor=%u, model=[", type, vendor);
  for (std::size_t i = 0; i < modelCodes.size(); ++i) s.appendFormat(i ? u", %u" : u"%u", modelCodes[i]);
  s.appendFormat(u"], oem=%u, name=\"%@\", hw=\"%@\", sw=\"%@ (%@)\"", oem, &name, &hw, &sw, &build);
  return s;
}

bool Z8ProductInfo::isOemCompatible(const Z8ProductInfo& other) const { return isOemGroupCompatible(oem, other.oem); }

void Z8ProductInfo::writeFamilyArchive(Z8Archive&) const {}
void Z8ProductInfo::writeFamilyStream(Z8Stream&) const {}
void Z8ProductInfo::readFamilyArchive(Z8Archive&) {}
void Z8ProductInfo::readFamilyStream(Z8Stream&) {}

bool isOemGroupCompatible(std::uint32_t a, std::uint32_t b) {
  const auto special = [](std::uint32_t c) {
    switch (c) {
      case 140: case 150: case 170: case 240: case 241: case 270: case 280: case 480: return true;
      default: return false;
    }
  };
  // For example, 140 with 140 passes, 140 with 150 fails because both are special but differ, 140
  // with 1000 fails because only one is special, and 0 with 390 passes.
  const bool sa = special(a), sb = special(b);
  if (sa && sb) return a == b;
  return !sa && !sb;
}

std::unique_ptr<Z8ProductInfo> readProductInfo(Z8Archive& archive, std::uint8_t id) {
  // A plain base object has empty family hooks, so this first pass takes the base data and ignores
  // any family items.
  Z8ProductInfo stored(0, 0, 0, 0, Z8String());
  if (!archive.readObject(id, stored)) return nullptr;
  std::unique_ptr<Z8ProductInfo> product;
  switch (stored.type) {
    case Z8ProductInfo::TypeVideoServer:
      // The stored OEM code goes in at creation because family constructors may choose their
      // default values by it.
      product = createVideoServerProduct(stored.modelCodes, stored.oem, stored.name);
      break;
    case Z8ProductInfo::TypeVideoDecoder:
      product = createVideoDecoderProduct(stored.modelCodes, stored.oem, stored.name);
      break;
    case Z8ProductInfo::TypeKeyboard:
      product = createKeyboardProduct(stored.modelCodes, stored.oem, stored.name);
      break;
    case Z8ProductInfo::TypeService:
      product = createServiceProduct(stored.modelCodes, stored.oem, stored.name);
      break;
    case Z8ProductInfo::TypeClient:
      product = createClientProduct(stored.modelCodes, stored.oem, stored.name);
      break;
    case Z8ProductInfo::TypeCamera:
    case Z8ProductInfo::TypeAudioIn:
    case Z8ProductInfo::TypeAudioOut:
    case Z8ProductInfo::TypeAlarmIn:
    case Z8ProductInfo::TypeAlarmOut:
    case Z8ProductInfo::TypeTextIn:
      product = createComponentProduct(stored.type);
      break;
    default:
      // An unknown type still gives a product, but only with its base data. An unknown model of a
      // known type gives null instead when its factory returns none.
      product.reset(stored.clone());
      break;
  }
  // The object's own reader puts the stored base data over its defaults and
  // reads its family data.
  if (product) archive.readObject(id, *product);
  return product;
}

}  // namespace Orno
