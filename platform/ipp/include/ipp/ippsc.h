// Speech coding routines: the ITU-T G.726 ADPCM decoder (16, 24, 32 and
// 40 kbit/s, linear 16-bit output) and the ITU-T G.711 A-law and mu-law
// expansions.
#pragma once

#include "ipp/ippdefs.h"

// Bit rates of the speech coders.
enum IppSpchBitRate : int {
  IPP_SPCHBR_16000 = 16000,
  IPP_SPCHBR_24000 = 24000,
  IPP_SPCHBR_32000 = 32000,
  IPP_SPCHBR_40000 = 40000,
};

// Sample format on the PCM side of a coder. Only linear 16-bit samples are
// provided.
enum IppPCMLaw : int {
  IPP_PCM_LINEAR = 2,
};

// G.726 decoder state: the adaptive quantiser, predictor and speed-control
// history of one stream. The caller provides the memory (size from
// ippsDecodeGetStateSize_G726_8u16s, aligned as operator new and malloc
// return it), initialises it once and keeps it between calls, so that
// consecutive blocks of a stream decode as one stream.
struct IppsDecoderState_G726_16s;

extern "C" {

// Bytes the caller allocates for one decoder state.
IppStatus ippsDecodeGetStateSize_G726_8u16s(unsigned int* pSize);

// Puts the state in the reset condition of the recommendation for `rate`
// (2, 3, 4 or 5 bits per code) with linear 16-bit output.
IppStatus ippsDecodeInit_G726_8u16s(IppsDecoderState_G726_16s* pState, IppSpchBitRate rate,
                                    IppPCMLaw law);

// Decodes `len` codes, one per byte in its low bits (higher bits are ignored),
// into `len` 16-bit samples: the 14-bit reconstructed signal, limited to its
// range and scaled by 4.
IppStatus ippsDecode_G726_8u16s(IppsDecoderState_G726_16s* pState, const Ipp8u* pSrc,
                                Ipp16s* pDst, unsigned int len);

// G.711 expansion of `len` bytes into `len` 16-bit samples (the 14-bit mu-law
// scale times 4, the 13-bit A-law scale times 8). `len` must be positive.
IppStatus ippsMuLawToLin_8u16s(const Ipp8u* pSrc, Ipp16s* pDst, int len);
IppStatus ippsALawToLin_8u16s(const Ipp8u* pSrc, Ipp16s* pDst, int len);

}  // extern "C"
