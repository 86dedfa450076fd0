// libFuzzer target of the motion detector. The input's first four bytes
// give a frame size (two 16-bit words, cut to 2047 x 1279); the plane of
// exactly that size repeats the rest of the input. Two frames are compared
// in both modes, the reference taken from a grey picture of the same size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "query/SensorMotion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int w = (data[0] | data[1] << 8) & 0x7FF;
  const int h = (data[2] | data[3] << 8) & 0x4FF;
  const uint8_t* rest = data + 4;
  const size_t restSize = size - 4;
  std::vector<BYTE> plane(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = rest[i % restSize];
  std::vector<BYTE> second(plane.rbegin(), plane.rend());
  CORNO_SensorMotion d;
  d.m_nMinCells = rest[0] % 12;
  d.m_nSensitivity = rest[0] % 5;
  d.Detect(plane.data(), w, h, true);
  d.Detect(second.data(), w, h, true);
  std::vector<BYTE> bgr(static_cast<size_t>(w) * h * 3, rest[restSize - 1]);
  CORNO_Image image(0, 0, 3);
  if (image.SetData(bgr.data(), w, h)) d.SetReference(image);
  d.Detect(plane.data(), w, h, false);
  return 0;
}
