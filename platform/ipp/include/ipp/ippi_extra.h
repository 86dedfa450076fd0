// More image routines, with the conventions of ipp/ippi.h: the older
// rectangle resizer, the Cb-first 4:2:2 to planar 4:2:0 step, the 3-byte
// to planar 4:2:0 conversion in one pass and per-channel table lookup.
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

// 3-byte pixels stored B, G, R to planar 4:2:0 in the order {Y, Cr, Cb}:
// the very bytes of ippiBGRToYCbCr422_8u_C3C2R followed by
// ippiYCbCr422ToYCrCb420_8u_C2P3R, made in one pass without the packed work
// image. The even part of the region is converted.
IppStatus ippiBGRToYCrCb420_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3],
                                     IppiSize roi);

// Replaces every byte of channel c of a 3-byte image by pTable[c][byte].
// Reading taken: nBitSize is the bits of a table index and must be 8 (tables
// of 256 bytes). pDst may be pSrc.
IppStatus ippiLUTPalette_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                IppiSize roi, const Ipp8u* const pTable[3], int nBitSize);

}  // extern "C"
