#include <gtest/gtest.h>

#include <vfw.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "avi_objects.h"
#include "avi_writer.h"
#include "test_home.h"
#include "win32/paths.h"

namespace avi_read_test {

namespace t = vistrel::test;

namespace {

struct Bgr {
  int b, g, r;
};

// Pixel (x, y) counted from the top row of a packed DIB.
Bgr pixelAt(const void* dib, int x, int y) {
  const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
  const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(dib) + h->biSize);
  const BYTE* bits = static_cast<const BYTE*>(dib) + h->biSize + h->biClrUsed * 4;
  const int height = std::abs(h->biHeight);
  const int row = h->biHeight > 0 ? height - 1 - y : y;
  const BYTE* p = bits + t::dibRowBytes(h->biWidth, h->biBitCount) * row;
  if (h->biBitCount == 8) {
    const RGBQUAD& q = table[p[x]];
    return Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed};
  }
  p += x * (h->biBitCount / 8);
  return Bgr{p[0], p[1], p[2]};
}

bool near(Bgr a, std::uint8_t b, std::uint8_t g, std::uint8_t r, int tolerance) {
  return std::abs(a.b - b) <= tolerance && std::abs(a.g - g) <= tolerance && std::abs(a.r - r) <= tolerance;
}

class AviFiles : public ::testing::Test {
 protected:
  // Writes the clip as C:\<name> and returns its Windows path.
  std::string put(const t::AviTestSpec& spec, const char* name = "clip.avi") {
    std::string windows = std::string("C:\\") + name, host;
    EXPECT_TRUE(vistrel::win32::toHostPath(windows, host));
    EXPECT_TRUE(t::writeAviFile(host, spec));
    hostPath_ = host;
    return windows;
  }
  void putBytes(const std::vector<std::uint8_t>& bytes, const char* name = "clip.avi") {
    std::string host;
    ASSERT_TRUE(vistrel::win32::toHostPath(std::string("C:\\") + name, host));
    std::FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_TRUE(f);
    // (an empty file gets no write: fwrite takes no null buffer, which is
    // what an empty vector's data may be)
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    hostPath_ = host;
  }
  static bool haveProbe() {
    static const bool have = std::system("command -v ffprobe >/dev/null 2>&1") == 0;
    return have;
  }
  // ffprobe's answer for one entry of the stream.
  std::string probe(const char* entry) {
    std::string cmd = std::string("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=") +
                      entry + " -of default=nw=1:nk=1 '" + hostPath_ + "'";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out.empty() ? "?" : out;
  }

  t::TempHome home_;
  std::string hostPath_;
};

TEST_F(AviFiles, CountingClipHasItsLengthTimeAndFrames) {
  const std::string path = put(t::countingAvi(32, 24, 100, 10));
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, nullptr), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(s), 100);
  EXPECT_EQ(AVIStreamStart(s), 0);
  EXPECT_EQ(AVIStreamSampleToTime(s, AVIStreamStart(s) + 100) / 100, 100);
  AVISTREAMINFOA info{};
  ASSERT_EQ(AVIStreamInfoA(s, &info, sizeof info), AVIERR_OK);
  EXPECT_EQ(info.fccType, streamtypeVIDEO);
  EXPECT_EQ(info.rcFrame.right - info.rcFrame.left, 32);
  EXPECT_EQ(info.rcFrame.bottom - info.rcFrame.top, 24);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  // The frame reader keeps the stream alive after the caller lets it go.
  EXPECT_EQ(AVIStreamRelease(s), 1u);
  for (int n : {0, 1, 57, 99, 3}) {
    const void* dib = AVIStreamGetFrame(g, n);
    ASSERT_NE(dib, nullptr) << n;
    std::uint8_t b, gr, r;
    t::countingColour(n, b, gr, r);
    EXPECT_TRUE(near(pixelAt(dib, 5, 7), b, gr, r, 0)) << n;
  }
  EXPECT_EQ(AVIStreamGetFrame(g, 100), nullptr);
  EXPECT_EQ(AVIStreamGetFrame(g, -1), nullptr);
  EXPECT_EQ(AVIStreamGetFrameClose(g), AVIERR_OK);
  if (haveProbe()) {
    EXPECT_EQ(probe("nb_read_frames"), "100");
  }
}

