// What the recorder and encoder families share: a family's capability
// values as one row, the channel counts of a model, the id-set edits and
// read-time repairs several families make, and the model class alias.
//
// A family class has a root constructor (oem, name: the factory's, for the
// family's root code) and a family constructor (model code, oem, name: the
// chain grows by the model code and the family's values are set). A model is
// Z8FamilyModel<Family, Code>: the family constructor with the model's code,
// then Family::applyModelValues, which looks the code up in the family's
// model table. The id-set and count helpers are those of makerfamily.h.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "cameras.h"
#include "makerfamily.h"
#include "videoserver.h"

namespace Orno {

// The values a family constructor sets. Each group lists its record's
// fields in order; a flag string holds one '0' or '1' per flag, flag1
// first. CharacterSetCaps.characterSet is 0 in every family.
struct Z8FamilyValues {
  const char* accessable;                              // RemoteAccessableCaps flag1..flag14
  bool basic[2];                                       // BasicInfo flag1, flag2
  std::vector<std::pair<std::uint32_t, bool>> video;   // VideoCodecInfo: codec, flag3
  std::vector<std::uint32_t> audio;                    // AudioCodecInfo
  std::uint8_t access[6];                              // RemoteAccessCaps value1..value6
  bool ptz;                                            // RemotePtzCaps.flag1
  std::uint8_t audioMode;                              // RemoteAudioCaps.audioMode
  std::uint8_t admin[8];    // RemoteAdminCaps flag1, value2, flag3..flag6, value7, value8
  std::uint8_t watch[8];    // RemoteWatchCaps flag1..flag3, value4, flag5, flag6, value7, value8
  const char* record;       // RemoteRecordCaps flag1..flag3
  std::uint8_t search[6];   // RemoteSearchCaps value1..value3, flag4..flag6
  std::vector<std::uint32_t> searchIds;                // RemoteSearchCaps.set7
  std::uint8_t clip[9];     // RemoteClipCopyCaps value1, flag2..flag9
  std::uint8_t archive;     // RemoteArchiveCaps.value1
  std::vector<std::uint32_t> events;                   // EventCaps.set1
  std::uint8_t textIn[3];   // TextInSearchCaps value1, flag2, flag3
  int recordDb;             // RecordDbCaps.value1; -1 keeps the class default
};

void applyFamilyValues(Z8ProductInfo_VideoServer& product, const Z8FamilyValues& values);

// Channel counts (setChannelCounts): cameras, audio in, audio out, alarm
// in, alarm out, text in; kKeep keeps the current one.
using Z8Counts = std::array<std::int32_t, 6>;

// ---- model tables -------------------------------------------------------------

using Z8Ids = std::vector<std::uint32_t>;

// "Leave as the family set it" in a model row.
constexpr int kKeep = kNotSet;
// In an OEM list: every OEM code.
constexpr std::uint32_t kAnyOem = 0xFFFFFFFFu;

// One row of a family's model table: the models it describes (code and
// channel counts) and the values they set over the family's. Rows name only
// what they change; fields are applied in declaration order, a replaced set
// before its additions and removals.
struct Z8ModelValues {
  std::vector<std::pair<std::uint32_t, Z8Counts>> models{};
  // RemoteAccessableCaps
  int accessFlag3 = kKeep, accessFlag4 = kKeep, accessFlag7 = kKeep, accessFlag8 = kKeep, accessFlag13 = kKeep;
  Z8Ids value15Oems{}, value16Oems{};  // value15 / value16 = 1 for these OEM codes
  // Codecs: a video codec added (flag3 false) or removed; the audio set
  // replaced.
  int videoAdd = kKeep, videoRemove = kKeep;
  std::optional<Z8Ids> audio{};
  // RemoteAccessCaps; maskClear bits are cleared after mask7 is set.
  int accessValue2 = kKeep, accessValue3 = kKeep, accessValue5 = kKeep, accessValue6 = kKeep;
  std::int64_t mask7 = kKeep;
  std::uint32_t maskClear = 0;
  int ptz = kKeep, audioMode = kKeep;
  // RemoteAdminCaps
  int adminFlag1 = kKeep, adminFlag3 = kKeep, adminFlag5 = kKeep, adminFlag6 = kKeep, adminValue7 = kKeep,
      adminValue12 = kKeep;
  // RemoteWatchCaps
  int watchFlag2 = kKeep, watchValue4 = kKeep, watchFlag6 = kKeep, watchValue8 = kKeep;
  // RemoteSearchCaps
  int searchValue1 = kKeep, searchValue3 = kKeep, searchFlag6 = kKeep;
  std::optional<Z8Ids> searchIds{};
  Z8Ids searchAdd{}, searchRemove{};
  // RemoteClipCopyCaps
  int clipValue1 = kKeep, clipFlag2 = kKeep, clipFlag3 = kKeep, clipFlag4 = kKeep, clipFlag5 = kKeep,
      clipFlag6 = kKeep, clipFlag7 = kKeep;
  int textIn = kKeep;  // TextInSearchCaps value1; flag2 and flag3 then false
  int recordDb = kKeep;
  Z8Ids eventAdd{}, eventRemove{};
};

using Z8ModelTable = std::vector<Z8ModelValues>;

// Applies the row of `table` that lists the model code (its
// counts, then its values); false when no row lists it.
bool applyModelTable(Z8ProductInfo_VideoServer& product, std::uint32_t code, const Z8ModelTable& table);

// ---- read-time repairs shared by several families -----------------------------

// An audio codec set whose lowest codec is `from` becomes {to}.
void replaceLowestAudioCodec(Z8ProductInfo_VideoServer& product, std::uint32_t from, std::uint32_t to);
// RemoteAccessCaps.mask7 0 -> `mask`.
void repairAccessMask(Z8ProductInfo_VideoServer& product, std::uint32_t mask);

// A model of one of these families: the family constructor with the
// model's code, then the family's applyModelValues.
template <class Family, std::uint32_t Code>
using Z8FamilyModel = Z8CameraModel<Family, Code, &Family::applyModelValues>;

}  // namespace Orno

