// G.726 decoder: compared sample for sample with libspandsp's bit-exact
// decoder, fed the same codes one per byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g726.h>

#include "ipp/ippsc.h"

namespace g726_test {

namespace {

constexpr IppSpchBitRate kRates[] = {IPP_SPCHBR_16000, IPP_SPCHBR_24000, IPP_SPCHBR_32000,
                                     IPP_SPCHBR_40000};

int bitsOf(IppSpchBitRate rate) { return rate / 8000; }

// One decoder state in memory of the size the layer asks for.
class Decoder {
 public:
  explicit Decoder(IppSpchBitRate rate) {
    unsigned int size = 0;
    EXPECT_EQ(ippsDecodeGetStateSize_G726_8u16s(&size), ippStsNoErr);
    memory_.resize(size / sizeof(std::uint64_t) + 1);
    EXPECT_EQ(ippsDecodeInit_G726_8u16s(state(), rate, IPP_PCM_LINEAR), ippStsNoErr);
  }
  IppsDecoderState_G726_16s* state() {
    return reinterpret_cast<IppsDecoderState_G726_16s*>(memory_.data());
  }
  // Decodes the codes in pieces of the given sizes, cycling through them.
  std::vector<Ipp16s> decode(const std::vector<Ipp8u>& codes, std::vector<unsigned> pieces = {}) {
    if (pieces.empty()) pieces.push_back(static_cast<unsigned>(codes.size()));
    std::vector<Ipp16s> out(codes.size());
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < codes.size(); ++k) {
      const unsigned n = std::min<unsigned>(pieces[k % pieces.size()], codes.size() - pos);
      EXPECT_EQ(ippsDecode_G726_8u16s(state(), codes.data() + pos, out.data() + pos, n), ippStsNoErr);
      pos += n;
    }
    return out;
  }

 private:
  std::vector<std::uint64_t> memory_;
};

std::vector<Ipp16s> referenceDecode(IppSpchBitRate rate, const std::vector<Ipp8u>& codes) {
  g726_state_t* s = g726_init(nullptr, rate, G726_ENCODING_LINEAR, G726_PACKING_NONE);
  std::vector<Ipp16s> out(codes.size());
  const int n = g726_decode(s, out.data(), codes.data(), static_cast<int>(codes.size()));
  g726_free(s);
  EXPECT_EQ(n, static_cast<int>(codes.size()));
  return out;
}

// Sound a real encoder turns into codes: tones, a sweep, noise, silence, a
// square wave and clicks, all within the 14-bit range the coder is made for.
std::vector<Ipp16s> testSignal() {
  std::vector<Ipp16s> pcm;
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 3000.0);  // peaks near 14 bits
  for (int i = 0; i < 8000; ++i)
    pcm.push_back(static_cast<Ipp16s>(9000 * std::sin(i * 0.11) + 4000 * std::sin(i * 0.53)));
  for (int i = 0; i < 8000; ++i) {
    const double f = 0.01 + 3.0 * i / 8000.0;
    pcm.push_back(static_cast<Ipp16s>(16000 * std::sin(f * i / 2.0)));
  }
  for (int i = 0; i < 4000; ++i) pcm.push_back(static_cast<Ipp16s>(std::clamp(noise(rng), -32768.0, 32767.0)));
  for (int i = 0; i < 2000; ++i) pcm.push_back(0);
  for (int i = 0; i < 4000; ++i) pcm.push_back((i / 20) % 2 ? 16000 : -16000);
  for (int i = 0; i < 2000; ++i) pcm.push_back(i % 400 == 0 ? 30000 : 0);
  return pcm;
}

std::vector<Ipp8u> encodedCodes(IppSpchBitRate rate, const std::vector<Ipp16s>& pcm = testSignal()) {
  g726_state_t* s = g726_init(nullptr, rate, G726_ENCODING_LINEAR, G726_PACKING_NONE);
  std::vector<Ipp8u> codes(pcm.size());
  const int n = g726_encode(s, codes.data(), pcm.data(), static_cast<int>(pcm.size()));
  g726_free(s);
  codes.resize(n);
  return codes;
}

// A full-scale square wave, random codes and long runs of the largest codes
// of each sign: they drive the scale factor and the predictor to their limits.
std::vector<Ipp8u> stressCodes(IppSpchBitRate rate) {
  const int bits = bitsOf(rate);
  std::vector<Ipp16s> square;
  for (int i = 0; i < 4000; ++i) square.push_back((i / 20) % 2 ? 32767 : -32768);
  std::vector<Ipp8u> codes = encodedCodes(rate, square);
  std::mt19937 rng(rate);
  for (int i = 0; i < 60000; ++i) codes.push_back(static_cast<Ipp8u>(rng() & ((1 << bits) - 1)));
  for (int i = 0; i < 40000; ++i)
    codes.push_back(static_cast<Ipp8u>((i / 3000) % 2 ? (1 << (bits - 1)) - 1 : 1 << (bits - 1)));
  for (int i = 0; i < 20000; ++i) codes.push_back(static_cast<Ipp8u>(i % 2 ? 0 : (1 << bits) - 1));
  return codes;
}

