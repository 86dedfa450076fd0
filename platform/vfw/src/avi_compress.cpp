// The installable compressors (a table over libavcodec's encoders) and the
// compressing stream AVIMakeCompressedStream puts in front of a stream.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}
#include <libyuv/convert.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "avi_objects.h"
#include "avi_write.h"
#include "cinepak_encode.h"
#include "le_fields.h"

namespace vistrel::vfw {
namespace {

struct Builtin {
  const char* fourccText;  // the handler code
  const char* encoder;     // libavcodec's name; null for no compression
  const char* name;
  const char* description;
  const char* driver;
  DWORD flags;
};

constexpr DWORD kQualityFlags = VIDCF_QUALITY | VIDCF_CRUNCH | VIDCF_COMPRESSFRAMES;
const Builtin kBuiltins[] = {
    {"cvid", "cinepak", "Cinepak", "Cinepak Codec by Radius", "iccvid.dll", kQualityFlags | VIDCF_TEMPORAL},
    {"CRAM", "msvideo1", "MS-CRAM", "Microsoft Video 1", "msvidc32.dll", kQualityFlags | VIDCF_TEMPORAL},
    {"MJPG", "mjpeg", "MJPEG", "Motion JPEG", "avcodec-mjpeg", kQualityFlags},
    {"FMP4", "mpeg4", "MPEG-4", "MPEG-4 part 2", "avcodec-mpeg4", kQualityFlags | VIDCF_TEMPORAL},
    {"H264", "libx264", "H.264", "H.264 (libx264)", "avcodec-libx264", kQualityFlags | VIDCF_TEMPORAL},
    {"DIB ", nullptr, "Full Frames", "Full Frames (Uncompressed)", "avifile", 0},
};

std::uint32_t fcc(const char* t) { return fourcc(t[0], t[1], t[2], t[3]); }

std::mutex g_tableLock;
std::vector<CompressorRecordData> g_table;
bool g_tableReplaced = false;

void fillWide(WCHAR* out, std::size_t room, const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out,
                                    static_cast<int>(room) - 1);
  out[std::max(n, 0)] = 0;
}

ICINFO record(const CompressorRecordData& r) {
  ICINFO out{};
  out.dwSize = sizeof(ICINFO);
  out.fccType = r.type;
  out.fccHandler = r.handler;
  out.dwFlags = r.flags;
  out.dwVersion = 0x00010000;
  out.dwVersionICM = 0x0104;
  fillWide(out.szName, 16, r.name);
  fillWide(out.szDescription, 128, r.description);
  fillWide(out.szDriver, 128, r.driver);
  return out;
}

const std::vector<CompressorRecordData>& builtinTable() {
  static const std::vector<CompressorRecordData> table = [] {
    std::vector<CompressorRecordData> t;
    for (const Builtin& b : kBuiltins) {
      if (b.encoder && !avcodec_find_encoder_by_name(b.encoder)) continue;
      t.push_back(CompressorRecordData{ICTYPE_VIDEO, fcc(b.fourccText), b.name, b.description, b.driver, b.flags,
                                       true, b.encoder ? b.encoder : ""});
    }
    return t;
  }();
  return table;
}

std::vector<CompressorRecordData> table() {
  std::lock_guard<std::mutex> lock(g_tableLock);
  return g_tableReplaced ? g_table : builtinTable();
}

// An open compressor: a copy of its record.
struct OpenCompressor {
  CompressorRecordData record;
};

// ---- the compressing stream -----------------------------------------------------------

// Quality 0 to 10000 as a quantiser of 2 (best) to 31.
int quantiser(DWORD quality) {
  if (quality > 10000) return 4;
  return 2 + static_cast<int>((10000 - quality) * 29 / 10000);
}

class CompressStream : public IAVIStream {
 public:
  CompressStream(PAVISTREAM inner, const AVICOMPRESSOPTIONS& options, std::string encoder, std::uint32_t handler)
      : inner_(inner), options_(options), encoder_(std::move(encoder)), handler_(handler) {
    AVIStreamAddRef(inner_);
  }
  ~CompressStream() override {
    if (ctx_) {
      drain(nullptr);
      avcodec_free_context(&ctx_);
    }
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    AVIStreamRelease(inner_);
  }
  void info(AVISTREAMINFOA& out) const override { inner_->info(out); }
  LONG start() const override { return inner_->start(); }
  LONG length() const override { return inner_->length(); }
  HRESULT readFormat(void* format, LONG* size) const override { return inner_->readFormat(format, size); }

