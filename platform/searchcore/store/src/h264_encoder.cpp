// libavcodec's libx264 encoder behind H264Encoder.
#include "searchcore/store/h264_encoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace searchcore::store {

namespace {

// Owns one context, frame and packet, allocated in Init and reused by every Encode call. The free
// functions accept null pointers, so an encoder whose Init stopped halfway can still be destroyed.
class LibavEncoder final : public H264Encoder {
 public:
  ~LibavEncoder() override {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
  }

  bool Init(int width, int height, int fps, int gop, std::string* error) {
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
      *error = "libavcodec has no libx264 encoder";
      return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
      *error = "out of memory";
      return false;
    }
    context_->width = width;
    context_->height = height;
    // One pts tick is one frame, so Encode can number pictures 0, 1, 2; at 25 fps picture 50 lies
    // at second 2.
    context_->time_base = AVRational{1, fps};
    context_->framerate = AVRational{fps, 1};
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->gop_size = gop;
    context_->keyint_min = gop;
    // B pictures would make the encoder hold frames back. Encode expects one packet for each frame
    // it sends and takes a missing packet as failure.
    context_->max_b_frames = 0;
    context_->thread_count = 1;
    av_opt_set(context_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
    // repeat-headers writes the SPS and PPS before each key picture, so decoding can start at any
    // of them without separate headers.
    av_opt_set(context_->priv_data, "x264-params", "scenecut=0:repeat-headers=1", 0);
    av_opt_set(context_->priv_data, "crf", "28", 0);
    if (avcodec_open2(context_, codec, nullptr) < 0) {
      *error = "the encoder refuses the picture size";
      return false;
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    if (av_frame_get_buffer(frame_, 0) < 0) {
      *error = "out of memory";
      return false;
    }
    return true;
  }

  bool Encode(const std::uint8_t* i420, std::vector<std::uint8_t>* accessUnit, bool* key) override {
    accessUnit->clear();
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(frame_) < 0) return false;
    const int w = context_->width, h = context_->height;
    const std::uint8_t* src = i420;
    for (int plane = 0; plane < 3; ++plane) {
      // The input planes are packed without gaps, while linesize can include padding, so rows are
      // copied singly. At 640x480 src advances 307200 bytes for Y, then 76800 each for U and V.
      const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
      for (int y = 0; y < ph; ++y) std::memcpy(frame_->data[plane] + y * frame_->linesize[plane], src + y * pw, pw);
      src += pw * ph;
    }
    frame_->pts = pts_++;
    frame_->pict_type = AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(context_, frame_) < 0) return false;
    const int r = avcodec_receive_packet(context_, packet_);
    if (r < 0) return false;
    accessUnit->assign(packet_->data, packet_->data + packet_->size);
    *key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(packet_);
    return true;
  }

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::int64_t pts_ = 0;
};

}  // namespace

std::unique_ptr<H264Encoder> H264Encoder::Create(int width, int height, int fps, int gop, std::string* error) {
  auto e = std::make_unique<LibavEncoder>();
  // Chroma planes are half the size both ways, so odd sizes are turned away before Init.
  if (width <= 0 || height <= 0 || (width & 1) || (height & 1)) {
    *error = "the picture size must be even";
    return nullptr;
  }
  if (!e->Init(width, height, fps, gop, error)) return nullptr;
  return e;
}

}  // namespace searchcore::store
