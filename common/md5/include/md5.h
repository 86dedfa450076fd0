// MD5 digests (RFC 1321): the 128-bit digest of the bytes fed, as 16 raw
// bytes (state words A, B, C, D, each least significant byte first).
//
// Two forms over one implementation of the algorithm: functions over a
// context record with a one-shot MD5Digest (the still-image watermark), and
// the digest object CMD5 (the recording storage).
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context {
  std::uint32_t state[4];   // A, B, C, D
  std::uint32_t bits[2];    // message length in bits, low word first
  std::uint32_t buffer[16]; // bytes of the unfinished block, least significant byte first
  std::int32_t count;       // bytes held in buffer (0-63)
};

// Standard initial state, length 0, empty buffer.
void MD5Init(MD5Context* context);
// Feeds `length` bytes; 0 changes nothing.
void MD5Update(MD5Context* context, const void* data, unsigned int length);
// The compression function on one 64-byte block.
void MD5Transform(MD5Context* context, const unsigned char block[64]);
// Pads, appends the bit length and writes the digest; the context must be
// initialised again before reuse.
void MD5Final(MD5Context* context, unsigned char digest[16]);
// Init, Update and Final on a context of its own; returns `digest`.
unsigned char* MD5Digest(const void* data, unsigned int length, unsigned char digest[16]);

class CMD5 {
 public:
  // Leaves the fields undefined until Init.
  CMD5() {}

  void Init();
  // Feeds `length` bytes; a length of 0 or less changes nothing.
  void Update(const void* data, int length);
  // Feeds `count` bytes taken `step` bytes apart: data[0], data[step], ...
  // data[(count - 1) * step]; the digest is that of Update over those bytes
  // laid side by side. A count of 0 or less changes nothing; a step of 0 or
  // 1 is Update.
  void UpdateSampled(const void* data, std::size_t step, int count);
  void Transform(const unsigned char block[64]);
  // Writes the digest; the object is not reset.
  void Final(unsigned char digest[16]);

 private:
  std::uint32_t m_bits[2];   // message length in bits, low word first
  std::uint32_t m_state[4];  // A, B, C, D
  unsigned char m_buffer[64];
};
