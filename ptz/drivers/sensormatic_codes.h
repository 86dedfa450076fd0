// The command bytes of the Sensormatic frames, which the Sensormatic,
// Siemens CCDA and Sensornet drivers share.
#pragma once

namespace ptz::sensormatic {
// A move: C0, then a direction code and the speed byte.
constexpr unsigned char kMove = 0xC0;
constexpr unsigned char kLeft = 0x81, kRight = 0x82, kUp = 0x84, kDown = 0x85;
// Lens keys and stops.
constexpr unsigned char kFocusNear = 0x87, kFocusFar = 0x88, kFocusStop = 0x89, kZoomIn = 0x8A, kZoomOut = 0x8B,
                        kIrisOpen = 0x90, kIrisClose = 0x91, kIrisStop = 0x92, kStop = 0x93;
}  // namespace ptz::sensormatic
