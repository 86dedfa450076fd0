// Argument checks shared by the image routines.
#pragma once

#include "ipp/ippi.h"

namespace vistrel::ipp {

inline bool badSize(IppiSize roi) { return roi.width <= 0 || roi.height <= 0; }

template <class... P>
inline bool anyNull(const P*... p) {
  return ((p == nullptr) || ...);
}

inline Ipp8u clamp255(int v) { return static_cast<Ipp8u>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace vistrel::ipp
