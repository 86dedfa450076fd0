// Library set-up, version records, aligned memory, byte copies and fills.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

namespace vistrel::ipp {

// Blocks carry their capacity in a 32-byte prefix, so that the alignment
// holds. Large blocks (work images of a frame, for which the system hands out
// fresh pages each time) are kept for reuse: a few, up to a bound, so that a
// work buffer taken and freed for every displayed picture costs no page
// faults after the first.
namespace {

constexpr std::size_t kPrefix = 32;
constexpr std::size_t kLargeBlock = 256 * 1024;
constexpr std::size_t kMaxCachedBlocks = 4;
constexpr std::size_t kMaxCachedBytes = 48u * 1024 * 1024;

struct Cache {
  std::mutex lock;
  std::array<void*, kMaxCachedBlocks> blocks{};
  std::size_t bytes = 0;
};

Cache& cache() {
  static Cache* c = new Cache;  // never destroyed: frees may come late at exit
  return *c;
}

std::size_t& capacityOf(void* block) { return *static_cast<std::size_t*>(block); }

}  // namespace

Ipp8u* allocate(std::size_t len) {
  const std::size_t need = ((len + 31) & ~static_cast<std::size_t>(31)) + kPrefix;
  if (need < len) return nullptr;
  void* block = nullptr;
  if (need >= kLargeBlock) {
    Cache& c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    for (void*& slot : c.blocks) {
      if (slot != nullptr && capacityOf(slot) >= need && capacityOf(slot) / 2 <= need) {
        block = slot;
        slot = nullptr;
        c.bytes -= capacityOf(block);
        break;
      }
    }
  }
  if (block == nullptr) {
    block = std::aligned_alloc(32, need);
    if (block == nullptr) return nullptr;
    capacityOf(block) = need;
  }
  return static_cast<Ipp8u*>(block) + kPrefix;
}

void release(void* ptr) {
  if (ptr == nullptr) return;
  void* block = static_cast<Ipp8u*>(ptr) - kPrefix;
  const std::size_t size = capacityOf(block);
  if (size >= kLargeBlock) {
    Cache& c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    if (c.bytes + size <= kMaxCachedBytes) {
      for (void*& slot : c.blocks) {
        if (slot == nullptr) {
          slot = block;
          c.bytes += size;
          return;
        }
      }
    }
  }
  std::free(block);
}

bool haveAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return have;
#else
  return false;
#endif
}

bool haveAvx512bw() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw"));
  return have;
#else
  return false;
#endif
}

namespace {
std::atomic<bool> g_vbmiKernels{true};
}  // namespace

bool haveAvx512vbmi() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") &&
                                                      __builtin_cpu_supports("avx512vbmi"));
  return have && g_vbmiKernels.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void setAvx512vbmiKernels(bool on) { g_vbmiKernels.store(on, std::memory_order_relaxed); }

}  // namespace vistrel::ipp

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Fills of a frame's size are stores of whole, aligned cache lines: the C
// library's fill starts its string instruction for them, which costs more
// than the lines themselves up to a few hundred kilobytes.
constexpr int kWideFill = 1024;

[[gnu::target("avx512f")]] void fillAvx512(Ipp8u* d, Ipp8u val, std::size_t n) {
  const __m512i v = _mm512_set1_epi8(static_cast<char>(val));
  // An unaligned first and last line; aligned lines in between.
  _mm512_storeu_si512(d, v);
  _mm512_storeu_si512(d + n - 64, v);
  Ipp8u* p = reinterpret_cast<Ipp8u*>((reinterpret_cast<std::uintptr_t>(d) + 64) & ~std::uintptr_t{63});
  Ipp8u* const end = d + n - 64;
  for (; p + 256 <= end; p += 256) {
    _mm512_store_si512(p, v);
    _mm512_store_si512(p + 64, v);
    _mm512_store_si512(p + 128, v);
    _mm512_store_si512(p + 192, v);
  }
  for (; p < end; p += 64) _mm512_store_si512(p, v);
}
#endif

}  // namespace

extern "C" {

IppStatus ippStaticInit(void) {
  // The routines with wider variants are compiled for several instruction
  // sets and chosen by the loader from the processor's features, or check
  // the processor on their first call; this makes that check now.
  vistrel::ipp::haveAvx2();
  vistrel::ipp::haveAvx512bw();
  vistrel::ipp::haveAvx512vbmi();
  return ippStsNoErr;
}

const IppLibraryVersion* ippGetLibVersion(void) { return &g_core; }
const IppLibraryVersion* ippiGetLibVersion(void) { return &g_image; }
const IppLibraryVersion* ippsGetLibVersion(void) { return &g_signal; }
const IppLibraryVersion* ippccGetLibVersion(void) { return &g_colour; }

Ipp8u* ippsMalloc_8u(int len) {
  if (len <= 0) return nullptr;
  return vistrel::ipp::allocate(static_cast<std::size_t>(len));
}

void ippsFree(void* ptr) { vistrel::ipp::release(ptr); }

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
  if (vistrel::ipp::anyNull(pSrc, pDst)) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  std::memcpy(pDst, pSrc, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
#if defined(__x86_64__) && defined(__GNUC__)
  if (len >= kWideFill && vistrel::ipp::haveAvx512bw()) {
    fillAvx512(pDst, val, static_cast<std::size_t>(len));
    return ippStsNoErr;
  }
#endif
  std::memset(pDst, val, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

}  // extern "C"
