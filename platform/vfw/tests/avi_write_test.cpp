#include <gtest/gtest.h>

#include <vfw.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "avi_riff.h"
#include "avi_writer.h"
#include "le_fields.h"
#include "shell_output.h"
#include "test_home.h"
#include "win32/paths.h"

namespace avi_write_test {

namespace t = vistrel::test;
namespace v = vistrel::vfw;

namespace {

std::string run(const std::string& cmd) {
  std::string out = vistrel::test::shellOutput(cmd);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string host(const std::string& windows) {
  std::string h;
  EXPECT_TRUE(vistrel::win32::toHostPath(windows, h));
  return h;
}

std::vector<std::uint8_t> fileBytes(const std::string& hostPath) {
  std::vector<std::uint8_t> out;
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return out;
}

bool exists(const std::string& hostPath) {
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

std::uint32_t fcc(const char* s) { return v::fourcc(s[0], s[1], s[2], s[3]); }

BITMAPINFOHEADER frameHeader(int w, int h) {
  BITMAPINFOHEADER b{};
  b.biSize = 40;
  b.biWidth = w;
  b.biHeight = h;
  b.biPlanes = 1;
  b.biBitCount = 24;
  b.biCompression = BI_RGB;
  b.biSizeImage = static_cast<DWORD>(w * h * 3);
  return b;
}

WAVEFORMATEX pcmMono16(DWORD rate) {
  return WAVEFORMATEX{1, 1, rate, rate * 2, 2, 16, 0};
}

// Bottom-up packed rows: the top half in one colour, the bottom in another,
// and a 4 x 4 grey block moving one pixel a frame along the bottom half.
std::vector<std::uint8_t> picture(int w, int h, int n) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y) {
    const bool top = y >= h / 2;  // rows stored bottom first
    for (int x = 0; x < w; ++x) {
      std::uint8_t* q = &p[static_cast<std::size_t>((y * w + x) * 3)];
      const bool block = y >= 4 && y < 8 && x >= n % (w - 4) && x < n % (w - 4) + 4;
      q[0] = static_cast<std::uint8_t>(block ? 128 : top ? 200 : 40);
      q[1] = static_cast<std::uint8_t>(block ? 128 : top ? 60 : 120);
      q[2] = static_cast<std::uint8_t>(block ? 128 : top ? 30 : 220);
    }
  }
  return p;
}

// An export as the program makes it: 30 fps video through the compressor
// `handler` and, with `audioRate`, a mono 16-bit PCM stream in the same file.
struct Export {
  PAVIFILE file = nullptr;
  PAVISTREAM video = nullptr, compressed = nullptr, audio = nullptr;
  int w, h;

