// AVIFile's reading half: streams of AVI files and their frame readers.
#include <algorithm>
#include <climits>
#include <cstring>

#include "avi_objects.h"
#include "le_fields.h"

namespace vistrel::vfw {
namespace {

std::atomic<int> g_initCount{0};

constexpr LONG kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
constexpr std::uint32_t kFourccDib = fourcc('D', 'I', 'B', ' ');
constexpr std::uint32_t kFourccRgb = fourcc('R', 'G', 'B', ' ');
// Decoders are fed at most this many frames beyond the one asked for while
// waiting for it to come out (pictures held back for reordering).
constexpr LONG kMaxLookahead = 64;
constexpr std::size_t kMaxHeld = 16;
// Pictures kept ahead are also bounded by their bytes: sixteen pictures of
// the largest size a stream may declare would take gigabytes.
constexpr std::size_t kMaxHeldBytes = std::size_t{256} << 20;

struct VideoFormat {
  BITMAPINFOHEADER bih{};
  std::vector<RGBQUAD> palette;
  bool raw = false;
};

bool readVideoFormat(const std::vector<std::uint8_t>& f, VideoFormat& out) {
  if (f.size() < 40) return false;
  BITMAPINFOHEADER& h = out.bih;
  h = vistrel::win32::loadBitmapInfoHeader(f.data());
  if (h.biSize < 40 || h.biSize > f.size()) return false;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight < -kMaxSide ||
      h.biHeight > kMaxSide)
    return false;
  if (std::int64_t{h.biWidth} * std::abs(std::int64_t{h.biHeight}) > kMaxPixels) return false;
  const std::uint32_t c = h.biCompression;
  static const WORD rawDepths[] = {1, 4, 8, 16, 24, 32};
  out.raw = (c == BI_RGB || c == kFourccDib || c == kFourccRgb) &&
            std::find(std::begin(rawDepths), std::end(rawDepths), h.biBitCount) != std::end(rawDepths);
  if (h.biBitCount <= 8 && h.biBitCount > 0) {
    const std::uint32_t most = 1u << h.biBitCount;
    std::uint32_t count = h.biClrUsed ? std::min(h.biClrUsed, most) : most;
    out.palette.assign(count, RGBQUAD{0, 0, 0, 0});
    const std::size_t have = (f.size() - h.biSize) / 4;
    for (std::size_t i = 0; i < count && i < have; ++i) {
      const std::uint8_t* q = f.data() + h.biSize + 4 * i;
      out.palette[i] = RGBQUAD{q[0], q[1], q[2], 0};
    }
  }
  return true;
}

// The packed DIB handed out: header, colour table, bits.
class PackedDib {
 public:
  BYTE* make(const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& palette, std::size_t bitsSize) {
    buffer_.resize(40 + palette.size() * 4 + bitsSize);
    std::memcpy(buffer_.data(), &h, 40);
    if (!palette.empty()) std::memcpy(buffer_.data() + 40, palette.data(), palette.size() * 4);
    return buffer_.data() + 40 + palette.size() * 4;
  }
  LPVOID get() { return buffer_.data(); }

 private:
  std::vector<BYTE> buffer_;
};

class FrameReader : public IGetFrame {
 public:
  FrameReader(ReadStream& s, VideoFormat format) : s_(s), format_(std::move(format)) {
    // A zero-sized chunk repeats the frame before it: each frame is read
    // from the last chunk at or before it that holds data.
    const auto& samples = s_.stream.samples;
    source_.resize(samples.size(), -1);
    LONG last = -1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (samples[i].size > 0) last = static_cast<LONG>(i);
      source_[i] = last;
    }
  }

