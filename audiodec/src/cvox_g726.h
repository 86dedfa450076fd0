// The decoder object behind the library's C interface: the G.726 rate, the
// in-house ADPCM decoder and the G.726 decoder state that carries one stream
// from call to call.
#pragma once

#include <memory>

#include "adpcm_hybrid.h"

struct IppsDecoderState_G726_16s;

namespace vox {

class CVOX_G726 {
 public:
  CVOX_G726() = default;
  virtual ~CVOX_G726();
  CVOX_G726(const CVOX_G726&) = delete;
  CVOX_G726& operator=(const CVOX_G726&) = delete;

  // rate 0..3 for 16, 24, 32 or 40 kbit/s: a fresh G.726 stream at that rate.
  // Any other rate, or no memory for the new state, leaves the object as it
  // was.
  void DecoderInit(int rate);

  // Codec 0: in-house ADPCM; codec 1: G.726. See vox_g726.h.
  bool Convert2LinearPCM(const unsigned char* in, short* out, int inBytes, int* outBytes, int codec,
                         bool header);

  int Rate() const { return rate_; }
  bool Initialised() const { return initialised_; }

 private:
  int BitsPerCode() const { return rate_ / 8; }
  bool DecodeG726(const unsigned char* in, short* out, int groups);

  int rate_ = 16;  // kbit/s
  ADPCM_Hybrid adpcm_;
  std::unique_ptr<unsigned char[]> g726State_;
  bool initialised_ = false;
};

}  // namespace vox
