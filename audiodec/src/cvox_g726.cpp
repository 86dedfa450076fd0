#include "cvox_g726.h"

#include <climits>
#include <cstdint>
#include <new>

#include "ipp/ippsc.h"

namespace vox {

namespace {

constexpr int kCodecAdpcm = 0;
constexpr int kCodecG726 = 1;
constexpr int kCodesPerGroup = 8;
// Codes unpacked per decoder call: groups of 8, kept on the stack.
constexpr int kGroupsPerChunk = 256;

IppsDecoderState_G726_16s* stateOf(const std::unique_ptr<unsigned char[]>& memory) {
  return reinterpret_cast<IppsDecoderState_G726_16s*>(memory.get());
}

// Unpacks `groups` groups of `bits` bytes into 8 codes each, one code per
// byte. Inside a group the first code takes the least significant bits of
// the first byte and a code may run on into the next byte.
void unpackCodes(const unsigned char* in, int groups, int bits, Ipp8u* codes) {
  const unsigned mask = (1u << bits) - 1;
  for (int g = 0; g < groups; ++g, in += bits, codes += kCodesPerGroup) {
    std::uint64_t v = 0;
    for (int i = 0; i < bits; ++i) v |= std::uint64_t{in[i]} << (8 * i);
    for (int c = 0; c < kCodesPerGroup; ++c) codes[c] = static_cast<Ipp8u>((v >> (c * bits)) & mask);
  }
}

}  // namespace

CVOX_G726::~CVOX_G726() = default;

void CVOX_G726::DecoderInit(int rate) {
  if (rate < 0 || rate > 3) return;
  const int kbits = 16 + 8 * rate;
  unsigned int size = 0;
  if (ippsDecodeGetStateSize_G726_8u16s(&size) != ippStsNoErr) return;
  std::unique_ptr<unsigned char[]> state(new (std::nothrow) unsigned char[size]);
  if (!state) return;
  if (ippsDecodeInit_G726_8u16s(stateOf(state), static_cast<IppSpchBitRate>(kbits * 1000),
                                IPP_PCM_LINEAR) != ippStsNoErr)
    return;
  rate_ = kbits;
  adpcm_.SetFormat(8000, BitsPerCode());
  adpcm_.Reset();
  g726State_ = std::move(state);
  initialised_ = true;
}

bool CVOX_G726::Convert2LinearPCM(const unsigned char* in, short* out, int inBytes, int* outBytes,
                                  int codec, bool header) {
  if (!outBytes) return false;
  *outBytes = 0;
  // Neither an uninitialised object nor an unknown codec has decoded
  // anything: report failure rather than an untouched buffer as sound.
  if (!initialised_ || (codec != kCodecAdpcm && codec != kCodecG726)) return false;
  if (!in || !out || inBytes <= 0) return false;
  const int bits = BitsPerCode();
  const int groups = inBytes / bits;
  const std::int64_t samples = std::int64_t{groups} * kCodesPerGroup;
  if (samples == 0 || samples * 2 > INT_MAX) return false;
  *outBytes = static_cast<int>(samples * 2);
  if (codec == kCodecAdpcm) {
    adpcm_.Decode(in, out, static_cast<int>(samples), header);
    return true;
  }
  return DecodeG726(in, out, groups);
}

bool CVOX_G726::DecodeG726(const unsigned char* in, short* out, int groups) {
  const int bits = BitsPerCode();
  Ipp8u codes[kGroupsPerChunk * kCodesPerGroup];
  while (groups > 0) {
    const int n = groups < kGroupsPerChunk ? groups : kGroupsPerChunk;
    unpackCodes(in, n, bits, codes);
    const unsigned count = static_cast<unsigned>(n * kCodesPerGroup);
    if (ippsDecode_G726_8u16s(stateOf(g726State_), codes, out, count) != ippStsNoErr) return false;
    in += n * bits;
    out += count;
    groups -= n;
  }
  return true;
}

}  // namespace vox
