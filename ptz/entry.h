// Internal view of the operation entry's channels, for tests.
#pragma once

class DrPTZ_Virtual;

namespace ptz {
// Stops the workers of the channel array and waits for their end (the
// library's unload does this for an array the host did not free).
void StopChannelsAtUnload();
// Channel ch of the array, or the standalone channel for -1; null when
// there is no such channel.
DrPTZ_Virtual* ChannelForTest(int ch);
}  // namespace ptz