// A family class: the root constructor (public), the family constructor
// (protected, for the models and the derived families) and the model-values
// hook the models call. ORNO_CORRECTED_FAMILY_CLASS adds a post-read
// correction: both reads run the base's reads, then correct()
// (ORNO_CORRECTED_READS defines them).
#define ORNO_FAMILY_CLASS_WITH(Class, Base, Root, PublicSlots, ProtectedSlots)           \
  class Class : public Base {                                                             \
   public:                                                                                \
    static constexpr std::uint32_t kRootCode = Root;                                      \
    Class(std::uint32_t oem, const Z8String& name);                                       \
    Class(const Class&) = default;                                                        \
    ~Class() override;                                                                    \
    PublicSlots                                                                           \
    static void applyModelValues(Z8ProductInfo_VideoServer& product, std::uint32_t code); \
                                                                                          \
   protected:                                                                             \
    Class(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);              \
    ProtectedSlots                                                                        \
  }

#define ORNO_FAMILY_CLASS(Class, Base, Root) ORNO_FAMILY_CLASS_WITH(Class, Base, Root, , )

#define ORNO_CORRECTED_FAMILY_CLASS(Class, Base, Root)                                                  \
  ORNO_FAMILY_CLASS_WITH(Class, Base, Root,                                                           \
                         void readFamilyArchive(Z8Archive& archive) override;                         \
                         void readFamilyStream(Z8Stream& stream) override;, void correct();)

#define ORNO_CORRECTED_READS(Class, Base)             \
  void Class::readFamilyArchive(Z8Archive& archive) { \
    Base::readFamilyArchive(archive);                 \
    correct();                                        \
  }                                                   \
  void Class::readFamilyStream(Z8Stream& stream) {    \
    Base::readFamilyStream(stream);                   \
    correct();                                        \
  }                                                   \
  Class::~Class() = default;

