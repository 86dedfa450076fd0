// Library set-up, version records, aligned memory, byte copies and fills.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "checks.h"

namespace {

// Version numbers of the interface these routines follow; the texts name
// this implementation.
IppLibraryVersion makeVersion(const char* name) {
  return IppLibraryVersion{6, 1, 3, 47, {'p', 'x', '\0', '\0'}, name, "6.1 build 47.3", "Vistrel"};
}

const IppLibraryVersion g_core = makeVersion("ippcore vistrel");
const IppLibraryVersion g_image = makeVersion("ippi vistrel");
const IppLibraryVersion g_signal = makeVersion("ipps vistrel");
const IppLibraryVersion g_colour = makeVersion("ippcc vistrel");

}  // namespace

extern "C" {

IppStatus ippStaticInit(void) {
  // The routines with wider variants are compiled for several instruction
  // sets and chosen by the loader from the processor's features; there is
  // nothing left to choose here.
  return ippStsNoErr;
}

const IppLibraryVersion* ippGetLibVersion(void) { return &g_core; }
const IppLibraryVersion* ippiGetLibVersion(void) { return &g_image; }
const IppLibraryVersion* ippsGetLibVersion(void) { return &g_signal; }
const IppLibraryVersion* ippccGetLibVersion(void) { return &g_colour; }

Ipp8u* ippsMalloc_8u(int len) {
  if (len <= 0) return nullptr;
  // aligned_alloc wants a multiple of the alignment.
  std::size_t bytes = (static_cast<std::size_t>(len) + 31) & ~static_cast<std::size_t>(31);
  return static_cast<Ipp8u*>(std::aligned_alloc(32, bytes));
}

void ippsFree(void* ptr) { std::free(ptr); }

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
  if (vistrel::ipp::anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  std::memcpy(pDst, pSrc, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  std::memset(pDst, val, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

}  // extern "C"
