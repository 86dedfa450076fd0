// Seven-step speed tables of several protocols: Speed 0 to 2 take the first
// step, then each pair of Speeds the next (3-4, 5-6, ..., 11-12), and 13 to
// 15 the last. A Speed outside 0 to 15 gives the protocol's own value.
#pragma once

namespace ptz {

template <typename T>
constexpr T PairedStep(int speed, const T (&steps)[7], T outside) {
  if (speed < 0 || speed > 15) return outside;
  const int step = speed <= 2 ? 0 : (speed - 1) / 2;
  return steps[step > 6 ? 6 : step];
}

}  // namespace ptz