TEST(IppG726, EncodedSoundMatchesReferenceAtEveryRateInAnyPieces) {
  for (IppSpchBitRate rate : kRates) {
    SCOPED_TRACE(rate);
    const std::vector<Ipp8u> codes = encodedCodes(rate);
    ASSERT_EQ(codes.size(), testSignal().size());
    const std::vector<Ipp16s> expected = referenceDecode(rate, codes);
    EXPECT_EQ(Decoder(rate).decode(codes), expected);
    EXPECT_EQ(Decoder(rate).decode(codes, {1, 7, 160, 3, 1000, 0, 2}), expected);
  }
}

// The 16-bit output carries the 14-bit reconstructed signal times 4. When a
// stream drives the reconstruction outside 14 bits, the reference lets the
// sample wrap into the opposite sign; ours is limited to the 14-bit range.
// Every other sample, and so the whole decoder state, must match.
TEST(IppG726, StressStreamMatchesReferenceExceptWhereLimited) {
  for (IppSpchBitRate rate : kRates) {
    SCOPED_TRACE(rate);
    const std::vector<Ipp8u> codes = stressCodes(rate);
    const std::vector<Ipp16s> expected = referenceDecode(rate, codes);
    const std::vector<Ipp16s> got = Decoder(rate).decode(codes);
    int limited = 0, mismatched = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (got[i] == expected[i]) continue;
      if (got[i] == 32764 || got[i] == -32768)
        ++limited;
      else
        ++mismatched;
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(limited, 0);  // the stream really reaches the limit
  }
}

TEST(IppG726, InitRestartsTheStream) {
  const std::vector<Ipp8u> codes = encodedCodes(IPP_SPCHBR_32000);
  Decoder d(IPP_SPCHBR_32000);
  const std::vector<Ipp16s> first = d.decode(codes);
  EXPECT_NE(d.decode(codes), first);  // history carried over
  ASSERT_EQ(ippsDecodeInit_G726_8u16s(d.state(), IPP_SPCHBR_32000, IPP_PCM_LINEAR), ippStsNoErr);
  EXPECT_EQ(d.decode(codes), first);
}

TEST(IppG726, UsesOnlyTheLowBitsOfEachByte) {
  for (IppSpchBitRate rate : kRates) {
    std::vector<Ipp8u> codes = encodedCodes(rate);
    const std::vector<Ipp16s> expected = Decoder(rate).decode(codes);
    for (Ipp8u& c : codes) c |= static_cast<Ipp8u>(0xFF << bitsOf(rate));
    EXPECT_EQ(Decoder(rate).decode(codes), expected) << rate;
  }
}

TEST(IppG726, RejectsBadArgumentsWithoutWriting) {
  Decoder d(IPP_SPCHBR_24000);
  const Ipp8u codes[4] = {1, 2, 3, 4};
  Ipp16s out[4] = {11, 11, 11, 11};
  EXPECT_EQ(ippsDecodeGetStateSize_G726_8u16s(nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsDecodeInit_G726_8u16s(nullptr, IPP_SPCHBR_16000, IPP_PCM_LINEAR), ippStsNullPtrErr);
  for (int rate : {0, 8000, 32001, 48000, -16000})
    EXPECT_EQ(ippsDecodeInit_G726_8u16s(d.state(), static_cast<IppSpchBitRate>(rate), IPP_PCM_LINEAR),
              ippStsBadArgErr)
        << rate;
  EXPECT_EQ(ippsDecodeInit_G726_8u16s(d.state(), IPP_SPCHBR_16000, static_cast<IppPCMLaw>(0)),
            ippStsBadArgErr);
  EXPECT_EQ(ippsDecode_G726_8u16s(nullptr, codes, out, 4), ippStsNullPtrErr);
  EXPECT_EQ(ippsDecode_G726_8u16s(d.state(), nullptr, out, 4), ippStsNullPtrErr);
  EXPECT_EQ(ippsDecode_G726_8u16s(d.state(), codes, nullptr, 4), ippStsNullPtrErr);
  EXPECT_EQ(ippsDecode_G726_8u16s(d.state(), codes, out, 0), ippStsNoErr);
  for (Ipp16s v : out) EXPECT_EQ(v, 11);
  // The rejected calls left the 24 kbit/s stream as it was.
  const std::vector<Ipp8u> stream(codes, codes + 4);
  EXPECT_EQ(d.decode(stream), referenceDecode(IPP_SPCHBR_24000, stream));
}

}  // namespace

}  // namespace g726_test
