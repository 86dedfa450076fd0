#include "h264_decoder.h"

#include <atomic>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace vistrel::searchcore::engine {

// A frame libavcodec decoded, held by the pictures made of it: the decoder
// takes a frame from its own pool for each picture and reuses it once no
// picture refers to it any more.
struct DecodedFrame {
  AVFrame* frame = av_frame_alloc();
  ~DecodedFrame() { av_frame_free(&frame); }
};

struct H264Decoder::Impl {
  AVCodecContext* ctx = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  // The unit being decoded, in a buffer kept from unit to unit: libavcodec
  // takes a counted reference to it instead of copying the unit into a
  // buffer of its own, so feeding a unit allocates nothing once the buffer
  // has grown to the stream's largest unit.
  AVBufferRef* unit = nullptr;
  // reset() was called: the references are forgotten before the next unit.
  bool resetPending = false;

  Impl() {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return;
    ctx = avcodec_alloc_context3(codec);
    if (!ctx) return;
    ctx->thread_count = 1;
    // Recorder streams carry no reordered pictures: each unit gives its
    // picture at once, so a picture always belongs to the unit just fed.
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return;
    }
    pkt = av_packet_alloc();
    frame = av_frame_alloc();
  }
  ~Impl() {
    av_buffer_unref(&unit);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
  }
};

H264Decoder::H264Decoder() : impl_(std::make_unique<Impl>()) {}
H264Decoder::~H264Decoder() = default;

bool H264Decoder::ok() const { return impl_->ctx && impl_->pkt && impl_->frame; }

void H264Decoder::reset() {
  if (ok()) impl_->resetPending = true;
}

// Whether the Annex B unit holds a slice of an IDR picture (NAL unit type 5).
static bool holdsIdrSlice(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const int type = data[i + 3] & 0x1F;
    if (type == 5) return true;
    if (type >= 1 && type <= 4) return false;  // the picture's first slice is not an IDR slice
    i += 2;
  }
  return false;
}

H264Decoder::Result H264Decoder::decode(const std::uint8_t* data, std::size_t size, YuvPicture& out) {
  if (!ok() || !data || size == 0 || size > (1u << 26)) return Result::Error;
  if (impl_->resetPending) {
    // An IDR picture itself drops every reference and starts the picture
    // order afresh, so before one the decoder decodes as a fresh one would
    // without being flushed. A flush also frees the decoder's tables, which
    // the next picture then allocates and clears again: backward play resets
    // before every group of pictures.
    impl_->resetPending = false;
    if (!holdsIdrSlice(data, size)) {
      avcodec_flush_buffers(impl_->ctx);
    } else {
      const Result r = decodeUnit(data, size, out);
      // A key picture that did not decode may not have dropped them.
      if (r != Result::Picture) avcodec_flush_buffers(impl_->ctx);
      return r;
    }
  }
  return decodeUnit(data, size, out);
}

H264Decoder::Result H264Decoder::decodeUnit(const std::uint8_t* data, std::size_t size, YuvPicture& out) {
  // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end,
  // which must be zero. A buffer libavcodec still holds (it let go of the
  // last unit on an error path) is left to it and a fresh one made.
  AVBufferRef*& unit = impl_->unit;
  const std::size_t padded = size + AV_INPUT_BUFFER_PADDING_SIZE;
  if (unit && (!av_buffer_is_writable(unit) || unit->size < padded)) av_buffer_unref(&unit);
  if (!unit && !(unit = av_buffer_alloc(padded + padded / 2))) return Result::Error;
  std::memcpy(unit->data, data, size);
  std::memset(unit->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  AVPacket* pkt = impl_->pkt;
  pkt->buf = unit;  // lent: libavcodec refers to it, the decoder keeps it
  pkt->data = unit->data;
  pkt->size = static_cast<int>(size);
  int rc = avcodec_send_packet(impl_->ctx, pkt);
  pkt->buf = nullptr;
  pkt->data = nullptr;
  pkt->size = 0;
  if (rc < 0 && rc != AVERROR(EAGAIN)) return Result::Error;
  Result result = Result::NoPicture;
  // Take every picture the unit gave; the last one is the unit's.
  for (;;) {
    rc = avcodec_receive_frame(impl_->ctx, impl_->frame);
    if (rc < 0) break;
    AVFrame* f = impl_->frame;
    const bool planar420 = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
    if (!planar420 || !acceptableSize(f->width, f->height) || (f->decode_error_flags != 0)) {
      result = Result::Error;
      av_frame_unref(f);
      continue;
    }
    // The picture takes the frame over: a holder that only `out` refers to
    // is reused, one that a copy of the picture shares is left to it.
    if (!out.frame || out.frame.use_count() != 1) out.frame = std::make_shared<DecodedFrame>();
    // What the copies let go of last comes before the frame is taken again.
    std::atomic_thread_fence(std::memory_order_acquire);
    AVFrame* held = out.frame->frame;
    if (!held) {
      out = YuvPicture{};
      result = Result::Error;
      av_frame_unref(f);
      continue;
    }
    av_frame_unref(held);
    av_frame_move_ref(held, f);
    out.width = held->width;
    out.height = held->height;
    const int order[3] = {0, 2, 1};  // Y, V, U
    for (int p = 0; p < 3; ++p) {
      out.planes[p] = held->data[order[p]];
      out.strides[p] = held->linesize[order[p]];
    }
    result = Result::Picture;
  }
  return result;
}

}  // namespace vistrel::searchcore::engine
