/* vox_g726: recorded audio to linear 16-bit PCM.
 *
 * G.726 at 16, 24, 32 and 40 kbit/s, the in-house adaptive ADPCM, A-law,
 * mu-law and big-endian 16-bit PCM, decoded into buffers the caller supplies.
 * Usage: create an object, initialise it for a G.726 rate, convert, destroy.
 * Objects are independent; calls on one object must not overlap.
 *
 * Every function takes the object first. With a null object a function does
 * nothing (the conversions return false and leave *outBytes alone). Output
 * lengths are in bytes.
 */
#ifndef VOX_G726_H
#define VOX_G726_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define VOX_G726_API __attribute__((visibility("default")))
#else
#define VOX_G726_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A new decoder object, set to 16 kbit/s and not initialised; null when it
 * cannot be created. */
VOX_G726_API void* vox_g726_CreateObject(void);

/* Destroys an object made by vox_g726_CreateObject. */
VOX_G726_API void vox_g726_DestroyObject(void* obj);

/* Initialises the object for rate 0, 1, 2 or 3 (16, 24, 32 or 40 kbit/s,
 * that is 2, 3, 4 or 5 bits per code) and restarts its G.726 stream. Any
 * other rate leaves the object as it was. Call it before the first
 * vox_g726_convert2LinearPCM and again whenever the rate changes. */
VOX_G726_API void vox_g726_DecoderInit(void* obj, int rate);

/* Decodes inBytes bytes of codes into 16-bit samples.
 * codec 0: the in-house adaptive ADPCM; every call decodes a block of its
 *          own. With header true, in holds a 4-byte header (starting
 *          predictor, starting step; signed 16-bit little-endian) followed
 *          by inBytes code bytes; codes are read most significant bit first.
 * codec 1: G.726; the stream continues from the previous call. Codes are
 *          packed least significant bit first: each group of (bits per code)
 *          bytes holds 8 codes.
 * Bytes that do not fill a whole group are ignored; out receives
 * (inBytes / bits per code) * 8 samples and *outBytes twice that.
 * Returns false, with *outBytes 0, when the object is not initialised, the
 * codec is unknown, a buffer is null or the input holds no whole group. */
VOX_G726_API bool vox_g726_convert2LinearPCM(void* obj, const unsigned char* in, short* out,
                                             int inBytes, int* outBytes, int codec, bool header);

/* ITU-T G.711 expansion of n mu-law or A-law bytes into n samples;
 * *outBytes = 2 * n. Returns true when the expansion succeeded (false for
 * null buffers and for n not positive). */
VOX_G726_API bool vox_audio_convertMuLaw2LinearPCM(void* obj, const unsigned char* in, short* out,
                                                   int n, int* outBytes);
VOX_G726_API bool vox_audio_convertALaw2LinearPCM(void* obj, const unsigned char* in, short* out,
                                                  int n, int* outBytes);

/* Swaps the two bytes of each of the n / 2 16-bit words from in into out (in
 * and out may be the same buffer; an odd last byte is not copied) and sets
 * *outBytes = n. Returns false, doing nothing, when a buffer is null or n is
 * negative. */
VOX_G726_API bool vox_audio_swapEndianForL16(void* obj, const unsigned char* in, unsigned char* out,
                                             int n, int* outBytes);

#ifdef __cplusplus
}
#endif

#endif /* VOX_G726_H */
