// SHA-256 (FIPS 180-4), HMAC-SHA-256 (RFC 2104) and PBKDF2-HMAC-SHA-256
// (RFC 8018): the remote login's password digest and the recorder
// protocol's salted challenge-response login.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256() { reset(); }
  void reset();
  void update(const void* data, size_t size);
  void update(std::string_view text) { update(text.data(), text.size()); }
  // The digest of everything fed since the last reset; the object is reset.
  Sha256Digest finish();

 private:
  void block(const uint8_t* p);
  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t used_ = 0;
  uint64_t bytes_ = 0;
};

Sha256Digest sha256(const void* data, size_t size);
inline Sha256Digest sha256(std::string_view text) { return sha256(text.data(), text.size()); }

Sha256Digest hmacSha256(const void* key, size_t keySize, const void* data, size_t dataSize);

// PBKDF2 with HMAC-SHA-256, one 32-byte block: the salted, slow key of a
// password for `iterations` rounds (at least 1).
Sha256Digest pbkdf2HmacSha256(const void* password, size_t passwordSize, const void* salt, size_t saltSize,
                              uint32_t iterations);

// 64 lower-case hexadecimal digits.
std::string toHex(const Sha256Digest& digest);

// Compares two digests in time that does not depend on where they differ.
bool digestsEqual(const Sha256Digest& a, const Sha256Digest& b);

}  // namespace vistrel
