/*
 * Makes repeatable H.264 streams for the tests by drawing synthetic pictures and passing them
 * through libx264, one packet per entry of the result. The picture content comes from the
 * arguments alone, so equal arguments draw equal pictures. The rest is support for comparing with
 * an outside decoder: a scratch folder, a shell call and a whole-file read.
 */
#include "h264_fixture.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace vistrel::searchcore::engine::testing {

std::vector<std::vector<std::uint8_t>> encodeStream(int w, int h, int frames, int gop, int seed, int noise) {
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) throw std::runtime_error("libx264 encoder missing");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = w;
  ctx->height = h;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = {1, 30};
  ctx->framerate = {30, 1};
  ctx->gop_size = gop;
  ctx->max_b_frames = 0;
  ctx->thread_count = 1;
  av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
  av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
  // With scene cuts off, x264 adds no key pictures of its own, so they fall only where the gop
  // puts them.
  av_opt_set(ctx->priv_data, "x264-params", "keyint_min=1:scenecut=0", 0);
  if (avcodec_open2(ctx, codec, nullptr) < 0) throw std::runtime_error("encoder open");
  AVFrame* f = av_frame_alloc();
  f->format = ctx->pix_fmt;
  f->width = w;
  f->height = h;
  av_frame_get_buffer(f, 0);
  AVPacket* pkt = av_packet_alloc();
  std::vector<std::vector<std::uint8_t>> out;
  // Takes packets until the encoder wants another frame or, after the flush, has no more.
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      out.emplace_back(pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  };
  for (int n = 0; n < frames; ++n) {
    // The encoder may still hold a reference to the last frame's buffer; drawing into a shared one
    // would change that picture.
    av_frame_make_writable(f);
    // A hue per seed, a bar whose position follows the frame number, noise.
    std::minstd_rand rng(seed * 1000 + n);
    // The bar is 8 pixels wide and moves left by its width each frame: at w = 176 it is in column
    // 0 of 22 for n = 0, then column 21 for n = 1. The modulos need w of at least 8 and a nonzero
    // noise.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        f->data[0][y * f->linesize[0] + x] =
            static_cast<std::uint8_t>(((x / 8 + n) % (w / 8) == 0 ? 235 : 40 + (x + y + seed * 17) % 120) + rng() % noise);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x) {
        f->data[1][y * f->linesize[1] + x] = static_cast<std::uint8_t>(60 + seed * 23 % 140);
        f->data[2][y * f->linesize[2] + x] = static_cast<std::uint8_t>(200 - seed * 31 % 140 + (x % 4));
      }
    f->pts = n;
    f->pict_type = (n % gop == 0) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    avcodec_send_frame(ctx, f);
    drain();
  }
  // A null frame flushes the encoder, so pictures it still holds come out in the last drain.
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&ctx);
  return out;
}

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("vistrel-engine-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int run(const std::string& command) {
  const int rc = std::system(command.c_str());
  // A command that did not exit normally, such as one ended by a signal, gives -1.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
  // A file that cannot be opened reads as empty.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vistrel::searchcore::engine::testing
