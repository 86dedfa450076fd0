/* vox_decode: decodes a raw audio file with libvox_g726 and writes a
 * 16-bit mono PCM WAV file.
 *
 *   vox_decode [-l library] [-s sample-rate] [-H] format input output.wav
 *
 * format: g726-16, g726-24, g726-32, g726-40 (one G.726 stream),
 *         adpcm-16, adpcm-24, adpcm-32, adpcm-40 (in-house ADPCM blocks of
 *         8000 codes; with -H each block starts with its 4-byte header),
 *         alaw, mulaw, l16be (big-endian 16-bit samples).
 * The library is loaded at run time, by default from ../lib next to this
 * program. The sample rate defaults to 8000 Hz.
 */
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "le_fields.h"
#include "vox_g726.h"

typedef void* (*CreateFn)(void);
typedef void (*DestroyFn)(void*);
typedef void (*InitFn)(void*, int);
typedef bool (*ConvertFn)(void*, const unsigned char*, short*, int, int*, int, bool);
typedef bool (*ExpandFn)(void*, const unsigned char*, short*, int, int*);
typedef bool (*SwapFn)(void*, const unsigned char*, unsigned char*, int, int*);

struct Library {
  void* handle;
  CreateFn create;
  DestroyFn destroy;
  InitFn init;
  ConvertFn convert;
  ExpandFn mulaw;
  ExpandFn alaw;
  SwapFn swap;
};

enum Kind { KIND_G726, KIND_ADPCM, KIND_ALAW, KIND_MULAW, KIND_L16BE };

struct Format {
  enum Kind kind;
  int rate; /* 0..3 for 16..40 kbit/s */
};

/* Input bytes handed to the library per call: G.726 chunks are whole groups
 * (bits-per-code bytes each), an ADPCM chunk is one block. */
enum {
  CHUNK_BYTES = 4000,
  ADPCM_BLOCK_CODES = 8000,
  ADPCM_HEADER_BYTES = 4,
  BUFFER_BYTES = 5 * ADPCM_BLOCK_CODES / 8 + ADPCM_HEADER_BYTES,
  PCM_SAMPLES = CHUNK_BYTES / 2 * 8 /* G.726 at 2 bits per code */
};

static void usage(void) {
  fprintf(stderr,
          "usage: vox_decode [-l library] [-s sample-rate] [-H] format input output.wav\n"
          "format: g726-16|g726-24|g726-32|g726-40|adpcm-16|adpcm-24|adpcm-32|adpcm-40|"
          "alaw|mulaw|l16be\n");
}

static int parseFormat(const char* name, struct Format* f) {
  static const char* const rates[] = {"16", "24", "32", "40"};
  f->rate = 0;
  if (strcmp(name, "alaw") == 0) { f->kind = KIND_ALAW; return 1; }
  if (strcmp(name, "mulaw") == 0) { f->kind = KIND_MULAW; return 1; }
  if (strcmp(name, "l16be") == 0) { f->kind = KIND_L16BE; return 1; }
  if (strncmp(name, "g726-", 5) == 0) f->kind = KIND_G726;
  else if (strncmp(name, "adpcm-", 6) == 0) f->kind = KIND_ADPCM;
  else return 0;
  const char* r = strchr(name, '-') + 1;
  for (int i = 0; i < 4; ++i)
    if (strcmp(r, rates[i]) == 0) { f->rate = i; return 1; }
  return 0;
}

static void* symbol(void* handle, const char* name, int* ok) {
  void* p = dlsym(handle, name);
  if (!p) {
    fprintf(stderr, "vox_decode: %s not found in the library\n", name);
    *ok = 0;
  }
  return p;
}

