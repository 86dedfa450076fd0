// The DRAVUL network recorders (hybrid records: network cameras only, plus
// the recorder's own inputs and outputs) and the KAPLUR stand-alone
// recorders.
#pragma once

#include <cstdint>

#include "familymodels.h"

namespace Orno {

// The root code 240000 has no row in the camera table, so applyModelValues changes nothing for it.
ORNO_FAMILY_CLASS(Z8ProductInfo_DRAVUL, Z8ProductInfo_NVR, 240000);

// The KAPLUR family constructor takes the audio switch as well; the models
// without audio are 60002, 60005 and 60006.
class Z8ProductInfo_KAPLUR : public Z8ProductInfo_DVR {
 public:
  // Both the family constructor and the model constructors hand this code to the base class; a
  // model constructor then appends its own code.
  static constexpr std::uint32_t kRootCode = 60000;
  Z8ProductInfo_KAPLUR(std::uint32_t oem, const Z8String& name);
  // Because the copy constructor and the destructor are declared, the compiler generates no move
  // constructor, and moving such an object copies it.
  Z8ProductInfo_KAPLUR(const Z8ProductInfo_KAPLUR&) = default;
  ~Z8ProductInfo_KAPLUR() override;
  void readFamilyArchive(Z8Archive& archive) override;
  void readFamilyStream(Z8Stream& stream) override;

 protected:
  // With withAudio true the constructor sets 4 audio inputs and 1 output; otherwise it calls
  // switchOffKostrimAudio.
  Z8ProductInfo_KAPLUR(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name, bool withAudio);
  // Works out withAudio from the model code and delegates to the constructor above, so the family
  // values are applied once.
  Z8ProductInfo_KAPLUR(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
  // Needs the model code and the capability fields in place, because it decides on each repair by
  // testing them. Values outside its conditions pass through unchanged.
  void correct();

 public:
  // Expects the family defaults to be applied already, since table rows add to and remove from
  // them. It reads the product's OEM code for 60002.
  static void applyModelValues(Z8ProductInfo_VideoServer& product, std::uint32_t code);
};

using Z8ProductInfo_DRAVUL_M01 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240001>;
using Z8ProductInfo_DRAVUL_M02 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240002>;
using Z8ProductInfo_DRAVUL_M03 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240003>;
using Z8ProductInfo_DRAVUL_M04 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240004>;
using Z8ProductInfo_DRAVUL_M05 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240005>;
using Z8ProductInfo_DRAVUL_M06 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240006>;
using Z8ProductInfo_DRAVUL_M07 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240007>;
using Z8ProductInfo_DRAVUL_M08 = Z8FamilyModel<Z8ProductInfo_DRAVUL, 240008>;

using Z8ProductInfo_KAPLUR_M01 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60001>;
using Z8ProductInfo_KAPLUR_M02 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60002>;
using Z8ProductInfo_KAPLUR_M03 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60003>;
using Z8ProductInfo_KAPLUR_M04 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60004>;
using Z8ProductInfo_KAPLUR_M05 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60005>;
using Z8ProductInfo_KAPLUR_M06 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60006>;
using Z8ProductInfo_KAPLUR_M07 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60007>;
using Z8ProductInfo_KAPLUR_M08 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60008>;
using Z8ProductInfo_KAPLUR_M09 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60009>;
using Z8ProductInfo_KAPLUR_M10 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60010>;
using Z8ProductInfo_KAPLUR_M11 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60011>;
using Z8ProductInfo_KAPLUR_M12 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60012>;
using Z8ProductInfo_KAPLUR_M13 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60013>;
using Z8ProductInfo_KAPLUR_M14 = Z8FamilyModel<Z8ProductInfo_KAPLUR, 60016>;  // 60014 and 60015 have no class

}  // namespace Orno