// Raw depths and layouts of the file: every frame reads back with its own
// picture, whether the index counts from "movi" or the file start, or is
// missing (the movi list walked, with or without "rec " lists).
TEST_F(AviFiles, RawFramesInEveryLayout) {
  struct Case {
    const char* name;
    int bits;
    int height;
    bool index, fromStart, rec;
  };
  const Case cases[] = {
      {"24 indexed", 24, 10, true, false, false},   {"32 indexed", 32, 10, true, false, false},
      {"8 palette", 8, 10, true, false, false},     {"24 top-down", 24, -10, true, false, false},
      {"24 index from file start", 24, 10, true, true, false},
      {"24 no index", 24, 10, false, false, false}, {"8 no index rec lists", 8, 10, false, false, true},
      {"32 indexed rec lists", 32, 10, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t::AviTestSpec spec;
    spec.width = 13;  // rows need padding
    spec.height = c.height;
    spec.bitCount = c.bits;
    spec.index = c.index;
    spec.indexFromFileStart = c.fromStart;
    spec.recLists = c.rec;
    const int rows = std::abs(c.height);
    const std::size_t row = t::dibRowBytes(13, c.bits);
    if (c.bits == 8)
      for (int i = 0; i < 256; ++i) spec.palette.insert(spec.palette.end(), {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0});
    for (int n = 0; n < 5; ++n) {
      std::vector<std::uint8_t> f(row * rows, 0);
      // The first stored row is marked, so the row order shows.
      for (int x = 0; x < 13; ++x) {
        if (c.bits == 8) {
          f[x] = static_cast<BYTE>(10 * n + 1);
        } else {
          f[x * (c.bits / 8)] = static_cast<BYTE>(10 * n + 1);
          f[x * (c.bits / 8) + 2] = 7;
        }
      }
      spec.frames.push_back(t::AviTestFrame{f, true});
    }
    const std::string path = put(spec);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(s), 5);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    for (int n : {4, 0, 2}) {
      const auto* dib = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(g, n));
      ASSERT_NE(dib, nullptr);
      EXPECT_EQ(dib->biBitCount, c.bits);
      EXPECT_EQ(dib->biHeight, c.height);
      const int marked = c.height > 0 ? rows - 1 : 0;  // the first stored row, from the top
      const Bgr p = pixelAt(dib, 12, marked);
      if (c.bits == 8) {
        EXPECT_TRUE(near(p, BYTE(10 * n + 1), BYTE(254 - 10 * n), BYTE((10 * n + 1) / 2), 0));
      } else {
        EXPECT_TRUE(near(p, BYTE(10 * n + 1), 0, 7, 0));
      }
      // Unmarked rows: palette entry 0 for 8 bits, black otherwise.
      EXPECT_TRUE(near(pixelAt(dib, 12, rows - 1 - marked), 0, c.bits == 8 ? 255 : 0, 0, 0));
    }
    AVIStreamGetFrameClose(g);
    EXPECT_EQ(AVIStreamRelease(s), 0u);
    if (haveProbe() && c.index) {
    EXPECT_EQ(probe("nb_read_frames"), "5");
  }
  }
}

// Compressed frames go through libavcodec: every frame a key frame (MJPEG)
// and key frames every 10 (MPEG-4), read in and out of order.
TEST_F(AviFiles, CompressedFramesDecodeInAnyOrder) {
  struct Case {
    const char codec[5];
    const char* probeName;
  };
  const Case cases[] = {{"MJPG", "mjpeg"}, {"FMP4", "mpeg4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    t::AviTestSpec spec = t::markedAvi(64, 48, 30, 10);
    ASSERT_TRUE(t::encodeCountingAvi(spec, c.codec, 10));
    const std::string path = put(spec);
    if (haveProbe()) {
      EXPECT_EQ(probe("codec_name"), c.probeName);
    }
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIStreamLength(s), 30);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    const auto& bg = t::kMarkBackground;
    for (int n : {0, 1, 2, 17, 5, 29, 28, 10, 11}) {
      const auto* dib = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(g, n));
      ASSERT_NE(dib, nullptr) << n;
      EXPECT_EQ(dib->biBitCount, 24);
      EXPECT_EQ(dib->biWidth, 64);
      EXPECT_EQ(dib->biHeight, 48);
      std::uint8_t b, gr, r;
      t::countingColour(n, b, gr, r);
      EXPECT_TRUE(near(pixelAt(dib, t::markLeft(n, 64) + 8, 16), b, gr, r, 16)) << n;
      EXPECT_TRUE(near(pixelAt(dib, 2, 40), bg[0], bg[1], bg[2], 12)) << n;
      EXPECT_TRUE(near(pixelAt(dib, 60, 4), bg[0], bg[1], bg[2], 12)) << n;
    }
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
  }
}

