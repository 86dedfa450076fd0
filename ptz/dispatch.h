// The direction-ordered operations of DrPTZ (N, NE, E, SE, S, SW, W, NW),
// shared by the base class's dispatch and the channel's.
#pragma once

#include "drptz.h"

namespace ptz {
using MoveOp = void (DrPTZ::*)(bool);
using SpeedyMoveOp = void (DrPTZ::*)(int, bool);
using MoveZoomOp = void (DrPTZ::*)(bool, bool, int);
using SpeedyMoveZoomOp = void (DrPTZ::*)(int, bool, bool, int);

// The index runs clockwise from north in steps of 45 degrees: even entries are straight moves, odd
// ones diagonals, and (i + 4) % 8 is the opposite of i.
inline constexpr MoveOp kMoves[8] = {&DrPTZ::MoveToN, &DrPTZ::MoveToNE, &DrPTZ::MoveToE, &DrPTZ::MoveToSE,
                                     &DrPTZ::MoveToS, &DrPTZ::MoveToSW, &DrPTZ::MoveToW, &DrPTZ::MoveToNW};
// Same index as kMoves, so one direction number selects the plain or the speedy variant;
// reordering one table alone would break that.
inline constexpr SpeedyMoveOp kSpeedyMoves[8] = {
    &DrPTZ::SpeedyMoveToN, &DrPTZ::SpeedyMoveToNE, &DrPTZ::SpeedyMoveToE, &DrPTZ::SpeedyMoveToSE,
    &DrPTZ::SpeedyMoveToS, &DrPTZ::SpeedyMoveToSW, &DrPTZ::SpeedyMoveToW, &DrPTZ::SpeedyMoveToNW};
// A call through one of these pointers is virtual, so a driver that overrides MoveToNZoom gets its
// own version.
inline constexpr MoveZoomOp kMoveZooms[8] = {&DrPTZ::MoveToNZoom, &DrPTZ::MoveToNEZoom, &DrPTZ::MoveToEZoom,
                                             &DrPTZ::MoveToSEZoom, &DrPTZ::MoveToSZoom, &DrPTZ::MoveToSWZoom,
                                             &DrPTZ::MoveToWZoom, &DrPTZ::MoveToNWZoom};
// The extra leading int sets this signature apart from kMoveZooms.
inline constexpr SpeedyMoveZoomOp kSpeedyMoveZooms[8] = {
    &DrPTZ::SpeedyMoveToNZoom, &DrPTZ::SpeedyMoveToNEZoom, &DrPTZ::SpeedyMoveToEZoom, &DrPTZ::SpeedyMoveToSEZoom,
    &DrPTZ::SpeedyMoveToSZoom, &DrPTZ::SpeedyMoveToSWZoom, &DrPTZ::SpeedyMoveToWZoom, &DrPTZ::SpeedyMoveToNWZoom};
}  // namespace ptz
