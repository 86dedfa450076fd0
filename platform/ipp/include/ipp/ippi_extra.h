// More image routines, with the conventions of ipp/ippi.h: the older
// rectangle resizer and the Cb-first 4:2:2 to planar 4:2:0 step.
#pragma once

#include "ipp/ippi.h"

extern "C" {

// Resizes the source region srcRoi (cut to srcSize) by xFactor and yFactor
// into the dstRoiSize pixels at pDst. Reading taken: the square-pixel model of
// ippiResizeSqrPixel_8u_C1R with no shift (pixel centres map onto pixel
// centres), its work buffer held by the routine; destination pixels whose
// centre maps outside the source region are left alone. Interpolation: the
// IPPI_INTER_* codes; factors must be positive.
IppStatus ippiResize_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation);

// Packed 4:2:2 (Y0 Cb Y1 Cr) to planar 4:2:0 in the order {Y, Cb, Cr}
// (pDst[1] receives Cb, pDst[2] Cr); the chroma of a row pair is the mean of
// its two rows, rounded.
IppStatus ippiYCbCr422ToYCbCr420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3],
                                          int dstStep[3], IppiSize roi);

}  // extern "C"
