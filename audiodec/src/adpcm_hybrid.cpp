/*
 * Turns a block of packed codes into 16-bit samples by carrying one predictor and one step through
 * the block. Decode loads both, limits the bit reader to the block's code bytes, then for each
 * sample reads a signed code, moves the predictor and rescales the step. The code width comes from
 * an earlier SetFormat, and the reader position is a member too, so calls on one object must not
 * overlap.
 */
#include "adpcm_hybrid.h"

#include <algorithm>
#include <cstdint>

#include "le_fields.h"

namespace vox {

namespace {

constexpr int kStartStep = 20;
constexpr int kMinStep = 10;
constexpr int kMaxStep = 8000;
constexpr int kMaxSample = 32767;  // the lower bound is -32767 as well

// Step multipliers in 64ths by bits per code and code magnitude.
constexpr int kMult2[] = {51, 102};
constexpr int kMult3[] = {58, 58, 80, 112};
constexpr int kMult4[] = {58, 58, 58, 58, 77, 102, 128, 154};
constexpr int kMult5[] = {58, 58, 58, 58, 61, 61, 61, 61, 77, 96, 115, 134, 154, 173, 192, 211};

// Each table has 1 << (bits - 1) entries, one per magnitude. Entries below 64 shrink the step and
// larger ones grow it. The default case is width 5, as SetFormat admits only 2 to 5.
const int* multipliers(int bits) {
  switch (bits) {
    case 2: return kMult2;
    case 3: return kMult3;
    case 4: return kMult4;
    default: return kMult5;
  }
}

}  // namespace

void ADPCM_Hybrid::SetFormat(int samples, int bits) {
  samplesPerBlock_ = samples;
  if (bits >= 2 && bits <= 5) bitsPerCode_ = bits;
}

void ADPCM_Hybrid::Reset() {
  codeBytesPerBlock_ = static_cast<int>(std::int64_t{bitsPerCode_} * samplesPerBlock_ / 8);
  step_ = kStartStep;
  predictor_ = 0;
  minStep_ = kMinStep;
  maxStep_ = kMaxStep;
}

void ADPCM_Hybrid::ResetReader(int limit) {
  bytePos_ = 0;
  bitPos_ = 0;
  byteLimit_ = limit;
}

int ADPCM_Hybrid::ReadBits(const unsigned char* data, int n, bool signExtend) {
  if (n == 0) {
    bytePos_ = 0;
    bitPos_ = 0;
    return 0;
  }
  if (n < 0 || n > 16) return -1;
  // Checked before anything moves, so a refused read leaves the position alone and a shorter one
  // may still succeed.
  if (std::int64_t{bytePos_} * 8 + bitPos_ + n > std::int64_t{byteLimit_} * 8) return -1;
  int result = 0;
  int need = n;
  // Uses up the current byte while the value runs past it. Five bits from bit 6 of B4 6D take 00,
  // then 011 from the next byte, giving 3.
  while (need > 8 - bitPos_) {
    const int left = 8 - bitPos_;
    result = (result << left) | (data[bytePos_] & ((1 << left) - 1));
    need -= left;
    ++bytePos_;
    bitPos_ = 0;
  }
  const int left = 8 - bitPos_;
  result = (result << need) | ((data[bytePos_] >> (left - need)) & ((1 << need) - 1));
  bitPos_ += need;
  if (bitPos_ == 8) {
    bitPos_ = 0;
    ++bytePos_;
  }
  // At 3 bits, 101 reads as 5 and becomes 5 - 8 = -3.
  if (signExtend && (result & (1 << (n - 1)))) result -= 1 << n;
  return result;
}

int ADPCM_Hybrid::Decode(const unsigned char* in, short* out, int samples, bool header) {
  if (!in || !out || samples <= 0) return 0;
  const unsigned char* codes = in;
  if (header) {
    // Taken as they are: a step of 0 or below is lifted by the first update.
    predictor_ = le_get<std::int16_t>(in);
    step_ = le_get<std::int16_t>(in + 2);
    codes = in + 4;
  } else {
    predictor_ = 0;
    step_ = kStartStep;
  }
  const int bits = bitsPerCode_;
  const int codeBytes = static_cast<int>(std::int64_t{bits} * samples / 8);
  ResetReader(codeBytes);
  samplesPerBlock_ = samples;
  const int* mult = multipliers(bits);
  const int maxMag = (1 << (bits - 1)) - 1;
  for (int i = 0; i < samples; ++i) {
    const int c = ReadBits(codes, bits, true);
    const int p = std::clamp(predictor_ + c * step_, -kMaxSample, kMaxSample);
    predictor_ = p;
    out[i] = static_cast<short>(p);
    // The most negative code has no table entry of its own: at 3 bits, -4 shares the entry for 3.
    const int m = std::min(c < 0 ? -c : c, maxMag);
    // Updated after the sample is written, so a code's multiplier first affects the next sample.
    // From step 20, a 3-bit code of 3 adds 60, then gives 112 * 20 >> 6 = 35.
    step_ = std::clamp((mult[m] * step_) >> 6, minStep_, maxStep_);
  }
  return 0;
}

}  // namespace vox
