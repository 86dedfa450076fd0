// libFuzzer target of the audio decoder's C entry. The first bytes pick the
// rate, the codec and whether an ADPCM block has its header; the rest is
// decoded in pieces of the lengths the input gives, one object per input,
// into an output buffer exactly as long as the entry promises to fill.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vox_g726.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int rate = data[0] & 3;
  const int codec = (data[0] >> 2) & 7;  // 0 and 1 are codecs; the others must be refused
  const bool header = (data[0] & 0x20) != 0;
  const int piece = 1 + data[1];
  const std::uint8_t* in = data + 2;
  std::size_t left = size - 2;
  const int bitsPerCode = rate + 2;

  void* obj = vox_g726_CreateObject();
  if (!obj) return 0;
  vox_g726_DecoderInit(obj, rate);
  while (left > 0) {
    const int n = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(piece)));
    const int codes = header && codec == 0 ? n - 4 : n;
    if (codes >= 0) {
      // Exactly the promised samples, so an overrun is seen by the sanitizer.
      const std::size_t samples = static_cast<std::size_t>(codes / bitsPerCode) * 8;
      std::vector<short> out(samples ? samples : 1);
      int outBytes = -1;
      std::vector<std::uint8_t> copy(in, in + n);  // the entry reads only what it is given
      bool ok = vox_g726_convert2LinearPCM(obj, copy.data(), out.data(), codes, &outBytes, codec, header);
      if (ok && static_cast<std::size_t>(outBytes) != 2 * samples) std::abort();
      if (!ok && outBytes != 0) std::abort();
    }
    std::vector<short> pcm(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> swapped(static_cast<std::size_t>(n));
    int outBytes = 0;
    vox_audio_convertMuLaw2LinearPCM(obj, in, pcm.data(), n, &outBytes);
    vox_audio_convertALaw2LinearPCM(obj, in, pcm.data(), n, &outBytes);
    vox_audio_swapEndianForL16(obj, in, swapped.data(), n, &outBytes);
    in += n;
    left -= static_cast<std::size_t>(n);
  }
  vox_g726_DestroyObject(obj);
  return 0;
}
