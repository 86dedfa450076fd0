// A written frame as the recording line shows it: hex bytes and the pause
// that followed ("A5 01 10 0D 88 55 A0 +22").
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

namespace ptz_test {

inline std::string HexFrame(const std::string& bytes, int pause) {
  std::string out;
  char hex[4];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%s%02X", out.empty() ? "" : " ", b);
    out += hex;
  }
  return out + " +" + std::to_string(pause);
}

inline std::string HexFrame(std::initializer_list<int> bytes, int pause) {
  std::string raw;
  for (int b : bytes) raw += static_cast<char>(b);
  return HexFrame(raw, pause);
}

}  // namespace ptz_test
