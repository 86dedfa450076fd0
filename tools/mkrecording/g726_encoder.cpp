#include "g726_encoder.h"

#include <cstdlib>
#include <cstring>

#include "ipp/ippsc.h"

namespace mkrec {

namespace {
IppsDecoderState_G726_16s* AsState(std::uint8_t* p) { return reinterpret_cast<IppsDecoderState_G726_16s*>(p); }
}  // namespace

G726Encoder::G726Encoder() {
  ippsDecodeGetStateSize_G726_8u16s(&stateSize_);
  state_.reset(new std::uint8_t[stateSize_]);
  trial_.reset(new std::uint8_t[stateSize_]);
  ippsDecodeInit_G726_8u16s(AsState(state_.get()), IPP_SPCHBR_32000, IPP_PCM_LINEAR);
}

G726Encoder::~G726Encoder() = default;

void G726Encoder::Encode(const std::vector<std::int16_t>& pcm, std::vector<std::uint8_t>* codes) {
  codes->assign(pcm.size() / 2, 0);
  for (std::size_t i = 0; i < pcm.size() / 2 * 2; ++i) {
    int best = 0, bestError = 1 << 30;
    for (int code = 0; code < 16; ++code) {
      std::memcpy(trial_.get(), state_.get(), stateSize_);
      const Ipp8u c = static_cast<Ipp8u>(code);
      Ipp16s out = 0;
      ippsDecode_G726_8u16s(AsState(trial_.get()), &c, &out, 1);
      const int error = std::abs(out - pcm[i]);
      if (error < bestError) bestError = error, best = code;
    }
    const Ipp8u c = static_cast<Ipp8u>(best);
    Ipp16s out = 0;
    ippsDecode_G726_8u16s(AsState(state_.get()), &c, &out, 1);
    (*codes)[i / 2] |= static_cast<std::uint8_t>(best << ((i & 1) * 4));
  }
}

}  // namespace mkrec