  HRESULT setFormat(const void* format, LONG size) override {
    if (ctx_ || cinepak_) return AVIERR_UNSUPPORTED;
    if (!format || size < 40) return AVIERR_BADFORMAT;
    const BITMAPINFOHEADER in = vistrel::win32::loadBitmapInfoHeader(static_cast<const std::uint8_t*>(format));
    if (in.biBitCount != 24 || in.biCompression != BI_RGB || in.biWidth <= 0 || in.biWidth > 16384 ||
        in.biHeight == 0 || std::abs(in.biHeight) > 16384)
      return AVIERR_BADFORMAT;
    width_ = in.biWidth;
    height_ = std::abs(in.biHeight);
    bottomUp_ = in.biHeight > 0;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder_.c_str());
    if (!codec) return AVIERR_NOCOMPRESSOR;
    const bool keys = (options_.dwFlags & AVICOMPRESSF_KEYFRAMES) && options_.dwKeyFrameEvery > 0 &&
                      options_.dwKeyFrameEvery < 100000;
    if (encoder_ == "cinepak" && CinepakEncoder::Fits(width_, height_)) {
      cinepak_ = std::make_unique<CinepakEncoder>(width_, height_, keys ? static_cast<int>(options_.dwKeyFrameEvery) : 12,
                                                  options_.dwQuality);
      return storeFormat();
    }
    AVISTREAMINFOA si;
    inner_->info(si);
    ctx_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!ctx_ || !frame_ || !packet_) return AVIERR_MEMORY;
    ctx_->width = width_;
    ctx_->height = height_;
    ctx_->time_base = AVRational{static_cast<int>(si.dwScale), static_cast<int>(si.dwRate)};
    ctx_->framerate = AVRational{static_cast<int>(si.dwRate), static_cast<int>(si.dwScale)};
    ctx_->max_b_frames = 0;
    ctx_->thread_type = FF_THREAD_SLICE;
    ctx_->thread_count = 4;
    if (keys) ctx_->gop_size = static_cast<int>(options_.dwKeyFrameEvery);
    const bool rate = (options_.dwFlags & AVICOMPRESSF_DATARATE) && options_.dwBytesPerSecond > 0;
    const std::string name = codec->name;
    if (name == "mjpeg") {
      pixFmt_ = AV_PIX_FMT_YUVJ420P;
      ctx_->flags |= AV_CODEC_FLAG_QSCALE;
      ctx_->global_quality = FF_QP2LAMBDA * quantiser(options_.dwQuality);
    } else if (name == "cinepak") {
      pixFmt_ = AV_PIX_FMT_RGB24;
    } else if (name == "msvideo1") {
      pixFmt_ = AV_PIX_FMT_RGB555LE;
      // This encoder makes a key frame after keyint_min delta frames.
      ctx_->keyint_min = std::max(ctx_->gop_size - 1, 1);
    } else if (name == "libx264") {
      pixFmt_ = AV_PIX_FMT_YUV420P;
      av_opt_set(ctx_->priv_data, "preset", "veryfast", 0);
      av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
      if (rate) {
        ctx_->bit_rate = std::int64_t{options_.dwBytesPerSecond} * 8;
      } else {
        const DWORD q = options_.dwQuality > 10000 ? 7500 : options_.dwQuality;
        av_opt_set_double(ctx_->priv_data, "crf", (10000.0 - q) * 51.0 / 10000.0, 0);
      }
    } else {
      pixFmt_ = AV_PIX_FMT_YUV420P;
      if (rate) {
        ctx_->bit_rate = std::int64_t{options_.dwBytesPerSecond} * 8;
      } else {
        ctx_->flags |= AV_CODEC_FLAG_QSCALE;
        ctx_->global_quality = FF_QP2LAMBDA * quantiser(options_.dwQuality);
      }
    }
    ctx_->pix_fmt = pixFmt_;
    if (avcodec_open2(ctx_, codec, nullptr) < 0) {
      avcodec_free_context(&ctx_);
      return AVIERR_COMPRESSOR;
    }
    frame_->format = pixFmt_;
    frame_->width = width_;
    frame_->height = height_;
    if (av_frame_get_buffer(frame_, 32) < 0) return AVIERR_MEMORY;
    return storeFormat();
  }

  HRESULT storeFormat() {
    // The stored format: the compressed picture's header.
    std::vector<std::uint8_t> out(40, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width_;
    h.biHeight = height_;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = handler_;
    h.biSizeImage = static_cast<DWORD>(width_ * height_ * 3);
    std::memcpy(out.data(), &h, 40);
    if (auto* ws = dynamic_cast<WriteStream*>(inner_)) ws->state().info.fccHandler = handler_;
    return inner_->setFormat(out.data(), static_cast<LONG>(out.size()));
  }

  HRESULT write(LONG, const void* data, LONG bytes, DWORD, LONG* samplesWritten, LONG* bytesWritten) override {
    if (!ctx_ && !cinepak_) return AVIERR_BADFORMAT;
    if (!data || bytes < 0) return AVIERR_BADPARAM;
    const std::size_t packed = static_cast<std::size_t>(width_) * 3;
    const std::size_t padded = (packed + 3) & ~std::size_t{3};
    std::size_t stride;
    if (static_cast<std::size_t>(bytes) >= padded * static_cast<std::size_t>(height_))
      stride = padded;
    else if (static_cast<std::size_t>(bytes) >= packed * static_cast<std::size_t>(height_))
      stride = packed;
    else
      return AVIERR_BADSIZE;
    if (cinepak_) {
      const std::uint8_t* top;
      std::ptrdiff_t step;
      rows(static_cast<const std::uint8_t*>(data), stride, top, step);
      const bool key = cinepak_->Encode(top, step, coded_);
      const HRESULT hr = inner_->write(1, coded_.data(), static_cast<LONG>(coded_.size()), key ? AVIIF_KEYFRAME : 0,
                                       nullptr, nullptr);
      if (samplesWritten) *samplesWritten = 1;
      if (bytesWritten) *bytesWritten = static_cast<LONG>(coded_.size());
      return hr;
    }
    if (av_frame_make_writable(frame_) < 0) return AVIERR_MEMORY;
    convert(static_cast<const std::uint8_t*>(data), stride);
    frame_->pts = frames_++;
    frame_->pict_type = AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(ctx_, frame_) < 0) return AVIERR_COMPRESSOR;
    LONG written = 0;
    const HRESULT hr = drainInto(written);
    if (samplesWritten) *samplesWritten = 1;
    if (bytesWritten) *bytesWritten = written;
    return hr;
  }

 private:
  // The top row of the picture and the step to the next one down.
  void rows(const std::uint8_t* data, std::size_t stride, const std::uint8_t*& top, std::ptrdiff_t& step) const {
    if (bottomUp_) {
      top = data + stride * static_cast<std::size_t>(height_ - 1);
      step = -static_cast<std::ptrdiff_t>(stride);
    } else {
      top = data;
      step = static_cast<std::ptrdiff_t>(stride);
    }
  }

  void convert(const std::uint8_t* data, std::size_t stride) {
    const std::uint8_t* top;
    std::ptrdiff_t step;
    rows(data, stride, top, step);
    if (pixFmt_ == AV_PIX_FMT_YUV420P || pixFmt_ == AV_PIX_FMT_YUVJ420P) {
      auto fn = pixFmt_ == AV_PIX_FMT_YUVJ420P ? libyuv::RGB24ToJ420 : libyuv::RGB24ToI420;
      fn(top, static_cast<int>(step), frame_->data[0], frame_->linesize[0], frame_->data[1], frame_->linesize[1],
         frame_->data[2], frame_->linesize[2], width_, height_);
      return;
    }
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* s = top + step * y;
      std::uint8_t* d = frame_->data[0] + static_cast<std::ptrdiff_t>(frame_->linesize[0]) * y;
      if (pixFmt_ == AV_PIX_FMT_RGB24) {
        for (int x = 0; x < width_; ++x, s += 3, d += 3) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
      } else {  // RGB555, little-endian words
        for (int x = 0; x < width_; ++x, s += 3, d += 2) {
          const unsigned v = (s[2] >> 3) << 10 | (s[1] >> 3) << 5 | (s[0] >> 3);
          d[0] = static_cast<std::uint8_t>(v);
          d[1] = static_cast<std::uint8_t>(v >> 8);
        }
      }
    }
  }

  HRESULT drainInto(LONG& written) {
    while (avcodec_receive_packet(ctx_, packet_) == 0) {
      const DWORD flags = (packet_->flags & AV_PKT_FLAG_KEY) ? AVIIF_KEYFRAME : 0;
      const HRESULT hr = inner_->write(1, packet_->data, packet_->size, flags, nullptr, nullptr);
      written += packet_->size;
      av_packet_unref(packet_);
      if (hr != AVIERR_OK) return hr;
    }
    return AVIERR_OK;
  }

  void drain(LONG*) {
    if (avcodec_send_frame(ctx_, nullptr) < 0) return;
    LONG written = 0;
    drainInto(written);
  }

  PAVISTREAM inner_;
  AVICOMPRESSOPTIONS options_;
  std::string encoder_;
  std::uint32_t handler_;
  AVCodecContext* ctx_ = nullptr;
  std::unique_ptr<CinepakEncoder> cinepak_;  // Cinepak on our own encoder
  std::vector<std::uint8_t> coded_;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVPixelFormat pixFmt_ = AV_PIX_FMT_NONE;
  int width_ = 0, height_ = 0;
  bool bottomUp_ = true;
  std::int64_t frames_ = 0;
};

}  // namespace
}  // namespace vistrel::vfw

