// The shared frame of the maker's own product families (vendor 1): a family
// class template over the device class or the parent family it builds on,
// the tables their values are kept in, and the steps their post-read
// corrections are made of.
//
// A family has two constructors:
// - the root constructor (oem, name), the factory's object for the family's
//   own code: the parent's construction with that code and nothing more (for
//   a first-generation family the device class's defaults and the root code
//   alone; for a derived family the parent family's chain and values);
// - the full constructor (model code, oem, name), the models': the parent's
//   construction with the family's code, the model code appended, then the
//   family's values.
// After every read, archive or stream, the family's correction runs on what
// the parent's reader left.
//
// Traits of a family:
//   static constexpr std::uint32_t kRootCode;
//   static void setValues(Z8ProductInfo_VideoServer&, std::uint32_t oem);
//   static void correct(Z8ProductInfo_VideoServer&);       (Z8FamilyTraits: none)
//   static void setRootValues(Z8ProductInfo_VideoServer&); (Z8FamilyTraits: none)
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <type_traits>
#include <vector>

#include "videoserver.h"

namespace Orno {

// The device class of a first-generation family, built from the family's
// root code (vendor 1; the hybrid recorder class fixes the vendor itself).
template <class Device>
class Z8MakerDevice : public Device {
 protected:
  Z8MakerDevice(std::uint32_t code, std::uint32_t oem, const Z8String& name)
    requires std::derived_from<Device, Z8ProductInfo_HybridDVR>
      : Device(code, oem, name) {}
  Z8MakerDevice(std::uint32_t code, std::uint32_t oem, const Z8String& name)
    requires(!std::derived_from<Device, Z8ProductInfo_HybridDVR>)
      : Device(1, code, oem, name) {}

 public:
  Z8MakerDevice(const Z8MakerDevice&) = default;
  ~Z8MakerDevice() override = default;
};

struct Z8FamilyTraits {
  static void correct(Z8ProductInfo_VideoServer&) {}
  static void setRootValues(Z8ProductInfo_VideoServer&) {}
};

template <class Parent, class Traits>
class Z8Family : public Parent {
 public:
  static constexpr std::uint32_t kRootCode = Traits::kRootCode;

  Z8Family(std::uint32_t oem, const Z8String& name) : Parent(kRootCode, oem, name) { Traits::setRootValues(*this); }
  Z8Family(const Z8Family&) = default;
  ~Z8Family() override = default;

  void readFamilyArchive(Z8Archive& archive) override {
    Parent::readFamilyArchive(archive);
    Traits::correct(*this);
  }
  void readFamilyStream(Z8Stream& stream) override {
    Parent::readFamilyStream(stream);
    Traits::correct(*this);
  }

 protected:
  Z8Family(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name) : Parent(kRootCode, oem, name) {
    this->modelCodes.push_back(modelCode);
    Traits::setValues(*this, oem);
  }
};

// ---- tables -------------------------------------------------------------------

// A table cell the family leaves at the class default.
inline constexpr std::int32_t kNotSet = -1;

// One field of a family table: where the value goes and each family's
// value (kNotSet: not set by that family).
template <std::size_t Families>
struct Z8FieldRow {
  void (*set)(Z8ProductInfo_VideoServer&, std::uint32_t);
  std::int32_t values[Families];
};

// The setter of one field of a video server, for Z8FieldRow.
#define Z8_FIELD(path)                                                     \
  [](Z8ProductInfo_VideoServer& p, std::uint32_t v) {                     \
    p.path = static_cast<std::remove_reference_t<decltype(p.path)>>(v);   \
  }

// Sets the values of one family's column.
template <std::size_t Families, std::size_t Rows>
void applyFieldColumn(Z8ProductInfo_VideoServer& p, const Z8FieldRow<Families> (&rows)[Rows], std::size_t family) {
  for (const Z8FieldRow<Families>& row : rows)
    if (row.values[family] != kNotSet) row.set(p, static_cast<std::uint32_t>(row.values[family]));
}

// In an id list, "a, kTo, b" stands for every id from a to b.
inline constexpr std::uint32_t kTo = 0xFFFFFFFFu;

inline void insertIds(std::set<std::uint32_t>& set, const std::vector<std::uint32_t>& ids) {
  for (auto id = ids.begin(); id != ids.end(); ++id) {
    if (*id == kTo && id != ids.begin() && id + 1 != ids.end()) {
      for (std::uint32_t next = *(id - 1) + 1; next < *(id + 1); ++next) set.insert(next);
    } else {
      set.insert(*id);
    }
  }
}

inline void eraseIds(std::set<std::uint32_t>& set, std::initializer_list<std::uint32_t> ids) {
  for (std::uint32_t id : ids) set.erase(id);
}

// The six channel counts: cameras, audio in, audio out, alarm in, alarm
// out, text-in (kNotSet: unchanged).
void setChannelCounts(Z8ProductInfo_VideoServer::DeviceCaps& counts, const std::array<std::int32_t, 6>& values);

// ---- correction steps -----------------------------------------------------------

// An id of a fill list that is added only when the event set holds it.
inline constexpr std::uint32_t kIfEvent = 0x80000000u;

// When the search id set is empty, fills it with `ids` and answers true.
bool fillEmptySearchIds(Z8ProductInfo_VideoServer& p, std::initializer_list<std::uint32_t> ids);

// When the audio codec set is not empty and its lowest codec is one of
// `lowest`, replaces the set by the single codec 7.
void replaceLowestAudioBy7(Z8ProductInfo_VideoServer& p, std::initializer_list<std::uint32_t> lowest);

// RemoteAdminCaps: flag1 false -> true, value2 0 -> 2, flag3 false -> true.
void setAdminDefaults(Z8ProductInfo_VideoServer& p);

// TextInSearchCaps.value1 0 -> 2 when the product has text-in channels
// (any product when `always`).
void setTextInDefault(Z8ProductInfo_VideoServer& p, bool always);

// The search ids 202 and 300004 removed.
void eraseSearch202And300004(Z8ProductInfo_VideoServer& p);

}  // namespace Orno
