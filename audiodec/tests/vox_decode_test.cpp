// The C host program: loads the library, decodes a file and writes a WAV
// that sox reads back, sample for sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "reference.h"
#include "test_home.h"
#include "vox_g726.h"

namespace vox_decode_test {

namespace {

const std::string kProgram = std::string(VISTREL_BIN_DIR) + "/vox_decode";

// Stream buffer iterators copy every byte, white space included. A file that cannot be opened
// gives an empty vector.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command; its exit status, as the shell reports it.
int exitStatus(const std::string& command, const std::string& dir) {
  const std::string statusFile = dir + "/status.txt";
  // The shell writes $? to a file, which avoids unpacking the encoded value that std::system
  // returns. If the file cannot be read, the status stays -1.
  std::system((command + "; echo $? > " + statusFile).c_str());
  std::ifstream in(statusFile);
  int status = -1;
  in >> status;
  return status;
}

// The top byte is cast before its shift because a byte promotes to int, where a value of 0x80 or
// more would reach the sign bit. There is no bounds check: four bytes must exist from `at` on.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A 16-bit mono PCM WAV file: checks every header field, returns the samples.
std::vector<std::int16_t> readWav(const std::string& path, std::uint32_t sampleRate) {
  const std::vector<std::uint8_t> b = readFile(path);
  EXPECT_GE(b.size(), 44u);
  // EXPECT does not end the function, so this return keeps the header checks from reading past a
  // short file.
  if (b.size() < 44) return {};
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes, and the data size further down leaves out the
  // whole 44-byte header.
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1);  // PCM
  EXPECT_EQ(le16(b, 22), 1);  // mono
  EXPECT_EQ(le32(b, 24), sampleRate);
  // Bytes per second: one channel of 2-byte samples, so 8000 samples need 16000 bytes.
  EXPECT_EQ(le32(b, 28), sampleRate * 2);
  EXPECT_EQ(le16(b, 32), 2);
  EXPECT_EQ(le16(b, 34), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), b.size() - 44);
  std::vector<std::int16_t> samples;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) samples.push_back(static_cast<std::int16_t>(le16(b, i)));
  return samples;
}

// What the library gives for the whole input in chunks of `chunk` bytes
// (each conversion a call of its own).
std::vector<std::int16_t> direct(const std::vector<std::uint8_t>& in, int rate, int codec,
                                 std::size_t chunk, bool header = false) {
  void* obj = vox_g726_CreateObject();
  vox_g726_DecoderInit(obj, rate);
  std::vector<std::int16_t> all;
  for (std::size_t pos = 0; pos < in.size(); pos += chunk) {
    const std::size_t n = std::min(chunk, in.size() - pos);
    // The densest input, 2-bit codes, gives four samples a byte, so this holds any chunk with some
    // to spare.
    std::vector<short> out(n * 4 + 8);
    int outBytes = 0;
    // Each chunk starts with its own header when there is one, and the length passed leaves out
    // those 4 bytes: a 4004-byte chunk is passed as 4000. A chunk the library refuses adds no
    // samples.
    if (vox_g726_convert2LinearPCM(obj, in.data() + pos, out.data(),
                                   static_cast<int>(n) - (header ? 4 : 0), &outBytes, codec, header))
      all.insert(all.end(), out.begin(), out.begin() + outBytes / 2);
  }
  vox_g726_DestroyObject(obj);
  return all;
}

struct Case {
  std::string format;
  std::string options;
  std::vector<std::uint8_t> input;
  std::vector<std::int16_t> expected;
  std::uint32_t sampleRate = 8000;
};

