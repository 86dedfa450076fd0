// Image operations on the display's frames, over the image routines of the
// platform layer (see image_ops.h for layouts and equations).
#include "display/image_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ipp/ippi.h"
#include "ipp/ippi_extra.h"
#include "windows.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

using Byte = unsigned char;

// A frame of w x h: plane 1 (Y), plane 2 (V), plane 3 (U).
struct Planes {
  Byte* p[3];
  Planes(Byte* base, int w, int h) {
    const std::ptrdiff_t luma = static_cast<std::ptrdiff_t>(w) * h;
    p[0] = base;
    p[1] = base + luma;
    p[2] = base + luma + luma / 4;
  }
};

struct ConstPlanes {
  const Byte* p[3];
  ConstPlanes(const Byte* base, int w, int h) {
    const std::ptrdiff_t luma = static_cast<std::ptrdiff_t>(w) * h;
    p[0] = base;
    p[1] = base + luma;
    p[2] = base + luma + luma / 4;
  }
};

// Frames are at least 2 x 2; an odd size is worked for its even part.
bool usable(int w, int h) { return w >= 2 && h >= 2; }
bool usable(IppiSize s) { return usable(s.width, s.height); }

// Bytes of a 24-bit image of w x h, or 0 when it does not fit an int.
int bgrBytes(int w, int h) {
  const long long n = 3LL * w * h;
  return n > 0 && n <= 0x7fffffff ? static_cast<int>(n) : 0;
}

// An aligned work buffer, freed when it goes out of scope.
class WorkBuffer {
 public:
  explicit WorkBuffer(int bytes) : p_(bytes > 0 ? ippsMalloc_8u(bytes) : nullptr) {}
  ~WorkBuffer() { ippsFree(p_); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  Byte* get() const { return p_; }
  void reset(int bytes) {
    ippsFree(p_);
    p_ = bytes > 0 ? ippsMalloc_8u(bytes) : nullptr;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  Byte* p_;
};

// Cuts `r` to [0, limitW) x [0, limitH); false when nothing is left.
bool clipRect(IppiRect& r, int limitW, int limitH) {
  const long long x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(r.x) + r.width, limitW);
  const long long y1 = std::min<long long>(static_cast<long long>(r.y) + r.height, limitH);
  if (x0 >= x1 || y0 >= y1) return false;
  r = IppiRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
               static_cast<int>(y1 - y0)};
  return true;
}

// One plane of a resize: the destination rectangle `d` (already cut to the
// plane) and the unclipped rectangle `dFull` the factors and shifts refer to.
void resizePlane(const Byte* src, IppiSize srcSize, int srcStep, IppiRect srcRect, Byte* dst,
                 int dstStep, IppiRect dFull, IppiRect d, double xf, double yf, double srcX,
                 double srcY, int interpolation, Byte* buffer, int channels) {
  Byte* origin = dst + static_cast<std::ptrdiff_t>(d.y) * dstStep + static_cast<std::ptrdiff_t>(d.x) * channels;
  // The source's top-left corner lands on the full rectangle's corner, which
  // lies (dFull - d) from the cut rectangle's.
  const double xShift = -srcX * xf + (dFull.x - d.x);
  const double yShift = -srcY * yf + (dFull.y - d.y);
  const IppiRect region{0, 0, d.width, d.height};
  if (channels == 1)
    ippiResizeSqrPixel_8u_C1R(src, srcSize, srcStep, srcRect, origin, dstStep, region, xf, yf,
                              xShift, yShift, interpolation, buffer);
  else
    ippiResizeSqrPixel_8u_C3R(src, srcSize, srcStep, srcRect, origin, dstStep, region, xf, yf,
                              xShift, yShift, interpolation, buffer);
}

bool knownInterpolation(int mode) {
  return mode == IPPI_INTER_NN || mode == IPPI_INTER_LINEAR || mode == IPPI_INTER_CUBIC;
}

// The size of a frame's even part.
IppiSize evenSize(int w, int h) { return IppiSize{w & ~1, h & ~1}; }