  Export(const std::string& name, DWORD handler, int width, int height, DWORD audioRate = 0) : w(width), h(height) {
    EXPECT_EQ(AVIFileOpen(&file, name.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    BITMAPINFOHEADER b = frameHeader(w, h);
    AVISTREAMINFO si{};
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = 30;
    si.dwSuggestedBufferSize = b.biSizeImage;
    si.rcFrame = RECT{0, 0, w, h};
    EXPECT_EQ(AVIFileCreateStream(file, &video, &si), AVIERR_OK);
    AVICOMPRESSOPTIONS o{};
    o.fccHandler = handler;
    o.dwKeyFrameEvery = 30;
    o.dwQuality = 8000;
    o.dwBytesPerSecond = 588800;
    o.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE;
    EXPECT_EQ(AVIMakeCompressedStream(&compressed, video, &o, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIStreamSetFormat(compressed, 0, &b, 40), AVIERR_OK);
    if (audioRate) {
      AVISTREAMINFO ai{};
      ai.fccType = streamtypeAUDIO;
      ai.dwScale = 2;
      ai.dwRate = audioRate * 2;
      ai.dwSampleSize = 2;
      EXPECT_EQ(AVIFileCreateStream(file, &audio, &ai), AVIERR_OK);
      WAVEFORMATEX wf = pcmMono16(audioRate);
      EXPECT_EQ(AVIStreamSetFormat(audio, 0, &wf, 18), AVIERR_OK);
    }
  }
  HRESULT frame(int n, LONG* bytes = nullptr) {
    auto p = picture(w, h, n);
    return AVIStreamWrite(compressed, n, 1, p.data(), static_cast<LONG>(p.size()), AVIIF_KEYFRAME, nullptr, bytes);
  }
  HRESULT sound(const std::vector<std::int16_t>& s) {
    return AVIStreamWrite(audio, 0, static_cast<LONG>(s.size()), const_cast<std::int16_t*>(s.data()),
                          static_cast<LONG>(s.size() * 2), 0, nullptr, nullptr);
  }
  void close() {
    AVIStreamRelease(compressed);
    AVIStreamRelease(video);
    if (audio) AVIStreamRelease(audio);
    AVIFileRelease(file);
    file = nullptr;
  }
  ~Export() {
    if (file) close();
  }
};

class AviWrite : public ::testing::Test {
 protected:
  static bool haveTools() {
    static const bool have = std::system("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") == 0;
    return have;
  }
  std::string probe(const std::string& file, const char* select, const char* entries) {
    return run(std::string("ffprobe -v error -select_streams ") + select + " -count_frames -show_entries stream=" +
               entries + " -of csv=p=0 '" + file + "'");
  }
  std::string decodeErrors(const std::string& file) {
    return run("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>&1");
  }
  v::AviContents contents(const std::string& hostPath) {
    auto src = v::openFileSource(hostPath == "" ? "" : hostPath.c_str(), FILE_SHARE_READ);
    v::AviContents c;
    std::string why;
    EXPECT_TRUE(src && v::readAvi(*src, c, why)) << why;
    return c;
  }
  t::TempHome home_;
};

TEST_F(AviWrite, UncompressedFileHasTheDocumentedLayout) {
  const int w = 4, h = 2;
  {
    Export e("C:\\raw.avi", mmioFOURCC('D', 'I', 'B', ' '), w, h);
    ASSERT_EQ(e.frame(0), AVIERR_OK);
    LONG bytes = 0;
    ASSERT_EQ(e.frame(1, &bytes), AVIERR_OK);
    EXPECT_EQ(bytes, w * h * 3);
  }
  const auto f = fileBytes(host("C:\\raw.avi"));
  const std::size_t frame = w * h * 3;  // 24
  // RIFF(12) LIST hdrl(12) avih(8+56) LIST strl(12) strh(8+56) strf(8+40)
  // LIST movi(12) 2 x (8+24) idx1(8+2x16)
  const std::size_t hdrl = 4 + 64 + 12 + 64 + 48, movi = 4 + 2 * (8 + frame);
  ASSERT_EQ(f.size(), 12 + 8 + hdrl + 8 + movi + 8 + 32);
  auto at32 = [&](std::size_t o) { return le_get32(&f[o]); };
  auto tag = [&](std::size_t o) { return std::string(reinterpret_cast<const char*>(&f[o]), 4); };
  EXPECT_EQ(tag(0), "RIFF");
  EXPECT_EQ(at32(4), f.size() - 8);
  EXPECT_EQ(tag(8), "AVI ");
  EXPECT_EQ(tag(12), "LIST");
  EXPECT_EQ(at32(16), hdrl);
  EXPECT_EQ(tag(20), "hdrl");
  EXPECT_EQ(tag(24), "avih");
  EXPECT_EQ(at32(28), 56u);
  EXPECT_EQ(at32(32), 33333u);  // microseconds a frame
  EXPECT_EQ(at32(44) & 0x10, 0x10u);  // AVIF_HASINDEX
  EXPECT_EQ(at32(48), 2u);            // frames
  EXPECT_EQ(at32(56), 1u);            // streams
  EXPECT_EQ(at32(64), 4u);
  EXPECT_EQ(at32(68), 2u);
  EXPECT_EQ(tag(88), "LIST");
  EXPECT_EQ(tag(96), "strl");
  EXPECT_EQ(tag(100), "strh");
  EXPECT_EQ(tag(108), "vids");
  EXPECT_EQ(at32(108 + 20), 1u);   // scale
  EXPECT_EQ(at32(108 + 24), 30u);  // rate
  EXPECT_EQ(at32(108 + 32), 2u);   // length
  EXPECT_EQ(tag(164), "strf");
  EXPECT_EQ(at32(168), 40u);
  EXPECT_EQ(static_cast<LONG>(at32(172 + 4)), w);
  EXPECT_EQ(le_get16(&f[172 + 14]), 24);
  const std::size_t moviAt = 212;
  EXPECT_EQ(tag(moviAt), "LIST");
  EXPECT_EQ(at32(moviAt + 4), movi);
  EXPECT_EQ(tag(moviAt + 8), "movi");
  EXPECT_EQ(tag(moviAt + 12), "00db");
  EXPECT_EQ(at32(moviAt + 16), frame);
  const auto p0 = picture(w, h, 0);
  EXPECT_EQ(std::memcmp(&f[moviAt + 20], p0.data(), frame), 0);
  const std::size_t idx = moviAt + 8 + movi;
  EXPECT_EQ(tag(idx), "idx1");
  EXPECT_EQ(at32(idx + 4), 32u);
  EXPECT_EQ(tag(idx + 8), "00db");
  EXPECT_EQ(at32(idx + 12), AVIIF_KEYFRAME);
  EXPECT_EQ(at32(idx + 16), 4u);  // from the "movi" tag
  EXPECT_EQ(at32(idx + 20), frame);
  EXPECT_EQ(at32(idx + 24 + 8), 4u + 8 + frame);

  // Our reader gives the pictures back.
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFile(&s, "C:\\raw.avi", streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, nullptr), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(s), 2);
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  ASSERT_TRUE(g);
  const auto* dib = static_cast<const BYTE*>(AVIStreamGetFrame(g, 1));
  ASSERT_TRUE(dib);
  const auto p1 = picture(w, h, 1);
  EXPECT_EQ(std::memcmp(dib + 40, p1.data(), frame), 0);  // rows of 12 bytes need no padding
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
}

TEST_F(AviWrite, EveryCompressorWritesAFileOthersAndWeRead) {
  if (!haveTools()) GTEST_SKIP() << "no ffprobe";
  struct Case {
    const char* handler;
    const char* codec;
    bool deltas;  // the encoder makes delta frames
  };
  const Case cases[] = {{"cvid", "cinepak", true}, {"CRAM", "msvideo1", true}, {"MJPG", "mjpeg", false},
                        {"FMP4", "mpeg4", true},   {"H264", "h264", true},     {"DIB ", "rawvideo", false}};
  const int frames = 45, w = 64, h = 48;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    HIC ic = ICOpen(ICTYPE_VIDEO, fcc(c.handler), ICMODE_QUERY);
    ASSERT_TRUE(ic) << "compressor missing";
    ICClose(ic);
    const std::string name = std::string("C:\\out_") + c.codec + ".avi";
    {
      Export e(name, fcc(c.handler), w, h, 8000);
      std::vector<std::int16_t> second(8000);
      for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::int16_t>((i % 40) * 500 - 10000);
      for (int n = 0; n < frames; ++n) {
        ASSERT_EQ(e.frame(n), AVIERR_OK);
        if (n % 30 == 0) {
          ASSERT_EQ(e.sound(second), AVIERR_OK);
        }
      }
    }
    const std::string file = host(name);
    EXPECT_EQ(probe(file, "v:0", "codec_name,r_frame_rate,nb_read_frames"),
              std::string(c.codec) + ",30/1," + std::to_string(frames));
    EXPECT_EQ(probe(file, "a:0", "codec_name,sample_rate,channels"), "pcm_s16le,8000,1");
    EXPECT_EQ(decodeErrors(file), "");

    const v::AviContents got = contents(file);
    ASSERT_EQ(got.streams.size(), 2u);
    const auto& samples = got.streams[0].samples;
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(frames));
    EXPECT_TRUE(samples[0].key);
    EXPECT_TRUE(samples[30].key);  // a key frame every 30
    if (c.deltas) {
      for (int n : {1, 29, 31}) EXPECT_FALSE(samples[n].key) << n;
    }

    // Our reading half decodes it: the top half keeps its colour.
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, name.c_str(), streamtypeVIDEO, 0, 0, nullptr), AVIERR_OK);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_TRUE(g);
    const auto* dib = static_cast<const BYTE*>(AVIStreamGetFrame(g, 40));
    ASSERT_TRUE(dib);
    const auto* bih = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    const BYTE* topRow = dib + 40 + static_cast<std::size_t>(bih->biHeight - 4) * ((w * 3 + 3) & ~3) + 30;
    const auto expect = picture(w, h, 40);
    const BYTE* want = &expect[static_cast<std::size_t>(((h - 4) * w + 10) * 3)];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(topRow[k], want[k], 24) << "component " << k;
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
  }
}

