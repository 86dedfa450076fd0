// The maker's network cameras of the VIRDOS (28 models) and HURVAL (12
// models) lines: camera data throughout, no correction after reading. Each
// model takes one of three value sets of its line over the line's values
// (virdos_hurval.cpp).
#pragma once

#include <cstdint>

#include "cameras.h"
#include "productmodel.h"

namespace Orno {

// Declares two lines of network camera product classes and names a concrete type for each of their
// models. Both classes derive straight from Z8ProductInfo_IpCamera and share one pattern: a public
// two-argument constructor makes the line's root object, and a protected three-argument one, which
// also takes a model code, is reserved for derived classes. Z8Model ties a line to a code at
// compile time, so the aliases below add names and no behaviour of their own. The codes count up
// from the line's root code, from 220001 to 220028 and from 180001 to 180012.
class Z8ProductInfo_VIRDOS : public Z8ProductInfo_IpCamera {
 public:
  // A model's code is this root plus its number, so M28 is 220000 + 28 = 220028.
  static constexpr std::uint32_t kRootCode = 220000;
  // The root object: the camera construction only.
  Z8ProductInfo_VIRDOS(std::uint32_t oem, const Z8String& name);
  // The destructor declared below keeps the compiler from generating a move constructor, so moving
  // an object of this class also ends in this copy.
  Z8ProductInfo_VIRDOS(const Z8ProductInfo_VIRDOS&) = default;
  ~Z8ProductInfo_VIRDOS() override;

 protected:
  // A model: the code appended, the line's values, the model's value set.
  Z8ProductInfo_VIRDOS(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

// A sibling of the VIRDOS class, not derived from it: code that must treat both lines alike has to
// go through Z8ProductInfo_IpCamera or a class above it.
class Z8ProductInfo_HURVAL : public Z8ProductInfo_IpCamera {
 public:
  static constexpr std::uint32_t kRootCode = 180000;
  Z8ProductInfo_HURVAL(std::uint32_t oem, const Z8String& name);
  Z8ProductInfo_HURVAL(const Z8ProductInfo_HURVAL&) = default;
  ~Z8ProductInfo_HURVAL() override;

 protected:
  // Told apart from the public constructor by the extra leading code. It is protected, so an
  // object of the line that carries a model code can only be made through a derived class.
  Z8ProductInfo_HURVAL(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name);
};

using Z8ProductInfo_VIRDOS_M01 = Z8Model<Z8ProductInfo_VIRDOS, 220001>;
using Z8ProductInfo_VIRDOS_M02 = Z8Model<Z8ProductInfo_VIRDOS, 220002>;
using Z8ProductInfo_VIRDOS_M03 = Z8Model<Z8ProductInfo_VIRDOS, 220003>;
using Z8ProductInfo_VIRDOS_M04 = Z8Model<Z8ProductInfo_VIRDOS, 220004>;
using Z8ProductInfo_VIRDOS_M05 = Z8Model<Z8ProductInfo_VIRDOS, 220005>;
using Z8ProductInfo_VIRDOS_M06 = Z8Model<Z8ProductInfo_VIRDOS, 220006>;
using Z8ProductInfo_VIRDOS_M07 = Z8Model<Z8ProductInfo_VIRDOS, 220007>;
using Z8ProductInfo_VIRDOS_M08 = Z8Model<Z8ProductInfo_VIRDOS, 220008>;
using Z8ProductInfo_VIRDOS_M09 = Z8Model<Z8ProductInfo_VIRDOS, 220009>;
using Z8ProductInfo_VIRDOS_M10 = Z8Model<Z8ProductInfo_VIRDOS, 220010>;
using Z8ProductInfo_VIRDOS_M11 = Z8Model<Z8ProductInfo_VIRDOS, 220011>;
using Z8ProductInfo_VIRDOS_M12 = Z8Model<Z8ProductInfo_VIRDOS, 220012>;
using Z8ProductInfo_VIRDOS_M13 = Z8Model<Z8ProductInfo_VIRDOS, 220013>;
using Z8ProductInfo_VIRDOS_M14 = Z8Model<Z8ProductInfo_VIRDOS, 220014>;
using Z8ProductInfo_VIRDOS_M15 = Z8Model<Z8ProductInfo_VIRDOS, 220015>;
using Z8ProductInfo_VIRDOS_M16 = Z8Model<Z8ProductInfo_VIRDOS, 220016>;
using Z8ProductInfo_VIRDOS_M17 = Z8Model<Z8ProductInfo_VIRDOS, 220017>;
using Z8ProductInfo_VIRDOS_M18 = Z8Model<Z8ProductInfo_VIRDOS, 220018>;
using Z8ProductInfo_VIRDOS_M19 = Z8Model<Z8ProductInfo_VIRDOS, 220019>;
using Z8ProductInfo_VIRDOS_M20 = Z8Model<Z8ProductInfo_VIRDOS, 220020>;
using Z8ProductInfo_VIRDOS_M21 = Z8Model<Z8ProductInfo_VIRDOS, 220021>;
using Z8ProductInfo_VIRDOS_M22 = Z8Model<Z8ProductInfo_VIRDOS, 220022>;
using Z8ProductInfo_VIRDOS_M23 = Z8Model<Z8ProductInfo_VIRDOS, 220023>;
using Z8ProductInfo_VIRDOS_M24 = Z8Model<Z8ProductInfo_VIRDOS, 220024>;
using Z8ProductInfo_VIRDOS_M25 = Z8Model<Z8ProductInfo_VIRDOS, 220025>;
using Z8ProductInfo_VIRDOS_M26 = Z8Model<Z8ProductInfo_VIRDOS, 220026>;
using Z8ProductInfo_VIRDOS_M27 = Z8Model<Z8ProductInfo_VIRDOS, 220027>;
using Z8ProductInfo_VIRDOS_M28 = Z8Model<Z8ProductInfo_VIRDOS, 220028>;

using Z8ProductInfo_HURVAL_M01 = Z8Model<Z8ProductInfo_HURVAL, 180001>;
using Z8ProductInfo_HURVAL_M02 = Z8Model<Z8ProductInfo_HURVAL, 180002>;
using Z8ProductInfo_HURVAL_M03 = Z8Model<Z8ProductInfo_HURVAL, 180003>;
using Z8ProductInfo_HURVAL_M04 = Z8Model<Z8ProductInfo_HURVAL, 180004>;
using Z8ProductInfo_HURVAL_M05 = Z8Model<Z8ProductInfo_HURVAL, 180005>;
using Z8ProductInfo_HURVAL_M06 = Z8Model<Z8ProductInfo_HURVAL, 180006>;
using Z8ProductInfo_HURVAL_M07 = Z8Model<Z8ProductInfo_HURVAL, 180007>;
using Z8ProductInfo_HURVAL_M08 = Z8Model<Z8ProductInfo_HURVAL, 180008>;
using Z8ProductInfo_HURVAL_M09 = Z8Model<Z8ProductInfo_HURVAL, 180009>;
using Z8ProductInfo_HURVAL_M10 = Z8Model<Z8ProductInfo_HURVAL, 180010>;
using Z8ProductInfo_HURVAL_M11 = Z8Model<Z8ProductInfo_HURVAL, 180011>;
using Z8ProductInfo_HURVAL_M12 = Z8Model<Z8ProductInfo_HURVAL, 180012>;

}  // namespace Orno
