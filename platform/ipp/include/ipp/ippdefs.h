// Base types and status codes of the signal and image routines.
//
// Every routine returns an IppStatus. Our callers ignore it (they rely on the
// arithmetic, not on the status), but the routines still refuse null
// pointers, bad sizes and bad arguments without touching memory.
#pragma once

#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp16s = std::int16_t;
using Ipp16u = std::uint16_t;
using Ipp32s = std::int32_t;
using Ipp32u = std::uint32_t;

enum IppStatus : int {
  ippStsNoErr = 0,
  ippStsBadArgErr = -5,
  ippStsSizeErr = -6,
  ippStsNullPtrErr = -8,
};
