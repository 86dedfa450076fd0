// A seam for tests: channels make their protocol objects through
// DrPTZ::NewPTZ unless a test installs another maker.
#pragma once

class DrPTZ;

namespace ptz {
using ProtocolMaker = DrPTZ* (*)(int protocol);
// Null restores DrPTZ::NewPTZ; returns the previous maker (null: NewPTZ).
ProtocolMaker SetProtocolMaker(ProtocolMaker maker);
DrPTZ* MakeProtocol(int protocol);
}  // namespace ptz