// The common frame of blur and sharpen: to 24 bits, copy, filter the
// interior, back to a frame.
template <class Filter>
void filterI420(Byte* dst, const Byte* src, int width, int height, Filter filter) {
  if (dst == nullptr || src == nullptr || !usable(width, height)) return;
  const int bytes = bgrBytes(width, height);
  WorkBuffer first(bytes), second(bytes);
  if (!first || !second) return;
  ImageI420ToBGR(first.get(), src, width, height);
  ippsCopy_8u(first.get(), second.get(), bytes);
  const int step = 3 * width;
  // The even part is what the conversions fill; its interior is filtered.
  const IppiSize even = evenSize(width, height);
  const IppiSize interior{even.width - 2, even.height - 2};
  if (interior.width > 0 && interior.height > 0)
    filter(first.get() + step + 3, step, second.get() + step + 3, step, interior);
  ImageBGRToI420(dst, second.get(), width, height);
}

}  // namespace

void ImageI420ToBGR(unsigned char* dst, const unsigned char* src, int width, int height) {
  if (dst == nullptr || src == nullptr || !usable(width, height)) return;
  const ConstPlanes f(src, width, height);
  // The converter takes {Y, Cb, Cr}: U is plane 3, V plane 2.
  const Byte* planes[3] = {f.p[0], f.p[2], f.p[1]};
  int steps[3] = {width, width / 2, width / 2};
  ippiYCbCr420ToRGB_8u_P3C3R(planes, steps, dst, 3 * width, IppiSize{width, height});
}

void ImageI420ToRGB32(unsigned char* dst, const unsigned char* src, int width, int height) {
  ImageI420ToRGB32Pitch(dst, 4 * width, src, width, height);
}

void ImageI420ToRGB32Pitch(unsigned char* dst, int pitch, const unsigned char* src, int width,
                           int height) {
  if (dst == nullptr || src == nullptr || !usable(width, height)) return;
  if (static_cast<long long>(pitch) < 4LL * width) return;
  const ConstPlanes f(src, width, height);
  const Byte* planes[3] = {f.p[0], f.p[2], f.p[1]};
  int steps[3] = {width, width / 2, width / 2};
  ippiYUV420ToRGB_8u_P3AC4R(planes, steps, dst, pitch, IppiSize{width, height});
}

void ImageBGRToI420(unsigned char* dst, const unsigned char* src, int width, int height) {
  if (dst == nullptr || src == nullptr || !usable(width, height)) return;
  // The packed 4:2:2 step and the 4:2:2 to 4:2:0 step in one pass: the same
  // bytes without the work image. V into plane 2, U into plane 3.
  const Planes f(dst, width, height);
  Byte* planes[3] = {f.p[0], f.p[1], f.p[2]};
  int steps[3] = {width, width / 2, width / 2};
  ippiBGRToYCrCb420_8u_C3P3R(src, 3 * width, planes, steps, IppiSize{width, height});
}

namespace {

// What both resizes need before the first plane: valid arguments, the
// factors of the two rectangles and the one work buffer (sized for the
// largest plane). `ok` is false when the call must write nothing.
struct ResizeSetup {
  double xf = 0, yf = 0;
  WorkBuffer buffer{0};
  bool ok = false;

  ResizeSetup(unsigned char* dst, const unsigned char* src, int interpolation, IppiSize dstSize,
              IppiRect dstRect, IppiSize srcSize, IppiRect srcRect, int channels) {
    if (dst == nullptr || src == nullptr || !usable(dstSize) || !usable(srcSize)) return;
    if (!knownInterpolation(interpolation) || srcRect.width <= 0 || srcRect.height <= 0 ||
        dstRect.width <= 0 || dstRect.height <= 0)
      return;
    xf = static_cast<double>(dstRect.width) / srcRect.width;
    yf = static_cast<double>(dstRect.height) / srcRect.height;
    int bufSize = 0;
    ippiResizeGetBufSize(srcRect, dstRect, channels, interpolation, &bufSize);
    if (bufSize <= 0) return;
    buffer.reset(bufSize);
    ok = static_cast<bool>(buffer);
  }
};

}  // namespace

