#include "avi_decode.h"

#include <libyuv.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

namespace vistrel::vfw {
namespace {

std::uint32_t upperFourcc(std::uint32_t v) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    auto c = static_cast<unsigned char>(v >> (8 * i));
    out |= static_cast<std::uint32_t>(std::toupper(c)) << (8 * i);
  }
  return out;
}

constexpr std::uint32_t fcc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

struct CodecTag {
  std::uint32_t tag;  // upper case
  AVCodecID id;
};

// The video formats an AVI file is likely to carry, by the upper-cased
// fourcc of their biCompression or handler.
const CodecTag kTags[] = {
    {fcc("MJPG"), AV_CODEC_ID_MJPEG},      {fcc("AVRN"), AV_CODEC_ID_MJPEG},
    {fcc("CVID"), AV_CODEC_ID_CINEPAK},    {fcc("MSVC"), AV_CODEC_ID_MSVIDEO1},
    {fcc("CRAM"), AV_CODEC_ID_MSVIDEO1},   {fcc("WHAM"), AV_CODEC_ID_MSVIDEO1},
    {fcc("XVID"), AV_CODEC_ID_MPEG4},      {fcc("DIVX"), AV_CODEC_ID_MPEG4},
    {fcc("DX50"), AV_CODEC_ID_MPEG4},      {fcc("FMP4"), AV_CODEC_ID_MPEG4},
    {fcc("MP4V"), AV_CODEC_ID_MPEG4},      {fcc("M4S2"), AV_CODEC_ID_MPEG4},
    {fcc("DIV3"), AV_CODEC_ID_MSMPEG4V3},  {fcc("MP43"), AV_CODEC_ID_MSMPEG4V3},
    {fcc("MP42"), AV_CODEC_ID_MSMPEG4V2},  {fcc("H264"), AV_CODEC_ID_H264},
    {fcc("X264"), AV_CODEC_ID_H264},       {fcc("AVC1"), AV_CODEC_ID_H264},
    {fcc("HEVC"), AV_CODEC_ID_HEVC},       {fcc("H265"), AV_CODEC_ID_HEVC},
    {fcc("MPG1"), AV_CODEC_ID_MPEG1VIDEO}, {fcc("MPG2"), AV_CODEC_ID_MPEG2VIDEO},
    {fcc("HFYU"), AV_CODEC_ID_HUFFYUV},    {fcc("FFV1"), AV_CODEC_ID_FFV1},
    {fcc("IV32"), AV_CODEC_ID_INDEO3},     {fcc("IV41"), AV_CODEC_ID_INDEO4},
    {fcc("IV50"), AV_CODEC_ID_INDEO5},     {fcc("TSCC"), AV_CODEC_ID_TSCC},
    {fcc("MRLE"), AV_CODEC_ID_MSRLE},      {fcc("VP80"), AV_CODEC_ID_VP8},
    {fcc("FLV1"), AV_CODEC_ID_FLV1},       {fcc("H263"), AV_CODEC_ID_H263},
    {fcc("WMV1"), AV_CODEC_ID_WMV1},       {fcc("WMV2"), AV_CODEC_ID_WMV2},
    {fcc("WMV3"), AV_CODEC_ID_WMV3},       {fcc("DVSD"), AV_CODEC_ID_DVVIDEO},
    {fcc("ZMBV"), AV_CODEC_ID_ZMBV},       {fcc("YUY2"), AV_CODEC_ID_RAWVIDEO},
    {fcc("UYVY"), AV_CODEC_ID_RAWVIDEO},   {fcc("I420"), AV_CODEC_ID_RAWVIDEO},
    {fcc("YV12"), AV_CODEC_ID_RAWVIDEO},
};

constexpr std::uint32_t kRle8 = 1, kRle4 = 2;

AVCodecID codecOf(std::uint32_t fourcc) {
  if (fourcc == kRle8 || fourcc == kRle4) return AV_CODEC_ID_MSRLE;
  const std::uint32_t up = upperFourcc(fourcc);
  for (const auto& t : kTags)
    if (t.tag == up) return t.id;
  return AV_CODEC_ID_NONE;
}