// What a damaged file may do: fail to open, or give null for the frames it
// lost; never read outside what it holds.
// Pictures larger than the file's header: a stream format declaring more
// than the header's size is refused when the stream opens, and a bitstream
// declaring more than its stream's format gives no pictures; neither makes
// the decoder allocate the larger picture.
TEST_F(AviFiles, PicturesLargerThanTheHeaderSaysAreRefused) {
  t::AviTestSpec spec = t::markedAvi(64, 48, 3, 1);
  ASSERT_TRUE(t::encodeCountingAvi(spec, "MJPG", 1));
  const std::vector<std::uint8_t> good = t::aviBytes(spec);
  const auto at = [&](const char (&tag)[5]) {
    for (std::size_t i = 0; i + 4 <= good.size(); ++i)
      if (std::memcmp(good.data() + i, tag, 4) == 0) return i + 8;  // the chunk's data
    return std::size_t{0};
  };
  const std::size_t avih = at("avih"), strf = at("strf");
  ASSERT_GT(avih, 0u);
  ASSERT_GT(strf, 0u);
  const auto put32 = [](std::vector<std::uint8_t>& b, std::size_t i, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  // The format says 8192 x 4096, the header 64 x 48.
  std::vector<std::uint8_t> large = good;
  put32(large, strf + 4, 8192);
  put32(large, strf + 8, 4096);
  putBytes(large);
  PAVISTREAM s = nullptr;
  EXPECT_EQ(AVIStreamOpenFromFileA(&s, "C:\\clip.avi", streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_BADFORMAT);
  // Header and format say 16 x 16; the pictures are 64 x 48.
  std::vector<std::uint8_t> small = good;
  for (std::size_t i : {avih + 32, strf + 4, strf + 8}) put32(small, i, 16);
  putBytes(small);
  ASSERT_EQ(AVIStreamOpenFromFileA(&s, "C:\\clip.avi", streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  for (LONG n = 0; n < 3; ++n) EXPECT_EQ(AVIStreamGetFrame(g, n), nullptr) << n;
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
}

TEST_F(AviFiles, DamagedFilesFailOrLoseOnlyTheirFrames) {
  PAVISTREAM s = reinterpret_cast<PAVISTREAM>(1);
  EXPECT_EQ(AVIStreamOpenFromFileA(&s, "C:\\none.avi", streamtypeVIDEO, 0, 0, nullptr), AVIERR_FILEOPEN);
  EXPECT_EQ(s, nullptr);

  struct Bad {
    const char* name;
    void (*spoil)(t::AviTestSpec&);
  };
  const Bad bad[] = {
      {"zero rate", [](t::AviTestSpec& s) { s.rate = 0; }},
      {"zero scale", [](t::AviTestSpec& s) { s.scale = 0; }},
      {"absurd width", [](t::AviTestSpec& s) { s.width = 100000; }},
      {"absurd area", [](t::AviTestSpec& s) { s.width = 16000, s.height = 16000; }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    t::AviTestSpec spec = t::countingAvi(8, 8, 3, 10);
    b.spoil(spec);
    const std::string path = put(spec);
    EXPECT_EQ(AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeVIDEO, 0, 0, nullptr), AVIERR_BADFORMAT);
  }
  {
    const std::string path = put(t::countingAvi(8, 8, 3, 10));
    EXPECT_EQ(AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeVIDEO, 1, 0, nullptr), AVIERR_NODATA);
    EXPECT_EQ(AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeAUDIO, 0, 0, nullptr), AVIERR_NODATA);
    putBytes({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_EQ(AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeVIDEO, 0, 0, nullptr), AVIERR_BADFORMAT);
  }

  // Every cut of a small clip, with and without its index: what opens has
  // the whole frames it kept and null for the rest.
  for (bool index : {true, false}) {
    t::AviTestSpec spec = t::countingAvi(8, 4, 4, 10);
    spec.index = index;
    const std::vector<std::uint8_t> whole = t::aviBytes(spec);
    for (std::size_t cut = 0; cut < whole.size(); cut += 3) {
      SCOPED_TRACE(std::to_string(cut) + (index ? " indexed" : ""));
      putBytes(std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
      if (AVIStreamOpenFromFileA(&s, "C:\\clip.avi", streamtypeVIDEO, 0, 0, nullptr) != AVIERR_OK) continue;
      PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
      ASSERT_NE(g, nullptr);
      for (int n = 0; n < AVIStreamLength(s); ++n) {
        if (const void* dib = AVIStreamGetFrame(g, n)) {
          std::uint8_t b, gr, r;
          t::countingColour(n, b, gr, r);
          EXPECT_TRUE(near(pixelAt(dib, 7, 3), b, gr, r, 0));
        }
      }
      AVIStreamGetFrameClose(g);
      AVIStreamRelease(s);
    }
  }
}

TEST_F(AviFiles, BadEntriesReadAsNullAndEmptyChunksRepeat) {
  t::AviTestSpec spec = t::countingAvi(64, 48, 6, 10);
  ASSERT_TRUE(t::encodeCountingAvi(spec, "MJPG", 1));
  spec.frames[2].data.assign(300, 0xA5);  // no JPEG at all
  spec.frames[4].data.clear();            // a dropped frame: the one before it again
  std::vector<std::uint8_t> bytes = t::aviBytes(spec);
  // The last index entry points far past the end of the file.
  const std::size_t last = bytes.size() - 16;
  bytes[last + 8] = 0xF0, bytes[last + 9] = 0xFF, bytes[last + 10] = 0xFF, bytes[last + 11] = 0x0F;
  putBytes(bytes);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileA(&s, "C:\\clip.avi", streamtypeVIDEO, 0, 0, nullptr), AVIERR_OK);
  ASSERT_EQ(AVIStreamLength(s), 6);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(AVIStreamGetFrame(g, 2), nullptr);
  EXPECT_EQ(AVIStreamGetFrame(g, 5), nullptr);
  for (auto [n, shown] : {std::pair{3, 3}, {4, 3}, {1, 1}, {0, 0}}) {
    const void* dib = AVIStreamGetFrame(g, n);
    ASSERT_NE(dib, nullptr) << n;
    std::uint8_t b, gr, r;
    t::countingColour(shown, b, gr, r);
    EXPECT_TRUE(near(pixelAt(dib, 10, 10), b, gr, r, 12)) << n;
  }
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
}

}  // namespace

namespace {

// Audio chunks hold many fixed-size samples: the stream counts samples.
TEST(AviStreams, FixedSizeSamplesAreCountedOneByOne) {
  auto* s = new vistrel::vfw::ReadStream;
  s->stream.valid = true;
  s->stream.header.type = streamtypeAUDIO;
  s->stream.header.sampleSize = 4;
  s->stream.header.rate = 8000;
  s->stream.header.scale = 1;
  for (std::uint32_t size : {400u, 400u, 200u}) s->stream.samples.push_back(vistrel::vfw::AviSample{0, size, true});
  EXPECT_EQ(AVIStreamLength(s), 250);
  EXPECT_EQ(AVIStreamSampleToTime(s, 250), 31);
  EXPECT_EQ(AVIStreamGetFrameOpen(s, nullptr), nullptr);  // not video
  s->stream.header.type = streamtypeVIDEO;                // video counts its chunks
  EXPECT_EQ(AVIStreamLength(s), 3);
  EXPECT_EQ(AVIStreamRelease(s), 0u);
}

}  // namespace

namespace {

// Times of a header's extreme rate and scale saturate instead of overflowing.
TEST(AviStreams, SampleTimesOfExtremeHeadersSaturate) {
  auto* s = new vistrel::vfw::ReadStream;
  s->stream.valid = true;
  s->stream.header.type = streamtypeVIDEO;
  s->stream.header.rate = 1;
  s->stream.header.scale = 0xFFFFFFFFu;
  EXPECT_EQ(AVIStreamSampleToTime(s, 0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_EQ(AVIStreamSampleToTime(s, -0x7FFFFFFF), -0x7FFFFFFF - 1);
  EXPECT_EQ(AVIStreamSampleToTime(s, 0), 0);
  EXPECT_EQ(AVIStreamRelease(s), 0u);
}

}  // namespace

}  // namespace avi_read_test