void ImageResizeI420(unsigned char* dst, const unsigned char* src, int interpolation,
                     IppiSize dstSize, IppiRect dstRect, IppiSize srcSize, IppiRect srcRect) {
  ResizeSetup r(dst, src, interpolation, dstSize, dstRect, srcSize, srcRect, 1);
  if (!r.ok) return;
  // Luma: the destination rectangle cut to the image.
  IppiRect d = dstRect;
  if (!clipRect(d, dstSize.width, dstSize.height)) return;
  resizePlane(src, srcSize, srcSize.width, srcRect, dst, dstSize.width, dstRect, d, r.xf, r.yf,
              srcRect.x, srcRect.y, interpolation, r.buffer.get(), 1);

  // Chroma: every size, coordinate and step halved, the luma's factors.
  const IppiSize srcHalf{srcSize.width / 2, srcSize.height / 2};
  const IppiSize dstHalf{dstSize.width / 2, dstSize.height / 2};
  const IppiRect srcRectHalf{srcRect.x / 2, srcRect.y / 2, srcRect.width / 2, srcRect.height / 2};
  const IppiRect dstRectHalf{dstRect.x / 2, dstRect.y / 2, dstRect.width / 2, dstRect.height / 2};
  IppiRect dh = dstRectHalf;
  if (srcRectHalf.width <= 0 || srcRectHalf.height <= 0 ||
      !clipRect(dh, dstHalf.width, dstHalf.height))
    return;
  const ConstPlanes s(src, srcSize.width, srcSize.height);
  const Planes t(dst, dstSize.width, dstSize.height);
  for (int plane = 1; plane <= 2; ++plane)
    resizePlane(s.p[plane], srcHalf, srcHalf.width, srcRectHalf, t.p[plane], dstHalf.width,
                dstRectHalf, dh, r.xf, r.yf, srcRectHalf.x, srcRectHalf.y, interpolation,
                r.buffer.get(), 1);
}

void ImageResizeBGR(unsigned char* dst, IppiSize dstSize, IppiRect dstRect,
                    const unsigned char* src, IppiSize srcSize, IppiRect srcRect,
                    int interpolation) {
  ResizeSetup r(dst, src, interpolation, dstSize, dstRect, srcSize, srcRect, 3);
  if (!r.ok) return;
  IppiRect d = dstRect;
  if (!clipRect(d, dstSize.width, dstSize.height)) return;
  resizePlane(src, srcSize, 3 * srcSize.width, srcRect, dst, 3 * dstSize.width, dstRect, d, r.xf,
              r.yf, srcRect.x, srcRect.y, interpolation, r.buffer.get(), 3);
}

namespace {

// Copies a w x h frame between (x, y) of a large W x H frame and a small one;
// `in` copies small into large.
void copyI420(Byte* dst, const Byte* src, int x, int y, IppiSize large, IppiSize small, bool in) {
  if (dst == nullptr || src == nullptr || !usable(large) || !usable(small)) return;
  // Even coordinates and sizes; the rectangle must lie inside the large frame.
  x &= ~1;
  y &= ~1;
  const IppiSize s = evenSize(small.width, small.height);
  if (x < 0 || y < 0 || static_cast<long long>(x) + s.width > large.width ||
      static_cast<long long>(y) + s.height > large.height)
    return;
  const int W = large.width, w = small.width;
  const std::ptrdiff_t lumaAt = static_cast<std::ptrdiff_t>(y) * W + x;
  const std::ptrdiff_t chromaAt = static_cast<std::ptrdiff_t>(y / 2) * (W / 2) + x / 2;
  const IppiSize half{s.width / 2, s.height / 2};
  if (in) {
    const ConstPlanes sp(src, small.width, small.height);
    const Planes lp(dst, large.width, large.height);
    ippiCopy_8u_C1R(sp.p[0], w, lp.p[0] + lumaAt, W, s);
    for (int p = 1; p <= 2; ++p) ippiCopy_8u_C1R(sp.p[p], w / 2, lp.p[p] + chromaAt, W / 2, half);
  } else {
    const ConstPlanes lp(src, large.width, large.height);
    const Planes sp(dst, small.width, small.height);
    ippiCopy_8u_C1R(lp.p[0] + lumaAt, W, sp.p[0], w, s);
    for (int p = 1; p <= 2; ++p) ippiCopy_8u_C1R(lp.p[p] + chromaAt, W / 2, sp.p[p], w / 2, half);
  }
}

}  // namespace

