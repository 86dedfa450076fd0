#include "compose.h"

#include <algorithm>
#include <cstring>

#include "surface_registry.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

namespace vistrel::desktop::detail {
namespace {

// A window's pixels are drawn into on its own thread without a lock (see
// Surface in desktop.h): a composition may read half of one drawing call,
// and that call's mark of the screen as changed, made once it has drawn,
// brings the next composition, which shows it whole. Video pictures and the
// overlay's picture are written under the pixels lock, never seen half done.
// ThreadSanitizer is told not to watch the copy of a window's pixels (nor
// the rows of the screen image it writes, which only this thread touches):
// its race with the window's drawing is the design, and its report cannot
// be suppressed by name, since the composition's side of it has mostly left
// the tool's history (the thread has taken many locks since) by the time
// the drawing side comes. The rest of a composition stays watched.
class PixelReads {
 public:
#if defined(__SANITIZE_THREAD__)
  PixelReads() { AnnotateIgnoreReadsBegin(__FILE__, __LINE__); }
  ~PixelReads() { AnnotateIgnoreReadsEnd(__FILE__, __LINE__); }
#else
  PixelReads() {}
#endif
  PixelReads(const PixelReads&) = delete;
  PixelReads& operator=(const PixelReads&) = delete;
};

void blitItem(const SceneItem& item, Surface& out) {
  const Surface& src = *item.surface;
  // 64-bit arithmetic: positions far off screen must not overflow.
  const long long x0 = std::max<long long>(item.x, 0);
  const long long y0 = std::max<long long>(item.y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(item.x) + src.width(), out.width());
  const long long y1 = std::min<long long>(static_cast<long long>(item.y) + src.height(), out.height());
  if (x0 >= x1 || y0 >= y1) return;
  const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
  const PixelReads unwatched;
  for (long long y = y0; y < y1; ++y)
    std::memcpy(out.row(static_cast<int>(y)) + x0, src.row(static_cast<int>(y - item.y)) + (x0 - item.x), bytes);
}

void keyOverlay(const OverlayState& ov, Surface& out) {
  const Surface& src = *ov.surface;
  if (ov.w <= 0 || ov.h <= 0 || src.width() <= 0 || src.height() <= 0) return;
  const long long x0 = std::max<long long>(ov.x, 0);
  const long long y0 = std::max<long long>(ov.y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(ov.x) + ov.w, out.width());
  const long long y1 = std::min<long long>(static_cast<long long>(ov.y) + ov.h, out.height());
  if (x0 >= x1 || y0 >= y1) return;
  // Nearest source column for each destination column.
  std::vector<int> column(static_cast<std::size_t>(x1 - x0));
  for (long long x = x0; x < x1; ++x)
    column[static_cast<std::size_t>(x - x0)] = static_cast<int>((x - ov.x) * src.width() / ov.w);
  const std::uint32_t key = ov.key & 0x00FFFFFFu;
  const std::size_t n = column.size();
  const bool unscaled = ov.w == src.width();
  for (long long y = y0; y < y1; ++y) {
    const std::uint32_t* in = src.row(static_cast<int>((y - ov.y) * src.height() / ov.h));
    std::uint32_t* dst = out.row(static_cast<int>(y)) + x0;
    // Both sources are read every time and merged through a mask, without
    // branches, so the loops vectorise.
    if (unscaled) {
      const std::uint32_t* s = in + (x0 - ov.x);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t d = dst[i], v = s[i];
        const std::uint32_t m = 0u - static_cast<std::uint32_t>((d & 0x00FFFFFFu) == key);
        dst[i] = (v & m) | (d & ~m);
      }
    } else {
      const int* col = column.data();
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t d = dst[i], v = in[col[i]];
        const std::uint32_t m = 0u - static_cast<std::uint32_t>((d & 0x00FFFFFFu) == key);
        dst[i] = (v & m) | (d & ~m);
      }
    }
  }
}

bool coversScreen(const SceneItem& item, const Surface& out) {
  return item.x <= 0 && item.y <= 0 &&
         static_cast<long long>(item.x) + item.surface->width() >= out.width() &&
         static_cast<long long>(item.y) + item.surface->height() >= out.height();
}

}  // namespace

void composeScene(const std::vector<SceneItem>& items, const OverlayState& overlay, std::uint32_t background,
                  Surface& out) {
  std::lock_guard<std::mutex> lock(surfaceLock());
  if (out.width() == 0) return;
  auto shown = [&](const SceneItem& item) {
    return item.visible && item.surface && item.surface != &out && surfaceAlive(item.surface);
  };
  // Everything below the topmost item that covers the whole screen is hidden
  // (a full-screen main window, say): start there and skip the background.
  std::size_t first = items.size();
  while (first > 0 && !(shown(items[first - 1]) && coversScreen(items[first - 1], out))) --first;
  if (first == 0)
    out.fill(background);
  else
    --first;
  for (std::size_t i = first; i < items.size(); ++i)
    if (shown(items[i])) blitItem(items[i], out);
  if (overlay.shown && overlay.surface && overlay.surface != &out && surfaceAlive(overlay.surface))
    keyOverlay(overlay, out);
}

}  // namespace vistrel::desktop::detail
