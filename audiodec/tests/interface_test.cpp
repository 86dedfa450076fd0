// The seven C functions: worked examples of the in-house ADPCM decoder, the
// interface's edge cases and bad input, as one table; then G.726 streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "reference.h"
#include "vox_g726.h"

namespace interface_test {

namespace {

using vox::test::packLsbFirst;
using vox::test::referenceDecode;

// Fill values placed in the output buffers and the length before a call, so that a check can tell
// what the call wrote from what it left alone. The length is negative because no real byte count
// can be.
constexpr std::int16_t kUntouched = 0x5A5A;
constexpr std::uint8_t kUntouchedByte = 0xA5;
constexpr int kUntouchedLength = -7;
// Far more than the longest row decodes (24 samples), which leaves a long filled tail where an
// overrun shows.
constexpr int kBufferSamples = 256;

// Codes packed without gaps, most significant bit first (the in-house ADPCM
// layout).
std::vector<std::uint8_t> packMsbFirst(const std::vector<int>& codes, int bits) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t acc = 0;
  int have = 0;
  for (int c : codes) {
    // The mask lets rows give signed codes: -1 at 5 bits becomes 31, and -16 becomes 16.
    acc = (acc << bits) | (static_cast<std::uint32_t>(c) & ((1u << bits) - 1));
    have += bits;
    // Bits already sent stay in acc above the pending ones, and the cast to a byte cuts them off.
    // At 3 bits, the codes 3, 1, 0 make 011001000; the first eight bits go out as 0x64 and one bit
    // waits.
    for (; have >= 8; have -= 8) bytes.push_back(static_cast<std::uint8_t>(acc >> (have - 8)));
  }
  // A partial last byte is moved up to the top bits and filled with zeros below.
  if (have > 0) bytes.push_back(static_cast<std::uint8_t>(acc << (8 - have)));
  return bytes;
}

std::vector<int> repeat(int code, int count, std::vector<int> tail = {}) {
  std::vector<int> codes(count, code);
  codes.insert(codes.end(), tail.begin(), tail.end());
  return codes;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

enum class Fn { Convert, MuLaw, ALaw, Swap };

// One call to one of the functions and what it must give. rows() names the fields in its
// initialisers, which C++ accepts only in declaration order, so moving a field here means
// reordering the rows too.
struct Row {
  std::string name{};
  Fn fn = Fn::Convert;
  std::vector<int> inits{};  // vox_g726_DecoderInit calls, in order
  int codec = 0;
  bool header = false;
  std::vector<std::uint8_t> in{};
  // Passed as it stands and not tied to the size of `in`, so a row can claim a negative or huge
  // length. With a header it counts the code bytes only: eight input bytes with a 4-byte header
  // have n = 4.
  int n = 0;  // inBytes or n
  bool result = false;
  // kUntouchedLength here means that the call must not write the length at all, which is different
  // from writing 0.
  int outBytes = 0;
  std::vector<std::int16_t> out{};                // expected leading samples
  std::vector<std::pair<int, std::int16_t>> at{}; // expected single samples
  // When this is not empty, runRow decodes it with the reference and uses the result in place of
  // `out`.
  std::vector<std::uint8_t> g726Codes{};          // expected: reference decode of these
  std::vector<int> swapped{};                     // Swap: expected bytes, -1 untouched
  int calls = 1;                                  // every call gives the same
  bool nullObject = false, nullIn = false, nullOut = false, nullOutBytes = false;
  bool inPlace = false;
};

std::vector<Row> rows() {
  std::vector<Row> r;
  // In-house ADPCM worked examples. The extra code bytes of the second and
  // fourth rows show the step an example ends with.
  r.push_back({.name = "adpcm 3 bits 68 80 00", .inits = {1}, .in = {0x68, 0x80, 0x00}, .n = 3,
               .result = true, .outBytes = 16, .out = {60, 130, 173, 173, 173, 173, 173, 173},
               .calls = 2});
  // The sixteen bits after the first group begin with the 3-bit code 1, which adds one step: 194 -
  // 173 = 21.
  r.push_back({.name = "adpcm 3 bits ends with step 21", .inits = {1},
               .in = {0x68, 0x80, 0x00, 0x20, 0x00, 0x00}, .n = 6, .result = true, .outBytes = 32,
               .out = {60, 130, 173, 173, 173, 173, 173, 173, 194, 194}});
  // The header is little-endian: predictor 16, step 500. The byte 7F holds the codes 7 and -1,
  // high half first, so the samples are 16 + 7 * 500 = 3516 and, with the step grown to 1203, 3516
  // - 1203 = 2313.
  r.push_back({.name = "adpcm 4 bits header 10 00 F4 01, 7F", .inits = {2}, .header = true,
               .in = {0x10, 0x00, 0xF4, 0x01, 0x7F, 0x00, 0x00, 0x00}, .n = 4, .result = true,
               .outBytes = 16, .out = {3516, 2313, 2313, 2313, 2313, 2313, 2313, 2313}, .calls = 2});
  // The further byte 10 starts with code 1, which adds the step reached by then: 2313 + 1090 =
  // 3403.
  r.push_back({.name = "adpcm 4 bits header, step 1203 then 1090", .inits = {2}, .header = true,
               .in = {0x10, 0x00, 0xF4, 0x01, 0x7F, 0x10, 0x00, 0x00}, .n = 4, .result = true,
               .outBytes = 16, .out = {3516, 2313, 3403, 3403}});
  // 80 starts with the 2-bit code -2, and -2 times the first step of 20 is -40. Three zero codes
  // shrink the step from 31 to 15, so the code 1 at the start of 40 gives -40 + 15 = -25.
  r.push_back({.name = "adpcm 2 bits 80: magnitude index 1, steps 31 24 19 15", .inits = {0},
               .in = {0x80, 0x40}, .n = 2, .result = true, .outBytes = 16,
               .out = {-40, -40, -40, -40, -25, -25, -25, -25}});
  // Sixteen codes of 15 drive the sample into the limit and the step to its largest. The -1 after
  // them then takes off exactly one step: 32767 - 8000 = 24767.
  r.push_back({.name = "adpcm largest code stops at 32767, step at 8000", .inits = {3},
               .in = packMsbFirst(repeat(15, 16, {-1, 0, 0, 0, 0, 0, 0, 0}), 5), .n = 15,
               .result = true, .outBytes = 48,
               .at = {{3, 15060}, {4, 32767}, {15, 32767}, {16, 24767}, {23, 24767}}});
  // The lower limit is -32767, not -32768: the code 1 at sample 16 gives -32767 + 8000 = -24767.
  r.push_back({.name = "adpcm most negative code stops at -32767", .inits = {3},
               .in = packMsbFirst(repeat(-16, 16, {1, 0, 0, 0, 0, 0, 0, 0}), 5), .n = 15,
               .result = true, .outBytes = 48,
               .at = {{3, -16064}, {4, -32767}, {15, -32767}, {16, -24767}}});
  // Fifteen zero codes shrink the step without moving the sample, so the final code 1 shows the
  // smallest step, 10.
  r.push_back({.name = "adpcm step floor 10", .inits = {3}, .in = packMsbFirst(repeat(0, 15, {1}), 5),
               .n = 10, .result = true, .outBytes = 32, .at = {{14, 0}, {15, 10}}});
  // The first code, 3, is multiplied by the header's step of 0 and leaves 100 as it is. The next
  // code, 1, already uses the lifted step and gives 110.
  r.push_back({.name = "adpcm header step 0 is used once, then lifted to 10", .inits = {1},
               .header = true, .in = concat({0x64, 0x00, 0x00, 0x00}, packMsbFirst({3, 1, 0, 0, 0, 0, 0, 0}, 3)),
               .n = 3, .result = true, .outBytes = 16, .out = {100, 110, 110}});
  // 9C FF is -100 as a signed little-endian word; zero codes then repeat the predictor, which
  // shows that its sign survived.
  r.push_back({.name = "adpcm negative header predictor", .inits = {1}, .header = true,
               .in = concat({0x9C, 0xFF, 0x14, 0x00}, packMsbFirst({0, 0, 0, 0, 0, 0, 0, 0}, 3)),
               .n = 3, .result = true, .outBytes = 16, .out = {-100, -100}});

  // G.726 edge cases; expected samples come from the reference decoder.
  r.push_back({.name = "g726 32k 10 bytes: last 2 ignored", .inits = {2}, .codec = 1,
               .in = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F, 0xFF, 0xFF}, .n = 10,
               .result = true, .outBytes = 32,
               .g726Codes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}});
  // Codes are converted in groups of eight, and such a group fills as many bytes as a code has
  // bits, here 2. With less than one group the call fails and reports length 0.
  r.push_back({.name = "g726 16k 1 byte: no whole group", .inits = {0}, .codec = 1, .in = {0x21},
               .n = 1, .result = false, .outBytes = 0});
  r.push_back({.name = "g726 16k 0x21 unpacks to 1 0 2 0", .inits = {0}, .codec = 1,
               .in = {0x21, 0x00}, .n = 2, .result = true, .outBytes = 16,
               .g726Codes = {1, 0, 2, 0, 0, 0, 0, 0}});
  // At 3 bits the third code has two bits in the first byte and one in the second, so this fails
  // if codes are unpacked byte by byte.
  r.push_back({.name = "g726 24k bits across bytes", .inits = {1}, .codec = 1,
               .in = packLsbFirst({7, 0, 5, 2, 6, 3, 1, 4}, 3), .n = 3, .result = true,
               .outBytes = 16, .g726Codes = {7, 0, 5, 2, 6, 3, 1, 4}});
  r.push_back({.name = "g726 40k bits across bytes", .inits = {3}, .codec = 1,
               .in = packLsbFirst({31, 1, 17, 30, 2, 16, 15, 29}, 5), .n = 5, .result = true,
               .outBytes = 16, .g726Codes = {31, 1, 17, 30, 2, 16, 15, 29}});
  r.push_back({.name = "a later init changes the rate", .inits = {0, 3}, .codec = 1,
               .in = packLsbFirst({3, 9, 27, 0, 12, 4, 30, 18}, 5), .n = 5, .result = true,
               .outBytes = 16, .g726Codes = {3, 9, 27, 0, 12, 4, 30, 18}});
  // Only the first of these calls has a valid rate, so the input must still decode as 4-bit codes.
  r.push_back({.name = "an invalid rate keeps the object as it was", .inits = {2, 4, -1, 99},
               .codec = 1, .in = {0x21, 0x43, 0x65, 0x87}, .n = 4, .result = true, .outBytes = 16,
               .g726Codes = {1, 2, 3, 4, 5, 6, 7, 8}});
  r.push_back({.name = "unknown codec 2 reports failure", .inits = {2}, .codec = 2,
               .in = {1, 2, 3, 4}, .n = 4, .result = false, .outBytes = 0});
  r.push_back({.name = "unknown codec -1 reports failure", .inits = {2}, .codec = -1,
               .in = {1, 2, 3, 4}, .n = 4, .result = false, .outBytes = 0});
  // The object exists but DecoderInit was never called on it; the conversion must fail and still
  // set the length to 0.
  r.push_back({.name = "not initialised reports failure (g726)", .codec = 1, .in = {1, 2}, .n = 2,
               .result = false, .outBytes = 0});
  r.push_back({.name = "not initialised reports failure (adpcm)", .codec = 0, .in = {1, 2, 3},
               .n = 3, .result = false, .outBytes = 0});
  r.push_back({.name = "invalid rate only: still not initialised", .inits = {4}, .codec = 1,
               .in = {1, 2}, .n = 2, .result = false, .outBytes = 0});

