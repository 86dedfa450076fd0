// ITU-T G.726 ADPCM decoder, 16 to 40 kbit/s, with linear PCM output.
//
// The arithmetic follows the fixed-point block description of the
// recommendation (the blocks are named in the comments: RECONST, ADDA,
// ANTILOG, FMULT, ACCUM, ...), so the output is bit exact. Where the
// recommendation masks a sum to a fixed word width the code wraps to the same
// width; everywhere else the values provably stay inside their words and are
// kept as plain signed integers.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>

#include "ipp/ippsc.h"

namespace {

// A value in the recommendation's 11-bit floating format (DQn, SRn): sign
// (bit 10), 4-bit exponent (bits 6-9), 6-bit mantissa (bits 0-5). Zero has
// mantissa 32 and exponent 0.
using Float11 = int;

constexpr Float11 kFloatZero = 32;

// Quantiser tables of one rate, indexed by the full code I (sign bit on top;
// a negative code carries the one's complement of its magnitude).
struct RateTables {
  int bits;
  int bLeakShift;                 // UPB leak: 2^-8, or 2^-9 at 40 kbit/s
  std::array<Ipp16s, 32> dqln;    // RECONST: log2 |dq| - y, Q7 (-2048 = -inf)
  std::array<Ipp16s, 32> wi;      // FUNCTW: scale factor multiplier, Q4
  std::array<Ipp16s, 32> fi;      // FUNCTF: speed control weight
};

// Builds the full code tables from the magnitude halves the recommendation
// lists (index |I|).
template <std::size_t N>
constexpr RateTables makeTables(int bits, int leak, const Ipp16s (&dqln)[N], const Ipp16s (&wi)[N],
                                const Ipp16s (&fi)[N]) {
  RateTables t{bits, leak, {}, {}, {}};
  const int codes = 1 << bits;
  for (int code = 0; code < codes; ++code) {
    const int mag = code < codes / 2 ? code : codes - 1 - code;
    t.dqln[code] = dqln[mag];
    t.wi[code] = wi[mag];
    t.fi[code] = fi[mag];
  }
  return t;
}

constexpr Ipp16s kDqln16[] = {116, 365};
constexpr Ipp16s kWi16[] = {-22, 439};
constexpr Ipp16s kFi16[] = {0, 7};

constexpr Ipp16s kDqln24[] = {-2048, 135, 273, 373};
constexpr Ipp16s kWi24[] = {-4, 30, 137, 582};
constexpr Ipp16s kFi24[] = {0, 1, 2, 7};

constexpr Ipp16s kDqln32[] = {-2048, 4, 135, 213, 273, 323, 373, 425};
constexpr Ipp16s kWi32[] = {-12, 18, 41, 64, 112, 198, 355, 1122};
constexpr Ipp16s kFi32[] = {0, 0, 0, 1, 1, 1, 3, 7};

constexpr Ipp16s kDqln40[] = {-2048, -66, 28, 104, 169, 224, 274, 318,
                              358,   395, 429, 459, 488, 514, 539, 566};
constexpr Ipp16s kWi40[] = {14, 14, 24, 39, 40, 41, 58, 100, 141, 179, 219, 280, 358, 440, 529, 696};
constexpr Ipp16s kFi40[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6};

constexpr RateTables kRate16 = makeTables(2, 8, kDqln16, kWi16, kFi16);
constexpr RateTables kRate24 = makeTables(3, 8, kDqln24, kWi24, kFi24);
constexpr RateTables kRate32 = makeTables(4, 8, kDqln32, kWi32, kFi32);
constexpr RateTables kRate40 = makeTables(5, 9, kDqln40, kWi40, kFi40);

constexpr const RateTables* tablesFor(IppSpchBitRate rate) {
  switch (rate) {
    case IPP_SPCHBR_16000: return &kRate16;
    case IPP_SPCHBR_24000: return &kRate24;
    case IPP_SPCHBR_32000: return &kRate32;
    case IPP_SPCHBR_40000: return &kRate40;
  }
  return nullptr;
}

// Number of significant bits of a non-negative magnitude (0 for 0).
inline int bitLength(int mag) { return std::bit_width(static_cast<unsigned>(mag)); }

// FLOATA / FLOATB: sign and magnitude to the 11-bit floating format.
inline Float11 toFloat(int sign, int mag) {
  const int exp = bitLength(mag);
  const int mant = mag ? (mag << 6) >> exp : 32;
  return sign << 10 | exp << 6 | mant;
}

inline int floatSign(Float11 f) { return f >> 10; }

// FMULT: a predictor coefficient (16-bit two's complement, Q14) times a
// stored signal value, as a 16-bit two's complement partial estimate.
inline int fmult(int an, Float11 s) {
  const int anS = an < 0;
  const int anMag = (anS ? -(an >> 2) : an >> 2) & 8191;
  const int anExp = bitLength(anMag);
  const int anMant = anMag ? (anMag << 6) >> anExp : 32;
  const int wExp = ((s >> 6) & 15) + anExp;
  const int wMant = ((s & 63) * anMant + 48) >> 4;
  // (wMant << 7) shifted right by 26 - wExp, or left by wExp - 26 and cut to
  // 15 bits: both are bits 26.. of wMant << (wExp + 7).
  const int wMag = static_cast<int>((std::uint64_t(wMant) << (wExp + 7)) >> 26) & 32767;
  const int negative = floatSign(s) ^ anS;
  return (wMag ^ -negative) + negative;
}

// Wraps an integer to 16-bit two's complement, as the recommendation's
// "& 65535" on a signed sum does.
inline int wrap16(int v) { return static_cast<Ipp16s>(v); }

inline int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

struct IppsDecoderState_G726_16s {
  const RateTables* tables;
  int yu;   // fast scale factor, Q9, 544..5120
  int yl;   // slow scale factor, Q15
  int dms;  // short-term mean of F[I], Q9
  int dml;  // long-term mean of F[I], Q11
  int ap;   // speed control, Q8
  int td;   // tone detected
  int pk1, pk2;             // signs of the last two partial reconstructions
  int a[2];                 // pole coefficients, Q14
  int b[6];                 // zero coefficients, Q14
  // The last six quantised differences, newest first from dq[dqHead]: a
  // ring written twice (at dqHead and dqHead + 6), so the six are always
  // contiguous and nothing moves when a new one comes in.
  Float11 dq[12];
  int dqHead;
  Float11 sr[2];            // last two reconstructed samples
};

namespace {

void resetState(IppsDecoderState_G726_16s& s, const RateTables* tables) {
  s.tables = tables;
  s.yu = 544;
  s.yl = 34816;
  s.dms = 0;
  s.dml = 0;
  s.ap = 0;
  s.td = 0;
  s.pk1 = 0;
  s.pk2 = 0;
  for (int& v : s.a) v = 0;
  for (int& v : s.b) v = 0;
  for (Float11& v : s.dq) v = kFloatZero;
  s.dqHead = 0;
  for (Float11& v : s.sr) v = kFloatZero;
}

// Decodes one code and advances the state; returns the 14-bit reconstructed
// signal (limited to -8192..8191).
inline int decodeOne(IppsDecoderState_G726_16s& s, const RateTables& t, int code) {
  // Signal estimate (FMULT, ACCUM) from the coefficients and the history.
  int wb = 0;
  const Float11* dqHist = s.dq + s.dqHead;
  for (int i = 0; i < 6; ++i) wb += fmult(s.b[i], dqHist[i]);
  const int sezi = wrap16(wb);
  const int sei = wrap16(sezi + fmult(s.a[0], s.sr[0]) + fmult(s.a[1], s.sr[1]));
  const int sez = sezi >> 1;
  const int se = sei >> 1;

  // Quantiser scale factor (LIMA, MIX).
  const int al = s.ap >= 256 ? 64 : s.ap >> 2;
  const int ylq = s.yl >> 6;
  const int dif = s.yu - ylq;
  const int prodm = ((dif < 0 ? -dif : dif) * al) >> 6;
  const int y = ylq + (dif < 0 ? -prodm : prodm);

  // Quantised difference (RECONST, ADDA, ANTILOG): sign and magnitude.
  const int dqs = code >> (t.bits - 1);
  const int dql = t.dqln[code] + (y >> 2);
  const int dqmag = dql < 0 ? 0 : ((128 + (dql & 127)) << 7) >> (14 - (dql >> 7));
  const int dq = dqs ? -dqmag : dqmag;

  // Reconstructed signal and partial reconstruction (ADDB, ADDC).
  const int sr = wrap16(se + dq);
  const int dqsez = wrap16(sez + dq);
  const int pk0 = dqsez < 0;
  const int sigpk = dqsez == 0;

  // Scale factor adaptation (FUNCTW, FILTD, LIMB, FILTE).
  const int yut = y + ((t.wi[code] * 32 - y) >> 5);
  const int yu = clampInt(yut, 544, 5120);
  const int yl = s.yl + yu + ((-s.yl) >> 6);

  // Adaptation speed control filters (FUNCTF, FILTA, FILTB).
  const int fi = t.fi[code];
  const int dms = s.dms + ((fi * 512 - s.dms) >> 5);
  const int dml = s.dml + ((fi * 2048 - s.dml) >> 7);

  // Transition detector (TRANS) on the previous tone flag and slow scale.
  const int ylint = s.yl >> 15;
  const int ylfrac = (s.yl >> 10) & 31;
  const int thr = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
  const int dqthr = (thr + (thr >> 1)) >> 1;
  const int tr = s.td && dqmag > dqthr;

  int a1p = 0, a2p = 0;
  if (!tr) {
    // Second pole (UPA2, LIMC).
    const int a1 = s.a[0];
    const int a2 = s.a[1];
    const int pks1 = pk0 ^ s.pk1;
    const int pks2 = pk0 ^ s.pk2;
    const int fa1 = a1 >= 0 ? (a1 <= 8191 ? a1 << 2 : 8191 << 2) : (a1 >= -8191 ? a1 * 4 : -8191 * 4);
    const int uga2b = (pks2 ? -16384 : 16384) + (pks1 ? fa1 : -fa1);
    const int uga2 = sigpk ? 0 : uga2b >> 7;
    a2p = clampInt(a2 + uga2 - (a2 >> 7), -12288, 12288);

    // First pole (UPA1, LIMD).
    const int uga1 = sigpk ? 0 : (pk0 ^ s.pk1 ? -192 : 192);
    a1p = clampInt(a1 + uga1 - (a1 >> 8), a2p - 15360, 15360 - a2p);

    // Zeros (XOR, UPB); a coefficient may wrap at its 16-bit word.
    for (int i = 0; i < 6; ++i) {
      const int ugb = dqmag == 0 ? 0 : ((dqs ^ floatSign(dqHist[i])) ? -128 : 128);
      s.b[i] = wrap16(s.b[i] + ugb - (s.b[i] >> t.bLeakShift));
    }
  } else {
    // A transition resets the predictor (TRIGB).
    for (int& v : s.b) v = 0;
  }
  s.a[0] = a1p;
  s.a[1] = a2p;

  // Tone detector and speed control (TONE, SUBTC, FILTC, TRIGB).
  const int tdp = a2p < -11776;
  const int dmsdif = (dms << 2) - dml;
  const int ax = (y >= 1536 && (dmsdif < 0 ? -dmsdif : dmsdif) < (dml >> 3)) ? tdp : 1;
  const int app = s.ap + (((ax << 9) - s.ap) >> 4);
  s.ap = tr ? 256 : app;

  s.yu = yu;
  s.yl = yl;
  s.dms = dms;
  s.dml = dml;
  s.td = tdp;
  s.pk2 = s.pk1;
  s.pk1 = pk0;

  // History (FLOATA, FLOATB, DELAY).
  s.dqHead = s.dqHead == 0 ? 5 : s.dqHead - 1;
  s.dq[s.dqHead] = s.dq[s.dqHead + 6] = toFloat(dqs, dqmag);
  s.sr[1] = s.sr[0];
  s.sr[0] = toFloat(sr < 0, (sr < 0 ? -sr : sr) & 32767);

  // Uniform PCM output: the reconstruction limited to its 14-bit range (a
  // 16-bit word can hold more, which would wrap on the way to 16 bits).
  return clampInt(sr, -8192, 8191);
}

}  // namespace

extern "C" {

IppStatus ippsDecodeGetStateSize_G726_8u16s(unsigned int* pSize) {
  if (!pSize) return ippStsNullPtrErr;
  *pSize = sizeof(IppsDecoderState_G726_16s);
  return ippStsNoErr;
}

IppStatus ippsDecodeInit_G726_8u16s(IppsDecoderState_G726_16s* pState, IppSpchBitRate rate,
                                    IppPCMLaw law) {
  if (!pState) return ippStsNullPtrErr;
  const RateTables* tables = tablesFor(rate);
  if (!tables || law != IPP_PCM_LINEAR) return ippStsBadArgErr;
  new (pState) IppsDecoderState_G726_16s;
  resetState(*pState, tables);
  return ippStsNoErr;
}

IppStatus ippsDecode_G726_8u16s(IppsDecoderState_G726_16s* pState, const Ipp8u* pSrc,
                                Ipp16s* pDst, unsigned int len) {
  if (!pState || !pSrc || !pDst) return ippStsNullPtrErr;
  if (!pState->tables) return ippStsBadArgErr;
  const RateTables& t = *pState->tables;
  const int mask = (1 << t.bits) - 1;
  IppsDecoderState_G726_16s s = *pState;
  for (unsigned int i = 0; i < len; ++i)
    pDst[i] = static_cast<Ipp16s>(decodeOne(s, t, pSrc[i] & mask) * 4);
  *pState = s;
  return ippStsNoErr;
}

}  // extern "C"
