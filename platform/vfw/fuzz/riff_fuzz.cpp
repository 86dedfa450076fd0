// libFuzzer target of the AVI reader: any bytes as an AVI file, opened as a
// video stream, every frame read (in order, then a few out of order) and
// the structure reader run on the same bytes in memory.
#include <vfw.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "avi_riff.h"
#include "win32/paths.h"

namespace {

constexpr const char* kFile = "C:\\fuzz.avi";

const std::string& hostFile() {
  static const std::string path = [] {
    std::string host;
    if (!vistrel::win32::toHostPath(kFile, host)) std::abort();
    return host;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vistrel::vfw::MemorySource memory(data, size);
  vistrel::vfw::AviContents contents;
  std::string why;
  vistrel::vfw::readAvi(memory, contents, why);

  std::FILE* f = std::fopen(hostFile().c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  PAVISTREAM s = nullptr;
  if (AVIStreamOpenFromFileA(&s, kFile, streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, nullptr) != AVIERR_OK) return 0;
  AVISTREAMINFOA info;
  AVIStreamInfoA(s, &info, sizeof info);
  AVIStreamSampleToTime(s, AVIStreamStart(s) + AVIStreamLength(s));
  if (PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr)) {
    const LONG start = AVIStreamStart(s), n = AVIStreamLength(s) < 64 ? AVIStreamLength(s) : 64;
    volatile std::uint8_t sink = 0;
    for (LONG i = 0; i < n; ++i)
      if (auto* dib = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(g, start + i))) sink = sink + dib->biBitCount;
    for (LONG i : {n - 1, LONG{0}, n / 2})
      AVIStreamGetFrame(g, start + i);
    AVIStreamGetFrameClose(g);
  }
  AVIStreamRelease(s);
  return 0;
}