// 24-bit bottom-up rows from a decoded frame; false for a pixel format we
// do not convert.
bool toDib(const AVFrame* f, DecodedPicture& out) {
  const int w = f->width, h = f->height;
  // The same bounds as a stream's own format (16384 a side, 64 Mi pixels).
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || std::int64_t{w} * h > (std::int64_t{1} << 26)) return false;
  const std::size_t stride = dibStride(w, 24);
  out.width = w;
  out.height = h;
  out.bits.assign(stride * static_cast<std::size_t>(h), 0);
  // Written top row first into the last row of the buffer.
  std::uint8_t* top = out.bits.data() + stride * static_cast<std::size_t>(h - 1);
  const int neg = -static_cast<int>(stride);
  const auto fmt = static_cast<AVPixelFormat>(f->format);
  const std::uint8_t *const *d = f->data;
  const int* ls = f->linesize;
  auto viaArgb = [&](auto convert) {
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h));
    if (convert(argb.data(), w * 4) != 0) return false;
    return libyuv::ARGBToRGB24(argb.data(), w * 4, top, neg, w, h) == 0;
  };
  switch (fmt) {
    case AV_PIX_FMT_YUV420P:
      return libyuv::I420ToRGB24(d[0], ls[0], d[1], ls[1], d[2], ls[2], top, neg, w, h) == 0;
    case AV_PIX_FMT_YUVJ420P:
      return libyuv::J420ToRGB24(d[0], ls[0], d[1], ls[1], d[2], ls[2], top, neg, w, h) == 0;
    case AV_PIX_FMT_YUV422P:
      return libyuv::I422ToRGB24(d[0], ls[0], d[1], ls[1], d[2], ls[2], top, neg, w, h) == 0;
    case AV_PIX_FMT_YUV444P:
      return libyuv::I444ToRGB24(d[0], ls[0], d[1], ls[1], d[2], ls[2], top, neg, w, h) == 0;
    case AV_PIX_FMT_YUVJ422P:
      return viaArgb([&](std::uint8_t* a, int as) {
        return libyuv::J422ToARGB(d[0], ls[0], d[1], ls[1], d[2], ls[2], a, as, w, h);
      });
    case AV_PIX_FMT_YUVJ444P:
      return viaArgb([&](std::uint8_t* a, int as) {
        return libyuv::J444ToARGB(d[0], ls[0], d[1], ls[1], d[2], ls[2], a, as, w, h);
      });
    case AV_PIX_FMT_YUYV422:
      return viaArgb([&](std::uint8_t* a, int as) { return libyuv::YUY2ToARGB(d[0], ls[0], a, as, w, h); });
    case AV_PIX_FMT_UYVY422:
      return viaArgb([&](std::uint8_t* a, int as) { return libyuv::UYVYToARGB(d[0], ls[0], a, as, w, h); });
    default:
      break;
  }
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = d[0] + static_cast<std::ptrdiff_t>(y) * ls[0];
    std::uint8_t* o = top - static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(stride);
    switch (fmt) {
      case AV_PIX_FMT_BGR24:
        std::memcpy(o, s, static_cast<std::size_t>(w) * 3);
        break;
      case AV_PIX_FMT_RGB24:
        for (int x = 0; x < w; ++x) o[3 * x] = s[3 * x + 2], o[3 * x + 1] = s[3 * x + 1], o[3 * x + 2] = s[3 * x];
        break;
      case AV_PIX_FMT_BGRA:
      case AV_PIX_FMT_BGR0:
        for (int x = 0; x < w; ++x) o[3 * x] = s[4 * x], o[3 * x + 1] = s[4 * x + 1], o[3 * x + 2] = s[4 * x + 2];
        break;
      case AV_PIX_FMT_RGBA:
      case AV_PIX_FMT_RGB0:
        for (int x = 0; x < w; ++x) o[3 * x] = s[4 * x + 2], o[3 * x + 1] = s[4 * x + 1], o[3 * x + 2] = s[4 * x];
        break;
      case AV_PIX_FMT_RGB555LE:
      case AV_PIX_FMT_RGB565LE: {
        const bool six = fmt == AV_PIX_FMT_RGB565LE;
        for (int x = 0; x < w; ++x) {
          const unsigned v = s[2 * x] | s[2 * x + 1] << 8;
          const unsigned r = six ? (v >> 11) & 31 : (v >> 10) & 31, g = six ? (v >> 5) & 63 : (v >> 5) & 31;
          o[3 * x] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
          o[3 * x + 1] = static_cast<std::uint8_t>(g * 255 / (six ? 63 : 31));
          o[3 * x + 2] = static_cast<std::uint8_t>(r * 255 / 31);
        }
        break;
      }
      case AV_PIX_FMT_PAL8: {
        const std::uint8_t* pal = d[1];  // 256 entries of B, G, R, A
        if (!pal) return false;
        for (int x = 0; x < w; ++x) std::memcpy(o + 3 * x, pal + 4 * s[x], 3);
        break;
      }
      case AV_PIX_FMT_GRAY8:
        for (int x = 0; x < w; ++x) o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = s[x];
        break;
      default:
        return false;
    }
  }
  return true;
}

