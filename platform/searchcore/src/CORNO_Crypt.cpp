/*
 * Scrambles and restores printable text in place, shifting each character by an amount drawn from
 * its position and a registry or default key, which must be the same in both directions.
 */
#include "searchcore/CORNO_Crypt.h"

#include <cstring>
#include <string>

#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"

namespace {

constexpr int kFirst = 0x20;
constexpr int kRange = 0x7F - 0x20;  // 95 printable characters

std::string cipherKey() {
  char key[64] = {};
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, IOEMVersion::kKey, false)) registry.Query("CryptKey", key, sizeof key);
  return key[0] ? std::string(key) : std::string(CORNO_Crypt::kDefaultKey);
}

void shift(char* text, int direction) {
  if (!text) return;
  const std::string key = cipherKey();
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    // Skipped characters still advance i, so key positions line up when decrypting.
    if (c < kFirst || c >= kFirst + kRange) continue;
    const int k = (static_cast<unsigned char>(key[i % key.size()]) + static_cast<int>(i) * 7) % kRange;
    // Adding kRange keeps the sum non-negative when decrypting: with k = 65, offset 90 becomes 60,
    // and 60 - 65 + 95 gives 90 again.
    text[i] = static_cast<char>(kFirst + ((c - kFirst) + direction * k + kRange) % kRange);
  }
}

}  // namespace

void CORNO_Crypt::DecryptInvertable(char* text) { shift(text, -1); }

void CORNO_Crypt::EncryptInvertable(char* text) { shift(text, +1); }
