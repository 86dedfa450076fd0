/*
 * Holds 32-bit pixels row after row in one vector and keeps a process-wide set of the surfaces
 * that exist, guarded by one mutex. Building, destroying and resizing a surface take that mutex,
 * so a thread holding it can ask surfaceAlive() before following a pointer. The pixel and
 * rectangle calls take no lock themselves.
 */
#include <algorithm>
#include <cstring>

#include "desktop/desktop.h"
#include "surface_registry.h"

namespace vistrel::desktop {
namespace detail {
namespace {
std::unordered_set<const Surface*>& liveSurfaces() {
  // Left allocated like the lock below, because a static surface's destructor still erases itself
  // from this set.
  static auto* live = new std::unordered_set<const Surface*>();
  return *live;
}
}  // namespace

std::mutex& surfaceLock() {
  // Never destroyed: surfaces with static storage may outlive any other static.
  static auto* lock = new std::mutex();
  return *lock;
}

bool surfaceAlive(const Surface* surface) { return liveSurfaces().count(surface) != 0; }
}  // namespace detail

Surface::Surface(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // One empty side empties both, so 0x600 becomes 0x0.
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  std::lock_guard<std::mutex> lock(detail::surfaceLock());
  detail::liveSurfaces().insert(this);
}

Surface::~Surface() {
  // Runs before pixels_ is freed, so a reader holding the lock delays the destruction.
  std::lock_guard<std::mutex> lock(detail::surfaceLock());
  detail::liveSurfaces().erase(this);
}

void Surface::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) width = height = 0;
  if (width == width_ && height == height_) return;
  // Build the new buffer first so the lock is held only for the swap.
  std::vector<std::uint32_t> next(static_cast<std::size_t>(width) * height, 0);
  std::lock_guard<std::mutex> lock(detail::surfaceLock());
  const int keepW = std::min(width, width_);
  const int keepH = std::min(height, height_);
  // Copied row by row because the row lengths differ: going from 4 to 6 wide, row 1 moves from
  // index 4 to 6.
  for (int y = 0; y < keepH; ++y)
    std::memcpy(next.data() + static_cast<std::size_t>(y) * width, pixels_.data() + static_cast<std::size_t>(y) * width_,
                static_cast<std::size_t>(keepW) * 4);
  // The old buffer is freed after unlocking, since next was declared before the lock.
  pixels_.swap(next);
  width_ = width;
  height_ = height;
}

// The mutex is not recursive: the holding thread must not create, destroy or resize a surface.
SurfacePixelsLock::SurfacePixelsLock() { detail::surfaceLock().lock(); }

SurfacePixelsLock::~SurfacePixelsLock() { detail::surfaceLock().unlock(); }

PixelView Surface::view() { return PixelView{bits(), width_, height_, width_ * 4, 32}; }

std::uint32_t Surface::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return row(y)[x] & 0x00FFFFFFu;
}

void Surface::setPixel(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  row(y)[x] = rgb & 0x00FFFFFFu;
}

void Surface::fill(std::uint32_t rgb) { fillRect(0, 0, width_, height_, rgb); }

void Surface::fillRect(int x, int y, int w, int h, std::uint32_t rgb) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // Added in 64 bits, since 2 + 0x7FFFFFFF would overflow an int, then clipped to the width.
  const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + std::max(w, 0), width_));
  const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + std::max(h, 0), height_));
  if (x0 >= x1 || y0 >= y1) return;
  rgb &= 0x00FFFFFFu;
  for (int yy = y0; yy < y1; ++yy) std::fill(row(yy) + x0, row(yy) + x1, rgb);
}

}  // namespace vistrel::desktop