  // Bad input to the conversion.
  r.push_back({.name = "null object", .codec = 1, .in = {1, 2}, .n = 2, .result = false,
               .outBytes = kUntouchedLength, .nullObject = true});
  // With a valid object and a length pointer, a refused conversion sets the length to 0. With a
  // null object it leaves the length as it was.
  r.push_back({.name = "null input", .inits = {0}, .codec = 1, .n = 2, .result = false,
               .outBytes = 0, .nullIn = true});
  r.push_back({.name = "null output", .inits = {0}, .codec = 0, .in = {1, 2}, .n = 2,
               .result = false, .outBytes = 0, .nullOut = true});
  // No pointer to the length is passed, so the local variable keeps its fill value.
  r.push_back({.name = "null output length", .inits = {0}, .codec = 1, .in = {1, 2}, .n = 2,
               .result = false, .outBytes = kUntouchedLength, .nullOutBytes = true});
  r.push_back({.name = "negative input length", .inits = {0}, .codec = 1, .in = {1, 2}, .n = -2,
               .result = false, .outBytes = 0});
  // Two input bytes make 16 output bytes at this rate, so the output length, eight times n, does
  // not fit an int. The call has to refuse before it reads past the two bytes that are really
  // there.
  r.push_back({.name = "input length past int range of samples", .inits = {0}, .codec = 1,
               .in = {1, 2}, .n = 0x7FFFFFFE, .result = false, .outBytes = 0});
  // The group rule holds for the in-house codec as well: eight 5-bit codes need 5 bytes.
  r.push_back({.name = "40k 4 bytes: no whole group", .inits = {3}, .codec = 0, .in = {1, 2, 3, 4},
               .n = 4, .result = false, .outBytes = 0});