// A WAV side file made the way the export makes it, through mmio: "fmt "
// with an 18-byte format, then "data".
void writeWav(const char* name, DWORD rate, const std::vector<std::int16_t>& s) {
  HMMIO m = mmioOpen(name, nullptr, MMIO_ALLOCBUF | MMIO_CREATE | MMIO_EXCLUSIVE | MMIO_WRITE);
  ASSERT_TRUE(m);
  MMCKINFO riff{}, chunk{};
  riff.fccType = fcc("WAVE");
  ASSERT_EQ(mmioCreateChunk(m, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  chunk.ckid = fcc("fmt ");
  chunk.cksize = 18;
  ASSERT_EQ(mmioCreateChunk(m, &chunk, 0), MMSYSERR_NOERROR);
  const WAVEFORMATEX wf = pcmMono16(rate);
  mmioWrite(m, reinterpret_cast<const char*>(&wf), 18);
  mmioAscend(m, &chunk, 0);
  chunk = MMCKINFO{};
  chunk.ckid = fcc("data");
  ASSERT_EQ(mmioCreateChunk(m, &chunk, 0), MMSYSERR_NOERROR);
  mmioWrite(m, reinterpret_cast<const char*>(s.data()), static_cast<LONG>(s.size() * 2));
  mmioAscend(m, &chunk, 0);
  mmioAscend(m, &riff, 0);
  mmioClose(m, 0);
}

std::vector<int> g_progress;
int g_stopAt = 1000;
BOOL recordProgress(int percent) {
  g_progress.push_back(percent);
  return percent >= g_stopAt;
}

class AviSave : public AviWrite {
 protected:
  void SetUp() override {
    {
      Export e("C:\\clip_.avi", fcc("MJPG"), 32, 32);
      for (int n = 0; n < kFrames; ++n) ASSERT_EQ(e.frame(n), AVIERR_OK);
    }
    samples_.resize(16000);
    for (std::size_t i = 0; i < samples_.size(); ++i) samples_[i] = static_cast<std::int16_t>(i * 7);
    writeWav("C:\\clip.wav", 16000, samples_);
    ASSERT_EQ(AVIFileOpen(&files_[0], "C:\\clip_.avi", 0, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileOpen(&files_[1], "C:\\clip.wav", 0, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(files_[0], &streams_[0], 0, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(files_[1], &streams_[1], 0, 0), AVIERR_OK);
    PAVISTREAM none = nullptr;
    EXPECT_EQ(AVIFileGetStream(files_[1], &none, 0, 1), AVIERR_NODATA);
    g_progress.clear();
    g_stopAt = 1000;
  }
  void TearDown() override {
    for (auto s : streams_) AVIStreamRelease(s);
    for (auto f : files_) AVIFileRelease(f);
  }
  HRESULT save(const char16_t* name) {
    AVICOMPRESSOPTIONS video{}, audio{};
    video.fccType = streamtypeVIDEO;
    video.dwFlags = 0x0E;
    video.dwQuality = static_cast<DWORD>(-1);
    video.dwKeyFrameEvery = static_cast<DWORD>(-1);
    video.dwInterleaveEvery = 1;
    audio.fccType = streamtypeAUDIO;
    audio.dwFlags = AVICOMPRESSF_VALID;
    audio.dwInterleaveEvery = 1;
    LPAVICOMPRESSOPTIONS options[2] = {&video, &audio};
    return AVISaveVW(reinterpret_cast<LPCWSTR>(name), nullptr, recordProgress, 2, streams_, options);
  }
  static constexpr int kFrames = 30;
  PAVIFILE files_[2] = {};
  PAVISTREAM streams_[2] = {};
  std::vector<std::int16_t> samples_;
};

TEST_F(AviSave, WavStreamReadsAsAudio) {
  AVISTREAMINFO i{};
  ASSERT_EQ(AVIStreamInfo(streams_[1], &i, sizeof i), AVIERR_OK);
  EXPECT_EQ(i.fccType, streamtypeAUDIO);
  EXPECT_EQ(i.dwSampleSize, 2u);
  EXPECT_EQ(AVIStreamLength(streams_[1]), 16000);
  LONG size = 0;
  ASSERT_EQ(AVIStreamReadFormat(streams_[1], 0, nullptr, &size), AVIERR_OK);
  EXPECT_EQ(size, 18);
  WAVEFORMATEX wf{};
  ASSERT_EQ(AVIStreamReadFormat(streams_[1], 0, &wf, &size), AVIERR_OK);
  EXPECT_EQ(wf.nSamplesPerSec, 16000u);
  EXPECT_EQ(wf.wBitsPerSample, 16);
}

TEST_F(AviSave, InterleavesPerFrameAndReportsProgress) {
  ASSERT_EQ(save(u"C:\\clip.avi"), AVIERR_OK);
  const std::string out = host("C:\\clip.avi");
  const v::AviContents c = contents(out);
  ASSERT_EQ(c.streams.size(), 2u);
  EXPECT_EQ(c.streams[0].samples.size(), static_cast<std::size_t>(kFrames));
  // Each frame is followed by the audio up to the next frame: 16000 / 30
  // samples of two bytes, rounded up to the frame's end.
  std::uint64_t audioBytes = 0;
  for (int n = 0; n < kFrames; ++n) {
    const auto& frame = c.streams[0].samples[n];
    const auto& sound = c.streams[1].samples[n];
    EXPECT_LT(frame.offset, sound.offset);
    if (n + 1 < kFrames) {
      EXPECT_LT(sound.offset, c.streams[0].samples[n + 1].offset);
    }
    audioBytes += sound.size;
    const std::uint64_t due = ((n + 1) * 16000 + 29) / 30;
    EXPECT_EQ(audioBytes, std::min<std::uint64_t>(due, 16000) * 2) << n;
  }
  EXPECT_EQ(c.streams[1].samples.size(), static_cast<std::size_t>(kFrames));
  // The audio bytes are those of the WAV file.
  auto src = v::openFileSource(out.c_str(), FILE_SHARE_READ);
  std::vector<std::int16_t> back;
  for (const auto& s : c.streams[1].samples) {
    std::vector<std::int16_t> part(s.size / 2);
    ASSERT_TRUE(src->read(s.offset, part.data(), s.size));
    back.insert(back.end(), part.begin(), part.end());
  }
  EXPECT_EQ(back, samples_);
  ASSERT_FALSE(g_progress.empty());
  EXPECT_EQ(g_progress.front(), 0);
  EXPECT_EQ(g_progress.back(), 100);
  for (std::size_t i = 1; i < g_progress.size(); ++i) EXPECT_GT(g_progress[i], g_progress[i - 1]);
  if (haveTools()) {
    EXPECT_EQ(probe(out, "v:0", "codec_name,r_frame_rate,nb_read_frames"), "mjpeg,30/1,30");
    EXPECT_EQ(probe(out, "a:0", "codec_name,sample_rate,channels"), "pcm_s16le,16000,1");
    EXPECT_EQ(decodeErrors(out), "");
  }
}

TEST_F(AviSave, StoppedOrRefusedSaveLeavesNoFile) {
  for (int stop : {0, 50}) {
    g_progress.clear();
    g_stopAt = stop;
    EXPECT_EQ(save(u"C:\\clip.avi"), AVIERR_USERABORT);
    EXPECT_EQ(g_progress.back(), stop);
    EXPECT_FALSE(exists(host("C:\\clip.avi")));
  }
  // A compressor named for the copy is not ours to run.
  g_stopAt = 1000;
  AVICOMPRESSOPTIONS recompress{};
  recompress.fccHandler = fcc("cvid");
  LPAVICOMPRESSOPTIONS options[2] = {&recompress, nullptr};
  EXPECT_EQ(AVISaveVW(reinterpret_cast<LPCWSTR>(u"C:\\clip.avi"), nullptr, recordProgress, 2, streams_, options),
            AVIERR_UNSUPPORTED);
  EXPECT_FALSE(exists(host("C:\\clip.avi")));
}

TEST_F(AviWrite, FileStaysUnderItsSizeLimit) {
  // 48 x 32 x 3 = 4608-byte frames; room for about five with the headers.
  v::testing::setFileSizeLimit(26000);
  int written = 0;
  {
    Export e("C:\\big.avi", mmioFOURCC('D', 'I', 'B', ' '), 48, 32);
    for (int n = 0; n < 10; ++n) {
      const HRESULT hr = e.frame(n);
      if (hr != AVIERR_OK) {
        EXPECT_EQ(hr, AVIERR_FILEWRITE);
        break;
      }
      ++written;
    }
  }
  v::testing::setFileSizeLimit(0x7FFFFFFF);
  EXPECT_GT(written, 2);
  EXPECT_LT(written, 10);
  const auto bytes = fileBytes(host("C:\\big.avi"));
  EXPECT_LE(bytes.size(), 26000u);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFile(&s, "C:\\big.avi", streamtypeVIDEO, 0, 0, nullptr), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(s), written);
  AVIStreamRelease(s);
}

TEST_F(AviWrite, BadCallsAreRefused) {
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, "C:\\bad.avi", OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  AVISTREAMINFO si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 1;
  PAVISTREAM video = nullptr, compressed = nullptr, late = nullptr;
  EXPECT_EQ(AVIFileCreateStream(file, &video, &si), AVIERR_BADFORMAT);  // no rate
  si.dwRate = 30;
  ASSERT_EQ(AVIFileCreateStream(file, &video, &si), AVIERR_OK);
  AVICOMPRESSOPTIONS o{};
  o.fccHandler = fcc("ZZZZ");
  EXPECT_EQ(AVIMakeCompressedStream(&compressed, video, &o, nullptr), AVIERR_NOCOMPRESSOR);
  o.fccHandler = fcc("MJPG");
  ASSERT_EQ(AVIMakeCompressedStream(&compressed, video, &o, nullptr), AVIERR_OK);
  BITMAPINFOHEADER b = frameHeader(16, 16);
  b.biBitCount = 16;
  EXPECT_EQ(AVIStreamSetFormat(compressed, 0, &b, 40), AVIERR_BADFORMAT);
  b.biBitCount = 24;
  std::vector<std::uint8_t> pixels(16 * 16 * 3);
  EXPECT_EQ(AVIStreamWrite(compressed, 0, 1, pixels.data(), 768, 0, nullptr, nullptr), AVIERR_BADFORMAT);
  ASSERT_EQ(AVIStreamSetFormat(compressed, 0, &b, 40), AVIERR_OK);
  EXPECT_EQ(AVIStreamWrite(compressed, 0, 1, pixels.data(), 100, 0, nullptr, nullptr), AVIERR_BADSIZE);
  EXPECT_EQ(AVIStreamWrite(compressed, 0, 1, pixels.data(), -768, 0, nullptr, nullptr), AVIERR_BADPARAM);
  ASSERT_EQ(AVIStreamWrite(compressed, 0, 1, pixels.data(), 768, 0, nullptr, nullptr), AVIERR_OK);
  // Streams and formats are fixed once the first sample is in.
  EXPECT_EQ(AVIFileCreateStream(file, &late, &si), AVIERR_UNSUPPORTED);
  EXPECT_EQ(AVIStreamSetFormat(video, 0, &b, 40), AVIERR_UNSUPPORTED);
  AVIStreamRelease(compressed);
  AVIStreamRelease(video);
  AVIFileRelease(file);

  // Files to read: not AVI nor WAV, missing; a read file takes no stream.
  t::writeAviFile(host("C:\\bad.avi"), t::countingAvi(8, 8, 2, 10));
  std::FILE* f = std::fopen(host("C:\\junk.avi").c_str(), "wb");
  std::fputs("RIFF....WAVEjunk", f);
  std::fclose(f);
  EXPECT_EQ(AVIFileOpen(&file, "C:\\junk.avi", 0, nullptr), AVIERR_BADFORMAT);
  EXPECT_EQ(AVIFileOpen(&file, "C:\\missing.avi", 0, nullptr), AVIERR_FILEOPEN);
  ASSERT_EQ(AVIFileOpen(&file, "C:\\bad.avi", 0, nullptr), AVIERR_OK);
  EXPECT_EQ(AVIFileCreateStream(file, &late, &si), AVIERR_READONLY);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &s, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_EQ(AVIStreamWrite(s, 0, 1, pixels.data(), 10, 0, nullptr, nullptr), AVIERR_READONLY);
  EXPECT_EQ(AVIFileGetStream(file, &late, streamtypeAUDIO, 0), AVIERR_NODATA);
  AVIStreamRelease(s);
  AVIFileRelease(file);
}

std::string narrow(const WCHAR* w) {
  std::string s;
  for (; *w; ++w) s += static_cast<char>(*w);
  return s;
}

TEST(Compressors, TableListsTheEncodersInOrder) {
  std::vector<std::string> handlers;
  ICINFO info{};
  for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) {
    char code[5] = {};
    std::memcpy(code, &info.fccHandler, 4);
    handlers.push_back(code);
    EXPECT_EQ(info.dwSize, sizeof(ICINFO));
    HIC ic = ICOpen(info.fccType, info.fccHandler, ICMODE_QUERY);
    ASSERT_TRUE(ic) << code;
    ICINFO got{};
    EXPECT_EQ(ICGetInfo(ic, &got, sizeof got), static_cast<LRESULT>(sizeof got));
    EXPECT_EQ(got.fccHandler, info.fccHandler);
    EXPECT_FALSE(narrow(got.szDescription).empty());
    EXPECT_EQ(ICClose(ic), ICERR_OK);
  }
  EXPECT_EQ(handlers, (std::vector<std::string>{"cvid", "CRAM", "MJPG", "FMP4", "H264", "DIB "}));
  EXPECT_FALSE(ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), 0, &info));
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, fcc("CVID"), ICMODE_QUERY) != nullptr, true);  // any letter case
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, fcc("ZZZZ"), ICMODE_QUERY), nullptr);
  EXPECT_EQ(ICGetInfo(nullptr, &info, sizeof info), 0);
  EXPECT_EQ(VideoForWindowsVersion() >> 16, 0x010Au);
}