void ImageCopyI420In(unsigned char* dst, const unsigned char* src, int x, int y, IppiSize dstSize,
                     IppiSize srcSize) {
  copyI420(dst, src, x, y, dstSize, srcSize, true);
}

void ImageCopyI420Out(unsigned char* dst, const unsigned char* src, IppiSize dstSize, int x, int y,
                      IppiSize srcSize) {
  copyI420(dst, src, x, y, srcSize, dstSize, false);
}

void ImageBlurI420(unsigned char* dst, const unsigned char* src, int width, int height) {
  filterI420(dst, src, width, height,
             [](const Byte* s, int ss, Byte* d, int ds, IppiSize roi) {
               ippiFilterGauss_8u_C3R(s, ss, d, ds, roi, ippMskSize3x3);
             });
}

void ImageSharpenI420(unsigned char* dst, const unsigned char* src, int width, int height) {
  filterI420(dst, src, width, height, [](const Byte* s, int ss, Byte* d, int ds, IppiSize roi) {
    ippiFilterSharpen_8u_C3R(s, ss, d, ds, roi);
  });
}

void ImageEqualizeI420(unsigned char* dst, const unsigned char* src, int variant, int width,
                       int height) {
  if (dst == nullptr || src == nullptr || !usable(width, height)) return;
  const int bytes = bgrBytes(width, height);
  WorkBuffer first(bytes), second(bytes);
  if (!first || !second) return;
  ImageI420ToBGR(first.get(), src, width, height);
  // The conversions fill the even part; equalise just that.
  const IppiSize even = evenSize(width, height);
  if (even.width != width) {
    // Rows of the even part are not contiguous: gather them.
    for (int y = 0; y < even.height; ++y)
      std::memmove(first.get() + 3 * y * even.width, first.get() + 3 * y * width, 3 * even.width);
    ImageEqualizeBGR(second.get(), first.get(), variant, even.width, even.height);
    for (int y = even.height - 1; y >= 0; --y)
      std::memmove(second.get() + 3 * y * width, second.get() + 3 * y * even.width, 3 * even.width);
  } else {
    ImageEqualizeBGR(second.get(), first.get(), variant, even.width, even.height);
  }
  ImageBGRToI420(dst, second.get(), width, height);
}

namespace {

// Histogram equalisation table of one channel from its histogram.
void equaliseTable(const unsigned hist[256], unsigned n, Byte table[256]) {
  unsigned cum[256];
  unsigned run = 0;
  for (int v = 0; v < 256; ++v) cum[v] = run += hist[v];
  int t[257];
  t[0] = 0;
  t[256] = 256;
  const double step = n * 0.00390625;
  int i = 0;
  for (int k = 1; k <= 255; ++k) {
    const double target = k * step;
    while (i < 255 && cum[i + 1] <= target) ++i;
    if (i >= 255) {
      t[k] = 255;  // cum[255] = n > every target: only reached for an empty image
      continue;
    }
    t[k] = (target - cum[i] < cum[i + 1] - target) ? i : i + 1;
  }
  // L[v] = number of k in 1..255 with T[k] <= v; T is non-decreasing.
  int k = 1;
  for (int v = 0; v < 256; ++v) {
    while (k <= 255 && t[k] <= v) ++k;
    table[v] = static_cast<Byte>(k - 1);
  }
}

}  // namespace