  // G.711.
  r.push_back({.name = "mu-law landmarks", .fn = Fn::MuLaw, .in = {0xFF, 0x00, 0x80, 0x7F}, .n = 4,
               .result = true, .outBytes = 8, .out = {0, -32124, 32124, 0}});
  // A-law has no code for zero; the two codes nearest to it give 8 and -8, whereas mu-law above
  // has two zeros.
  r.push_back({.name = "A-law landmarks", .fn = Fn::ALaw, .in = {0xD5, 0x55, 0xAA, 0x2A}, .n = 4,
               .result = true, .outBytes = 8, .out = {8, -8, 32256, -32256}});
  // Nothing to expand counts as failure here, unlike the byte swap, which succeeds for n = 0.
  r.push_back({.name = "mu-law n 0", .fn = Fn::MuLaw, .in = {0xFF}, .n = 0, .result = false,
               .outBytes = 0});
  r.push_back({.name = "A-law n 0", .fn = Fn::ALaw, .in = {0xD5}, .n = 0, .result = false,
               .outBytes = 0});
  r.push_back({.name = "mu-law negative n", .fn = Fn::MuLaw, .in = {0xFF}, .n = -3,
               .result = false, .outBytes = 0});
  r.push_back({.name = "mu-law null input", .fn = Fn::MuLaw, .n = 2, .result = false,
               .outBytes = 0, .nullIn = true});
  r.push_back({.name = "A-law null output", .fn = Fn::ALaw, .in = {1, 2}, .n = 2, .result = false,
               .outBytes = 0, .nullOut = true});
  r.push_back({.name = "mu-law null object", .fn = Fn::MuLaw, .in = {1}, .n = 1, .result = false,
               .outBytes = kUntouchedLength, .nullObject = true});
  r.push_back({.name = "A-law null object", .fn = Fn::ALaw, .in = {1}, .n = 1, .result = false,
               .outBytes = kUntouchedLength, .nullObject = true});

