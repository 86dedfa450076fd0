// ITU-T G.711 expansion of A-law and mu-law bytes to linear 16-bit samples.
//
// The decoder output values of the recommendation's tables are placed on the
// 16-bit scale: mu-law values (14-bit scale, largest 8031) times 4, A-law
// values (13-bit scale, largest 4032) times 8.
#include <array>

#include "ipp/ippsc.h"

namespace {

constexpr Ipp16s expandMuLaw(int code) {
  const int x = ~code & 0xFF;  // mu-law characters are sent inverted
  const int exp = (x >> 4) & 7;
  const int mant = x & 15;
  const int mag = (((mant << 1) + 33) << exp) - 33;
  return static_cast<Ipp16s>((x & 0x80 ? -mag : mag) * 4);
}

constexpr Ipp16s expandALaw(int code) {
  const int x = code ^ 0x55;  // A-law characters have their even bits inverted
  const int exp = (x >> 4) & 7;
  const int mant = x & 15;
  const int mag = exp == 0 ? (mant << 1) + 1 : ((mant << 1) + 33) << (exp - 1);
  return static_cast<Ipp16s>((x & 0x80 ? mag : -mag) * 8);
}

template <Ipp16s (*Expand)(int)>
constexpr std::array<Ipp16s, 256> makeTable() {
  std::array<Ipp16s, 256> t{};
  for (int code = 0; code < 256; ++code) t[code] = Expand(code);
  return t;
}

constexpr std::array<Ipp16s, 256> kMuLaw = makeTable<expandMuLaw>();
constexpr std::array<Ipp16s, 256> kALaw = makeTable<expandALaw>();

IppStatus expand(const std::array<Ipp16s, 256>& table, const Ipp8u* pSrc, Ipp16s* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  for (int i = 0; i < len; ++i) pDst[i] = table[pSrc[i]];
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus ippsMuLawToLin_8u16s(const Ipp8u* pSrc, Ipp16s* pDst, int len) {
  return expand(kMuLaw, pSrc, pDst, len);
}

IppStatus ippsALawToLin_8u16s(const Ipp8u* pSrc, Ipp16s* pDst, int len) {
  return expand(kALaw, pSrc, pDst, len);
}

}  // extern "C"