void ImageEqualizeBGR(unsigned char* dst, const unsigned char* src, int variant, int width,
                      int height) {
  if (dst == nullptr || src == nullptr || width <= 0 || height <= 0) return;
  const long long pixels = static_cast<long long>(width) * height;
  if (pixels > 0x7fffffff / 3) return;
  Byte table[3][256];
  if (variant == 0) {
    // Two sets of counts, for even and odd pixels, so that neighbouring
    // pixels of one value do not wait on each other's count.
    unsigned hist[3][256] = {}, odd[3][256] = {};
    long long p = 0;
    for (; p + 1 < pixels; p += 2) {
      for (int c = 0; c < 3; ++c) {
        ++hist[c][src[3 * p + c]];
        ++odd[c][src[3 * p + 3 + c]];
      }
    }
    if (p < pixels)
      for (int c = 0; c < 3; ++c) ++hist[c][src[3 * p + c]];
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) hist[c][v] += odd[c][v];
    for (int c = 0; c < 3; ++c) equaliseTable(hist[c], static_cast<unsigned>(pixels), table[c]);
  } else {
    Ipp8u lo[3], hi[3];
    ippiMinMax_8u_C3R(src, 3 * width, IppiSize{width, height}, lo, hi);
    for (int c = 0; c < 3; ++c) {
      for (int v = 0; v < 256; ++v) table[c][v] = static_cast<Byte>(v);
      if (lo[c] == hi[c]) continue;
      for (int v = lo[c]; v <= hi[c]; ++v)
        table[c][v] = static_cast<Byte>((v - lo[c]) * 255 / (hi[c] - lo[c]));
    }
  }
  // The pixels are one run of bytes: looked up as a single row.
  const Ipp8u* const tables[3] = {table[0], table[1], table[2]};
  const int bytes = static_cast<int>(3 * pixels);
  ippiLUTPalette_8u_C3R(src, bytes, dst, bytes, IppiSize{static_cast<int>(pixels), 1}, tables, 8);
}

namespace {

// YUY2 is the byte interleave of a luma row with the row of interleaved
// U and V samples: Y0 U0 Y1 V0 Y2 U1 Y3 V1 ... Both steps are plain two-way
// interleaves, which the vectoriser turns into unpack instructions.
[[gnu::always_inline]] inline void interleaveBody(const Byte* __restrict a, const Byte* __restrict b,
                                                  Byte* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    d[2 * i] = a[i];
    d[2 * i + 1] = b[i];
  }
}

// Built for AVX2 and the baseline, chosen on each call from the processor.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void interleaveAvx2(const Byte* a, const Byte* b, Byte* d, int n) {
  interleaveBody(a, b, d, n);
}
bool haveAvx2() {
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return have;
}
#endif

void interleave(const Byte* a, const Byte* b, Byte* d, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (haveAvx2()) return interleaveAvx2(a, b, d, n);
#endif
  interleaveBody(a, b, d, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
// One YUY2 row straight from its luma and chroma rows, 32 pixels a step:
// U and V interleave into 32 bytes, whose 64-bit quarters (and those of the
// luma) are put in the order 0, 2, 1, 3 so that the in-lane unpacks with the
// luma give the row's bytes in order. Returns the pixel pairs done.
[[gnu::target("avx2")]] int packRowAvx2(const Byte* y, const Byte* u, const Byte* v, Byte* d, int pairs) {
  int c = 0;
  for (; c + 16 <= pairs; c += 16) {
    const __m128i uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + c));
    const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + c));
    const __m256i uv = _mm256_permute4x64_epi64(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(uu, vv)), _mm_unpackhi_epi8(uu, vv), 1),
        0xD8);
    const __m256i yy = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 2 * c)), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * c), _mm256_unpacklo_epi8(yy, uv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * c + 32), _mm256_unpackhi_epi8(yy, uv));
  }
  return c;
}