  // Byte swap.
  r.push_back({.name = "swap n 5: two words, fifth byte not copied", .fn = Fn::Swap,
               .in = {0x12, 0x34, 0x56, 0x78, 0x9A}, .n = 5, .result = true, .outBytes = 5,
               .swapped = {0x34, 0x12, 0x78, 0x56, -1}});
  // Source and destination are the same buffer, so each pair must be read in full before either
  // byte is written.
  r.push_back({.name = "swap in place", .fn = Fn::Swap, .in = {0x12, 0x34, 0x56, 0x78}, .n = 4,
               .result = true, .outBytes = 4, .swapped = {0x34, 0x12, 0x78, 0x56}, .inPlace = true});
  r.push_back({.name = "swap n 0", .fn = Fn::Swap, .in = {0x12}, .n = 0, .result = true,
               .outBytes = 0, .swapped = {-1}});
  // The length reported is n itself, even though a single byte has no partner and is not written.
  r.push_back({.name = "swap n 1", .fn = Fn::Swap, .in = {0x12}, .n = 1, .result = true,
               .outBytes = 1, .swapped = {-1}});
  // A refused swap leaves the length untouched, where a refused conversion sets it to 0.
  r.push_back({.name = "swap null input", .fn = Fn::Swap, .n = 2, .result = false,
               .outBytes = kUntouchedLength, .swapped = {-1}, .nullIn = true});
  r.push_back({.name = "swap null output", .fn = Fn::Swap, .in = {1, 2}, .n = 2, .result = false,
               .outBytes = kUntouchedLength, .nullOut = true});
  // Run in place, so the expected bytes are the input itself, unchanged.
  r.push_back({.name = "swap negative n", .fn = Fn::Swap, .in = {1, 2}, .n = -2, .result = false,
               .outBytes = kUntouchedLength, .swapped = {1, 2}, .inPlace = true});
  r.push_back({.name = "swap null object", .fn = Fn::Swap, .in = {1, 2}, .n = 2, .result = false,
               .outBytes = kUntouchedLength, .swapped = {-1, -1}, .nullObject = true});
  return r;
}

