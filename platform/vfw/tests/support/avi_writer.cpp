/*
 * Builds AVI files for tests as byte vectors and writes them to disk. A spec holding the format
 * and the frames is filled with plain coloured frames or with a moving mark, may then have its raw
 * frames replaced by encoded ones, and is finally laid out as nested RIFF chunks. Chunks are
 * opened with an empty size that is patched on closing, so they must be closed innermost first.
 * The frame colours come from a formula on the frame number, which lets a test work out what a
 * decoded frame should show.
 */
#include "avi_writer.h"

#include <libyuv.h>

#include <cstdio>
#include <cstring>

#include "le_fields.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace vistrel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put4(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// Starts a chunk; returns where its size goes.
std::size_t open(Bytes& b, const char* id) {
  put4(b, id);
  // The size isn't known until the payload is in, so zero holds its place. An offset is returned
  // because growing the vector can move its storage and leave a pointer dangling.
  le_append32(b, 0);
  return b.size() - 4;
}
// The size leaves out the id, the size field and the pad byte that keeps chunks on even offsets.
// With sizeAt = 4 and 11 bytes in the buffer, it writes 11 - 4 - 4 = 3 and pads to 12. A parent
// closed later counts that pad.
void close(Bytes& b, std::size_t sizeAt) {
  const std::size_t size = b.size() - sizeAt - 4;
  le_put32(b.data() + sizeAt, static_cast<std::uint32_t>(size));
  if (size & 1) b.push_back(0);
}
std::size_t openList(Bytes& b, const char* type) {
  std::size_t at = open(b, "LIST");
  // The type belongs to the list's payload, so it counts in the size.
  put4(b, type);
  return at;
}

}  // namespace

// The first character goes in the lowest byte: "MJPG" gives 0x47504A4D. The array parameter admits
// only four characters plus the terminator, and the unsigned casts stop a high character from
// spreading its sign bit.
std::uint32_t fourccOf(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3])) << 24;
}

