// Panasonic command texts and packets.
#include "drivers/panasonic_text.h"

#include <cstdarg>
#include <cstdio>

namespace ptz {
namespace {
// Keeps at most 99 characters: vsnprintf reports the length the whole text would have had, so a
// larger count is clipped to what the buffer holds.
std::string Format(const char* format, ...) {
  char text[100];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}
}  // namespace

std::string PanasonicMatrixFrame(const std::string& text) { return "\x02" "CMD:" + text + "\x03\n"; }

std::string PanasonicCommandPacket(int address, const std::string& code) {
  // The code is appended outside Format, so its length is not clipped.
  return Format("%cAD%02d;GC7:", 0x02, address) + code + "\x03";
}

std::string PanasonicRonPacket(int address) { return Format("%cAD%02d;RON:7%c", 0x02, address, 0x03); }

std::string PanasonicMoveCode(char direction, int speed) {
  // Direction 'C' at speed 10 gives "9028CAA"; a speed above 15 needs two digits each time and
  // lengthens the code.
  return Format("9028%c%X%X", direction, static_cast<unsigned>(speed), static_cast<unsigned>(speed));
}

std::string PanasonicPresetCode(int value) { return Format("90300%02X", static_cast<unsigned>(value)); }

}  // namespace ptz
