// A seam for tests: channels make their protocol objects through
// DrPTZ::NewPTZ unless a test installs another maker.
#pragma once

class DrPTZ;

namespace ptz {
using ProtocolMaker = DrPTZ* (*)(int protocol);
// Null restores DrPTZ::NewPTZ; returns the previous maker (null: NewPTZ).
ProtocolMaker SetProtocolMaker(ProtocolMaker maker);
DrPTZ* MakeProtocol(int protocol);

// The driver groups' own ids: each gives the object of an id its drivers
// serve, or null (also when out of memory). Defined beside the drivers.
DrPTZ* MakeDriverGroup1(int protocol);
DrPTZ* MakeDriverGroup2(int protocol);
DrPTZ* MakeDriverGroup3(int protocol);
DrPTZ* MakeDriverGroup4(int protocol);
DrPTZ* MakeDriverGroup5(int protocol);
}  // namespace ptz