using namespace vistrel::vfw;

BOOL ICInfo(DWORD type, DWORD index, ICINFO* info) {
  if (!info) return FALSE;
  const auto t = table();
  DWORD seen = 0;
  for (const auto& r : t) {
    if (type != 0 && r.type != type) continue;
    if (seen++ != index) continue;
    const ICINFO out = record(r);
    std::memcpy(info, &out, sizeof out);
    return TRUE;
  }
  return FALSE;
}

HIC ICOpen(DWORD type, DWORD handler, UINT) {
  if (handler == 0) return nullptr;
  for (const auto& r : table()) {
    if ((type != 0 && r.type != type) || upperFourcc(r.handler) != upperFourcc(handler)) continue;
    if (!r.opens) return nullptr;
    return reinterpret_cast<HIC>(new OpenCompressor{r});
  }
  return nullptr;
}

LRESULT ICGetInfo(HIC ic, ICINFO* info, DWORD size) {
  if (!ic || !info) return 0;
  const auto& r = reinterpret_cast<OpenCompressor*>(ic)->record;
  const ICINFO out = record(r);
  const std::size_t n = std::min<std::size_t>(size, sizeof out);
  std::memcpy(info, &out, n);
  return static_cast<LRESULT>(n);
}

LRESULT ICClose(HIC ic) {
  if (!ic) return ICERR_BADHANDLE;
  delete reinterpret_cast<OpenCompressor*>(ic);
  return ICERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, AVICOMPRESSOPTIONS* options, GUID*) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (!source || !options) return AVIERR_BADPARAM;
  AVISTREAMINFOA si;
  source->info(si);
  if (si.fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  if (!dynamic_cast<WriteStream*>(source)) return AVIERR_READONLY;
  const std::uint32_t handler = options->fccHandler;
  if (handler == 0 || upperFourcc(handler) == fourcc('D', 'I', 'B', ' ')) {
    AVIStreamAddRef(source);
    *out = source;
    return AVIERR_OK;
  }
  for (const auto& r : builtinTable()) {
    if (upperFourcc(r.handler) != upperFourcc(handler) || r.encoder.empty()) continue;
    *out = new CompressStream(source, *options, r.encoder, r.handler);
    return AVIERR_OK;
  }
  return AVIERR_NOCOMPRESSOR;
}

namespace vistrel::vfw::testing {

void setCompressorTable(const CompressorRecord* records, int count) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  g_table.clear();
  for (int i = 0; i < count; ++i) {
    const CompressorRecord& r = records[i];
    g_table.push_back(CompressorRecordData{r.type, r.handler, r.name ? r.name : "",
                                           r.description ? r.description : "", r.driver ? r.driver : "", r.flags,
                                           r.opens, ""});
  }
  g_tableReplaced = true;
}

void restoreCompressorTable() {
  std::lock_guard<std::mutex> lock(g_tableLock);
  g_table.clear();
  g_tableReplaced = false;
}

}  // namespace vistrel::vfw::testing
