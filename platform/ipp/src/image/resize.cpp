// Resizing with the square-pixel model (see ippi.h). Two roads:
// - when the source region maps exactly onto the destination region (the
//   shifts and factors of the usual "rectangle into rectangle" call) with
//   nearest or linear interpolation, libyuv's scalers do the work (the
//   nearest steps libyuv does byte by byte go through our gathering rows,
//   which give the same bytes);
// - otherwise a separable two-pass resampler: a vertical pass into one row of
//   floats over the source region's columns, then the horizontal taps; its
//   nearest taps of one plane take the gathering rows instead, with the same
//   bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <libyuv/scale.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include "checks.h"

using vistrel::ipp::anyNull;

namespace {

int tapsFor(int interpolation) {
  switch (interpolation) {
    case IPPI_INTER_NN: return 1;
    case IPPI_INTER_LINEAR: return 2;
    case IPPI_INTER_CUBIC: return 4;
    default: return 0;
  }
}

// Catmull-Rom weights for the four taps around a fractional position t.
void cubicWeights(double t, float w[4]) {
  const double a = -0.5;
  const double d[4] = {1 + t, t, 1 - t, 2 - t};
  for (int k = 0; k < 4; ++k) {
    const double x = d[k];
    w[k] = static_cast<float>(x <= 1 ? ((a + 2) * x - (a + 3)) * x * x + 1
                                     : ((a * x - 5 * a) * x + 8 * a) * x - 4 * a);
  }
}

// Source taps of one destination position: indexes clamped to [lo, hi).
void taps(double s, int lo, int hi, int nt, int* idx, float* w) {
  auto clampIdx = [&](long i) { return static_cast<int>(std::clamp<long>(i, lo, hi - 1)); };
  if (nt == 1) {
    idx[0] = clampIdx(static_cast<long>(std::floor(s + 0.5)));
    w[0] = 1.0f;
    return;
  }
  const double f = std::floor(s);
  const double t = s - f;
  const long i0 = static_cast<long>(f);
  if (nt == 2) {
    idx[0] = clampIdx(i0);
    idx[1] = clampIdx(i0 + 1);
    w[0] = static_cast<float>(1 - t);
    w[1] = static_cast<float>(t);
    return;
  }
  cubicWeights(t, w);
  for (int k = 0; k < 4; ++k) idx[k] = clampIdx(i0 - 1 + k);
}

// Destination positions [first, last) of [lo, lo + n) whose centres map into
// the source span [s0, s1). The mapped centre grows with x (rounding keeps
// the order), so the positions are one run, found by two binary searches
// over the very expression a scan would test.
void writtenSpan(int lo, int n, double factor, double shift, int s0, int s1, int& first,
                 int& last) {
  auto mapped = [&](int x) { return (x + 0.5 - shift) / factor; };  // continuous source coordinate
  // The first x in [lo, lo + n) for which mapped(x) >= bound, or lo + n.
  auto firstAtLeast = [&](double bound) {
    int a = lo, b = lo + n;
    while (a < b) {
      const int mid = a + (b - a) / 2;
      if (mapped(mid) >= bound)
        b = mid;
      else
        a = mid + 1;
    }
    return a;
  };
  first = firstAtLeast(s0);
  last = firstAtLeast(s1);
  if (first >= last) {
    first = lo + n;
    last = lo;
  }
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-4; }

// The byte of lround(v) held to 0..255, without the library call: below 0
// (or not a number) it is 0, and one half added in double precision, where
// the sum of a float below 256 and 0.5 is exact, truncates to lround's
// integer. Selects rather than branches: the sums of overshooting taps
// fall on either side of the bounds at random.
inline Ipp8u roundToByte(float v) {
  const float positive = v > 0.0f ? v : 0.0f;
  const double r = std::min(static_cast<double>(positive) + 0.5, 255.0);
  return static_cast<Ipp8u>(static_cast<int>(r));
}

// The horizontal taps of one destination row from the row of floats the
// vertical pass made: each byte the rounded sum of its taps, added in tap
// order. The forms with the tap and channel counts fixed add the same
// products in the same order, unrolled.
[[gnu::always_inline]] inline void horizontalTaps(const float* row, const float* colW, const int* colIdx, Ipp8u* d, int dw,
                           int nt, int nch) {
  for (int x = 0; x < dw; ++x) {
    for (int c = 0; c < nch; ++c) {
      float v = 0;
      for (int k = 0; k < nt; ++k) v += colW[x * nt + k] * row[colIdx[x * nt + k] + c];
      d[x * nch + c] = roundToByte(v);
    }
  }
}
template <int NT, int NCH>
void horizontalTaps(const float* row, const float* colW, const int* colIdx, Ipp8u* d, int dw) {
  horizontalTaps(row, colW, colIdx, d, dw, NT, NCH);
}

std::size_t bufferBytes(int srcWidth, int dstWidth, int nChannel, int nt) {
  return static_cast<std::size_t>(dstWidth) * nt * (sizeof(int) + sizeof(float)) +
         static_cast<std::size_t>(srcWidth) * nChannel * sizeof(float) + 64;
}

IppStatus resize(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                 int dstStep, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                 double yShift, int interpolation, Ipp8u* pBuffer, int nch) {
  if (anyNull(pSrc, pDst, pBuffer)) return ippStsNullPtrErr;
  if (srcSize.width <= 0 || srcSize.height <= 0 || srcRoi.width <= 0 || srcRoi.height <= 0 ||
      dstRoi.width <= 0 || dstRoi.height <= 0)
    return ippStsSizeErr;
  const int nt = tapsFor(interpolation);
  if (nt == 0 || !(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) ||
      !std::isfinite(yFactor) || !std::isfinite(xShift) || !std::isfinite(yShift))
    return ippStsBadArgErr;
  // The source region, cut to the image.
  const int sx0 = std::max(srcRoi.x, 0), sx1 = std::min(srcRoi.x + srcRoi.width, srcSize.width);
  const int sy0 = std::max(srcRoi.y, 0), sy1 = std::min(srcRoi.y + srcRoi.height, srcSize.height);
  if (sx0 >= sx1 || sy0 >= sy1) return ippStsSizeErr;

  int dx0, dx1, dy0, dy1;
  writtenSpan(dstRoi.x, dstRoi.width, xFactor, xShift, sx0, sx1, dx0, dx1);
  writtenSpan(dstRoi.y, dstRoi.height, yFactor, yShift, sy0, sy1, dy0, dy1);
  if (dx0 >= dx1 || dy0 >= dy1) return ippStsNoErr;

  const int sw = sx1 - sx0, sh = sy1 - sy0, dw = dx1 - dx0, dh = dy1 - dy0;
  // The source region fills the destination region exactly: scale the one
  // onto the other.
  if (nt <= 2 && near(sx0 * xFactor + xShift, dx0) && near(sx1 * xFactor + xShift, dx1) &&
      near(sy0 * yFactor + yShift, dy0) && near(sy1 * yFactor + yShift, dy1)) {
    const auto mode = nt == 1 ? libyuv::kFilterNone : libyuv::kFilterBilinear;
    const Ipp8u* s = pSrc + static_cast<std::ptrdiff_t>(sy0) * srcStep + sx0 * nch;
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(dy0) * dstStep + dx0 * nch;
    if (nch == 1) {
      // libyuv's unfiltered scale of arbitrary steps is a plain byte loop:
      // those steps take the gathering rows, with the same bytes.
      if (nt == 1 && vistrel::ipp::scalePlanePoint(s, srcStep, sw, sh, srcSize.height - 1 - sy0, d, dstStep, dw, dh))
        return ippStsNoErr;
      libyuv::ScalePlane(s, srcStep, sw, sh, d, dstStep, dw, dh, mode);
      return ippStsNoErr;
    }
    // Three-byte reductions are scaled on the 3-byte rows; the other steps
    // go through 4-byte images, scaled by libyuv; the two
    // images come from the block allocator, which keeps large blocks for
    // the next picture.
    if (nt == 2 && vistrel::ipp::scaleRgb24Bilinear(s, srcStep, sw, sh, d, dstStep, dw, dh))
      return ippStsNoErr;
    Ipp8u* wide = vistrel::ipp::allocate(static_cast<std::size_t>(4) * sw * sh);
    Ipp8u* scaled = vistrel::ipp::allocate(static_cast<std::size_t>(4) * dw * dh);
    const bool done = wide != nullptr && scaled != nullptr;
    if (done) {
      // A band of destination rows at a time: the source rows it reads are
      // widened just before (with two rows to spare each way), its rows are
      // narrowed right after, so every image is read back from the cache.
      constexpr int kBand = 16;
      int widened = 0;
      for (int y0 = 0; y0 < dh; y0 += kBand) {
        const int rows = std::min(kBand, dh - y0);
        const long long need = std::min<long long>(sh, (static_cast<long long>(y0 + rows) * sh + dh - 1) / dh + 3);
        if (need > widened) {
          libyuv::RGB24ToARGB(s + static_cast<std::ptrdiff_t>(widened) * srcStep, srcStep,
                              wide + static_cast<std::ptrdiff_t>(widened) * 4 * sw, 4 * sw, sw,
                              static_cast<int>(need) - widened);
          widened = static_cast<int>(need);
        }
        libyuv::ARGBScaleClip(wide, 4 * sw, sw, sh, scaled, 4 * dw, dw, dh, 0, y0, dw, rows, mode);
        libyuv::ARGBToRGB24(scaled + static_cast<std::ptrdiff_t>(y0) * 4 * dw, 4 * dw,
                            d + static_cast<std::ptrdiff_t>(y0) * dstStep, dstStep, dw, rows);
      }
    }
    vistrel::ipp::release(wide);
    vistrel::ipp::release(scaled);
    if (done) return ippStsNoErr;
    // Otherwise (no memory for the wide images) the resampler below does it.
  }

  // Work buffer: column taps, column weights, one row of floats.
  float* row = reinterpret_cast<float*>(pBuffer);
  float* colW = row + static_cast<std::size_t>(sw) * nch;
  int* colIdx = reinterpret_cast<int*>(colW + static_cast<std::size_t>(dw) * nt);
  for (int x = 0; x < dw; ++x) {
    const double s = (dx0 + x + 0.5 - xShift) / xFactor - 0.5;
    taps(s, sx0, sx1, nt, colIdx + x * nt, colW + x * nt);
    for (int k = 0; k < nt; ++k) colIdx[x * nt + k] = (colIdx[x * nt + k] - sx0) * nch;
  }
  if (nt == 1 && nch == 1) {
    // One tap of weight 1 takes its source byte as it is: the rows gather
    // the bytes the passes below would give, a whole row at a time (the
    // column table of a positive factor never goes back).
    std::vector<int> rows(static_cast<std::size_t>(dh));
    for (int y = 0; y < dh; ++y) {
      float w;
      taps((dy0 + y + 0.5 - yShift) / yFactor - 0.5, sy0, sy1, 1, &rows[static_cast<std::size_t>(y)], &w);
    }
    vistrel::ipp::gatherPlanePoint(pSrc + sx0, srcStep, sw, colIdx, dw, rows.data(), dh, srcSize.height - 1,
                                   pDst + static_cast<std::ptrdiff_t>(dy0) * dstStep + dx0, dstStep);
    return ippStsNoErr;
  }
  for (int y = 0; y < dh; ++y) {
    int ri[4];
    float rw[4];
    taps((dy0 + y + 0.5 - yShift) / yFactor - 0.5, sy0, sy1, nt, ri, rw);
    const Ipp8u* r0 = pSrc + static_cast<std::ptrdiff_t>(ri[0]) * srcStep + sx0 * nch;
    for (int i = 0; i < sw * nch; ++i) row[i] = rw[0] * r0[i];
    for (int k = 1; k < nt; ++k) {
      const Ipp8u* rk = pSrc + static_cast<std::ptrdiff_t>(ri[k]) * srcStep + sx0 * nch;
      for (int i = 0; i < sw * nch; ++i) row[i] += rw[k] * rk[i];
    }
    Ipp8u* d = pDst + static_cast<std::ptrdiff_t>(dy0 + y) * dstStep + dx0 * nch;
    switch (nt * 8 + nch) {
      case 2 * 8 + 1: horizontalTaps<2, 1>(row, colW, colIdx, d, dw); break;
      case 2 * 8 + 3: horizontalTaps<2, 3>(row, colW, colIdx, d, dw); break;
      case 4 * 8 + 1: horizontalTaps<4, 1>(row, colW, colIdx, d, dw); break;
      case 4 * 8 + 3: horizontalTaps<4, 3>(row, colW, colIdx, d, dw); break;
      default: horizontalTaps(row, colW, colIdx, d, dw, nt, nch); break;
    }
  }
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus ippiResizeGetBufSize(IppiRect srcRoi, IppiRect dstRoi, int nChannel, int interpolation,
                               int* pSize) {
  if (pSize == nullptr) return ippStsNullPtrErr;
  *pSize = 0;
  if (srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 || dstRoi.height <= 0)
    return ippStsSizeErr;
  const int nt = tapsFor(interpolation);
  if (nt == 0 || (nChannel != 1 && nChannel != 3 && nChannel != 4)) return ippStsBadArgErr;
  const std::size_t bytes = bufferBytes(srcRoi.width, dstRoi.width, nChannel, nt);
  if (bytes > 0x7fffffff) return ippStsSizeErr;
  *pSize = static_cast<int>(bytes);
  return ippStsNoErr;
}

IppStatus ippiResizeSqrPixel_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                    IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,
                                    double xFactor, double yFactor, double xShift, double yShift,
                                    int interpolation, Ipp8u* pBuffer) {
  return resize(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                yShift, interpolation, pBuffer, 1);
}

IppStatus ippiResizeSqrPixel_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                    IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,
                                    double xFactor, double yFactor, double xShift, double yShift,
                                    int interpolation, Ipp8u* pBuffer) {
  return resize(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift,
                yShift, interpolation, pBuffer, 3);
}

}  // extern "C"
