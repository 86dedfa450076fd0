// The MUVELA recorder line and the SIBLOK recorders. Each generation of the
// line builds on the one before: KOSTRIM on MUVELA, WELBOR on KOSTRIM (and
// TIRMOX and TANSEB further on), so a model's chain grows by one code per
// generation and its values are its parent's with the generation's changes.
// Each family corrects values of its own models after every read; on a
// derived family's object the parent's corrections do nothing.
#pragma once

#include <cstdint>

#include "cameras.h"
#include "makerfamily.h"

namespace Orno {

// The values of the first generation (MUVELA) and of SIBLOK.
void setMuvelaValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem);
void setSiblokValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem);
// The changes of KOSTRIM over MUVELA (with audio) and of WELBOR over KOSTRIM.
void setKostrimValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem);
void setWelborValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem);
// A KOSTRIM-built product without audio (the factory's WELBOR root object).
void switchOffKostrimAudio(Z8ProductInfo_VideoServer& p);
// The model rows of the four families.
void applyMuvelaLineModelValues(Z8ProductInfo_VideoServer& p, std::uint32_t modelCode);

// After every read; each acts on its own family's model codes only.
void correctMuvela(Z8ProductInfo_VideoServer& p);   // 110001
void correctKostrim(Z8ProductInfo_VideoServer& p);  // 111001, 111002
void correctWelbor(Z8ProductInfo_VideoServer& p);   // 111201, 111202
void correctSiblok(Z8ProductInfo_VideoServer& p);   // 120001 to 120003

struct Z8MuvelaTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 110000;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setMuvelaValues(p, oem); }
  static void correct(Z8ProductInfo_VideoServer& p) { correctMuvela(p); }
};

struct Z8KostrimTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 111000;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setKostrimValues(p, oem); }
  static void correct(Z8ProductInfo_VideoServer& p) { correctKostrim(p); }
};

struct Z8WelborTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 111200;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setWelborValues(p, oem); }
  static void correct(Z8ProductInfo_VideoServer& p) { correctWelbor(p); }
  static void setRootValues(Z8ProductInfo_VideoServer& p) { switchOffKostrimAudio(p); }
};

struct Z8SiblokTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = 120000;
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t oem) { setSiblokValues(p, oem); }
  static void correct(Z8ProductInfo_VideoServer& p) { correctSiblok(p); }
};

using Z8ProductInfo_MUVELA = Z8Family<Z8MakerDevice<Z8ProductInfo_DVR>, Z8MuvelaTraits>;
using Z8ProductInfo_KOSTRIM = Z8Family<Z8ProductInfo_MUVELA, Z8KostrimTraits>;
using Z8ProductInfo_WELBOR = Z8Family<Z8ProductInfo_KOSTRIM, Z8WelborTraits>;
using Z8ProductInfo_SIBLOK = Z8Family<Z8MakerDevice<Z8ProductInfo_DVR>, Z8SiblokTraits>;

template <class Family, std::uint32_t Code>
using Z8MuvelaLineModel = Z8CameraModel<Family, Code, &applyMuvelaLineModelValues>;

using Z8ProductInfo_MUVELA_M01 = Z8MuvelaLineModel<Z8ProductInfo_MUVELA, 110001>;
using Z8ProductInfo_MUVELA_M02 = Z8MuvelaLineModel<Z8ProductInfo_MUVELA, 110002>;
using Z8ProductInfo_KOSTRIM_M01 = Z8MuvelaLineModel<Z8ProductInfo_KOSTRIM, 111001>;  // also for 111003
using Z8ProductInfo_KOSTRIM_M02 = Z8MuvelaLineModel<Z8ProductInfo_KOSTRIM, 111002>;
using Z8ProductInfo_WELBOR_M01 = Z8MuvelaLineModel<Z8ProductInfo_WELBOR, 111201>;
using Z8ProductInfo_WELBOR_M02 = Z8MuvelaLineModel<Z8ProductInfo_WELBOR, 111202>;
using Z8ProductInfo_SIBLOK_M01 = Z8MuvelaLineModel<Z8ProductInfo_SIBLOK, 120001>;
using Z8ProductInfo_SIBLOK_M02 = Z8MuvelaLineModel<Z8ProductInfo_SIBLOK, 120002>;
using Z8ProductInfo_SIBLOK_M03 = Z8MuvelaLineModel<Z8ProductInfo_SIBLOK, 120003>;
using Z8ProductInfo_SIBLOK_M04 = Z8MuvelaLineModel<Z8ProductInfo_SIBLOK, 120004>;

}  // namespace Orno