static int loadLibrary(const char* path, struct Library* lib) {
  lib->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib->handle) {
    fprintf(stderr, "vox_decode: cannot load %s: %s\n", path, dlerror());
    return 0;
  }
  int ok = 1;
  /* Function pointers from dlsym go through a union to stay within C. */
  union { void* p; CreateFn f; } create = {symbol(lib->handle, "vox_g726_CreateObject", &ok)};
  union { void* p; DestroyFn f; } destroy = {symbol(lib->handle, "vox_g726_DestroyObject", &ok)};
  union { void* p; InitFn f; } init = {symbol(lib->handle, "vox_g726_DecoderInit", &ok)};
  union { void* p; ConvertFn f; } convert = {symbol(lib->handle, "vox_g726_convert2LinearPCM", &ok)};
  union { void* p; ExpandFn f; } mulaw = {symbol(lib->handle, "vox_audio_convertMuLaw2LinearPCM", &ok)};
  union { void* p; ExpandFn f; } alaw = {symbol(lib->handle, "vox_audio_convertALaw2LinearPCM", &ok)};
  union { void* p; SwapFn f; } swap = {symbol(lib->handle, "vox_audio_swapEndianForL16", &ok)};
  lib->create = create.f;
  lib->destroy = destroy.f;
  lib->init = init.f;
  lib->convert = convert.f;
  lib->mulaw = mulaw.f;
  lib->alaw = alaw.f;
  lib->swap = swap.f;
  if (!ok) dlclose(lib->handle);
  return ok;
}

/* ../lib/libvox_g726.so beside the folder of this program. */
static int defaultLibraryPath(char* path, size_t size) {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 0;
  exe[n] = '\0';
  char* slash = strrchr(exe, '/');
  if (!slash) return 0;
  *slash = '\0';
  return snprintf(path, size, "%s/../lib/libvox_g726.so", exe) < (int)size;
}

/* The 44-byte header of a PCM WAV file: RIFF chunk, "fmt " chunk, "data"
 * chunk header. */
static void wavHeader(unsigned char h[44], uint32_t sampleRate, uint32_t dataBytes) {
  memcpy(h, "RIFF", 4);
  le_put32(h + 4, 36 + dataBytes);
  memcpy(h + 8, "WAVE", 4);
  memcpy(h + 12, "fmt ", 4);
  le_put32(h + 16, 16);
  le_put16(h + 20, 1); /* PCM */
  le_put16(h + 22, 1); /* mono */
  le_put32(h + 24, sampleRate);
  le_put32(h + 28, sampleRate * 2);
  le_put16(h + 32, 2);
  le_put16(h + 34, 16);
  memcpy(h + 36, "data", 4);
  le_put32(h + 40, dataBytes);
}

static int writeSamples(FILE* out, const short* samples, int count, uint32_t* dataBytes) {
  unsigned char buf[2 * 1024];
  while (count > 0) {
    const int n = count < 1024 ? count : 1024;
    for (int i = 0; i < n; ++i) le_put16(buf + 2 * i, (uint16_t)samples[i]);
    if (fwrite(buf, 2, (size_t)n, out) != (size_t)n) return 0;
    if (*dataBytes > UINT32_MAX - 44 - 2u * (uint32_t)n) {
      fprintf(stderr, "vox_decode: output too long for a WAV file\n");
      return 0;
    }
    *dataBytes += 2u * (uint32_t)n;
    samples += n;
    count -= n;
  }
  return 1;
}

/* Reads up to `want` bytes; fewer only at the end of the file. */
static size_t readFull(FILE* in, unsigned char* buf, size_t want) {
  size_t got = 0;
  while (got < want) {
    const size_t n = fread(buf + got, 1, want - got, in);
    if (n == 0) break;
    got += n;
  }
  return got;
}

