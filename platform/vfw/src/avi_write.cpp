// AVIFile's writing half: AVI 1.0 files made stream by stream, files opened
// to read for a save, and AVISaveV's interleaved copy.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "avi_objects.h"
#include "avi_write.h"
#include "le_fields.h"

namespace vistrel::vfw {

std::uint64_t g_fileSizeLimit = 0x7FFFFFFFull;

namespace {

constexpr std::uint32_t kRIFF = fourcc('R', 'I', 'F', 'F');
constexpr std::uint32_t kAVI = fourcc('A', 'V', 'I', ' ');
constexpr std::uint32_t kWAVE = fourcc('W', 'A', 'V', 'E');
constexpr std::uint32_t kLIST = fourcc('L', 'I', 'S', 'T');
constexpr std::uint32_t kFmt = fourcc('f', 'm', 't', ' ');
constexpr std::uint32_t kData = fourcc('d', 'a', 't', 'a');
constexpr DWORD AVIF_HASINDEX = 0x10;
constexpr DWORD AVIF_ISINTERLEAVED = 0x100;

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
void set32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A file opened to read: its streams are opened one by one by the reader.
class AviInFile : public IAVIFile {
 public:
  std::string path;
  UINT mode = 0;
  bool wave = false;
  AviStream waveStream;  // the one stream of a WAV file
};

// Reads a PCM WAV file's "fmt " and "data" chunks as one audio stream.
bool readWave(const ByteSource& src, AviStream& out) {
  std::uint8_t head[12];
  if (!src.read(0, head, 12) || le_get32(head) != kRIFF || le_get32(head + 8) != kWAVE) return false;
  std::uint64_t at = 12;
  bool haveFormat = false, haveData = false;
  while (at + 8 <= src.size() && !(haveFormat && haveData)) {
    std::uint8_t ck[8];
    if (!src.read(at, ck, 8)) return false;
    const std::uint32_t id = le_get32(ck), size = le_get32(ck + 4);
    const std::uint64_t data = at + 8;
    const std::uint64_t have = std::min<std::uint64_t>(size, src.size() - data);
    if (id == kFmt) {
      if (size < 16 || have < 16 || size > 4096) return false;
      out.format.resize(size);
      if (!src.read(data, out.format.data(), size)) return false;
      haveFormat = true;
    } else if (id == kData) {
      out.samples.push_back(AviSample{data, static_cast<std::uint32_t>(have), true, false});
      haveData = true;
    }
    at = data + size + (size & 1);
  }
  if (!haveFormat || !haveData) return false;
  const std::uint8_t* f = out.format.data();
  const std::uint32_t rate = le_get32(f + 4), avg = le_get32(f + 8);
  const std::uint32_t align = le_get16(f + 12);
  if (rate == 0 || align == 0 || avg == 0) return false;
  out.valid = true;
  out.header.type = streamtypeAUDIO;
  out.header.scale = align;
  out.header.rate = avg;
  out.header.sampleSize = align;
  out.header.quality = 0xFFFFFFFFu;
  out.header.suggestedBufferSize = avg;
  out.header.length = out.samples[0].size / align;
  return true;
}

}  // namespace

// ---- the file being written -----------------------------------------------------------

// The file is written beside its name and takes it only once its index and
// headers are on the medium: a cut-off run leaves at most the temporary
// file, never a file under the name that players would try.
AviOutFile::~AviOutFile() {
  finish();
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (!FlushFileBuffers(handle_)) ok_ = false;
  CloseHandle(handle_);
  if (!ok_ || !MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    DeleteFileA(temp_.c_str());
}

bool AviOutFile::open(const char* name) {
  path_ = name;
  temp_ = path_ + kTempEnding;
  handle_ = CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle_ != INVALID_HANDLE_VALUE;
}

std::vector<std::uint8_t> AviOutFile::headers() const {
  std::vector<std::uint8_t> h;
  put32(h, kRIFF);
  put32(h, 0);  // set at the end
  put32(h, kAVI);
  put32(h, kLIST);
  const std::size_t hdrlSize = h.size();
  put32(h, 0);
  put32(h, fourcc('h', 'd', 'r', 'l'));
  // "avih": timing and size from the first video stream.
  const OutStream* video = nullptr;
  std::uint32_t maxBuffer = 0;
  std::uint64_t bytesPerSec = 0;
  for (const auto& s : streams_) {
    if (!video && s->info.fccType == streamtypeVIDEO) video = s.get();
    maxBuffer = std::max(maxBuffer, s->largest);
    if (s->info.dwScale) bytesPerSec += std::uint64_t{s->largest} * s->info.dwRate / s->info.dwScale;
  }
  put32(h, fourcc('a', 'v', 'i', 'h'));
  put32(h, 56);
  put32(h, video && video->info.dwRate ? static_cast<std::uint32_t>(std::uint64_t{1000000} * video->info.dwScale /
                                                                       video->info.dwRate)
                                       : 0);
  put32(h, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytesPerSec, 0xFFFFFFFFu)));
  put32(h, 0);
  put32(h, AVIF_HASINDEX | (interleaved_ ? AVIF_ISINTERLEAVED : 0));
  put32(h, video ? video->length : 0);
  put32(h, 0);
  put32(h, static_cast<std::uint32_t>(streams_.size()));
  put32(h, maxBuffer);
  put32(h, video ? static_cast<std::uint32_t>(video->info.rcFrame.right - video->info.rcFrame.left) : 0);
  put32(h, video ? static_cast<std::uint32_t>(video->info.rcFrame.bottom - video->info.rcFrame.top) : 0);
  for (int i = 0; i < 4; ++i) put32(h, 0);
  for (const auto& s : streams_) {
    put32(h, kLIST);
    const std::size_t strlSize = h.size();
    put32(h, 0);
    put32(h, fourcc('s', 't', 'r', 'l'));
    put32(h, fourcc('s', 't', 'r', 'h'));
    put32(h, 56);
    const AVISTREAMINFOA& i = s->info;
    put32(h, i.fccType);
    put32(h, i.fccHandler);
    put32(h, i.dwFlags);
    put16(h, i.wPriority);
    put16(h, i.wLanguage);
    put32(h, i.dwInitialFrames);
    put32(h, i.dwScale);
    put32(h, i.dwRate);
    put32(h, i.dwStart);
    put32(h, s->length);
    put32(h, std::max(i.dwSuggestedBufferSize, s->largest));
    put32(h, i.dwQuality);
    put32(h, i.dwSampleSize);
    put16(h, static_cast<std::uint16_t>(i.rcFrame.left));
    put16(h, static_cast<std::uint16_t>(i.rcFrame.top));
    put16(h, static_cast<std::uint16_t>(i.rcFrame.right));
    put16(h, static_cast<std::uint16_t>(i.rcFrame.bottom));
    put32(h, fourcc('s', 't', 'r', 'f'));
    put32(h, static_cast<std::uint32_t>(s->format.size()));
    h.insert(h.end(), s->format.begin(), s->format.end());
    if (h.size() & 1) h.push_back(0);
    set32(h, strlSize, static_cast<std::uint32_t>(h.size() - strlSize - 4));
  }
  set32(h, hdrlSize, static_cast<std::uint32_t>(h.size() - hdrlSize - 4));
  put32(h, kLIST);
  put32(h, 0);  // the "movi" size, set at the end
  put32(h, fourcc('m', 'o', 'v', 'i'));
  return h;
}