TEST(Compressors, ReplacedTableIsWhatTheCallsGive) {
  const v::testing::CompressorRecord records[] = {
      {ICTYPE_VIDEO, fcc("aaaa"), "A", "First", "a.dll", VIDCF_TEMPORAL, true},
      {ICTYPE_VIDEO, fcc("bbbb"), "B", "Closed one", "b.dll", 0, false},
      {ICTYPE_VIDEO, 0, "", "", "", 0, true},
  };
  v::testing::setCompressorTable(records, 3);
  ICINFO info{};
  ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 0, &info));
  EXPECT_EQ(info.dwFlags, VIDCF_TEMPORAL);
  EXPECT_EQ(narrow(info.szDriver), "a.dll");
  ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 2, &info));
  EXPECT_EQ(info.fccHandler, 0u);
  EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 3, &info));
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, fcc("bbbb"), ICMODE_QUERY), nullptr);
  HIC a = ICOpen(ICTYPE_VIDEO, fcc("AAAA"), ICMODE_QUERY);
  ASSERT_TRUE(a);
  ICINFO part{};
  EXPECT_EQ(ICGetInfo(a, &part, 24), 24);  // only the numbers
  EXPECT_EQ(part.szName[0], 0);
  ICClose(a);
  v::testing::restoreCompressorTable();
  ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 0, &info));
  EXPECT_EQ(info.fccHandler, fcc("cvid"));
}

}  // namespace