class AvDecoder : public VideoDecoder {
 public:
  ~AvDecoder() override {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&ctx_);
  }

  bool open(const Format& f, AVCodecID id) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return false;
    ctx_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!ctx_ || !packet_ || !frame_) return false;
    ctx_->width = f.width;
    ctx_->height = f.height;
    // Pictures the bitstream declares larger than the stream's format are
    // refused by the decoder before it allocates them (with room for the
    // alignment the decoders add to the rows and columns they allocate).
    ctx_->max_pixels = (static_cast<std::int64_t>(std::max(f.width, 1)) + 256) * (std::max(f.height, 1) + 256);
    width_ = f.width;
    height_ = f.height;
    ctx_->codec_tag = f.compression;
    ctx_->bits_per_coded_sample = f.bitCount;
    ctx_->thread_count = 1;
    if (f.extraSize > 0 && f.extraSize < (1u << 20)) {
      ctx_->extradata = static_cast<std::uint8_t*>(av_mallocz(f.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!ctx_->extradata) return false;
      std::memcpy(ctx_->extradata, f.extra, f.extraSize);
      ctx_->extradata_size = static_cast<int>(f.extraSize);
    }
    for (int i = 0; i < f.paletteCount && i < 256; ++i) {
      const std::uint8_t* q = f.palette + 4 * i;  // RGBQUAD: blue, green, red
      palette_[i] = 0xFF000000u | static_cast<std::uint32_t>(q[2]) << 16 | static_cast<std::uint32_t>(q[1]) << 8 | q[0];
    }
    hasPalette_ = f.paletteCount > 0;
    if (avcodec_open2(ctx_, codec, nullptr) < 0) return false;
    paletteSent_ = false;
    return true;
  }

  void reset() override {
    avcodec_flush_buffers(ctx_);
    paletteSent_ = false;
  }

  bool send(const std::uint8_t* data, std::size_t size, std::int64_t position) override {
    if (size > (1u << 28) || av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
    std::memcpy(packet_->data, data, size);
    packet_->pts = packet_->dts = position;
    if (hasPalette_ && !paletteSent_) {
      if (std::uint8_t* side = av_packet_new_side_data(packet_, AV_PKT_DATA_PALETTE, sizeof palette_))
        std::memcpy(side, palette_, sizeof palette_);
      paletteSent_ = true;
    }
    const int rc = avcodec_send_packet(ctx_, packet_);
    av_packet_unref(packet_);
    return rc >= 0;
  }

  void drain() override { avcodec_send_packet(ctx_, nullptr); }

  bool receive(DecodedPicture& out) override {
    out.position = -1;
    if (avcodec_receive_frame(ctx_, frame_) < 0) return false;
    std::int64_t pts = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
    const bool fits = frame_->width <= width_ && frame_->height <= height_;
    const bool ok = pts != AV_NOPTS_VALUE && fits && toDib(frame_, out);
    av_frame_unref(frame_);
    if (ok) out.position = pts;
    // A picture that could not be converted still counts as taken.
    return true;
  }

 private:
  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::uint32_t palette_[256] = {};
  int width_ = 0, height_ = 0;  // the stream format's picture size
  bool hasPalette_ = false, paletteSent_ = false;
};

}  // namespace

bool decoderKnown(std::uint32_t fourcc) {
  const AVCodecID id = codecOf(fourcc);
  return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr;
}

std::unique_ptr<VideoDecoder> VideoDecoder::create(const Format& format) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  AVCodecID id = codecOf(format.compression);
  if (id == AV_CODEC_ID_NONE) id = codecOf(format.handler);
  if (id == AV_CODEC_ID_NONE) return nullptr;
  auto d = std::make_unique<AvDecoder>();
  if (!d->open(format, id)) return nullptr;
  return d;
}

}  // namespace vistrel::vfw
