// MD5 (RFC 1321): one compression function shared by both forms.
#include "md5.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "le_fields.h"

namespace {

static_assert(sizeof(MD5Context) == 4 * 4 + 2 * 4 + 16 * 4 + 4);
static_assert(sizeof(CMD5) == 2 * 4 + 4 * 4 + 64);

// The rounds. F and G use forms with one operation less on the critical
// path; G adds its two disjoint halves separately, so the addition of the
// (c & ~d) half does not wait for b.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

#define MD5_STEP(f, a, b, c, d, k, s, t) \
  a += f(b, c, d) + (k) + (t);           \
  a = std::rotl(a, s) + (b)

#define MD5_STEP_G(a, b, c, d, k, s, t) \
  a += ((c) & ~(d)) + (k) + (t);        \
  a += (b) & (d);                       \
  a = std::rotl(a, s) + (b)

// Runs the compression function over `blocks` blocks of 64 message bytes.
// `load` (block start, word number 0-15) gives the little-endian word of
// the message; `advance` is how far the block start moves per block. The
// words do not depend on the state, so the processor fetches them while the
// rounds of the block before are still running.
template <class Load>
inline void compressWith(std::uint32_t state[4], const unsigned char* data, std::size_t blocks,
                         std::size_t advance, Load load) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks != 0; --blocks, data += advance) {
    const std::uint32_t x0 = load(data, 0), x1 = load(data, 1), x2 = load(data, 2), x3 = load(data, 3),
                        x4 = load(data, 4), x5 = load(data, 5), x6 = load(data, 6), x7 = load(data, 7),
                        x8 = load(data, 8), x9 = load(data, 9), x10 = load(data, 10), x11 = load(data, 11),
                        x12 = load(data, 12), x13 = load(data, 13), x14 = load(data, 14),
                        x15 = load(data, 15);
    const std::uint32_t sa = a, sb = b, sc = c, sd = d;

    MD5_STEP(MD5_F, a, b, c, d, x0, 7, 0xd76aa478u);
    MD5_STEP(MD5_F, d, a, b, c, x1, 12, 0xe8c7b756u);
    MD5_STEP(MD5_F, c, d, a, b, x2, 17, 0x242070dbu);
    MD5_STEP(MD5_F, b, c, d, a, x3, 22, 0xc1bdceeeu);
    MD5_STEP(MD5_F, a, b, c, d, x4, 7, 0xf57c0fafu);
    MD5_STEP(MD5_F, d, a, b, c, x5, 12, 0x4787c62au);
    MD5_STEP(MD5_F, c, d, a, b, x6, 17, 0xa8304613u);
    MD5_STEP(MD5_F, b, c, d, a, x7, 22, 0xfd469501u);
    MD5_STEP(MD5_F, a, b, c, d, x8, 7, 0x698098d8u);
    MD5_STEP(MD5_F, d, a, b, c, x9, 12, 0x8b44f7afu);
    MD5_STEP(MD5_F, c, d, a, b, x10, 17, 0xffff5bb1u);
    MD5_STEP(MD5_F, b, c, d, a, x11, 22, 0x895cd7beu);
    MD5_STEP(MD5_F, a, b, c, d, x12, 7, 0x6b901122u);
    MD5_STEP(MD5_F, d, a, b, c, x13, 12, 0xfd987193u);
    MD5_STEP(MD5_F, c, d, a, b, x14, 17, 0xa679438eu);
    MD5_STEP(MD5_F, b, c, d, a, x15, 22, 0x49b40821u);

    MD5_STEP_G(a, b, c, d, x1, 5, 0xf61e2562u);
    MD5_STEP_G(d, a, b, c, x6, 9, 0xc040b340u);
    MD5_STEP_G(c, d, a, b, x11, 14, 0x265e5a51u);
    MD5_STEP_G(b, c, d, a, x0, 20, 0xe9b6c7aau);
    MD5_STEP_G(a, b, c, d, x5, 5, 0xd62f105du);
    MD5_STEP_G(d, a, b, c, x10, 9, 0x02441453u);
    MD5_STEP_G(c, d, a, b, x15, 14, 0xd8a1e681u);
    MD5_STEP_G(b, c, d, a, x4, 20, 0xe7d3fbc8u);
    MD5_STEP_G(a, b, c, d, x9, 5, 0x21e1cde6u);
    MD5_STEP_G(d, a, b, c, x14, 9, 0xc33707d6u);
    MD5_STEP_G(c, d, a, b, x3, 14, 0xf4d50d87u);
    MD5_STEP_G(b, c, d, a, x8, 20, 0x455a14edu);
    MD5_STEP_G(a, b, c, d, x13, 5, 0xa9e3e905u);
    MD5_STEP_G(d, a, b, c, x2, 9, 0xfcefa3f8u);
    MD5_STEP_G(c, d, a, b, x7, 14, 0x676f02d9u);
    MD5_STEP_G(b, c, d, a, x12, 20, 0x8d2a4c8au);

    MD5_STEP(MD5_H, a, b, c, d, x5, 4, 0xfffa3942u);
    MD5_STEP(MD5_H, d, a, b, c, x8, 11, 0x8771f681u);
    MD5_STEP(MD5_H, c, d, a, b, x11, 16, 0x6d9d6122u);
    MD5_STEP(MD5_H, b, c, d, a, x14, 23, 0xfde5380cu);
    MD5_STEP(MD5_H, a, b, c, d, x1, 4, 0xa4beea44u);
    MD5_STEP(MD5_H, d, a, b, c, x4, 11, 0x4bdecfa9u);
    MD5_STEP(MD5_H, c, d, a, b, x7, 16, 0xf6bb4b60u);
    MD5_STEP(MD5_H, b, c, d, a, x10, 23, 0xbebfbc70u);
    MD5_STEP(MD5_H, a, b, c, d, x13, 4, 0x289b7ec6u);
    MD5_STEP(MD5_H, d, a, b, c, x0, 11, 0xeaa127fau);
    MD5_STEP(MD5_H, c, d, a, b, x3, 16, 0xd4ef3085u);
    MD5_STEP(MD5_H, b, c, d, a, x6, 23, 0x04881d05u);
    MD5_STEP(MD5_H, a, b, c, d, x9, 4, 0xd9d4d039u);
    MD5_STEP(MD5_H, d, a, b, c, x12, 11, 0xe6db99e5u);
    MD5_STEP(MD5_H, c, d, a, b, x15, 16, 0x1fa27cf8u);
    MD5_STEP(MD5_H, b, c, d, a, x2, 23, 0xc4ac5665u);

    MD5_STEP(MD5_I, a, b, c, d, x0, 6, 0xf4292244u);
    MD5_STEP(MD5_I, d, a, b, c, x7, 10, 0x432aff97u);
    MD5_STEP(MD5_I, c, d, a, b, x14, 15, 0xab9423a7u);
    MD5_STEP(MD5_I, b, c, d, a, x5, 21, 0xfc93a039u);
    MD5_STEP(MD5_I, a, b, c, d, x12, 6, 0x655b59c3u);
    MD5_STEP(MD5_I, d, a, b, c, x3, 10, 0x8f0ccc92u);
    MD5_STEP(MD5_I, c, d, a, b, x10, 15, 0xffeff47du);
    MD5_STEP(MD5_I, b, c, d, a, x1, 21, 0x85845dd1u);
    MD5_STEP(MD5_I, a, b, c, d, x8, 6, 0x6fa87e4fu);
    MD5_STEP(MD5_I, d, a, b, c, x15, 10, 0xfe2ce6e0u);
    MD5_STEP(MD5_I, c, d, a, b, x6, 15, 0xa3014314u);
    MD5_STEP(MD5_I, b, c, d, a, x13, 21, 0x4e0811a1u);
    MD5_STEP(MD5_I, a, b, c, d, x4, 6, 0xf7537e82u);
    MD5_STEP(MD5_I, d, a, b, c, x11, 10, 0xbd3af235u);
    MD5_STEP(MD5_I, c, d, a, b, x2, 15, 0x2ad7d2bbu);
    MD5_STEP(MD5_I, b, c, d, a, x9, 21, 0xeb86d391u);

    a += sa;
    b += sb;
    c += sc;
    d += sd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void compress(std::uint32_t state[4], const unsigned char* data, std::size_t blocks) {
  compressWith(state, data, blocks, 64, [](const unsigned char* p, int j) { return le_get32(p + 4 * j); });
}

// The same over blocks whose bytes lie `step` bytes apart: message byte i of
// a block is data[i * step].
void compressStrided(std::uint32_t state[4], const unsigned char* data, std::size_t blocks, std::size_t step) {
  compressWith(state, data, blocks, 64 * step, [step](const unsigned char* p, int j) {
    const unsigned char* q = p + 4 * static_cast<std::size_t>(j) * step;
    return std::uint32_t{q[0]} | std::uint32_t{q[step]} << 8 | std::uint32_t{q[2 * step]} << 16 |
           std::uint32_t{q[3 * step]} << 24;
  });
}

#undef MD5_F
#undef MD5_H
#undef MD5_I
#undef MD5_STEP
#undef MD5_STEP_G

void initState(std::uint32_t state[4]) {
  state[0] = 0x67452301u;
  state[1] = 0xefcdab89u;
  state[2] = 0x98badcfeu;
  state[3] = 0x10325476u;
}

void addBits(std::uint32_t bits[2], std::uint64_t bytes) {
  const std::uint64_t total = (std::uint64_t{bits[1]} << 32 | bits[0]) + (bytes << 3);
  bits[0] = static_cast<std::uint32_t>(total);
  bits[1] = static_cast<std::uint32_t>(total >> 32);
}

// Feeds bytes through a 64-byte block buffer holding `held` bytes; returns
// the new count. Whole blocks of the input are compressed where they lie.
std::size_t feed(std::uint32_t state[4], unsigned char* buffer, std::size_t held, const unsigned char* data,
                 std::size_t length) {
  if (held != 0) {
    const std::size_t take = length < 64 - held ? length : 64 - held;
    std::memcpy(buffer + held, data, take);
    held += take;
    data += take;
    length -= take;
    if (held < 64) return held;
    compress(state, buffer, 1);
    held = 0;
  }
  const std::size_t blocks = length / 64;
  if (blocks != 0) {
    compress(state, data, blocks);
    data += blocks * 64;
    length -= blocks * 64;
  }
  if (length != 0) std::memcpy(buffer, data, length);
  return length;
}

// Padding (0x80, zeros to 56 modulo 64, the 64-bit little-endian bit
// length), then the digest.
void finish(std::uint32_t state[4], unsigned char* buffer, std::size_t held, const std::uint32_t bits[2],
            unsigned char digest[16]) {
  buffer[held++] = 0x80;
  if (held > 56) {
    std::memset(buffer + held, 0, 64 - held);
    compress(state, buffer, 1);
    held = 0;
  }
  std::memset(buffer + held, 0, 56 - held);
  le_put32(buffer + 56, bits[0]);
  le_put32(buffer + 60, bits[1]);
  compress(state, buffer, 1);
  for (int i = 0; i < 4; ++i) le_put32(digest + 4 * i, state[i]);
}

// The context record keeps its block as words packed least significant
// byte first, which is the byte order of memory on this host.
static_assert(std::endian::native == std::endian::little,
              "MD5Context's word buffer is used as bytes; pack it explicitly on big-endian hosts");

unsigned char* bufferBytes(MD5Context* context) { return reinterpret_cast<unsigned char*>(context->buffer); }

}  // namespace

