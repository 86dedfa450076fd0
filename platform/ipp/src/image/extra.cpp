// The older resizer over the square-pixel resizer, and the Cb-first 4:2:0
// step over the Cr-first one.
#include <vector>

#include "checks.h"
#include "ipp/ippi_extra.h"

using vistrel::ipp::anyNull;

extern "C" {

IppStatus ippiResize_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation) {
  if (anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  const IppiRect dstRoi{0, 0, dstRoiSize.width, dstRoiSize.height};
  int bytes = 0;
  const IppStatus sized = ippiResizeGetBufSize(srcRoi, dstRoi, 1, interpolation, &bytes);
  if (sized != ippStsNoErr) return sized;
  // The weights of one row: kept between calls of one thread, as frames of
  // one size follow each other.
  thread_local std::vector<Ipp8u> buffer;
  if (buffer.size() < static_cast<size_t>(bytes)) buffer.resize(static_cast<size_t>(bytes));
  return ippiResizeSqrPixel_8u_C1R(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor,
                                   yFactor, 0.0, 0.0, interpolation, buffer.data());
}

IppStatus ippiYCbCr422ToYCbCr420_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3],
                                          int dstStep[3], IppiSize roi) {
  if (anyNull(pDst, dstStep)) return ippStsNullPtrErr;
  Ipp8u* crFirst[3] = {pDst[0], pDst[2], pDst[1]};
  int steps[3] = {dstStep[0], dstStep[2], dstStep[1]};
  return ippiYCbCr422ToYCrCb420_8u_C2P3R(pSrc, srcStep, crFirst, steps, roi);
}

}  // extern "C"
