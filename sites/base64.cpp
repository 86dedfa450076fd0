#include <array>
#include <cstring>
#include <vector>

#include "site_config_reader.h"

namespace {

// Character -> its value in the alphabet, 255 for every other character.
constexpr std::array<BYTE, 256> kValues = [] {
  std::array<BYTE, 256> values{};
  for (auto& v : values) v = 255;
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(g_base64Alphabet[i])] = static_cast<BYTE>(i);
  return values;
}();

}  // namespace

UINT Base64Decode(const char* text, std::size_t length, BYTE* region, UINT size) {
  std::vector<BYTE> decoded;
  decoded.reserve(length / 4 * 3 + 3);
  BYTE group[4];
  int inGroup = 0;
  for (std::size_t i = 0; i < length && text[i] != '='; ++i) {
    BYTE value = kValues[static_cast<unsigned char>(text[i])];
    // Blanks, line breaks and other characters outside the alphabet mean the
    // value is damaged: decoding them would shift every later bit.
    if (value == 255) throw "cfg file is corrupted";
    group[inGroup++] = value;
    if (inGroup == 4) {
      decoded.push_back(static_cast<BYTE>(group[0] << 2 | group[1] >> 4));
      decoded.push_back(static_cast<BYTE>(group[1] << 4 | group[2] >> 2));
      decoded.push_back(static_cast<BYTE>(group[2] << 6 | group[3]));
      inGroup = 0;
    }
  }
  // A final group of two or three characters gives one or two bytes; a lone
  // character cannot carry a byte and means the value was cut.
  if (inGroup == 1) throw "cfg file is corrupted";
  if (inGroup >= 2) decoded.push_back(static_cast<BYTE>(group[0] << 2 | group[1] >> 4));
  if (inGroup == 3) decoded.push_back(static_cast<BYTE>(group[1] << 4 | group[2] >> 2));
  if (decoded.size() > size) throw "buffer overflow";
  if (!decoded.empty()) std::memcpy(region, decoded.data(), decoded.size());
  return static_cast<UINT>(decoded.size());
}
