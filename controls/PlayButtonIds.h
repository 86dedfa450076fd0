// The control ids of the play buttons and QUERY, shared by the panels that
// own them and by the rules that press them for a remote-control key.
#pragma once

#include "win32/types.h"

enum : UINT {
  kIdRW = 61,
  kIdBack = 62,
  kIdStop = 63,
  kIdPlay = 64,
  kIdFF = 65,
  kIdFirst = 66,
  kIdPrev = 67,
  kIdNext = 68,
  kIdLast = 69,
  kIdQuery = 70,
};