static int decode(const struct Library* lib, void* obj, const struct Format* f, int header,
                  FILE* in, FILE* out, uint32_t* dataBytes) {
  const int bits = 2 + f->rate;
  size_t chunk = CHUNK_BYTES;
  if (f->kind == KIND_G726) chunk = (size_t)(CHUNK_BYTES / bits * bits);
  if (f->kind == KIND_ADPCM)
    chunk = (size_t)(bits * ADPCM_BLOCK_CODES / 8 + (header ? ADPCM_HEADER_BYTES : 0));
  static unsigned char buf[BUFFER_BYTES];
  static short pcm[PCM_SAMPLES];
  for (;;) {
    const size_t got = readFull(in, buf, chunk);
    if (got == 0) break;
    int outBytes = 0;
    bool ok = false;
    switch (f->kind) {
      case KIND_G726:
        ok = lib->convert(obj, buf, pcm, (int)got, &outBytes, 1, false);
        break;
      case KIND_ADPCM: {
        const int codeBytes = (int)got - (header ? ADPCM_HEADER_BYTES : 0);
        ok = codeBytes > 0 && lib->convert(obj, buf, pcm, codeBytes, &outBytes, 0, header != 0);
        break;
      }
      case KIND_ALAW:
        ok = lib->alaw(obj, buf, pcm, (int)got, &outBytes);
        break;
      case KIND_MULAW:
        ok = lib->mulaw(obj, buf, pcm, (int)got, &outBytes);
        break;
      case KIND_L16BE: {
        /* Big-endian words to host order, then to little-endian in the file. */
        unsigned char* bytes = (unsigned char*)pcm;
        ok = lib->swap(obj, buf, bytes, (int)(got & ~(size_t)1), &outBytes);
        for (int i = 0; ok && i < outBytes / 2; ++i)
          pcm[i] = (short)le_get16(bytes + 2 * i);
        break;
      }
    }
    if (!ok) {
      /* A last piece too short for a whole group of codes carries no sound. */
      if (got < chunk) break;
      fprintf(stderr, "vox_decode: the library could not decode the input\n");
      return 0;
    }
    if (!writeSamples(out, pcm, outBytes / 2, dataBytes)) return 0;
    if (got < chunk) break;
  }
  if (ferror(in)) {
    fprintf(stderr, "vox_decode: read error: %s\n", strerror(errno));
    return 0;
  }
  return 1;
}

/* Decodes the file `inPath` into the WAV file `outPath`; on failure the
 * partly written output is removed. */
static int convertFile(const struct Library* lib, void* obj, const struct Format* f, int header,
                       uint32_t sampleRate, const char* inPath, const char* outPath) {
  FILE* in = fopen(inPath, "rb");
  if (!in) {
    fprintf(stderr, "vox_decode: cannot open %s: %s\n", inPath, strerror(errno));
    return 0;
  }
  FILE* out = fopen(outPath, "wb");
  if (!out) {
    fprintf(stderr, "vox_decode: cannot create %s: %s\n", outPath, strerror(errno));
    fclose(in);
    return 0;
  }
  unsigned char h[44];
  uint32_t dataBytes = 0;
  wavHeader(h, sampleRate, 0);
  int ok = fwrite(h, 1, sizeof h, out) == sizeof h;
  int written = ok;
  if (ok) ok = decode(lib, obj, f, header, in, out, &dataBytes);
  if (ok) {
    /* Now that the length is known, the header again. */
    wavHeader(h, sampleRate, dataBytes);
    written = ok = fseek(out, 0, SEEK_SET) == 0 && fwrite(h, 1, sizeof h, out) == sizeof h;
  }
  if (fclose(out) != 0 && ok) written = ok = 0;
  fclose(in);
  if (!written) fprintf(stderr, "vox_decode: cannot write %s: %s\n", outPath, strerror(errno));
  if (!ok) remove(outPath);
  return ok;
}

int main(int argc, char** argv) {
  const char* libPath = NULL;
  long sampleRate = 8000;
  int header = 0;
  int opt;
  while ((opt = getopt(argc, argv, "l:s:H")) != -1) {
    switch (opt) {
      case 'l': libPath = optarg; break;
      case 's': {
        char* end = NULL;
        sampleRate = strtol(optarg, &end, 10);
        if (!end || *end || sampleRate < 1000 || sampleRate > 192000) {
          fprintf(stderr, "vox_decode: bad sample rate %s\n", optarg);
          return 2;
        }
        break;
      }
      case 'H': header = 1; break;
      default: usage(); return 2;
    }
  }
  struct Format f;
  if (argc - optind != 3 || !parseFormat(argv[optind], &f)) {
    usage();
    return 2;
  }
  char defaultPath[PATH_MAX];
  if (!libPath) {
    if (!defaultLibraryPath(defaultPath, sizeof defaultPath)) {
      fprintf(stderr, "vox_decode: cannot find the library; use -l\n");
      return 1;
    }
    libPath = defaultPath;
  }
  struct Library lib;
  if (!loadLibrary(libPath, &lib)) return 1;
  int ok = 0;
  void* obj = lib.create();
  if (obj) {
    lib.init(obj, f.rate);
    ok = convertFile(&lib, obj, &f, header, (uint32_t)sampleRate, argv[optind + 1], argv[optind + 2]);
    lib.destroy(obj);
  } else {
    fprintf(stderr, "vox_decode: cannot create a decoder\n");
  }
  dlclose(lib.handle);
  return ok ? 0 : 1;
}