  bool openDecoder() {
    if (format_.raw) return true;
    const auto& f = s_.stream.format;
    VideoDecoder::Format df;
    df.compression = format_.bih.biCompression;
    df.handler = s_.stream.header.handler;
    df.width = format_.bih.biWidth;
    df.height = std::abs(format_.bih.biHeight);
    df.bitCount = format_.bih.biBitCount;
    df.extra = f.data() + 40;
    df.extraSize = f.size() - 40;
    df.palette = format_.palette.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(format_.palette.data());
    df.paletteCount = static_cast<int>(format_.palette.size());
    decoder_ = VideoDecoder::create(df);
    return decoder_ != nullptr;
  }

  LPVOID frame(LONG position) override {
    const std::int64_t index = std::int64_t{position} - s_.start();
    if (index < 0 || index >= static_cast<std::int64_t>(source_.size())) return nullptr;
    const LONG from = source_[static_cast<std::size_t>(index)];
    if (from < 0) return nullptr;
    if (from == shown_) return dib_.get();
    const bool ok = format_.raw ? readRaw(from) : decode(from);
    shown_ = ok ? from : -1;
    return ok ? dib_.get() : nullptr;
  }

 private:
  bool readSample(LONG i, std::vector<std::uint8_t>& out) {
    const AviSample& a = s_.stream.samples[static_cast<std::size_t>(i)];
    if (a.missing) return false;
    out.resize(a.size);
    return s_.source->read(a.offset, out.data(), a.size);
  }

  bool readRaw(LONG i) {
    const BITMAPINFOHEADER& f = format_.bih;
    const std::size_t stride = dibStride(f.biWidth, f.biBitCount);
    const std::size_t need = stride * static_cast<std::size_t>(std::abs(f.biHeight));
    const AviSample& a = s_.stream.samples[static_cast<std::size_t>(i)];
    if (a.missing || a.size < need) return false;
    BITMAPINFOHEADER h = f;
    h.biSize = 40;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(need);
    h.biClrUsed = static_cast<DWORD>(format_.palette.size());
    h.biClrImportant = 0;
    BYTE* bits = dib_.make(h, format_.palette, need);
    return s_.source->read(a.offset, bits, need);
  }

  bool isKey(LONG i) const {
    // Without an index the key frames are not known: only the first is
    // taken as one, so pictures are always built from it forward.
    if (!s_.indexed) return i == first_;
    return s_.stream.samples[static_cast<std::size_t>(i)].key;
  }

  bool decode(LONG target) {
    if (held_.count(target)) return present(held_[target]);
    const auto& samples = s_.stream.samples;
    const LONG count = static_cast<LONG>(samples.size());
    if (first_ < 0)
      for (LONG i = 0; i < count; ++i)
        if (samples[static_cast<std::size_t>(i)].size > 0) {
          first_ = i;
          break;
        }
    LONG key = target;
    while (key > 0 && !isKey(key)) --key;
    // Go on from where the decoder stands when that is past the key frame
    // and not past the target; otherwise start again at the key frame.
    if (!(next_ > key && next_ <= target + 1) || drained_) {
      decoder_->reset();
      held_.clear();
      heldBytes_ = 0;
      next_ = key;
      drained_ = false;
    }
    DecodedPicture got;
    std::vector<std::uint8_t> packet;
    while (true) {
      while (decoder_->receive(got)) {
        if (got.position == target) return present(got);
        if (got.position > target && got.position < count && held_.size() < kMaxHeld &&
            heldBytes_ + got.bits.size() <= kMaxHeldBytes && !held_.count(static_cast<LONG>(got.position))) {
          heldBytes_ += got.bits.size();
          held_[static_cast<LONG>(got.position)] = std::move(got);
        }
      }
      if (next_ < count && next_ <= target + kMaxLookahead) {
        const LONG i = next_++;
        if (samples[static_cast<std::size_t>(i)].size == 0) continue;
        if (readSample(i, packet)) decoder_->send(packet.data(), packet.size(), i);
      } else if (!drained_) {
        decoder_->drain();
        drained_ = true;
      } else {
        return false;
      }
    }
  }

