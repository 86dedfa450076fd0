// The ASCII command frame of Dongyang's text-command devices: "at", a
// three-digit device address, the command text, then line feed and
// carriage return.
#pragma once

#include <cstring>
#include <string>

namespace ptz {

// `address` as three decimal digits of its low byte, hundreds first.
inline std::string DongyangTextFrame(int address, const char* command) {
  const int a = address & 0xFF;
  std::string frame = "at";
  frame += static_cast<char>('0' + a / 100);
  frame += static_cast<char>('0' + a / 10 % 10);
  frame += static_cast<char>('0' + a % 10);
  frame.append(command, std::strlen(command));
  frame += "\n\r";
  return frame;
}

}  // namespace ptz
