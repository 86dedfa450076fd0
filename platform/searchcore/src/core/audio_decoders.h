// G.726 decoding of the recorded audio, one decoder state per camera.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vox_g726.h"

namespace vistrel::searchcore::engine {

// One vox_g726 object per camera: a G.726 stream continues across blocks.
class AudioDecoders {
 public:
  ~AudioDecoders() {
    for (void* o : objs_) vox_g726_DestroyObject(o);
  }
  // Forgets the camera's stream: its next block starts a new one.
  void reset(int camera) {
    if (camera < 0 || camera >= 32 || !objs_[camera]) return;
    vox_g726_DestroyObject(objs_[camera]);
    objs_[camera] = nullptr;
    rates_[camera] = -1;
  }
  // Decodes a block; false when its length is not a whole number of code
  // groups or it holds none.
  bool decode(int camera, int rate, const std::vector<std::uint8_t>& in, std::vector<std::int16_t>& pcm) {
    if (camera < 0 || camera >= 32 || rate < 0 || rate > 3) return false;
    const int group = rate + 2;  // bytes per 8 codes
    if (in.empty() || in.size() % group != 0 || in.size() > 1u << 20) return false;
    if (!objs_[camera]) objs_[camera] = vox_g726_CreateObject();
    if (!objs_[camera]) return false;
    if (rates_[camera] != rate) {
      vox_g726_DecoderInit(objs_[camera], rate);
      rates_[camera] = rate;
    }
    pcm.resize(in.size() / group * 8);
    int outBytes = 0;
    if (!vox_g726_convert2LinearPCM(objs_[camera], in.data(), pcm.data(), static_cast<int>(in.size()), &outBytes, 1,
                                    false))
      return false;
    pcm.resize(static_cast<std::size_t>(outBytes) / 2);
    return true;
  }

 private:
  std::array<void*, 32> objs_{};
  std::array<int, 32> rates_ = [] {
    std::array<int, 32> a{};
    a.fill(-1);
    return a;
  }();
};

}  // namespace vistrel::searchcore::engine