std::size_t dibRowBytes(int width, int bitCount) {
  // Rows are rounded up to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, 12 bytes.
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

std::vector<std::uint8_t> aviBytes(const AviTestSpec& s) {
  // A negative height marks top-down rows. Only the bitmap header below keeps the sign; sizes and
  // the other headers use the absolute value.
  const int height = s.height < 0 ? -s.height : s.height;
  const std::size_t image = dibRowBytes(s.width, s.bitCount) * static_cast<std::size_t>(height);
  std::size_t largest = 0;
  for (const auto& f : s.frames) largest = std::max(largest, f.data.size());
  Bytes b;
  const std::size_t riff = open(b, "RIFF");
  put4(b, "AVI ");
  const std::size_t hdrl = openList(b, "hdrl");
  const std::size_t avih = open(b, "avih");
  // Microseconds per frame: scale 1 and rate 10 give 100000. The 64-bit constant keeps the product
  // from overflowing, and a zero rate writes 0 instead of dividing by it.
  le_append32(b, s.rate ? static_cast<std::uint32_t>(1000000ull * s.scale / s.rate) : 0);
  le_append32(b, 0);
  le_append32(b, 0);
  le_append32(b, s.index ? 0x10u : 0u);  // AVIF_HASINDEX
  le_append32(b, static_cast<std::uint32_t>(s.frames.size()));
  le_append32(b, 0);
  le_append32(b, 1);
  le_append32(b, static_cast<std::uint32_t>(largest));
  le_append32(b, static_cast<std::uint32_t>(s.width));
  le_append32(b, static_cast<std::uint32_t>(height));
  for (int i = 0; i < 4; ++i) le_append32(b, 0);
  close(b, avih);
  const std::size_t strl = openList(b, "strl");
  const std::size_t strh = open(b, "strh");
  put4(b, "vids");
  le_append32(b, s.handler);
  le_append32(b, 0);
  le_append16(b, 0);
  le_append16(b, 0);
  le_append32(b, 0);
  le_append32(b, s.scale);
  le_append32(b, s.rate);
  le_append32(b, s.start);
  le_append32(b, static_cast<std::uint32_t>(s.frames.size()));
  le_append32(b, static_cast<std::uint32_t>(largest));
  // All ones is -1, the stream header's value for default quality.
  le_append32(b, 0xFFFFFFFFu);
  le_append32(b, 0);
  le_append16(b, 0);
  le_append16(b, 0);
  le_append16(b, static_cast<std::uint16_t>(s.width));
  le_append16(b, static_cast<std::uint16_t>(height));
  close(b, strh);
  const std::size_t strf = open(b, "strf");
  le_append32(b, 40);
  le_append32(b, static_cast<std::uint32_t>(s.width));
  le_append32(b, static_cast<std::uint32_t>(s.height));
  le_append16(b, 1);
  le_append16(b, static_cast<std::uint16_t>(s.bitCount));
  le_append32(b, s.compression);
  // The size of the uncompressed picture, even when the frames are compressed.
  le_append32(b, static_cast<std::uint32_t>(image));
  le_append32(b, 0);
  le_append32(b, 0);
  // Palette entries take four bytes each, and the table must follow the header directly, inside
  // the same chunk.
  le_append32(b, static_cast<std::uint32_t>(s.palette.size() / 4));
  le_append32(b, 0);
  b.insert(b.end(), s.palette.begin(), s.palette.end());
  close(b, strf);
  close(b, strl);
  close(b, hdrl);

  const std::size_t movi = openList(b, "movi");
  const std::size_t moviType = movi + 4;  // where the list's type field lies
  // Stream 0's chunks are tagged "dc" for compressed frames and "db" for raw ones; a compression
  // of zero means raw.
  const char* id = s.compression ? "00dc" : "00db";
  struct Entry {
    std::size_t at, size;
    bool key;
  };
  std::vector<Entry> entries;
  for (const auto& f : s.frames) {
    std::size_t rec = s.recLists ? openList(b, "rec ") : 0;
    // Recorded after the "rec " list is opened, so the index points at the frame's own chunk and
    // not at the list around it.
    entries.push_back(Entry{b.size(), f.data.size(), f.key});
    const std::size_t chunk = open(b, id);
    b.insert(b.end(), f.data.begin(), f.data.end());
    close(b, chunk);
    if (s.recLists) close(b, rec);
  }
  close(b, movi);
  if (s.index) {
    const std::size_t idx = open(b, "idx1");
    for (const auto& e : entries) {
      put4(b, id);
      le_append32(b, e.key ? 0x10u : 0u);
      // Offsets count from the movi type field or from the start of the file. Relative to movi the
      // first frame is at 4, or at 16 when a 12-byte "rec " list header comes before it.
      le_append32(b, static_cast<std::uint32_t>(s.indexFromFileStart ? e.at : e.at - moviType));
      le_append32(b, static_cast<std::uint32_t>(e.size));
    }
    close(b, idx);
  }
  close(b, riff);
  return b;
}

bool writeAviFile(const std::string& path, const AviTestSpec& spec) {
  const Bytes b = aviBytes(spec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

// Needs 24 or 32 bits, since three bytes are written per pixel; row padding and a fourth byte stay
// zero. All rows are alike, so the sign of the height affects only the size calculation.
std::vector<std::uint8_t> solidRawFrame(int width, int height, int bitCount, std::uint8_t blue, std::uint8_t green,
                                        std::uint8_t red) {
  const std::size_t row = dibRowBytes(width, bitCount);
  Bytes out(row * static_cast<std::size_t>(height < 0 ? -height : height), 0);
  const int px = bitCount / 8;
  for (std::size_t y = 0; y * row < out.size(); ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = out.data() + y * row + static_cast<std::size_t>(x) * px;
      p[0] = blue, p[1] = green, p[2] = red;
    }
  return out;
}

// Neighbouring frames differ in all three channels, and no colour repeats within 256 frames. Frame
// 7, for example, has blue 280 % 256 = 24, green 255 - 175 = 80 and red 200.
void countingColour(int n, std::uint8_t& blue, std::uint8_t& green, std::uint8_t& red) {
  blue = static_cast<std::uint8_t>((n * 40) % 256);
  green = static_cast<std::uint8_t>(255 - (n * 25) % 256);
  red = static_cast<std::uint8_t>(n % 2 ? 200 : 30);
}

AviTestSpec countingAvi(int width, int height, int frames, int fps) {
  AviTestSpec s;
  s.width = width;
  s.height = height;
  s.rate = static_cast<std::uint32_t>(fps);
  for (int n = 0; n < frames; ++n) {
    std::uint8_t b, g, r;
    countingColour(n, b, g, r);
    // Raw frames stand alone, so each is a key frame. They are made at 24 bits, which the spec's
    // default bitCount has to match.
    s.frames.push_back(AviTestFrame{solidRawFrame(width, height, 24, b, g, r), true});
  }
  return s;
}

// Keeps the 16-pixel mark inside the picture, and needs a width above 16. At width 64 it moves 4
// pixels a frame up to 44 at frame 11, then returns to 0 at frame 12.
int markLeft(int n, int width) { return (n * 4) % (width - 16); }

AviTestSpec markedAvi(int width, int height, int frames, int fps) {
  AviTestSpec s;
  s.width = width;
  s.height = height;
  s.rate = static_cast<std::uint32_t>(fps);
  const std::size_t row = dibRowBytes(width, 24);
  for (int n = 0; n < frames; ++n) {
    Bytes f = solidRawFrame(width, height, 24, kMarkBackground[0], kMarkBackground[1], kMarkBackground[2]);
    std::uint8_t b, g, r;
    countingColour(n, b, g, r);
    // The mark covers rows 8 to 23 from the top, cut off in a lower picture.
    for (int y = 8; y < 24 && y < height; ++y)
      for (int x = markLeft(n, width); x < markLeft(n, width) + 16; ++x) {
        std::uint8_t* p = f.data() + row * static_cast<std::size_t>(height - 1 - y) + 3 * x;  // bottom-up rows
        p[0] = b, p[1] = g, p[2] = r;
      }
    s.frames.push_back(AviTestFrame{std::move(f), true});
  }
  return s;
}

// Expects 24-bit bottom-up frames, a positive height and a non-zero rate. Any name but "MJPG"
// selects MPEG-4 and becomes its tag. The spec is changed only at the end, so on failure it still
// holds the raw frames.
bool encodeCountingAvi(AviTestSpec& s, const char (&codecName)[5], int keyEvery) {
  av_log_set_level(AV_LOG_QUIET);
  const bool mjpeg = std::strcmp(codecName, "MJPG") == 0;
  const AVCodec* codec = avcodec_find_encoder(mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
  if (!codec) return false;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = s.width;
  ctx->height = s.height;
  ctx->time_base = AVRational{1, static_cast<int>(s.rate)};
  ctx->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  ctx->gop_size = mjpeg ? 1 : keyEvery;
  // Without B-frames the packets come out in display order, as their place in the file requires.
  ctx->max_b_frames = 0;
  ctx->codec_tag = fourccOf(codecName);
  // Fixes the quantiser at 2 in place of a bit-rate target, so colours stay close to the source.
  ctx->flags |= AV_CODEC_FLAG_QSCALE;
  ctx->global_quality = FF_QP2LAMBDA * 2;
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return false;
  }
  AVFrame* frame = av_frame_alloc();
  frame->format = ctx->pix_fmt;
  frame->width = s.width;
  frame->height = s.height;
  av_frame_get_buffer(frame, 0);
  AVPacket* pkt = av_packet_alloc();
  std::vector<AviTestFrame> out;
  const int row = static_cast<int>(dibRowBytes(s.width, 24));
  auto take = [&] {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      // The bytes are copied because the unref below gives up the packet's buffer.
      out.push_back(AviTestFrame{Bytes(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
      av_packet_unref(pkt);
    }
  };
  for (std::size_t n = 0; n < s.frames.size(); ++n) {
    // The encoder may still hold a reference to the last picture's buffers; this gives the frame
    // its own before they are overwritten.
    av_frame_make_writable(frame);
    const std::uint8_t* rgb = s.frames[n].data.data();
    // The raw rows are bottom-up: start at the last row, step backwards.
    const std::uint8_t* top = rgb + static_cast<std::size_t>(row) * (s.height - 1);
    // The J420 conversion gives full-range values to match YUVJ420P; the I420 one gives the
    // limited range used for MPEG-4.
    auto convert = mjpeg ? libyuv::RGB24ToJ420 : libyuv::RGB24ToI420;
    convert(top, -row, frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
            frame->linesize[2], s.width, s.height);
    frame->pts = static_cast<std::int64_t>(n);
    avcodec_send_frame(ctx, frame);
    take();
  }
  // A null frame ends the input and makes the encoder release any packets it still holds.
  avcodec_send_frame(ctx, nullptr);
  take();
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  // Frame n of the file must be picture n, so a missing or extra packet counts as failure.
  if (out.size() != s.frames.size()) return false;
  s.frames = std::move(out);
  s.compression = fourccOf(codecName);
  s.handler = s.compression;
  return true;
}

}  // namespace vistrel::test