void MD5Init(MD5Context* context) {
  initState(context->state);
  context->bits[0] = context->bits[1] = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
  context->count = 0;
}

void MD5Update(MD5Context* context, const void* data, unsigned int length) {
  if (length == 0) return;
  addBits(context->bits, length);
  context->count = static_cast<std::int32_t>(
      feed(context->state, bufferBytes(context), static_cast<std::size_t>(context->count) & 63,
           static_cast<const unsigned char*>(data), length));
}

void MD5Transform(MD5Context* context, const unsigned char block[64]) { compress(context->state, block, 1); }

void MD5Final(MD5Context* context, unsigned char digest[16]) {
  finish(context->state, bufferBytes(context), static_cast<std::size_t>(context->count) & 63, context->bits,
         digest);
  context->count = 0;
}

unsigned char* MD5Digest(const void* data, unsigned int length, unsigned char digest[16]) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  MD5Final(&context, digest);
  return digest;
}

void CMD5::Init() {
  initState(m_state);
  m_bits[0] = m_bits[1] = 0;
  std::memset(m_buffer, 0, sizeof m_buffer);
}

void CMD5::Update(const void* data, int length) {
  if (length <= 0) return;
  const std::size_t held = (m_bits[0] >> 3) & 63;
  addBits(m_bits, static_cast<std::uint64_t>(length));
  feed(m_state, m_buffer, held, static_cast<const unsigned char*>(data), static_cast<std::size_t>(length));
}