bool AviOutFile::flush() {
  if (buffer_.empty()) return ok_;
  DWORD written = 0;
  if (!WriteFile(handle_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &written, nullptr) ||
      written != buffer_.size())
    ok_ = false;
  buffer_.clear();
  return ok_;
}

bool AviOutFile::reserveHeaders() {
  if (started_) return ok_;
  started_ = true;
  buffer_ = headers();
  moviStart_ = buffer_.size() - 4;  // the "movi" fourcc, where index offsets count from
  position_ = buffer_.size();
  return ok_;
}

HRESULT AviOutFile::append(OutStream& s, const void* data, std::uint32_t size, DWORD flags) {
  if (!ok_ || finished_) return AVIERR_FILEWRITE;
  reserveHeaders();
  const std::uint64_t chunk = 8 + size + (size & 1);
  // The file with this chunk and its index still has to fit.
  const std::uint64_t after = position_ + chunk + 8 + 16 * (index_.size() + 1);
  if (after > g_fileSizeLimit) return AVIERR_FILEWRITE;
  const std::uint32_t id = s.chunkId;
  index_.push_back(IndexEntry{id, flags & AVIIF_KEYFRAME, static_cast<std::uint32_t>(position_ - moviStart_), size});
  put32(buffer_, id);
  put32(buffer_, size);
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (size) buffer_.insert(buffer_.end(), p, p + size);
  if (size & 1) buffer_.push_back(0);
  position_ += chunk;
  s.largest = std::max(s.largest, size);
  if (buffer_.size() >= (1u << 20)) flush();
  return ok_ ? AVIERR_OK : AVIERR_FILEWRITE;
}