// Cinepak pictures as our reading half decodes them, every one of them (key
// and delta, over several strips): near their source, at sides of 4 x 4
// blocks and at sides that end inside a block.
TEST_F(AviWrite, CinepakPicturesDecodeNearTheirSource) {
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{176, 144}, Size{704, 576}, Size{70, 50}}) {
    const int w = size.w, h = size.h, frames = 34;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // A gradient with grain and a bright square moving over it, bottom row first.
    auto source = [&](int n) {
      std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * 3);
      std::uint32_t seed = 12345u + static_cast<std::uint32_t>(n);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          seed = seed * 1103515245u + 12345u;
          const int grain = static_cast<int>((seed >> 16) % 9) - 4;
          const bool square = x >= (n * 3) % (w - 16) && x < (n * 3) % (w - 16) + 16 && y >= h / 3 && y < h / 3 + 16;
          std::uint8_t* q = &p[(static_cast<std::size_t>(y) * w + x) * 3];
          for (int k = 0; k < 3; ++k)
            q[k] = static_cast<std::uint8_t>(
                std::clamp(square ? 235 : 40 + (x * 120 / w) + k * 30 + (y * 60 / h) + grain, 0, 255));
        }
      return p;
    };
    {
      Export e("C:\\cinepak.avi", fcc("cvid"), w, h);
      for (int n = 0; n < frames; ++n) {
        auto p = source(n);
        ASSERT_EQ(AVIStreamWrite(e.compressed, n, 1, p.data(), static_cast<LONG>(p.size()), AVIIF_KEYFRAME, nullptr,
                                 nullptr),
                  AVIERR_OK);
      }
    }
    if (haveTools()) {
      EXPECT_EQ(decodeErrors(host("C:\\cinepak.avi")), "");
    }
    const v::AviContents got = contents(host("C:\\cinepak.avi"));
    ASSERT_EQ(got.streams.size(), 1u);
    ASSERT_EQ(got.streams[0].samples.size(), static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) EXPECT_EQ(got.streams[0].samples[n].key, n % 30 == 0) << n;
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, "C:\\cinepak.avi", streamtypeVIDEO, 0, 0, nullptr), AVIERR_OK);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_TRUE(g);
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    for (int n = 0; n < frames; ++n) {
      const auto* dib = static_cast<const BYTE*>(AVIStreamGetFrame(g, n));
      ASSERT_TRUE(dib) << n;
      const auto* bih = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
      ASSERT_EQ(bih->biBitCount, 24);
      const auto want = source(n);
      double sse = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
          const double d = dib[bih->biSize + stride * y + x] - want[static_cast<std::size_t>(y) * w * 3 + x];
          sse += d * d;
        }
      const double psnr = 10 * std::log10(255.0 * 255.0 * w * h * 3 / std::max(sse, 1.0));
      EXPECT_GT(psnr, 30) << "picture " << n;
    }
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
  }
}

}  // namespace avi_write_test
