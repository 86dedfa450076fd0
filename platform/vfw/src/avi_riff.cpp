#include "avi_riff.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "le_fields.h"

namespace vistrel::vfw {
namespace {

constexpr std::uint32_t kRIFF = fourcc('R', 'I', 'F', 'F');
constexpr std::uint32_t kAVI = fourcc('A', 'V', 'I', ' ');
constexpr std::uint32_t kLIST = fourcc('L', 'I', 'S', 'T');
constexpr std::uint32_t kHdrl = fourcc('h', 'd', 'r', 'l');
constexpr std::uint32_t kAvih = fourcc('a', 'v', 'i', 'h');
constexpr std::uint32_t kStrl = fourcc('s', 't', 'r', 'l');
constexpr std::uint32_t kStrh = fourcc('s', 't', 'r', 'h');
constexpr std::uint32_t kStrf = fourcc('s', 't', 'r', 'f');
constexpr std::uint32_t kStrn = fourcc('s', 't', 'r', 'n');
constexpr std::uint32_t kMovi = fourcc('m', 'o', 'v', 'i');
constexpr std::uint32_t kRec = fourcc('r', 'e', 'c', ' ');
constexpr std::uint32_t kIdx1 = fourcc('i', 'd', 'x', '1');

// Bounds that keep a damaged header from making us allocate without end.
constexpr std::uint64_t kMaxHeaderList = 1u << 20;
constexpr std::size_t kMaxStreams = 64;
constexpr std::size_t kMaxName = 256;
constexpr std::uint32_t kFlagList = 0x1, kFlagKey = 0x10;

// Two-character chunk kinds that carry no sample of their stream.
bool isPaletteChange(std::uint32_t id) { return (id >> 16) == (static_cast<std::uint32_t>('p') | 'c' << 8); }

struct Range {
  std::uint64_t begin, end;
};

// Walks the chunks of [range): f(id, dataOffset, size, inFile) for each,
// where size is as declared and inFile tells whether the data fits. Stops
// at a header that does not fit.
template <class F>
void walk(const ByteSource& src, Range range, F f) {
  std::uint64_t pos = range.begin;
  while (pos + 8 <= range.end) {
    std::uint8_t h[8];
    if (!src.read(pos, h, 8)) return;
    const std::uint32_t id = le_get32(h), size = le_get32(h + 4);
    const std::uint64_t data = pos + 8;
    const bool fits = data + size <= range.end;
    if (!f(id, data, size, fits)) return;
    if (!fits) return;
    pos = data + size + (size & 1u);
  }
}

// Walks the chunks of a list held in memory: f(id, data, size) for each
// chunk that fits.
template <class F>
void walkBytes(const std::uint8_t* p, std::size_t n, F f) {
  std::size_t pos = 0;
  while (pos + 8 <= n) {
    const std::uint32_t id = le_get32(p + pos), size = le_get32(p + pos + 4);
    const std::size_t data = pos + 8;
    if (size > n - data) break;
    f(id, p + data, size);
    pos = data + size + (size & 1u);
  }
}

void readStreamList(const std::uint8_t* p, std::size_t n, AviStream& s) {
  walkBytes(p, n, [&](std::uint32_t id, const std::uint8_t* d, std::uint32_t size) {
    if (id == kStrh && size >= 48) {
      AviStreamHeader& h = s.header;
      h.type = le_get32(d);
      h.handler = le_get32(d + 4);
      h.flags = le_get32(d + 8);
      h.priority = le_get16(d + 12);
      h.language = le_get16(d + 14);
      h.initialFrames = le_get32(d + 16);
      h.scale = le_get32(d + 20);
      h.rate = le_get32(d + 24);
      h.start = le_get32(d + 28);
      h.length = le_get32(d + 32);
      h.suggestedBufferSize = le_get32(d + 36);
      h.quality = le_get32(d + 40);
      h.sampleSize = le_get32(d + 44);
      if (size >= 56)
        for (int i = 0; i < 4; ++i) h.frame[i] = static_cast<std::int16_t>(le_get16(d + 48 + 2 * i));
      s.valid = true;
    } else if (id == kStrf) {
      s.format.assign(d, d + size);
    } else if (id == kStrn) {
      std::size_t len = 0;
      while (len < size && len < kMaxName && d[len]) ++len;
      s.name.assign(reinterpret_cast<const char*>(d), len);
    }
  });
}

void readHeaderList(const std::uint8_t* p, std::size_t n, AviContents& out) {
  walkBytes(p, n, [&](std::uint32_t id, const std::uint8_t* d, std::uint32_t size) {
    if (id == kAvih && size >= 40) {
      out.microSecPerFrame = le_get32(d);
      out.flags = le_get32(d + 12);
      out.totalFrames = le_get32(d + 16);
      out.width = le_get32(d + 32);
      out.height = le_get32(d + 36);
    } else if (id == kLIST && size >= 4 && le_get32(d) == kStrl && out.streams.size() < kMaxStreams) {
      out.streams.emplace_back();
      readStreamList(d + 4, size - 4, out.streams.back());
    }
  });
}

void addSample(AviContents& out, std::uint32_t id, std::uint64_t offset, std::uint32_t size, bool key,
               bool missing) {
  const int n = chunkStream(id);
  if (n < 0 || static_cast<std::size_t>(n) >= out.streams.size() || isPaletteChange(id)) return;
  out.streams[n].samples.push_back(AviSample{offset, size, key, missing});
}

// The "idx1" entries, when their offsets can be placed: relative to the
// "movi" list's type field (the usual form) or to the start of the file.
bool readIndex(const ByteSource& src, Range idx, std::uint64_t moviType, AviContents& out) {
  const std::uint64_t count = (idx.end - idx.begin) / 16;
  if (count == 0) return false;
  std::vector<std::uint8_t> entries(count * 16);
  if (!src.read(idx.begin, entries.data(), entries.size())) return false;
  const std::uint64_t fileSize = src.size();
  // The base is settled by the first sample entry whose chunk id is found
  // at its offset.
  std::uint64_t base = 0;
  bool placed = false;
  for (std::uint64_t i = 0; i < count && !placed; ++i) {
    const std::uint8_t* e = entries.data() + i * 16;
    if (le_get32(e + 4) & kFlagList) continue;
    const std::uint32_t id = le_get32(e);
    const std::uint64_t off = le_get32(e + 8);
    for (std::uint64_t b : {moviType, std::uint64_t{0}}) {
      std::uint8_t at[4];
      if (b + off + 4 <= fileSize && src.read(b + off, at, 4) && le_get32(at) == id) {
        base = b;
        placed = true;
        break;
      }
    }
    break;  // only the first sample entry decides
  }
  if (!placed) return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* e = entries.data() + i * 16;
    const std::uint32_t id = le_get32(e), flags = le_get32(e + 4), size = le_get32(e + 12);
    if (flags & kFlagList) continue;
    const std::uint64_t data = base + le_get32(e + 8) + 8;
    addSample(out, id, data, size, (flags & kFlagKey) != 0, data + size > fileSize);
  }
  return true;
}

void walkMovi(const ByteSource& src, Range movi, AviContents& out, int depth) {
  walk(src, movi, [&](std::uint32_t id, std::uint64_t data, std::uint32_t size, bool fits) {
    if (id == kLIST) {
      if (depth < 2 && size >= 4 && fits) {
        std::uint8_t type[4];
        if (src.read(data, type, 4) && le_get32(type) == kRec)
          walkMovi(src, Range{data + 4, data + size}, out, depth + 1);
      }
      return true;
    }
    addSample(out, id, data, size, true, !fits);
    return true;
  });
}

}  // namespace