// Runs one row on an object of its own. A failed ASSERT leaves only this function, so the table
// goes on with the next row.
void runRow(const Row& row) {
  void* obj = row.nullObject ? nullptr : vox_g726_CreateObject();
  ASSERT_TRUE(row.nullObject || obj);
  for (int rate : row.inits) vox_g726_DecoderInit(obj, rate);
  std::vector<std::int16_t> expected = row.out;
  if (!row.g726Codes.empty()) {
    // Bits per code for the reference decoder. The last valid rate wins and invalid ones are
    // skipped: inits {0, 3} give 5, and {2, 4, -1, 99} give 4.
    int kept = 2;
    for (int rate : row.inits)
      if (rate >= 0 && rate <= 3) kept = 2 + rate;
    expected = referenceDecode(kept, row.g726Codes);
  }

  std::vector<std::int16_t> first;
  for (int call = 0; call < row.calls; ++call) {
    // Input and output are made anew for every call, because an in-place swap changes the input
    // and the fill values must be whole again.
    std::vector<std::uint8_t> inBuf = row.in;
    std::vector<std::int16_t> out(kBufferSamples, kUntouched);
    std::vector<std::uint8_t> outBytesBuf(64, kUntouchedByte);
    int outBytes = kUntouchedLength;
    const unsigned char* in = row.nullIn ? nullptr : inBuf.data();
    int* len = row.nullOutBytes ? nullptr : &outBytes;
    bool result = false;
    switch (row.fn) {
      case Fn::Convert:
        result = vox_g726_convert2LinearPCM(obj, in, row.nullOut ? nullptr : out.data(), row.n, len,
                                            row.codec, row.header);
        break;
      case Fn::MuLaw:
        result = vox_audio_convertMuLaw2LinearPCM(obj, in, row.nullOut ? nullptr : out.data(), row.n, len);
        break;
      case Fn::ALaw:
        result = vox_audio_convertALaw2LinearPCM(obj, in, row.nullOut ? nullptr : out.data(), row.n, len);
        break;
      case Fn::Swap: {
        unsigned char* dst = row.nullOut ? nullptr : (row.inPlace ? inBuf.data() : outBytesBuf.data());
        result = vox_audio_swapEndianForL16(obj, in, dst, row.n, len);
        break;
      }
    }
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(outBytes, row.outBytes);

    if (row.fn == Fn::Swap) {
      const std::vector<std::uint8_t>& got = row.inPlace ? inBuf : outBytesBuf;
      for (std::size_t i = 0; i < row.swapped.size(); ++i) {
        const int want = row.swapped[i] < 0 ? kUntouchedByte : row.swapped[i];
        EXPECT_EQ(got[i], want) << "byte " << i;
      }
      // Bytes beyond the listed ones must keep the fill value. An in-place buffer has no such
      // tail, as it is just the row's input.
      if (!row.inPlace) {
        for (std::size_t i = row.swapped.size(); i < got.size(); ++i) EXPECT_EQ(got[i], kUntouchedByte);
      }
      // The sample checks below look at `out`, which a swap never receives.
      continue;
    }
    // Nothing written past the samples reported, nothing at all on failure.
    const int written = result ? row.outBytes / 2 : 0;
    // ASSERT stops at the first stray sample instead of reporting hundreds of them.
    for (int i = written; i < kBufferSamples; ++i)
      ASSERT_EQ(out[i], kUntouched) << "sample " << i << " written";
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out[i], expected[i]) << "sample " << i;
    for (const auto& [i, v] : row.at) EXPECT_EQ(out[i], v) << "sample " << i;
    if (call == 0) {
      first = out;
    } else {
      // The whole buffer is compared, tail included. Equal output from the same input shows that
      // no decoder state is carried from one call to the next.
      EXPECT_EQ(out, first) << "call " << call << " did not start afresh";
    }
  }
  vox_g726_DestroyObject(obj);
}

