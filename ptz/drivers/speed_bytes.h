// Speed curves that several protocols put into their speed bytes, kept to
// a byte (modulo 256) as the frames carry them.
#pragma once

namespace ptz {

// (speed + 1) x 4: 0 gives 04, 7 gives 20, 15 gives 40, 63 gives 00.
inline unsigned char SpeedPlusOneTimes4(int speed) { return static_cast<unsigned char>((speed + 1) * 4); }

// speed x 6 + 10 on the speed's low byte: 0 gives 0A, 7 gives 34, 15 gives 64.
inline unsigned char SpeedTimes6Plus10(int speed) {
  return static_cast<unsigned char>(static_cast<unsigned char>(speed) * 6 + 10);
}

}  // namespace ptz