  bool present(const DecodedPicture& p) {
    if (p.width > kMaxSide || p.height > kMaxSide || p.width <= 0 || p.height <= 0) return false;
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = p.width;
    h.biHeight = p.height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(p.bits.size());
    std::memcpy(dib_.make(h, {}, p.bits.size()), p.bits.data(), p.bits.size());
    return true;
  }

  ReadStream& s_;
  VideoFormat format_;
  std::vector<LONG> source_;
  std::unique_ptr<VideoDecoder> decoder_;
  PackedDib dib_;
  LONG shown_ = -1;  // the sample whose picture dib_ holds
  LONG next_ = -1;   // the next sample the decoder is to be given
  LONG first_ = -1;  // the first sample that holds data
  bool drained_ = false;
  std::map<LONG, DecodedPicture> held_;  // pictures that came out ahead
  std::size_t heldBytes_ = 0;             // the bytes of their pixels

 public:
  bool ready() { return openDecoder(); }
};

ReadStream* asRead(PAVISTREAM s) { return dynamic_cast<ReadStream*>(s); }

}  // namespace

LONG ReadStream::length() const {
  // A stream of fixed-size samples (audio) counts samples, not chunks; video
  // counts its chunks, one frame each, whatever its header says.
  if (stream.header.sampleSize == 0 || stream.header.type == streamtypeVIDEO) return static_cast<LONG>(std::min<std::size_t>(stream.samples.size(), INT_MAX));
  std::uint64_t bytes = 0;
  for (const auto& s : stream.samples) bytes += s.size;
  return static_cast<LONG>(std::min<std::uint64_t>(bytes / stream.header.sampleSize, INT_MAX));
}

HRESULT ReadStream::readFormat(void* format, LONG* size) const {
  return copyFormat(stream.format, format, size);
}

void ReadStream::info(AVISTREAMINFOA& out) const {
  const AviStreamHeader& h = stream.header;
  out = AVISTREAMINFOA{};
  out.fccType = h.type;
  out.fccHandler = h.handler;
  out.dwFlags = h.flags;
  out.wPriority = h.priority;
  out.wLanguage = h.language;
  out.dwScale = h.scale;
  out.dwRate = h.rate;
  out.dwStart = h.start;
  out.dwLength = static_cast<DWORD>(length());
  out.dwInitialFrames = h.initialFrames;
  out.dwSuggestedBufferSize = h.suggestedBufferSize;
  out.dwQuality = h.quality;
  out.dwSampleSize = h.sampleSize;
  out.rcFrame = RECT{h.frame[0], h.frame[1], h.frame[2], h.frame[3]};
  if (h.type == streamtypeVIDEO && out.rcFrame.right <= out.rcFrame.left && stream.format.size() >= 40) {
    // No frame rectangle stored: the picture's own size.
    out.rcFrame = RECT{0, 0, static_cast<LONG>(le_get32(stream.format.data() + 4)),
                       std::abs(static_cast<LONG>(le_get32(stream.format.data() + 8)))};
  }
  std::strncpy(out.szName, stream.name.c_str(), sizeof out.szName - 1);
}

}  // namespace vistrel::vfw

using vistrel::vfw::ReadStream;

void AVIFileInit() { ++vistrel::vfw::g_initCount; }
void AVIFileExit() {
  if (vistrel::vfw::g_initCount > 0) --vistrel::vfw::g_initCount;
}

