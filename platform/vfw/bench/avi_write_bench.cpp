// Writing AVI files: raw 704 x 576 frames and Motion JPEG ones, against a
// plain WriteFile of the same bytes, and the compressor against libavcodec's
// encoder driven directly with the same settings (the anchors).
extern "C" {
#include <libavcodec/avcodec.h>
}
#include <benchmark/benchmark.h>
#include <libyuv/convert.h>

#include <vfw.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "win32/machine.h"
#include "win32/paths.h"

namespace {

// Times whole exports of 30 frames and reports them as frames per second, so the AVI writer and
// its anchors can be compared directly. Each benchmark calls ensureHome before it touches a file
// and has the shared frames built before its timed loop. The raw and Motion JPEG exports go
// through writeAvi; the anchors write the blocks with plain WriteFile calls, or encode them with
// libavcodec first.
constexpr int kW = 704, kH = 576, kFrames = 30;
// 704 * 576 * 3 = 1,216,512 bytes. A row is 2112 bytes, already a multiple of 4, so the bitmap
// rows need no padding.
constexpr std::size_t kFrameBytes = std::size_t{kW} * kH * 3;

void ensureHome() {
  // The static makes this run once per process. The variable is set before the reset so that the
  // machine starts again with the new home.
  static const bool done = [] {
    std::string home = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vfw_write_bench_home";
    setenv("VISTREL_HOME", home.c_str(), 1);
    vistrel::win32::resetMachine();
    return true;
  }();
  (void)done;
}

// Frames of a moving gradient, so that the encoder has real work.
const std::vector<std::vector<BYTE>>& frames() {
  // Built on the first call and kept, about 36 MB in all.
  static const std::vector<std::vector<BYTE>> f = [] {
    std::vector<std::vector<BYTE>> out(kFrames, std::vector<BYTE>(kFrameBytes));
    // Each byte is column plus 4 per frame plus 40 per colour channel, XORed with the row and cut
    // to 8 bits. Frame 1, byte 4 is column 1, channel 1, row 0: (1 + 4 + 40) ^ 0 = 45.
    for (int n = 0; n < kFrames; ++n)
      for (std::size_t i = 0; i < kFrameBytes; ++i) out[n][i] = static_cast<BYTE>((i / 3 % kW + n * 4 + i % 3 * 40) ^ (i / (3 * kW)));
    return out;
  }();
  return f;
}

// One export of kFrames frames through the AVIFile calls; bytes of the file.
std::size_t writeAvi(DWORD handler) {
  PAVIFILE file = nullptr;
  PAVISTREAM video = nullptr, compressed = nullptr;
  AVIFileOpen(&file, "C:\\bench_out.avi", OF_WRITE | OF_CREATE, nullptr);
  AVISTREAMINFO si{};
  si.fccType = streamtypeVIDEO;
  // Rate over scale gives 30 / 1 = 30 frames a second.
  si.dwScale = 1;
  si.dwRate = 30;
  si.rcFrame = RECT{0, 0, kW, kH};
  AVIFileCreateStream(file, &video, &si);
  AVICOMPRESSOPTIONS o{};
  o.fccHandler = handler;
  o.dwKeyFrameEvery = 30;
  o.dwQuality = 8000;
  o.dwBytesPerSecond = 588800;
  // These flags put the key frame interval and the data rate above into effect.
  o.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE;
  AVIMakeCompressedStream(&compressed, video, &o, nullptr);
  // A positive height means the rows are stored bottom-up.
  BITMAPINFOHEADER b{40, kW, kH, 1, 24, BI_RGB, static_cast<DWORD>(kFrameBytes), 0, 0, 0, 0};
  // The compressed stream must know its input format before the first frame is written.
  AVIStreamSetFormat(compressed, 0, &b, 40);
  std::size_t bytes = 0;
  for (int n = 0; n < kFrames; ++n) {
    LONG written = 0;
    AVIStreamWrite(compressed, n, 1, const_cast<BYTE*>(frames()[n].data()), static_cast<LONG>(kFrameBytes),
                   AVIIF_KEYFRAME, nullptr, &written);
    // Adds up what the stream reports as written, so for Motion JPEG this is the compressed size.
    bytes += static_cast<std::size_t>(written);
  }
  // Released in the reverse order of creation; finishing the file is therefore part of the time
  // measured.
  AVIStreamRelease(compressed);
  AVIStreamRelease(video);
  AVIFileRelease(file);
  return bytes;
}

// `blocks` and `sizes` run in parallel, one write per pair, and the file is emptied on each call.
void plainWrite(const std::vector<const BYTE*>& blocks, const std::vector<std::size_t>& sizes) {
  HANDLE h = CreateFileA("C:\\bench_plain.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    DWORD done = 0;
    WriteFile(h, blocks[i], static_cast<DWORD>(sizes[i]), &done, nullptr);
  }
  CloseHandle(h);
}

void BM_AviWriteRaw(benchmark::State& state) {
  ensureHome();
  // Builds the frames here so that the first timed export does not pay for them.
  frames();
  for (auto _ : state) writeAvi(mmioFOURCC('D', 'I', 'B', ' '));
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_AviWriteRaw)->Unit(benchmark::kMillisecond);

void BM_PlainWriteRawAnchor(benchmark::State& state) {
  ensureHome();
  std::vector<const BYTE*> blocks;
  std::vector<std::size_t> sizes;
  for (const auto& f : frames()) {
    blocks.push_back(f.data());
    sizes.push_back(kFrameBytes);
  }
  for (auto _ : state) plainWrite(blocks, sizes);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainWriteRawAnchor)->Unit(benchmark::kMillisecond);

void BM_AviWriteMjpeg(benchmark::State& state) {
  ensureHome();
  frames();
  for (auto _ : state) writeAvi(mmioFOURCC('M', 'J', 'P', 'G'));
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_AviWriteMjpeg)->Unit(benchmark::kMillisecond);

// The same encoder with the same settings (quantiser 7, one thread per
// slice up to 4), its packets written plainly.
void BM_MjpegEncodeAndWriteAnchor(benchmark::State& state) {
  ensureHome();
  frames();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) {
    state.SkipWithError("no encoder");
    return;
  }
  // One encoder per export, as the writer has.
  for (auto _ : state) {
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = kW;
    ctx->height = kH;
    ctx->time_base = AVRational{1, 30};
    ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // With the QSCALE flag the encoder uses this fixed quality, given in lambda units: 118 * 7 =
    // 826.
    ctx->global_quality = FF_QP2LAMBDA * 7;
    ctx->thread_type = FF_THREAD_SLICE;
    ctx->thread_count = 4;
    avcodec_open2(ctx, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUVJ420P;
    frame->width = kW;
    frame->height = kH;
    av_frame_get_buffer(frame, 32);
    AVPacket* pkt = av_packet_alloc();
    std::int64_t pts = 0;
    HANDLE h = CreateFileA("C:\\bench_plain.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    for (const auto& f : frames()) {
      // The encoder may still hold a reference to the last picture's buffer; this gives the frame
      // its own buffer before it is overwritten.
      av_frame_make_writable(frame);
      // Starts at the last row, 575 * 2112 = 1,214,400 bytes in, and steps backwards, turning the
      // bottom-up picture upright.
      libyuv::RGB24ToJ420(f.data() + (kH - 1) * kW * 3, -kW * 3, frame->data[0], frame->linesize[0], frame->data[1],
                          frame->linesize[1], frame->data[2], frame->linesize[2], kW, kH);
      frame->pts = pts++;
      avcodec_send_frame(ctx, frame);
      // Takes packets until the encoder has none ready for this frame.
      while (avcodec_receive_packet(ctx, pkt) == 0) {
        DWORD done = 0;
        WriteFile(h, pkt->data, static_cast<DWORD>(pkt->size), &done, nullptr);
        av_packet_unref(pkt);
      }
    }
    CloseHandle(h);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MjpegEncodeAndWriteAnchor)->Unit(benchmark::kMillisecond);

// A plain write of as many bytes as the Motion JPEG file's frames hold.
void BM_PlainWriteMjpegBytesAnchor(benchmark::State& state) {
  ensureHome();
  // One untimed export finds the size; being static, it is not repeated when the benchmark
  // function runs again.
  static const std::size_t total = writeAvi(mmioFOURCC('M', 'J', 'P', 'G'));
  std::vector<const BYTE*> blocks;
  std::vector<std::size_t> sizes;
  for (int n = 0; n < kFrames; ++n) {
    blocks.push_back(frames()[n].data());
    // An equal share per frame; the division drops at most 29 bytes of the total. The bytes come
    // from the raw frames, as only their number matters, so a share must not exceed kFrameBytes.
    sizes.push_back(total / kFrames);
  }
  for (auto _ : state) plainWrite(blocks, sizes);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainWriteMjpegBytesAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