TEST(VoxG726, WorkedExamplesEdgeCasesAndBadInput) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    runRow(row);
  }
}

// There is nothing to compare: the test passes if both calls return without a crash.
TEST(VoxG726, NullObjectIsIgnored) {
  vox_g726_DecoderInit(nullptr, 2);
  vox_g726_DestroyObject(nullptr);
}

// A G.726 stream at every rate, encoded by the reference coder and packed by
// the test's own packer.
struct Stream {
  int rate;
  int bits;
  // One code in each byte, as the reference coder delivers them; `packed` holds the same codes as
  // a bit stream.
  std::vector<std::uint8_t> codes;
  std::vector<std::uint8_t> packed;
};

// The sample count should be a multiple of 8. Then the codes form whole groups, as 8000 samples at
// 4 bits make 1000 groups in 4000 bytes, and no code is left over at the end.
Stream stream(int rate, int samples = 8000) {
  Stream s{rate, 2 + rate, {}, {}};
  s.codes = vox::test::referenceEncode(s.bits, vox::test::testSignal(samples));
  s.packed = packLsbFirst(s.codes, s.bits);
  return s;
}

// Decodes the packed stream in pieces of the given numbers of groups.
std::vector<std::int16_t> decodeInPieces(void* obj, const Stream& s, const std::vector<int>& groups) {
  std::vector<std::int16_t> all;
  std::size_t pos = 0;
  // The piece sizes are used in turn and start over when the list runs out, until the stream is
  // used up.
  for (std::size_t k = 0; pos < s.packed.size(); ++k) {
    // A group is s.bits bytes. The size is capped at what remains, so a single huge number such as
    // 1 << 20 decodes everything in one call.
    const std::size_t bytes =
        std::min<std::size_t>(groups[k % groups.size()] * s.bits, s.packed.size() - pos);
    // Eight samples for each group plus one guard element: 3 groups at 4 bits are 12 bytes, giving
    // 24 samples and room for 25.
    std::vector<std::int16_t> out(bytes / s.bits * 8 + 1, kUntouched);
    int outBytes = -1;
    EXPECT_TRUE(vox_g726_convert2LinearPCM(obj, s.packed.data() + pos, out.data(),
                                           static_cast<int>(bytes), &outBytes, 1, false));
    EXPECT_EQ(outBytes, static_cast<int>(bytes / s.bits * 16));
    EXPECT_EQ(out.back(), kUntouched);
    // The guard element is left out of the joined result.
    all.insert(all.end(), out.begin(), out.end() - 1);
    pos += bytes;
  }
  return all;
}

TEST(VoxG726, G726MatchesReferenceDecoderAtEveryRate) {
  for (int rate = 0; rate < 4; ++rate) {
    SCOPED_TRACE(rate);
    const Stream s = stream(rate);
    // Only whole groups are decoded, so a remainder would make the library's output shorter than
    // the reference's.
    ASSERT_EQ(s.packed.size() % s.bits, 0u);
    const std::vector<std::int16_t> expected = referenceDecode(s.bits, s.codes);
    ASSERT_EQ(expected.size(), s.codes.size());
    // spandsp's "right" packing is the same bit order: first code in the
    // least significant bits. So both decoders see the same codes.
    EXPECT_EQ(referenceDecode(s.bits, s.packed, G726_PACKING_RIGHT), expected);
    // The other bit order must give different sound; otherwise the comparison above would prove
    // nothing about packing.
    EXPECT_NE(referenceDecode(s.bits, s.packed, G726_PACKING_LEFT), expected);

    void* obj = vox_g726_CreateObject();
    vox_g726_DecoderInit(obj, rate);
    EXPECT_EQ(decodeInPieces(obj, s, {static_cast<int>(s.packed.size())}), expected);
    vox_g726_DestroyObject(obj);
  }
}

