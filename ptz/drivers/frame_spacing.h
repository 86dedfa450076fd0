// A minimum gap between the frames of one device, on the library's clock:
// the device drops a frame that follows the previous one too closely.
#pragma once

#include "os/dr_clock.h"

namespace ptz {

class FrameSpacing {
 public:
  explicit FrameSpacing(DWORD gap) : m_gap(gap) {}
  // Sleeps what is left of the gap since the last frame, then marks now as
  // the time of this frame. The first frame after construction measures
  // from tick 0.
  void Wait() {
    DrClock& clock = DrClock::Current();
    const DWORD elapsed = clock.Now() - m_last;
    if (elapsed < m_gap) clock.Sleep(m_gap - elapsed);
    m_last = clock.Now();
  }

 private:
  DWORD m_gap;
  DWORD m_last = 0;
};

}  // namespace ptz
