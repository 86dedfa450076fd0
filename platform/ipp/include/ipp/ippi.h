// Image routines: aligned allocation, copies, fills, resizing, colour
// conversion, 3x3 filters, statistics and arithmetic on 8-bit images, and the
// version records of the libraries.
//
// Conventions shared by every routine:
// - Images are addressed by a pointer to their first pixel and a step: the
//   distance in bytes from one row to the next. A region of interest (roi) is
//   a width and height in pixels counted from that pointer.
// - Every routine refuses, without touching memory, null pointers
//   (ippStsNullPtrErr) and empty or negative sizes (ippStsSizeErr). Other bad
//   arguments (unknown interpolation, channel count, axis or mask) give
//   ippStsBadArgErr. Callers in the program ignore the status.
// - "C1", "C3", "C4": one, three or four interleaved bytes per pixel. "P3":
//   three separate planes. "AC4": four bytes, the fourth not an image channel.
// - Results follow the equations below, rounded to nearest; they are not
//   bit-exact to any other implementation of these names.
//
// Readings taken where our callers' descriptions differ:
// - The 4:2:0 to 3- and 4-byte conversions store each pixel as B, G, R (and
//   a fourth byte), the order of the program's 24- and 32-bit images, with
//   Cb / U taken from the plane passed first after luma and Cr / V from the
//   next: the callers pass the frame's third plane (U) and second plane (V)
//   in those places, so red follows V.
// - The 4:2:2 to planar 4:2:0 step is the YCrCb form, writing Y, Cr, Cb into
//   the three destination planes in that order (the frame's plane order).
// - Cubic interpolation is the Catmull-Rom spline (a = -0.5).
#pragma once

#include <cstddef>

#include "ipp/ippdefs.h"

struct IppiSize {
  int width;
  int height;
};

struct IppiRect {
  int x;
  int y;
  int width;
  int height;
};

// Interpolation codes of the resizing routines.
enum : int {
  IPPI_INTER_NN = 1,      // the source pixel whose centre is nearest
  IPPI_INTER_LINEAR = 2,  // bilinear between the four nearest centres
  IPPI_INTER_CUBIC = 4,   // bicubic, Catmull-Rom spline (a = -0.5), clamped
};

enum IppiMaskSize : int {
  ippMskSize3x3 = 33,
  ippMskSize5x5 = 55,
};

enum IppiAxis : int {
  ippAxsHorizontal = 0,  // about the horizontal axis: the row order is reversed
  ippAxsVertical = 1,    // about the vertical axis: each row is reversed
  ippAxsBoth = 2,
};

// Version record of one library. The texts are static.
struct IppLibraryVersion {
  int major;
  int minor;
  int majorBuild;
  int build;
  char targetCpu[4];
  const char* Name;
  const char* Version;
  const char* BuildDate;
};

extern "C" {

// ---- Library set-up and versions -------------------------------------------

// Chooses the processor-specific code of every routine (the ones that have
// wider variants pick them from the processor's features). Calling it is
// optional: the first routine call chooses on its own. Always ippStsNoErr.
IppStatus ippStaticInit(void);

const IppLibraryVersion* ippGetLibVersion(void);    // the core library
const IppLibraryVersion* ippiGetLibVersion(void);   // the image library
const IppLibraryVersion* ippsGetLibVersion(void);   // the signal library
const IppLibraryVersion* ippccGetLibVersion(void);  // the colour-conversion library

// ---- Memory ----------------------------------------------------------------

// `len` bytes aligned on 32 bytes, or null when len is not positive or the
// memory is not there. Free with ippsFree (which takes null).
Ipp8u* ippsMalloc_8u(int len);
void ippsFree(void* ptr);

// len bytes from pSrc to pDst (the two may not overlap); len > 0.
IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len);
// len bytes of pDst set to val; len > 0.
IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len);

// ---- Copies, mirror, arithmetic --------------------------------------------

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);

// Mirrors a 3-byte image in place about `flip`.
IppStatus ippiMirror_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, IppiAxis flip);

// dst = saturate((src + value) * 2^-scaleFactor) and
// dst = saturate((src - value) * 2^-scaleFactor), the scaling rounding to
// nearest with ties to even; saturation at 0 and 255. scaleFactor may be
// negative (a left shift).
IppStatus ippiAddC_8u_C1RSfs(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst,
                             int dstStep, IppiSize roi, int scaleFactor);
IppStatus ippiSubC_8u_C1RSfs(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst,
                             int dstStep, IppiSize roi, int scaleFactor);