void AviOutFile::finish() {
  if (finished_ || handle_ == INVALID_HANDLE_VALUE) return;
  reserveHeaders();
  const std::uint32_t moviSize = static_cast<std::uint32_t>(position_ - moviStart_);
  put32(buffer_, fourcc('i', 'd', 'x', '1'));
  put32(buffer_, static_cast<std::uint32_t>(16 * index_.size()));
  for (const auto& e : index_) {
    put32(buffer_, e.id);
    put32(buffer_, e.flags);
    put32(buffer_, e.offset);
    put32(buffer_, e.size);
  }
  const std::uint64_t end = position_ + 8 + 16 * index_.size();
  flush();
  finished_ = true;
  // The headers again, now with the lengths and sizes.
  std::vector<std::uint8_t> h = headers();
  set32(h, 4, static_cast<std::uint32_t>(end - 8));
  set32(h, h.size() - 8, moviSize);
  LARGE_INTEGER zero{};
  DWORD written = 0;
  if (!SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN) ||
      !WriteFile(handle_, h.data(), static_cast<DWORD>(h.size()), &written, nullptr) || written != h.size())
    ok_ = false;
}

HRESULT AviOutFile::createStream(const AVISTREAMINFOA& info, PAVISTREAM* out) {
  if (started_) return AVIERR_UNSUPPORTED;
  if (streams_.size() >= 99) return AVIERR_UNSUPPORTED;
  if (info.dwRate == 0 || info.dwScale == 0) return AVIERR_BADFORMAT;
  auto s = std::make_unique<OutStream>();
  s->info = info;
  s->info.dwLength = 0;
  const int n = static_cast<int>(streams_.size());
  const char digits[] = "0123456789";
  s->number = n;
  s->chunkId = fourcc(digits[n / 10], digits[n % 10], info.fccType == streamtypeAUDIO ? 'w' : 'd',
                      info.fccType == streamtypeAUDIO ? 'b' : 'b');
  auto* stream = new WriteStream(this, s.get());
  streams_.push_back(std::move(s));
  *out = stream;
  return AVIERR_OK;
}

HRESULT AviOutFile::setFormat(OutStream& s, const void* format, LONG size) {
  if (started_) return AVIERR_UNSUPPORTED;
  if (!format || size <= 0 || size > (1 << 16)) return AVIERR_BADPARAM;
  const auto* p = static_cast<const std::uint8_t*>(format);
  s.format.assign(p, p + size);
  if (s.info.fccType == streamtypeVIDEO && size >= 40) {
    const std::uint32_t compression = le_get32(p + 16);
    const char digits[] = "0123456789";
    const bool raw = compression == BI_RGB || compression == fourcc('D', 'I', 'B', ' ');
    s.chunkId = fourcc(digits[s.number / 10], digits[s.number % 10], 'd', raw ? 'b' : 'c');
    if (s.info.rcFrame.right <= s.info.rcFrame.left)
      s.info.rcFrame = RECT{0, 0, static_cast<LONG>(le_get32(p + 4)), std::abs(static_cast<LONG>(le_get32(p + 8)))};
  }
  if (s.info.fccType == streamtypeAUDIO && size >= 16 && s.info.dwSampleSize == 0)
    s.info.dwSampleSize = le_get16(p + 12);
  return AVIERR_OK;
}

// ---- streams of the file being written ---------------------------------------------------

WriteStream::WriteStream(AviOutFile* file, OutStream* s) : file_(file), s_(s) { AVIFileAddRef(file); }
WriteStream::~WriteStream() { AVIFileRelease(file_); }

void WriteStream::info(AVISTREAMINFOA& out) const {
  out = s_->info;
  out.dwLength = s_->length;
}

HRESULT WriteStream::setFormat(const void* format, LONG size) { return file_->setFormat(*s_, format, size); }