HRESULT AVIStreamOpenFromFileA(PAVISTREAM* out, LPCSTR file, DWORD type, LONG index, UINT mode, GUID* handler) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (!file || index < 0) return AVIERR_BADPARAM;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (mode & 0x70) {
    case OF_SHARE_EXCLUSIVE: share = 0; break;
    case OF_SHARE_DENY_WRITE: share = FILE_SHARE_READ; break;
    case OF_SHARE_DENY_READ: share = FILE_SHARE_WRITE; break;
    default: break;
  }
  auto source = vistrel::vfw::openFileSource(file, share);
  if (!source) return AVIERR_FILEOPEN;
  vistrel::vfw::AviContents contents;
  std::string why;
  if (!vistrel::vfw::readAvi(*source, contents, why)) return AVIERR_BADFORMAT;
  LONG seen = 0;
  for (auto& s : contents.streams) {
    if (!s.valid || (type != 0 && s.header.type != type)) continue;
    if (seen++ != index) continue;
    if (s.header.rate == 0 || s.header.scale == 0) return AVIERR_BADFORMAT;
    if (s.header.type == streamtypeVIDEO) {
      vistrel::vfw::VideoFormat f;
      if (!vistrel::vfw::readVideoFormat(s.format, f)) return AVIERR_BADFORMAT;
      // The file's header bounds its pictures: a stream declaring larger
      // ones would have every frame decoded into buffers of that size.
      if (contents.width > 0 && contents.height > 0 &&
          (static_cast<std::uint32_t>(f.bih.biWidth) > contents.width ||
           static_cast<std::uint32_t>(std::abs(f.bih.biHeight)) > contents.height))
        return AVIERR_BADFORMAT;
    }
    auto* stream = new ReadStream;
    stream->source = std::move(source);
    stream->stream = std::move(s);
    stream->indexed = contents.indexed;
    // Positions run from the start to start + length: both must fit a LONG.
    if (std::uint64_t{stream->stream.header.start} + static_cast<std::uint64_t>(std::max<LONG>(stream->length(), 0)) >
        0x7FFFFFFFu) {
      delete stream;
      return AVIERR_BADFORMAT;
    }
    *out = stream;
    return AVIERR_OK;
  }
  return AVIERR_NODATA;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? ++stream->refs : 0; }

ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  const ULONG left = --stream->refs;
  if (left == 0) delete stream;
  return left;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, LPAVISTREAMINFOA info, LONG size) {
  if (!stream || !info || size < 0) return AVIERR_BADPARAM;
  AVISTREAMINFOA full;
  stream->info(full);
  std::memcpy(info, &full, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof full));
  return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) { return stream ? stream->start() : -1; }
LONG AVIStreamLength(PAVISTREAM stream) { return stream ? stream->length() : -1; }

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample) {
  if (!stream) return -1;
  AVISTREAMINFOA i;
  stream->info(i);
  if (i.dwRate == 0) return -1;
  // sample x scale x 1000 can pass 64 bits with the header's full ranges.
  const __int128 ms = static_cast<__int128>(sample) * i.dwScale * 1000 / i.dwRate;
  return static_cast<LONG>(std::clamp<__int128>(ms, INT_MIN, INT_MAX));
}

LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG ms) {
  if (!stream) return -1;
  AVISTREAMINFOA i;
  stream->info(i);
  if (i.dwScale == 0) return -1;
  const long long s = static_cast<long long>(ms) * i.dwRate / (1000LL * i.dwScale);
  return static_cast<LONG>(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted) {
  ReadStream* s = vistrel::vfw::asRead(stream);
  if (!s || s->stream.header.type != streamtypeVIDEO) return nullptr;
  if (wanted && wanted != AVIGETFRAMEF_BESTDISPLAYFMT) return nullptr;
  vistrel::vfw::VideoFormat f;
  if (!vistrel::vfw::readVideoFormat(s->stream.format, f)) return nullptr;
  auto reader = std::make_unique<vistrel::vfw::FrameReader>(*s, std::move(f));
  if (!reader->ready()) return nullptr;
  reader->stream = stream;
  AVIStreamAddRef(stream);
  return reader.release();
}

LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position) { return reader ? reader->frame(position) : nullptr; }

HRESULT AVIStreamGetFrameClose(PGETFRAME reader) {
  if (!reader) return AVIERR_BADHANDLE;
  IAVIStream* stream = reader->stream;
  delete reader;
  AVIStreamRelease(stream);
  return AVIERR_OK;
}
