// Argument checks shared by the image routines.
#pragma once

#include <cstddef>

#include "ipp/ippi.h"
#include "ipp/yuv_rows.h"

namespace vistrel::ipp {

inline bool badSize(IppiSize roi) { return roi.width <= 0 || roi.height <= 0; }

template <class... P>
inline bool anyNull(const P*... p) {
  return ((p == nullptr) || ...);
}

inline Ipp8u clamp255(int v) { return static_cast<Ipp8u>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace vistrel::ipp

namespace vistrel::ipp {

// True when the processor runs AVX-512 with byte and word operations.
bool haveAvx512bw();
// True when it also runs the byte permutes of AVX-512 VBMI, and they are not
// turned off by the switch below.
bool haveAvx512vbmi();
// Turns the byte-permute kernels off (their plain forms run in their place)
// or back on; lets one machine check the two forms give the same bytes.
void setAvx512vbmiKernels(bool on);

// Bilinear reduction of a 3-byte image of sw x sh into dw x dh with the bytes
// of libyuv's 4-byte scaler; false, with nothing written, for the steps it
// leaves to that scaler (see scale_rgb24.cpp) or without memory.
bool scaleRgb24Bilinear(const Ipp8u* src, int srcStep, int sw, int sh, Ipp8u* dst, int dstStep,
                        int dw, int dh);

// Nearest-neighbour scaling of one plane of sw x sh into dw x dh with the
// bytes of libyuv's unfiltered plane scaler, for the steps it runs in plain
// C (see scale_point.cpp); false, with nothing written, for the steps it has
// its own rows for. Source rows below `rowsWithRowBelow` have a whole row of
// the image after them (a gather may read a few bytes past their end).
bool scalePlanePoint(const Ipp8u* src, int srcStep, int sw, int sh, int rowsWithRowBelow, Ipp8u* dst, int dstStep,
                     int dw, int dh);
// The rows of both nearest-neighbour roads: destination row j of dh takes
// source row rows[j] of a region sw bytes wide, destination byte i of dw the
// byte at column cols[i] (in [0, sw), never decreasing) of that row. Rows
// below `rowsWithRowBelow` have a whole row of the image after them.
void gatherPlanePoint(const Ipp8u* src, int srcStep, int sw, const int* cols, int dw, const int* rows, int dh,
                      int rowsWithRowBelow, Ipp8u* dst, int dstStep);

// The aligned allocator behind ippsMalloc_8u / ippsFree.
Ipp8u* allocate(std::size_t len);
void release(void* ptr);

}  // namespace vistrel::ipp