// The same 64 pixels a step with byte permutes (AVX-512 VBMI): U and V into
// 64 interleaved bytes, then those with the luma into the row's 128 bytes.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] int packRowVbmi(const Byte* y, const Byte* u, const Byte* v,
                                                              Byte* d, int pairs) {
  // Even bytes from the first operand, odd ones from the second: their
  // first 32 bytes, or (for the second half of the row) the next 32.
  alignas(64) Byte pick[2][64];
  for (int j = 0; j < 64; ++j) {
    const int from = (j & 1) ? 64 + j / 2 : j / 2;
    pick[0][j] = static_cast<Byte>(from);
    pick[1][j] = static_cast<Byte>(from + 32);
  }
  const __m512i first = _mm512_load_si512(pick[0]), upper = _mm512_load_si512(pick[1]);
  int c = 0;
  for (; c + 32 <= pairs; c += 32) {
    const __m512i uu = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + c)));
    const __m512i vv = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + c)));
    const __m512i uv = _mm512_permutex2var_epi8(uu, first, vv);
    const __m512i yy = _mm512_loadu_si512(y + 2 * c);
    _mm512_storeu_si512(d + 4 * c, _mm512_permutex2var_epi8(yy, first, uv));
    _mm512_storeu_si512(d + 4 * c + 64, _mm512_permutex2var_epi8(yy, upper, uv));
  }
  return c;
}

bool haveAvx512vbmi() {
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") &&
                                                      __builtin_cpu_supports("avx512vbmi"));
  return have;
}
#endif

}  // namespace

void PackI420ToYUY2(const unsigned char* src, unsigned char* dst, int width, int height) {
  if (dst == nullptr || src == nullptr || !usable(width, height)) return;
  const ConstPlanes f(src, width, height);
  const IppiSize even = evenSize(width, height);
  const int pairs = even.width / 2;
#if defined(__x86_64__) && defined(__GNUC__)
  if (haveAvx2()) {
    const bool vbmi = haveAvx512vbmi();
    for (int row = 0; row < even.height; ++row) {
      const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(row / 2) * (width / 2);
      const Byte* y = f.p[0] + static_cast<std::ptrdiff_t>(row) * width;
      const Byte* u = f.p[2] + c;
      const Byte* v = f.p[1] + c;
      Byte* d = dst + static_cast<std::ptrdiff_t>(row) * 2 * width;
      int i = vbmi ? packRowVbmi(y, u, v, d, pairs) : 0;
      i += packRowAvx2(y + 2 * i, u + i, v + i, d + 4 * i, pairs - i);
      for (; i < pairs; ++i) {
        d[4 * i] = y[2 * i];
        d[4 * i + 1] = u[i];
        d[4 * i + 2] = y[2 * i + 1];
        d[4 * i + 3] = v[i];
      }
    }
    return;
  }
#endif
  constexpr int kChunk = 1024;  // pixel pairs per pass
  alignas(32) Byte uv[2 * kChunk];
  // Each chroma row is interleaved once for its two rows.
  for (int y = 0; y < even.height; y += 2) {
    const Byte* vs = f.p[1] + static_cast<std::ptrdiff_t>(y / 2) * (width / 2);
    const Byte* us = f.p[2] + static_cast<std::ptrdiff_t>(y / 2) * (width / 2);
    for (int c0 = 0; c0 < pairs; c0 += kChunk) {
      const int n = std::min(kChunk, pairs - c0);
      interleave(us + c0, vs + c0, uv, n);
      for (int row = y; row < y + 2; ++row)
        interleave(f.p[0] + static_cast<std::ptrdiff_t>(row) * width + 2 * c0, uv,
                   dst + static_cast<std::ptrdiff_t>(row) * 2 * width + 4 * c0, 2 * n);
    }
  }
}

void LogIppVersions() {
  OutputDebugString("COrno_ippCore Library Version : \n");
  const IppLibraryVersion* libs[4] = {ippGetLibVersion(), ippiGetLibVersion(),
                                      ippsGetLibVersion(), ippccGetLibVersion()};
  for (const IppLibraryVersion* v : libs) {
    char line[256];
    std::snprintf(line, sizeof line, "[%s %s(pkg.ver : %s)] : [%d.%d.%d.%d]\n", v->Name,
                  v->Version, "6.1.3.047", v->major, v->minor, v->majorBuild, v->build);
    OutputDebugString(line);
  }
}
