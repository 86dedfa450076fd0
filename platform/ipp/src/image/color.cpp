// Colour conversions between planar 4:2:0, packed 4:2:2 and 3- and 4-byte
// pixels, over the row kernels of ipp/yuv_rows.h (fixed point, rounded to
// nearest; AVX2 where the processor has it) and libyuv's 4:2:2 to 4:2:0 step.
#include <cstddef>
#include <cstdint>

#include <algorithm>
#include <cstring>

#include <libyuv/convert.h>

#include "checks.h"
#include "ipp/ippi_extra.h"
#include "ipp/yuv_rows.h"

using vistrel::ipp::anyNull;

namespace {

using vistrel::ipp::YuvMatrix;

// The even part of a 4:2:0 region; false when none is left.
bool evenPart(IppiSize roi, int& w, int& h) {
  w = roi.width & ~1;
  h = roi.height & ~1;
  return w >= 2 && h >= 2;
}

// 4:2:0 to 3- or 4-byte pixels, a pair of rows (sharing their chroma row)
// at a time.
void fromYuv420(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep, int w,
                int h, const YuvMatrix& m, int bytesPerPixel) {
  for (int y = 0; y < h; y += 2) {
    const Ipp8u* y0 = pSrc[0] + static_cast<std::ptrdiff_t>(y) * srcStep[0];
    Ipp8u* d0 = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
    vistrel::ipp::yuv420ToPixelRows(y0, y0 + srcStep[0],
                                    pSrc[1] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[1],
                                    pSrc[2] + static_cast<std::ptrdiff_t>(y / 2) * srcStep[2], d0,
                                    d0 + dstStep, w, m, bytesPerPixel);
  }
}

}  // namespace

extern "C" {

IppStatus ippiYCbCr420ToRGB_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                     int dstStep, IppiSize roi) {
  if (anyNull(pSrc, srcStep, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  fromYuv420(pSrc, srcStep, pDst, dstStep, w, h, vistrel::ipp::kBt601Studio, 3);
  return ippStsNoErr;
}

IppStatus ippiYUV420ToRGB_8u_P3AC4R(const Ipp8u* const pSrc[3], int srcStep[3], Ipp8u* pDst,
                                    int dstStep, IppiSize roi) {
  if (anyNull(pSrc, srcStep, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  fromYuv420(pSrc, srcStep, pDst, dstStep, w, h, vistrel::ipp::kYuvFullRange, 4);
  return ippStsNoErr;
}

IppStatus ippiBGRToYCbCr422_8u_C3C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi) {
  if (anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  const int w = roi.width & ~1;
  if (w < 2 || roi.height <= 0) return ippStsSizeErr;
  for (int y = 0; y < roi.height; ++y)
    vistrel::ipp::bgrToYuy2Row(pSrc + static_cast<std::ptrdiff_t>(y) * srcStep,
                               pDst + static_cast<std::ptrdiff_t>(y) * dstStep, w / 2);
  return ippStsNoErr;
}

IppStatus ippiYCbCr422ToYCrCb420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3],
                                          int dstStep[3], IppiSize roi) {
  if (anyNull(pSrc, pDst, dstStep) || anyNull(pDst[0], pDst[1], pDst[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  // Cb (libyuv's U) goes to the third plane, Cr (V) to the second; the
  // chroma of a row pair is the rounded mean of its two rows.
  libyuv::YUY2ToI420(pSrc, srcStep, pDst[0], dstStep[0], pDst[2], dstStep[2], pDst[1], dstStep[1],
                     w, h);
  return ippStsNoErr;
}

IppStatus ippiBGRToYCrCb420_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3],
                                     IppiSize roi) {
  if (anyNull(pSrc, pDst, dstStep) || anyNull(pDst[0], pDst[1], pDst[2])) return ippStsNullPtrErr;
  int w, h;
  if (!evenPart(roi, w, h)) return ippStsSizeErr;
  for (int y = 0; y < h; y += 2) {
    const Ipp8u* s0 = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
    Ipp8u* y0 = pDst[0] + static_cast<std::ptrdiff_t>(y) * dstStep[0];
    vistrel::ipp::bgrToI420Rows(s0, s0 + srcStep, y0, y0 + dstStep[0],
                                pDst[2] + static_cast<std::ptrdiff_t>(y / 2) * dstStep[2],
                                pDst[1] + static_cast<std::ptrdiff_t>(y / 2) * dstStep[1], w / 2);
  }
  return ippStsNoErr;
}

}  // extern "C"
