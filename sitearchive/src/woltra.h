// Three network camera families of the maker: NOBRIL, LOFKIR and WOLTRA,
// and their twenty-six models. The family values are one table with a
// column per family (woltra.cpp); the models differ only in the camera flag
// (and WOLTRA, by model code, in pan/tilt/zoom). WOLTRA corrects values of
// its models after every read.
#pragma once

#include <cstdint>

#include "cameras.h"
#include "makerfamily.h"

namespace Orno {

// Builds the product classes of three camera families from compile-time parts. A traits struct
// carries the root code and the functions of a family, Z8Family joins it to the shared camera
// base, and Z8MakerCameraModel adds a model code together with the function that sets the model's
// flag. The enumerators also serve as column and row numbers in woltra.cpp, so their order must
// not change without the tables there. WOLTRA has a traits struct of its own because it alone adds
// a correction.
enum class Z8CameraFamily { NOBRIL, LOFKIR, WOLTRA };

void setCameraFamilyValues(Z8ProductInfo_VideoServer& p, Z8CameraFamily family);
// CameraCaps.flag1 of the model.
void applyMakerCameraModelValues(Z8ProductInfo_IpCamera& p, std::uint32_t modelCode);
// After a read of the WOLTRA models.
void correctWoltra(Z8ProductInfo_VideoServer& p);

// Family and root code are template arguments, so each family gets its own type without an object
// or a run-time choice.
template <Z8CameraFamily F, std::uint32_t Root>
struct Z8CameraTraits : Z8FamilyTraits {
  static constexpr std::uint32_t kRootCode = Root;
  // The second parameter has no name because these families set the same values for every OEM.
  static void setValues(Z8ProductInfo_VideoServer& p, std::uint32_t) { setCameraFamilyValues(p, F); }
};

// Inherits root code and setValues and adds correct. The function is static, so it is not chosen
// by virtual dispatch: it takes effect only where the code calls it through this very traits type.
struct Z8WoltraTraits : Z8CameraTraits<Z8CameraFamily::WOLTRA, 50000> {
  static void correct(Z8ProductInfo_VideoServer& p) { correctWoltra(p); }
};

using Z8MakerCamera = Z8MakerDevice<Z8ProductInfo_IpCamera>;

using Z8ProductInfo_NOBRIL = Z8Family<Z8MakerCamera, Z8CameraTraits<Z8CameraFamily::NOBRIL, 170000>>;
using Z8ProductInfo_LOFKIR = Z8Family<Z8MakerCamera, Z8CameraTraits<Z8CameraFamily::LOFKIR, 230000>>;
using Z8ProductInfo_WOLTRA = Z8Family<Z8MakerCamera, Z8WoltraTraits>;

// The function's address is a template argument, fixed at compile time, and one function serves
// all three families because it looks the code up in a common table. A new model therefore needs
// an alias here and a row in kModels; without the row its flag is left as it was.
template <class Family, std::uint32_t Code>
using Z8MakerCameraModel = Z8CameraModel<Family, Code, &applyMakerCameraModelValues>;

using Z8ProductInfo_NOBRIL_M01 = Z8MakerCameraModel<Z8ProductInfo_NOBRIL, 170001>;
using Z8ProductInfo_NOBRIL_M02 = Z8MakerCameraModel<Z8ProductInfo_NOBRIL, 170002>;
using Z8ProductInfo_NOBRIL_M03 = Z8MakerCameraModel<Z8ProductInfo_NOBRIL, 170003>;
using Z8ProductInfo_NOBRIL_M04 = Z8MakerCameraModel<Z8ProductInfo_NOBRIL, 170004>;
using Z8ProductInfo_NOBRIL_M05 = Z8MakerCameraModel<Z8ProductInfo_NOBRIL, 170005>;
using Z8ProductInfo_NOBRIL_M06 = Z8MakerCameraModel<Z8ProductInfo_NOBRIL, 170006>;
using Z8ProductInfo_LOFKIR_M01 = Z8MakerCameraModel<Z8ProductInfo_LOFKIR, 230001>;
using Z8ProductInfo_LOFKIR_M02 = Z8MakerCameraModel<Z8ProductInfo_LOFKIR, 230002>;
using Z8ProductInfo_WOLTRA_M01 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50001>;
using Z8ProductInfo_WOLTRA_M02 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50002>;
using Z8ProductInfo_WOLTRA_M03 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50003>;
using Z8ProductInfo_WOLTRA_M04 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50004>;
using Z8ProductInfo_WOLTRA_M05 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50005>;
using Z8ProductInfo_WOLTRA_M06 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50006>;
using Z8ProductInfo_WOLTRA_M07 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50011>;
using Z8ProductInfo_WOLTRA_M08 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50012>;
using Z8ProductInfo_WOLTRA_M09 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50013>;
using Z8ProductInfo_WOLTRA_M10 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50014>;
using Z8ProductInfo_WOLTRA_M11 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50015>;
using Z8ProductInfo_WOLTRA_M12 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50016>;
using Z8ProductInfo_WOLTRA_M13 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50021>;
using Z8ProductInfo_WOLTRA_M14 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50022>;
using Z8ProductInfo_WOLTRA_M15 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50023>;
using Z8ProductInfo_WOLTRA_M16 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50024>;
using Z8ProductInfo_WOLTRA_M17 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50025>;
using Z8ProductInfo_WOLTRA_M18 = Z8MakerCameraModel<Z8ProductInfo_WOLTRA, 50026>;

}  // namespace Orno
