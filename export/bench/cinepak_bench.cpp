// The video export with its default compressor (Cinepak) at 704 x 576: a
// minute's worth of pictures (60) from the captured bitmap to the closed
// file through the export's writer, and libavcodec's Cinepak encoder at its
// default settings (the ffmpeg program) on the first pictures of the same
// source, in the same iteration. Pictures are the recording maker's scene
// (a camera's colour, the moving bar and the motion square) and the same
// scene with a camera's grain over every pixel. Counters:
//   pictures_per_s         ours, wall time
//   pace_vs_recorded       ours / 30 pictures a second
//   speed_vs_libavcodec    our pictures/s / libavcodec's
//   psnr_db, psnr_libavcodec_db  decoded export against its source over the
//                          pictures both coded
//   psnr_vs_libavcodec_db  ours - libavcodec's (within -1.5 dB: no visible loss)
//   psnr_all_db            ours over all 60 pictures
//   kb_per_picture, kb_per_picture_libavcodec
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "content.h"
#include "export/AviWriter.h"
#include "tests/support/shell_output.h"
#include "win32/machine.h"

namespace {

constexpr int kW = 704, kH = 576, kFrames = 60, kAnchorFrames = 6;

std::string home() {
  static const std::string h = [] {
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/cinepak_bench_home";
    std::system(("mkdir -p '" + dir + "/drive_c'").c_str());
    setenv("VISTREL_HOME", dir.c_str(), 1);
    vistrel::win32::resetMachine();
    return dir;
  }();
  return h;
}

// The recording maker's picture of camera 1 at 30 pictures a second, as
// BGR rows top first; `grain` adds a camera's noise to every pixel.
std::vector<BYTE> picture(int n, bool grain) {
  std::vector<std::uint8_t> i420;
  mkrec::DrawPicture(1, kW, kH, 1'700'000'000'000 + n * 33, n, &i420);
  const std::uint8_t* yp = i420.data();
  const std::uint8_t* up = yp + kW * kH;
  const std::uint8_t* vp = up + kW * kH / 4;
  std::vector<BYTE> out(std::size_t{kW} * kH * 3);
  std::uint32_t seed = 2463534242u + static_cast<std::uint32_t>(n) * 7919u;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int l = yp[y * kW + x];
      if (grain) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        l += static_cast<int>(seed % 33) - 16;
      }
      const double c = 1.164 * (l - 16), d = up[(y / 2) * (kW / 2) + x / 2] - 128.0,
                   e = vp[(y / 2) * (kW / 2) + x / 2] - 128.0;
      BYTE* p = &out[(std::size_t{static_cast<unsigned>(y)} * kW + x) * 3];
      p[0] = static_cast<BYTE>(std::clamp(c + 2.018 * d, 0.0, 255.0));
      p[1] = static_cast<BYTE>(std::clamp(c - 0.391 * d - 0.813 * e, 0.0, 255.0));
      p[2] = static_cast<BYTE>(std::clamp(c + 1.596 * e, 0.0, 255.0));
    }
  return out;
}

struct Source {
  std::vector<CBitmap> bitmaps;
  std::string raw;  // the pictures as bgr24, top row first
};

Source& source(bool grain) {
  static Source s[2];
  Source& out = s[grain];
  if (out.raw.empty()) {
    out.raw = home() + (grain ? "/grain.bgr" : "/scene.bgr");
    out.bitmaps = std::vector<CBitmap>(kFrames);
    std::FILE* f = std::fopen(out.raw.c_str(), "wb");
    for (int n = 0; n < kFrames; ++n) {
      const auto p = picture(n, grain);
      out.bitmaps[n].CreateBitmap(kW, kH, 1, 24, p.data());
      std::fwrite(p.data(), 1, p.size(), f);
    }
    std::fclose(f);
  }
  return out;
}

std::string run(const std::string& cmd) { return vistrel::test::shellOutput(cmd); }

// ffmpeg's average PSNR of `file`'s first `frames` pictures against the source.
double psnr(const std::string& raw, const std::string& file, int frames) {
  const std::string out = run("ffmpeg -nostdin -hide_banner -f rawvideo -pix_fmt bgr24 -s 704x576 -r 30 -i '" + raw +
                              "' -i '" + file + "' -frames:v " + std::to_string(frames) +
                              " -lavfi '[0][1]psnr' -f null - 2>&1");
  const auto at = out.rfind("average:");
  return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 8);
}

double fileKb(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size / 1024.0 : 0;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CinepakExport(benchmark::State& state) {
  home();
  const bool grain = state.range(0) != 0;
  Source& src = source(grain);
  const std::string ours = home() + "/drive_c/cinepak.avi", anchor = home() + "/anchor.avi";
  double oursSecs = 0, anchorSecs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      CAVIFile avi;
      avi.OpenPart("C:\\cinepak.avi", 30, false, kW, kH, 0, mmioFOURCC('c', 'v', 'i', 'd'));
      for (int n = 0; n < kFrames; ++n) avi.AddFrame(&src.bitmaps[n], kW, n, kH);
      avi.Close(true);
    }
    const double secs = secondsSince(t0);
    oursSecs += secs;
    const auto t1 = std::chrono::steady_clock::now();
    const std::string cmd = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s 704x576 -r 30 -i '" + src.raw +
                            "' -frames:v " + std::to_string(kAnchorFrames) + " -c:v cinepak -g 30 '" + anchor + "'";
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    anchorSecs += secondsSince(t1);
    state.SetIterationTime(secs);
  }
  const double n = static_cast<double>(state.iterations());
  const double fps = kFrames / (oursSecs / n), anchorFps = kAnchorFrames / (anchorSecs / n);
  const double p = psnr(src.raw, ours, kAnchorFrames), pa = psnr(src.raw, anchor, kAnchorFrames);
  state.counters["pictures_per_s"] = fps;
  state.counters["pace_vs_recorded"] = fps / 30;
  state.counters["speed_vs_libavcodec"] = fps / anchorFps;
  state.counters["psnr_db"] = p;
  state.counters["psnr_libavcodec_db"] = pa;
  state.counters["psnr_vs_libavcodec_db"] = p - pa;
  state.counters["psnr_all_db"] = psnr(src.raw, ours, kFrames);
  state.counters["kb_per_picture"] = fileKb(ours) / kFrames;
  state.counters["kb_per_picture_libavcodec"] = fileKb(anchor) / kAnchorFrames;
  state.SetLabel(grain ? "grain" : "scene");
}
BENCHMARK(BM_CinepakExport)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
