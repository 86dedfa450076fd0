// The ASCII command texts of Panasonic's serial protocols and the packets
// that carry them: the matrix controller's "CMD:" frame and the WV
// cameras' "AD" packets.
#pragma once

#include <string>

namespace ptz {

// STX "CMD:" text ETX LF; no check.
std::string PanasonicMatrixFrame(const std::string& text);

// STX "AD" address ";GC7:" code ETX: one command to a camera. The address
// takes two digits at least.
std::string PanasonicCommandPacket(int address, const std::string& code);

// STX "AD" address ";RON:7" ETX: sent before each command by the cameras
// that need to be addressed first.
std::string PanasonicRonPacket(int address);

// The pan/tilt code of a WV camera: "9028", the direction character and
// the speed twice in upper-case hexadecimal.
std::string PanasonicMoveCode(char direction, int speed);

// The preset code: "90300" and the value as at least two upper-case
// hexadecimal digits (store adds 100 to the number).
std::string PanasonicPresetCode(int value);

}  // namespace ptz
