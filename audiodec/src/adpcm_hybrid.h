// The in-house adaptive ADPCM decoder: a block of 2- to 5-bit codes, read
// most significant bit first, optionally preceded by a 4-byte header with the
// starting predictor and step. Each code moves the predicted sample by the
// code times the step; the step then grows or shrinks by a multiplier chosen
// by the code's magnitude. Every block decodes on its own.
#pragma once

namespace vox {

class ADPCM_Hybrid {
 public:
  ADPCM_Hybrid() = default;
  virtual ~ADPCM_Hybrid() = default;

  // Stores the samples per block and the bits per code (2 to 5; another
  // width is ignored).
  void SetFormat(int samples, int bits);
  // Code bytes per block from the format; step, predictor and step limits to
  // their starting values.
  void Reset();
  // Starts reading at the first bit of the data; `limit` bytes may be read.
  void ResetReader(int limit);
  // The next n bits (n 1 to 16), most significant first, as a signed n-bit
  // value when signExtend is set. n = 0 rewinds the reader and returns 0.
  // Returns -1, reading nothing, when the n bits are not all within the
  // limit.
  int ReadBits(const unsigned char* data, int n, bool signExtend);
  // Decodes `samples` codes into `samples` values in out. With the header,
  // in holds the 4 header bytes followed by the codes. Returns 0.
  int Decode(const unsigned char* in, short* out, int samples, bool header);

  int BitsPerCode() const { return bitsPerCode_; }

 private:
  int bytePos_ = 0;
  int bitPos_ = 0;
  int byteLimit_ = 0;
  int samplesPerBlock_ = 8000;
  int bitsPerCode_ = 3;
  int codeBytesPerBlock_ = 3000;
  int minStep_ = 10;
  int maxStep_ = 8000;
  int step_ = 20;
  int predictor_ = 0;
};

}  // namespace vox
