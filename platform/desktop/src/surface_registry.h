// Which surfaces exist right now. A composition reads surfaces under this
// lock, so a surface that is destroyed or resized (both take the lock) is
// never read while it goes away, and a pointer to a surface that is gone is
// never followed.
#pragma once

#include <mutex>
#include <unordered_set>

namespace vistrel::desktop {

class Surface;

namespace detail {

std::mutex& surfaceLock();
// Guarded by surfaceLock().
bool surfaceAlive(const Surface* surface);

}  // namespace detail
}  // namespace vistrel::desktop
