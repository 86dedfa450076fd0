// Stand-by definitions of what the display reads from other rooms; the
// owners' own definitions take their place when they are linked.
#include "display/LayoutRef.h"
#include "display/MediaDevice.h"

[[gnu::weak]] int g_layoutMetrics[kLayoutMetricsCount] = {};

[[gnu::weak]] bool FindMediaDevice(const GUID*, const char*) { return false; }