// G.726 adapts from sample to sample, so the pieces join up only if the object carries its state
// from call to call. Each way of decoding gets its own object to keep the states apart.
TEST(VoxG726, StreamInUnevenPiecesEqualsStreamAtOnce) {
  for (int rate = 0; rate < 4; ++rate) {
    SCOPED_TRACE(rate);
    const Stream s = stream(rate);
    void* whole = vox_g726_CreateObject();
    void* pieces = vox_g726_CreateObject();
    vox_g726_DecoderInit(whole, rate);
    vox_g726_DecoderInit(pieces, rate);
    const std::vector<std::int16_t> once = decodeInPieces(whole, s, {1 << 20});
    // The nine sizes add up to 642 groups and the stream has 1000, so the list starts over and the
    // last piece is cut to 234 groups.
    EXPECT_EQ(decodeInPieces(pieces, s, {1, 3, 17, 2, 100, 1, 256, 257, 5}), once);
    vox_g726_DestroyObject(whole);
    vox_g726_DestroyObject(pieces);
  }
}

TEST(VoxG726, DecoderInitRestartsTheStream) {
  const Stream s = stream(2, 2000);
  void* obj = vox_g726_CreateObject();
  vox_g726_DecoderInit(obj, 2);
  const std::vector<std::int16_t> first = decodeInPieces(obj, s, {1 << 20});
  const std::vector<std::int16_t> continued = decodeInPieces(obj, s, {1 << 20});
  // The second pass starts from the state the first one left. If it gave the same samples anyway,
  // the restart checks below could not fail.
  EXPECT_NE(continued, first);
  // An invalid rate changes nothing: the stream goes on.
  void* twin = vox_g726_CreateObject();
  vox_g726_DecoderInit(twin, 2);
  // Brings the twin to the state `obj` had after its first pass; the samples themselves are not
  // needed.
  decodeInPieces(twin, s, {1 << 20});
  vox_g726_DecoderInit(twin, 7);
  EXPECT_EQ(decodeInPieces(twin, s, {1 << 20}), continued);
  // A valid one starts afresh, also after a detour through another rate.
  vox_g726_DecoderInit(obj, 2);
  EXPECT_EQ(decodeInPieces(obj, s, {1 << 20}), first);
  // Rate 0 puts different settings in place, and the second call must leave no trace of them.
  vox_g726_DecoderInit(obj, 0);
  vox_g726_DecoderInit(obj, 2);
  EXPECT_EQ(decodeInPieces(obj, s, {1 << 20}), first);
  vox_g726_DestroyObject(obj);
  vox_g726_DestroyObject(twin);
}

TEST(VoxG726, G711MatchesReferenceForAllCodesOfBothLaws) {
  void* obj = vox_g726_CreateObject();  // the expansions need no initialisation
  std::vector<unsigned char> codes(256);
  // Every possible byte once, so the loop below covers both tables completely.
  for (int i = 0; i < 256; ++i) codes[i] = static_cast<unsigned char>(i);
  std::vector<short> mu(256), a(256);
  int muBytes = 0, aBytes = 0;
  ASSERT_TRUE(vox_audio_convertMuLaw2LinearPCM(obj, codes.data(), mu.data(), 256, &muBytes));
  ASSERT_TRUE(vox_audio_convertALaw2LinearPCM(obj, codes.data(), a.data(), 256, &aBytes));
  EXPECT_EQ(muBytes, 512);
  EXPECT_EQ(aBytes, 512);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(mu[i], ulaw_to_linear(static_cast<std::uint8_t>(i))) << "mu-law " << i;
    EXPECT_EQ(a[i], alaw_to_linear(static_cast<std::uint8_t>(i))) << "A-law " << i;
  }
  vox_g726_DestroyObject(obj);
}

}  // namespace

}  // namespace interface_test