std::vector<Case> cases() {
  std::vector<Case> c;
  for (int rate = 0; rate < 4; ++rate) {
    const int bits = 2 + rate;
    const std::vector<std::uint8_t> codes =
        vox::test::referenceEncode(bits, vox::test::testSignal(12000));
    std::vector<std::uint8_t> packed = vox::test::packLsbFirst(codes, bits);
    packed.push_back(0x5A);  // a trailing byte short of a whole group
    // The expected samples come from the codes alone, so the extra byte must add nothing to the
    // output. Rates 0 to 3 become the names g726-16 to g726-40.
    c.push_back({"g726-" + std::to_string(16 + 8 * rate), "", packed,
                 vox::test::referenceDecode(bits, codes)});
  }
  // An odd count leaves the 16-bit format with a last byte that has no partner; 6001 bytes make
  // 3000 samples.
  std::vector<std::uint8_t> bytes(6001);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  std::vector<std::int16_t> mu(bytes.size()), a(bytes.size()), l16;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    mu[i] = ulaw_to_linear(bytes[i]);
    a[i] = alaw_to_linear(bytes[i]);
  }
  // High byte first, matching l16be; the condition drops the unpaired last byte.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    l16.push_back(static_cast<std::int16_t>(bytes[i] << 8 | bytes[i + 1]));
  c.push_back({"mulaw", "", bytes, mu});
  // The only case with another sample rate, which shows that -s reaches the WAV header.
  c.push_back({"alaw", "-s 16000", bytes, a, 16000});
  c.push_back({"l16be", "", bytes, l16});
  // In-house ADPCM in blocks of 8000 codes: 3000 bytes at 3 bits, 4004 bytes
  // with the header at 4 bits.
  c.push_back({"adpcm-24", "", bytes, direct(bytes, 1, 0, 3000)});
  // The 6001 bytes split into chunks of 4004 and 1997, and the first 4 bytes of each are taken as
  // a header.
  c.push_back({"adpcm-32", "-H", bytes, direct(bytes, 2, 0, 4004, true)});
  return c;
}

TEST(VoxDecode, WritesWavThatSoxReadsBackSampleForSample) {
  vistrel::test::TempHome home;
  const std::string dir = home.path();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.format);
    // With nothing expected, a program that wrote no samples at all would pass.
    ASSERT_FALSE(c.expected.empty());
    const std::string input = dir + "/in.raw", wav = dir + "/out.wav";
    writeFile(input, c.input);
    ASSERT_EQ(exitStatus(kProgram + " " + c.options + " " + c.format + " " + input + " " + wav, dir), 0);
    EXPECT_EQ(readWav(wav, c.sampleRate), c.expected);

    // sox sees a 16-bit mono PCM file of the same length ...
    ASSERT_EQ(exitStatus("sox --i " + wav + " > " + dir + "/info.txt", dir), 0);
    const std::string info = readText(dir + "/info.txt");
    EXPECT_NE(info.find("Channels       : 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : " + std::to_string(c.sampleRate)), std::string::npos) << info;
    EXPECT_NE(info.find("16-bit Signed Integer PCM"), std::string::npos) << info;
    EXPECT_NE(info.find(std::to_string(c.expected.size()) + " samples"), std::string::npos) << info;
    // ... and plays it into raw samples equal to the decoded sound.
    const std::string raw = dir + "/played.raw";
    // Raw output carries no description of itself, so the sample format is spelled out; -L gives
    // the low byte first, as le16 reads it.
    ASSERT_EQ(exitStatus("sox " + wav + " -t raw -e signed-integer -b 16 -L " + raw, dir), 0);
    const std::vector<std::uint8_t> played = readFile(raw);
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i + 1 < played.size(); i += 2) samples.push_back(static_cast<std::int16_t>(le16(played, i)));
    EXPECT_EQ(samples, c.expected);
  }
}

TEST(VoxDecode, RefusesBadUseWithoutLeavingAFile) {
  vistrel::test::TempHome home;
  const std::string dir = home.path();
  const std::string input = dir + "/in.raw", wav = dir + "/out.wav";
  writeFile(input, {1, 2, 3, 4});
  struct Bad {
    std::string args;
    int status;
  };
  // Status 2 stands for a bad command line: unknown format, missing argument or malformed number.
  // Status 1 stands for a well-formed command that fails on a file: input, library or output.
  const Bad bad[] = {
      {"g726-48 " + input + " " + wav, 2},
      {"opus " + input + " " + wav, 2},
      {"g726-32 " + input, 2},
      {"-s 12x g726-32 " + input + " " + wav, 2},
      {"g726-32 " + dir + "/missing.raw " + wav, 1},
      {"-l " + dir + "/missing.so g726-32 " + input + " " + wav, 1},
      {"g726-32 " + input + " " + dir + "/no/such/folder.wav", 1},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(exitStatus(kProgram + " " + b.args + " 2>/dev/null", dir), b.status) << b.args;
    // Checked after every command, so a file left by one of them is reported with that command's
    // arguments.
    EXPECT_FALSE(std::filesystem::exists(wav)) << b.args;
  }
}

}  // namespace

}  // namespace vox_decode_test
