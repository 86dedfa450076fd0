/*
 * Writes small WAV files through the mmio calls and checks the bytes that reach the host disk, so
 * the chunk layout is judged without any mmio reading. writeWav runs the calls in a fixed order:
 * open, create RIFF, write and ascend the format chunk, write and ascend the data chunk, ascend
 * RIFF, close. readHost then loads the finished file by its host path, and the small decoders pick
 * fields out at fixed offsets. The last test covers failed opens and null handles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mmsystem.h"
#include "test_home.h"
#include "win32/paths.h"

namespace mmio_test {

namespace {

// A file that cannot be opened gives an empty vector, so callers assert the size before they
// index. EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::vector<unsigned char> readHost(const char* windowsPath) {
  std::string host;
  EXPECT_TRUE(vistrel::win32::toHostPath(windowsPath, host));
  std::ifstream in(host, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian: bytes 80 3E 00 00 give 0x3E80 = 16000. The top byte is widened before its shift
// so that it cannot overflow a signed int. Nothing is bounds-checked; at + 3 must lie inside b.
DWORD u32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}
WORD u16(const std::vector<unsigned char>& b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }
std::string tag(const std::vector<unsigned char>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Writes a mono PCM WAV file the way the export's side writer does.
void writeWav(const char* name, DWORD rate, WORD bits, const std::vector<std::vector<char>>& blocks) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = bits;
  HMMIO h = mmioOpen(name, nullptr, MMIO_ALLOCBUF | MMIO_CREATE | MMIO_EXCLUSIVE | MMIO_WRITE);
  // A failed ASSERT ends only this helper. The calling test still goes on to read the file.
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{}, chunk{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  // cbSize is 0 here, so the chunk is 18 bytes: 16 of PCM format plus the cbSize word itself.
  chunk.cksize = 18 + f.cbSize;
  ASSERT_EQ(mmioCreateChunk(h, &chunk, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(&f), 18), 18);
  ASSERT_EQ(mmioAscend(h, &chunk, 0), MMSYSERR_NOERROR);
  // Clearing also resets cksize to 0. The data length is not declared up front, so the ascend has
  // to fill it in.
  chunk = {};
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioCreateChunk(h, &chunk, 0), MMSYSERR_NOERROR);
  for (const auto& b : blocks) ASSERT_EQ(mmioWrite(h, b.data(), static_cast<LONG>(b.size())), static_cast<LONG>(b.size()));
  ASSERT_EQ(mmioAscend(h, &chunk, 0), MMSYSERR_NOERROR);
  // The outer chunk is closed last because its size covers the data chunk and any pad byte.
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

TEST(Mmio, EmptyWavSideFileIsTheFortySixByteHeader) {
  vistrel::test::TempHome home;
  writeWav("C:\\side.wav", 16000, 16, {});
  auto b = readHost("C:\\side.wav");
  ASSERT_EQ(b.size(), 46u);
  EXPECT_EQ(tag(b, 0), "RIFF");
  // The 46 file bytes less the 8 of the RIFF tag and size.
  EXPECT_EQ(u32(b, 4), 38u);
  EXPECT_EQ(tag(b, 8), "WAVE");
  EXPECT_EQ(tag(b, 12), "fmt ");
  EXPECT_EQ(u32(b, 16), 18u);
  EXPECT_EQ(u16(b, 20), 1);
  EXPECT_EQ(u16(b, 22), 1);
  EXPECT_EQ(u32(b, 24), 16000u);
  EXPECT_EQ(u32(b, 28), 32000u);
  EXPECT_EQ(u16(b, 32), 2);
  EXPECT_EQ(u16(b, 34), 16);
  EXPECT_EQ(u16(b, 36), 0);
  EXPECT_EQ(tag(b, 38), "data");
  EXPECT_EQ(u32(b, 42), 0u);
}

TEST(Mmio, BlocksLargerThanTheBufferLandInOrderAndLengthsAreFilledIn) {
  vistrel::test::TempHome home;
  std::vector<std::vector<char>> blocks;
  for (int i = 0; i < 3; ++i) {
    // The large block sits between two small ones, so it meets bytes already written and is
    // followed by more. The + i term gives the two 100-byte blocks different contents, so a swap
    // would show.
    std::vector<char> b(i == 1 ? 32000 : 100);
    for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<char>(k * 7 + i);
    blocks.push_back(b);
  }
  writeWav("C:\\a.wav", 8000, 16, blocks);
  auto b = readHost("C:\\a.wav");
  ASSERT_EQ(b.size(), 46u + 32200u);
  EXPECT_EQ(u32(b, 4), b.size() - 8);
  EXPECT_EQ(u32(b, 42), 32200u);
  size_t at = 46;
  for (const auto& blk : blocks) {
    ASSERT_EQ(std::memcmp(b.data() + at, blk.data(), blk.size()), 0);
    at += blk.size();
  }
}

TEST(Mmio, OddChunkIsPaddedAndTheFileIsEmptiedOnCreate) {
  vistrel::test::TempHome home;
  writeWav("C:\\odd.wav", 8000, 8, {std::vector<char>(1000, 'x')});
  // The second file is shorter than the first; leftovers of the 1000 bytes would break the size
  // check.
  writeWav("C:\\odd.wav", 8000, 8, {std::vector<char>(3, 'y')});
  auto b = readHost("C:\\odd.wav");
  ASSERT_EQ(b.size(), 46u + 4u);
  EXPECT_EQ(u32(b, 42), 3u) << "the chunk size excludes the pad byte";
  // Data starts at 46 and holds 3 bytes, so 49 is the pad byte.
  EXPECT_EQ(b[49], 0);
  // 50 - 8: unlike the data size, the RIFF size counts the pad.
  EXPECT_EQ(u32(b, 4), 42u);
}

TEST(Mmio, OpenFailuresAreReportedAndBadHandlesRefused) {
  vistrel::test::TempHome home;
  MMIOINFO info{};
  EXPECT_EQ(mmioOpen("Q:\\nowhere\\x.wav", &info, MMIO_CREATE | MMIO_WRITE), nullptr);
  EXPECT_NE(info.wErrorRet, 0u);
  info = {};
  // Without MMIO_CREATE a missing file is an error and is not made.
  EXPECT_EQ(mmioOpen("C:\\missing.wav", &info, MMIO_WRITE), nullptr);
  EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
  EXPECT_EQ(mmioOpen("C:\\x.wav", nullptr, MMIO_READ), nullptr) << "reading is not provided";
  EXPECT_EQ(mmioWrite(nullptr, "x", 1), -1);
  EXPECT_EQ(mmioClose(nullptr, 0), MMSYSERR_INVALHANDLE);
}

}  // namespace

}  // namespace mmio_test
