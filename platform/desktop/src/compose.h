// Composition of the scene and the overlay into one screen image.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/desktop.h"

namespace vistrel::desktop::detail {

struct OverlayState {
  const Surface* surface = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  std::uint32_t key = 0;
  bool shown = false;
};

// Paints `background`, then every visible item bottom to top, then the
// overlay where the composed pixel equals its key. Items and an overlay whose
// surface no longer exists are skipped. Takes surfaceLock() itself; `out`
// keeps its size (the screen is what fits in it).
void composeScene(const std::vector<SceneItem>& items, const OverlayState& overlay, std::uint32_t background,
                  Surface& out);

}  // namespace vistrel::desktop::detail