void CMD5::UpdateSampled(const void* data, std::size_t step, int count) {
  if (count <= 0) return;
  if (step <= 1) {
    Update(data, count);
    return;
  }
  std::size_t held = (m_bits[0] >> 3) & 63;
  addBits(m_bits, static_cast<std::uint64_t>(count));
  const auto* from = static_cast<const unsigned char*>(data);
  auto left = static_cast<std::size_t>(count);
  // Complete a block that earlier bytes began, byte by byte.
  if (held != 0) {
    for (; held < 64 && left != 0; ++held, --left, from += step) m_buffer[held] = *from;
    if (held < 64) return;
    compress(m_state, m_buffer, 1);
  }
  // Whole blocks straight from the sampled bytes, the rest into the buffer.
  const std::size_t blocks = left / 64;
  if (blocks != 0) {
    compressStrided(m_state, from, blocks, step);
    from += blocks * 64 * step;
    left -= blocks * 64;
  }
  for (std::size_t i = 0; i < left; ++i, from += step) m_buffer[i] = *from;
}

void CMD5::Transform(const unsigned char block[64]) { compress(m_state, block, 1); }

void CMD5::Final(unsigned char digest[16]) {
  finish(m_state, m_buffer, (m_bits[0] >> 3) & 63, m_bits, digest);
}
