// The library's seven C functions over the decoder object.
#include <climits>
#include <new>

#include "cvox_g726.h"
#include "ipp/ippsc.h"
#include "vox_g726.h"

using vox::CVOX_G726;

namespace {

// The pointer must be one that vox_g726_CreateObject returned; the cast can't check it.
CVOX_G726* object(void* obj) { return static_cast<CVOX_G726*>(obj); }

using Expand = IppStatus (*)(const Ipp8u*, Ipp16s*, int);

// Shared by both G.711 laws, which differ only in the function passed in. Null buffers and a zero
// n are left for that function to refuse through its status.
bool expandG711(Expand expand, const unsigned char* in, short* out, int n, int* outBytes) {
  if (!outBytes) return false;
  // Above INT_MAX / 2 the byte count 2 * n would overflow an int.
  if (n < 0 || n > INT_MAX / 2) {
    *outBytes = 0;
    return false;
  }
  const bool ok = expand(in, out, n) == ippStsNoErr;
  *outBytes = ok ? 2 * n : 0;
  return ok;
}

}  // namespace

extern "C" {

// The nothrow form returns null when memory runs out, so no bad_alloc crosses the C interface.
void* vox_g726_CreateObject(void) { return new (std::nothrow) CVOX_G726; }

void vox_g726_DestroyObject(void* obj) { delete object(obj); }

void vox_g726_DecoderInit(void* obj, int rate) {
  if (obj) object(obj)->DecoderInit(rate);
}

bool vox_g726_convert2LinearPCM(void* obj, const unsigned char* in, short* out, int inBytes,
                                int* outBytes, int codec, bool header) {
  // Returns before *outBytes is touched, whereas later failures set it to 0.
  if (!obj) return false;
  return object(obj)->Convert2LinearPCM(in, out, inBytes, outBytes, codec, header);
}

bool vox_audio_convertMuLaw2LinearPCM(void* obj, const unsigned char* in, short* out, int n,
                                      int* outBytes) {
  // The object is only tested for null: G.711 keeps no state, so DecoderInit isn't needed first.
  if (!obj) return false;
  return expandG711(ippsMuLawToLin_8u16s, in, out, n, outBytes);
}

bool vox_audio_convertALaw2LinearPCM(void* obj, const unsigned char* in, short* out, int n,
                                     int* outBytes) {
  if (!obj) return false;
  return expandG711(ippsALawToLin_8u16s, in, out, n, outBytes);
}

bool vox_audio_swapEndianForL16(void* obj, const unsigned char* in, unsigned char* out, int n,
                                int* outBytes) {
  if (!obj || !in || !out || !outBytes || n < 0) return false;
  for (int i = 0; i + 1 < n; i += 2) {
    // Both bytes are read before either is written, which lets in and out be the same buffer. With
    // n = 5, two words are swapped and out[4] is left alone.
    const unsigned char hi = in[i];
    const unsigned char lo = in[i + 1];
    out[i] = lo;
    out[i + 1] = hi;
  }
  *outBytes = n;
  return true;
}

}  // extern "C"