bool MemorySource::read(std::uint64_t offset, void* out, std::size_t n) const {
  if (offset > size_ || n > size_ - offset) return false;
  if (n > 0) std::memcpy(out, data_ + offset, n);  // an empty read may name no buffer
  return true;
}

namespace {

class FileSource : public ByteSource {
 public:
  FileSource(HANDLE h, std::uint64_t size) : h_(h), size_(size) {}
  ~FileSource() override { CloseHandle(h_); }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* out, std::size_t n) const override {
    if (offset > size_ || n > size_ - offset) return false;
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(h_, p, want, &got, &at) || got == 0) return false;
      p += got;
      offset += got;
      n -= got;
    }
    return true;
  }

 private:
  HANDLE h_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const char* path, std::uint32_t shareMode) {
  HANDLE h = CreateFileA(path, GENERIC_READ, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<FileSource>(h, static_cast<std::uint64_t>(size.QuadPart));
}

int chunkStream(std::uint32_t id) {
  auto hex = [](std::uint32_t c) -> int {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
  };
  const int hi = hex(id & 0xFF), lo = hex((id >> 8) & 0xFF);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool readAvi(const ByteSource& src, AviContents& out, std::string& why) {
  out = AviContents{};
  std::uint8_t h[12];
  if (!src.read(0, h, 12) || le_get32(h) != kRIFF || le_get32(h + 8) != kAVI) {
    why = "not an AVI file";
    return false;
  }
  const std::uint64_t end = std::min<std::uint64_t>(src.size(), 8 + std::uint64_t{le_get32(h + 4)});
  bool haveHeader = false, haveMovi = false, haveIndex = false;
  Range movi{0, 0}, idx{0, 0};
  walk(src, Range{12, end}, [&](std::uint32_t id, std::uint64_t data, std::uint32_t size, bool fits) {
    const std::uint64_t stop = fits ? data + size : end;
    if (id == kLIST && stop - data >= 4) {
      std::uint8_t type[4];
      if (!src.read(data, type, 4)) return false;
      if (le_get32(type) == kHdrl && !haveHeader) {
        if (!fits || size - 4 > kMaxHeaderList) return false;
        std::vector<std::uint8_t> list(size - 4);
        if (!src.read(data + 4, list.data(), list.size())) return false;
        readHeaderList(list.data(), list.size(), out);
        haveHeader = true;
      } else if (le_get32(type) == kMovi && !haveMovi) {
        movi = Range{data, stop};
        haveMovi = true;
      }
    } else if (id == kIdx1 && !haveIndex) {
      idx = Range{data, stop};
      haveIndex = true;
    }
    return true;
  });
  if (!haveHeader || out.streams.empty()) {
    why = "no stream headers";
    return false;
  }
  if (!haveMovi) {
    why = "no movi list";
    return false;
  }
  if (haveIndex && readIndex(src, idx, movi.begin, out)) {
    out.indexed = true;
  } else {
    for (auto& s : out.streams) s.samples.clear();
    walkMovi(src, Range{movi.begin + 4, movi.end}, out, 0);
  }
  return true;
}

}  // namespace vistrel::vfw