// Per-channel minimum and maximum of a 3-byte image.
IppStatus ippiMinMax_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roi, Ipp8u min[3],
                            Ipp8u max[3]);

// ---- Resizing --------------------------------------------------------------

// Bytes of work buffer that ippiResizeSqrPixel needs for these regions,
// `nChannel` (1, 3 or 4) and `interpolation`. The buffer holds one row of
// source positions and weights per destination column.
IppStatus ippiResizeGetBufSize(IppiRect srcRoi, IppiRect dstRoi, int nChannel, int interpolation,
                               int* pSize);

// Resizes with the square-pixel model. The destination pixel (x, y) of the
// region dstRoi (coordinates relative to pDst) takes the source value at
//   xs = (x + 0.5 - xShift) / xFactor - 0.5,  ys = (y + 0.5 - yShift) / yFactor - 0.5
// (source coordinates relative to pSrc, pixel centres at whole numbers).
// Only source pixels inside srcRoi, itself cut to srcSize, are read: samples
// past its edges repeat its edge pixels. Only destination pixels of dstRoi
// whose centre maps inside the source region [x, x + width) x [y, y + height)
// are written. Factors must be positive. Kernels: see IPPI_INTER_*; results
// round to nearest and saturate to 0..255.
IppStatus ippiResizeSqrPixel_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                    IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,
                                    double xFactor, double yFactor, double xShift, double yShift,
                                    int interpolation, Ipp8u* pBuffer);
IppStatus ippiResizeSqrPixel_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                    IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,
                                    double xFactor, double yFactor, double xShift, double yShift,
                                    int interpolation, Ipp8u* pBuffer);

// ---- Filters ---------------------------------------------------------------
// Both filters read one pixel around the region: the caller passes an
// interior region whose neighbours exist. Source and destination must not
// overlap.

// Gaussian blur. 3x3 kernel [1 2 1; 2 4 2; 1 2 1] / 16; 5x5 kernel
// [1 4 6 4 1] x [1 4 6 4 1] / 256 (reads two pixels around). Rounded to nearest.
IppStatus ippiFilterGauss_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                 IppiSize roi, IppiMaskSize mask);
// Sharpening: kernel [-1 -1 -1; -1 16 -1; -1 -1 -1] / 8, rounded to nearest
// and saturated.
IppStatus ippiFilterSharpen_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                   IppiSize roi);

// ---- Colour conversion -------------------------------------------------------
// Chroma planes of 4:2:0 images hold one sample per 2x2 block of pixels; the
// routines convert the even part of an odd size (ippStsNoErr is still
// returned for it, the odd row or column is left alone), and need a size of at
// least 2x2.

// BT.601 studio range 4:2:0 (pSrc = {Y, Cb, Cr}) to 3-byte pixels stored B, G, R
// (1.164 = 255/219 and the chroma gains carried to six places, see
// ipp/yuv_rows.h):
//   R = 1.164(Y-16) + 1.596(Cr-128)
//   G = 1.164(Y-16) - 0.813(Cr-128) - 0.392(Cb-128)
//   B = 1.164(Y-16) + 2.017(Cb-128)
IppStatus ippiYCbCr420ToRGB_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                     int dstStep, IppiSize roi);

// Analogue YUV 4:2:0 with full-range luma (pSrc = {Y, U, V}) to 4-byte pixels
// stored B, G, R, 0:
//   R = Y + 1.140(V-128);  G = Y - 0.394(U-128) - 0.581(V-128);  B = Y + 2.032(U-128)
IppStatus ippiYUV420ToRGB_8u_P3AC4R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                    int dstStep, IppiSize roi);

// 3-byte pixels stored B, G, R to packed 4:2:2 (Y0 Cb Y1 Cr per pixel pair),
// BT.601 studio range:
//   Y = 16 + 0.257R + 0.504G + 0.098B
//   Cb = 128 - 0.148R - 0.291G + 0.439B;  Cr = 128 + 0.439R - 0.368G - 0.071B
// the chroma of a pair taken from the mean of its two pixels. Even width.
IppStatus ippiBGRToYCbCr422_8u_C3C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi);

// Packed 4:2:2 (Y0 Cb Y1 Cr) to planar 4:2:0 in the order {Y, Cr, Cb}
// (pDst[1] receives Cr, pDst[2] Cb); the chroma of a row pair is the mean of
// its two rows, rounded.
IppStatus ippiYCbCr422ToYCrCb420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3],
                                          int dstStep[3], IppiSize roi);

}  // extern "C"
