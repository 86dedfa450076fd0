// The video export's writer at 704 x 576, per compressor: frames from the
// captured bitmap to the closed file, against the ffmpeg program encoding
// the same frames with the same codec, key frame distance, data rate and
// pixel format, the picture's colours at the same sampling the writer's
// compressor takes (the anchor). The audio merge against ffmpeg's stream
// copy.
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/AviMerge.h"
#include "export/BackupRestore.h"
#include "export/AviWriter.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace {

constexpr int kW = 704, kH = 576, kFrames = 60;

struct Codec {
  const char* handler;
  const char* ffmpeg;  // -c:v and its options
  // The pixel format the writer's compressor encodes (ffmpeg would choose
  // the closest to the BGR input, full colour, for MJPEG and H.264).
  const char* pixelFormat;
};
// The quickest first: the smoke run of the benchmarks runs the first
// of each (ffmpeg's Cinepak takes minutes on two processors).
const Codec kCodecs[] = {
    {"MJPG", "mjpeg -q:v 7", "yuvj420p"},
    {"FMP4", "mpeg4", "yuv420p"},
    {"H264", "libx264 -preset veryfast -tune zerolatency", "yuv420p"},
    {"CRAM", "msvideo1", "rgb555le"},
    {"cvid", "cinepak", "rgb24"},
};

std::string home() {
  static const std::string h = [] {
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/export_bench_home";
    std::system(("mkdir -p '" + dir + "/drive_c'").c_str());
    setenv("VISTREL_HOME", dir.c_str(), 1);
    vistrel::win32::resetMachine();
    return dir;
  }();
  return h;
}

// Moving pictures, top row first, as the capture gives them.
const std::vector<std::vector<BYTE>>& pictures() {
  static const std::vector<std::vector<BYTE>> p = [] {
    std::vector<std::vector<BYTE>> out(kFrames, std::vector<BYTE>(std::size_t{kW} * kH * 3));
    for (int n = 0; n < kFrames; ++n)
      for (std::size_t i = 0; i < out[n].size(); ++i)
        out[n][i] = static_cast<BYTE>((i / 3 % kW + n * 4 + i % 3 * 40) ^ (i / (3 * kW)));
    return out;
  }();
  return p;
}

// The same frames bottom row first, as the writer hands them on, for ffmpeg.
std::string rawFile() {
  static const std::string f = [] {
    const std::string path = home() + "/frames.bgr";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    for (const auto& p : pictures())
      for (int y = kH - 1; y >= 0; --y) std::fwrite(p.data() + std::size_t{kW} * 3 * y, 1, std::size_t{kW} * 3, out);
    std::fclose(out);
    return path;
  }();
  return f;
}

FOURCC fcc(const char* s) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

void BM_ExportWriter(benchmark::State& state) {
  home();
  const Codec& c = kCodecs[state.range(0)];
  std::vector<CBitmap> bitmaps(kFrames);
  for (int n = 0; n < kFrames; ++n) bitmaps[n].CreateBitmap(kW, kH, 1, 24, pictures()[n].data());
  for (auto _ : state) {
    CAVIFile avi;
    avi.OpenPart("C:\\bench.avi", 30, false, kW, kH, 0, fcc(c.handler));
    for (int n = 0; n < kFrames; ++n) avi.AddFrame(&bitmaps[n], kW, n, kH);
    avi.Close(true);
  }
  state.SetLabel(c.handler);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ExportWriter)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegEncodeAnchor(benchmark::State& state) {
  const Codec& c = kCodecs[state.range(0)];
  const std::string cmd = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s 704x576 -r 30 -i '" + rawFile() +
                          "' -vf vflip -pix_fmt " + c.pixelFormat + " -c:v " + c.ffmpeg + " -g 30 -b:v 4710400 -bf 0 '" + home() +
                          "/anchor.avi'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  state.SetLabel(c.handler);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FfmpegEncodeAnchor)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 60-second MJPEG video part and its 8 kHz side file.
void makeMergeInputs() {
  static const bool done = [] {
    std::vector<CBitmap> bitmaps(kFrames);
    for (int n = 0; n < kFrames; ++n) bitmaps[n].CreateBitmap(kW, kH, 1, 24, pictures()[n].data());
    {
      CAVIFile avi;
      avi.OpenPart("C:\\part.avi", 30, false, kW, kH, 0, fcc("MJPG"));
      for (int s = 0; s < 60; ++s) {
        avi.AddFrame(&bitmaps[s % kFrames], kW, s, kH);
        for (int k = 1; k < 30; ++k) avi.WriteFrame();
      }
      avi.Close(true);
    }
    const std::string wav = home() + "/drive_c/part.wav";
    std::system(("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000:duration=60 -ac 1 "
                 "-c:a pcm_s16le '" + wav + "'").c_str());
    return true;
  }();
  (void)done;
}

void BM_Merge(benchmark::State& state) {
  home();
  makeMergeInputs();
  for (auto _ : state) {
    CAviMerge merge;
    merge.AddVideoFile("C:\\part.avi");
    merge.AddAudioFile("C:\\part.wav");
    merge.Save("C:\\merged.avi");
  }
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegCopyAnchor(benchmark::State& state) {
  home();
  makeMergeInputs();
  const std::string c = home() + "/drive_c/";
  const std::string cmd = "ffmpeg -nostdin -v error -y -i '" + c + "part.avi' -i '" + c + "part.wav' -c copy '" + c +
                          "anchor_merged.avi'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegCopyAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four bank files written out in full (not sparse) on the media.
void makeBanks() {
  static const bool done = [] {
    const std::string media = home() + "/drive_c/media";
    std::system(("mkdir -p '" + media + "'").c_str());
    for (int n = 0; n < 4; ++n)
      std::system(("head -c 70254592 /dev/zero > '" + media + "/b" + std::to_string(n) + ".idt'").c_str());
    return true;
  }();
  (void)done;
}

class Owner : public CWnd {
 public:
  bool ended = false;

 protected:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_RESTORE_END) ended = true;
    return CWnd::WindowProc(m, w, l);
  }
};

// The copy loop without its pauses (they add 21 s a bank by design).
void BM_RestoreFourBanks(benchmark::State& state) {
  home();
  makeBanks();
  CBackupRestoreThread::s_pauseMs = 0;
  Owner owner;
  owner.CreateEx(0, AfxRegisterWndClass(0), "restore", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  CStringList banks;
  for (int n = 0; n < 4; ++n) banks.AddTail(("C:\\media\\b" + std::to_string(n) + ".idt").c_str());
  for (auto _ : state) {
    CBackupRestoreThread worker;
    worker.SetOwner(&owner);
    worker.SetDrive('C');
    worker.SetBankList(banks);
    owner.ended = false;
    worker.Run();
    worker.ThreadJoin(nullptr);
    worker.Quit();
  }
  owner.DestroyWindow();
}
BENCHMARK(BM_RestoreFourBanks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpFourBanksAnchor(benchmark::State& state) {
  home();
  makeBanks();
  const std::string media = home() + "/drive_c/media/";
  const std::string out = home() + "/drive_c/cpout/";
  std::system(("mkdir -p '" + out + "'").c_str());
  std::string cmd;
  for (int n = 0; n < 4; ++n)
    cmd += "cp --sparse=never '" + media + "b" + std::to_string(n) + ".idt' '" + out + "b" + std::to_string(n) +
           ".idt' && ";
  cmd += "sync -f '" + out + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
}
BENCHMARK(BM_CpFourBanksAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
