// AVISaveV: streams of files being read copied into a new AVI file,
// interleaved per video frame.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "avi_objects.h"
#include "avi_write.h"

namespace vistrel::vfw {
namespace {

// One input stream and how far it has been copied.
struct Copy {
  ReadStream* in = nullptr;
  PAVISTREAM out = nullptr;
  AVISTREAMINFOA info{};
  bool fixed = false;        // samples of a fixed size (audio): copied as bytes
  std::size_t chunk = 0;     // next input chunk
  std::uint64_t inChunk = 0; // bytes of that chunk already copied
  std::uint64_t done = 0;    // samples copied
  std::uint64_t total = 0;   // samples in all
};

// Samples of `c` that start before tick `tick` of a clock of `rate`/`scale`
// ticks a second.
std::uint64_t samplesBefore(const Copy& c, std::uint64_t tick, std::uint32_t rate, std::uint32_t scale) {
  const unsigned __int128 n = static_cast<unsigned __int128>(tick) * scale * c.info.dwRate;
  const unsigned __int128 d = static_cast<unsigned __int128>(rate) * c.info.dwScale;
  const unsigned __int128 s = (n + d - 1) / d;
  return static_cast<std::uint64_t>(std::min<unsigned __int128>(s, c.total));
}

HRESULT copyUpTo(Copy& c, std::uint64_t upTo, std::vector<std::uint8_t>& buffer) {
  const auto& samples = c.in->stream.samples;
  while (c.done < upTo && c.chunk < samples.size()) {
    const AviSample& a = samples[c.chunk];
    if (a.missing) return AVIERR_FILEREAD;
    if (!c.fixed) {
      buffer.resize(a.size);
      if (a.size && !c.in->source->read(a.offset, buffer.data(), a.size)) return AVIERR_FILEREAD;
      const HRESULT hr = AVIStreamWrite(c.out, -1, 1, buffer.data(), static_cast<LONG>(a.size),
                                        a.key || !c.in->indexed ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
      if (hr != AVIERR_OK) return hr;
      ++c.chunk;
      ++c.done;
      continue;
    }
    // Bytes of whole samples from this chunk, as many as are due.
    const std::uint32_t size = c.info.dwSampleSize;
    const std::uint64_t left = (a.size - c.inChunk) / size;
    const std::uint64_t take = std::min<std::uint64_t>({left, upTo - c.done, (1u << 20) / size + 1});
    if (take == 0) {
      ++c.chunk;
      c.inChunk = 0;
      continue;
    }
    buffer.resize(static_cast<std::size_t>(take * size));
    if (!c.in->source->read(a.offset + c.inChunk, buffer.data(), buffer.size())) return AVIERR_FILEREAD;
    const HRESULT hr = AVIStreamWrite(c.out, -1, static_cast<LONG>(take), buffer.data(),
                                      static_cast<LONG>(buffer.size()), AVIIF_KEYFRAME, nullptr, nullptr);
    if (hr != AVIERR_OK) return hr;
    c.inChunk += take * size;
    c.done += take;
  }
  if (c.chunk >= samples.size()) c.done = c.total;
  return AVIERR_OK;
}

HRESULT save(const char* name, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
             LPAVICOMPRESSOPTIONS* options) {
  if (!name || count <= 0 || !streams) return AVIERR_BADPARAM;
  std::vector<Copy> copies(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Copy& c = copies[static_cast<std::size_t>(i)];
    c.in = dynamic_cast<ReadStream*>(streams[i]);
    if (!c.in) return streams[i] ? AVIERR_UNSUPPORTED : AVIERR_BADPARAM;
    c.in->info(c.info);
    const AVICOMPRESSOPTIONS* o = options ? options[i] : nullptr;
    // A copy only: a compressor other than the stream's own is refused.
    if (o && c.info.fccType == streamtypeVIDEO && o->fccHandler != 0 &&
        upperFourcc(o->fccHandler) != upperFourcc(c.info.fccHandler) && upperFourcc(o->fccHandler) != upperFourcc(fourcc('D', 'I', 'B', ' ')))
      return AVIERR_UNSUPPORTED;
    c.fixed = c.info.dwSampleSize > 0 && c.info.fccType != streamtypeVIDEO;
    c.total = static_cast<std::uint64_t>(std::max<LONG>(c.in->length(), 0));
  }
  PAVIFILE file = nullptr;
  HRESULT hr = AVIFileOpenA(&file, name, OF_CREATE | OF_WRITE, nullptr);
  if (hr != AVIERR_OK) return hr;
  auto* out = static_cast<AviOutFile*>(file);
  out->setInterleaved();
  for (Copy& c : copies) {
    if (hr == AVIERR_OK) hr = AVIFileCreateStreamA(file, &c.out, &c.info);
    if (hr == AVIERR_OK)
      hr = AVIStreamSetFormat(c.out, 0, c.in->stream.format.data(), static_cast<LONG>(c.in->stream.format.size()));
  }
  // The clock: the first video stream's frames, else seconds.
  std::uint32_t rate = 1, scale = 1;
  std::uint64_t ticks = 0;
  const Copy* master = nullptr;
  for (const Copy& c : copies)
    if (c.info.fccType == streamtypeVIDEO) {
      master = &c;
      break;
    }
  if (master) {
    rate = master->info.dwRate;
    scale = master->info.dwScale;
  }
  for (const Copy& c : copies) {
    // Ticks needed to cover this stream.
    const unsigned __int128 n = static_cast<unsigned __int128>(c.total) * c.info.dwScale * rate;
    const unsigned __int128 d = static_cast<unsigned __int128>(c.info.dwRate) * scale;
    ticks = std::max<std::uint64_t>(ticks, static_cast<std::uint64_t>((n + d - 1) / d));
  }
  std::vector<std::uint8_t> buffer;
  int shown = -1;
  for (std::uint64_t t = 0; hr == AVIERR_OK && t <= ticks; ++t) {
    const int percent = ticks ? static_cast<int>(t * 100 / ticks) : 100;
    if (percent != shown) {
      shown = percent;
      if (callback && callback(percent)) hr = AVIERR_USERABORT;
    }
    if (hr != AVIERR_OK || t == ticks) break;
    for (Copy& c : copies) {
      hr = copyUpTo(c, samplesBefore(c, t + 1, rate, scale), buffer);
      if (hr != AVIERR_OK) break;
    }
  }
  for (Copy& c : copies) AVIStreamRelease(c.out);
  // The last bytes are written here, not at the release: a drive that
  // fills at the end fails the save instead of losing the file unsaid.
  if (hr == AVIERR_OK && !out->complete()) hr = AVIERR_FILEWRITE;
  // A failed or stopped save leaves the name as it was.
  if (hr != AVIERR_OK) out->abandon();
  AVIFileRelease(file);  // finishes the file and gives it its name
  return hr;
}

}  // namespace
}  // namespace vistrel::vfw

HRESULT AVISaveVA(LPCSTR file, GUID*, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options) {
  return vistrel::vfw::save(file, callback, count, streams, options);
}

HRESULT AVISaveVW(LPCWSTR file, GUID*, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options) {
  if (!file) return AVIERR_BADPARAM;
  const int n = WideCharToMultiByte(CP_ACP, 0, file, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return AVIERR_BADPARAM;
  std::string name(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, file, -1, name.data(), n, nullptr, nullptr);
  name.resize(static_cast<std::size_t>(n - 1));
  return vistrel::vfw::save(name.c_str(), callback, count, streams, options);
}