HRESULT WriteStream::readFormat(void* format, LONG* size) const {
  return copyFormat(s_->format, format, size);
}

HRESULT WriteStream::write(LONG samples, const void* data, LONG bytes, DWORD flags, LONG* samplesWritten,
                           LONG* bytesWritten) {
  if (bytes < 0 || (bytes > 0 && !data) || s_->format.empty()) return AVIERR_BADPARAM;
  LONG count = samples;
  if (s_->info.dwSampleSize > 0) {
    if (bytes % static_cast<LONG>(s_->info.dwSampleSize) != 0) return AVIERR_BADSIZE;
    count = bytes / static_cast<LONG>(s_->info.dwSampleSize);
  } else {
    count = 1;  // a video frame
  }
  const HRESULT hr = file_->append(*s_, data, static_cast<std::uint32_t>(bytes), flags);
  if (hr != AVIERR_OK) return hr;
  s_->length += static_cast<std::uint32_t>(count);
  if (samplesWritten) *samplesWritten = count;
  if (bytesWritten) *bytesWritten = bytes;
  return AVIERR_OK;
}

}  // namespace vistrel::vfw

using namespace vistrel::vfw;

HRESULT AVIFileOpenA(PAVIFILE* out, LPCSTR name, UINT mode, GUID*) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (!name) return AVIERR_BADPARAM;
  if ((mode & OF_CREATE) && (mode & (OF_WRITE | OF_READWRITE))) {
    auto* f = new AviOutFile;
    if (!f->open(name)) {
      delete f;
      return AVIERR_FILEOPEN;
    }
    *out = f;
    return AVIERR_OK;
  }
  auto source = openFileSource(name, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!source) return AVIERR_FILEOPEN;
  auto f = std::make_unique<AviInFile>();
  f->path = name;
  f->mode = mode;
  AviContents contents;
  std::string why;
  if (readWave(*source, f->waveStream)) {
    f->wave = true;
  } else if (!readAvi(*source, contents, why)) {
    return AVIERR_BADFORMAT;
  }
  *out = f.release();
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? ++file->refs : 0; }

ULONG AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  const ULONG left = --file->refs;
  if (left == 0) delete file;
  return left;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* out, DWORD type, LONG index) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (auto* w = dynamic_cast<AviOutFile*>(file)) {
    LONG seen = 0;
    for (std::size_t i = 0; i < w->streamCount(); ++i) {
      OutStream& s = w->stream(i);
      if (type != 0 && s.info.fccType != type) continue;
      if (seen++ == index) {
        *out = new WriteStream(w, &s);
        return AVIERR_OK;
      }
    }
    return AVIERR_NODATA;
  }
  auto* r = dynamic_cast<AviInFile*>(file);
  if (!r || index < 0) return AVIERR_BADPARAM;
  if (!r->wave) return AVIStreamOpenFromFileA(out, r->path.c_str(), type, index, r->mode, nullptr);
  if (index != 0 || (type != 0 && type != streamtypeAUDIO)) return AVIERR_NODATA;
  auto source = openFileSource(r->path.c_str(), FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!source) return AVIERR_FILEOPEN;
  auto* stream = new ReadStream;
  stream->source = std::move(source);
  stream->stream = r->waveStream;
  stream->indexed = true;
  *out = stream;
  return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, AVISTREAMINFOA* info) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  auto* w = dynamic_cast<AviOutFile*>(file);
  if (!w) return file ? AVIERR_READONLY : AVIERR_BADHANDLE;
  if (!info) return AVIERR_BADPARAM;
  return w->createStream(*info, out);
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG, LPVOID format, LONG size) {
  if (!stream) return AVIERR_BADHANDLE;
  return stream->setFormat(format, size);
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size) {
  if (!stream) return AVIERR_BADHANDLE;
  if (!size) return AVIERR_BADPARAM;
  return stream->readFormat(format, size);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG, LONG samples, LPVOID buffer, LONG bytes, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (!stream) return AVIERR_BADHANDLE;
  return stream->write(samples, buffer, bytes, flags, samplesWritten, bytesWritten);
}

DWORD VideoForWindowsVersion() { return 0x010A0000; }

namespace vistrel::vfw::testing {
void setFileSizeLimit(unsigned long long bytes) { vistrel::vfw::g_fileSizeLimit = bytes; }
}  // namespace vistrel::vfw::testing
