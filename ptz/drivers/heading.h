// The eight moves of a camera as their two axis parts. Most protocols
// build a move's frame (or frames) from these parts: a pan byte and a tilt
// byte, direction bits, or one command per axis. A driver writes one
// member that starts a move in a heading; PTZ_HEADING_MOVES then defines
// the eight MoveTo operations as that start followed by the base move
// pulse form.
#pragma once

namespace ptz {

struct Heading {
  int pan;   // +1 east (right), -1 west (left), 0 still
  int tilt;  // +1 north (up), -1 south (down), 0 still

  constexpr bool East() const { return pan > 0; }
  constexpr bool West() const { return pan < 0; }
  constexpr bool North() const { return tilt > 0; }
  constexpr bool South() const { return tilt < 0; }
};

inline constexpr Heading kNorth{0, 1};
inline constexpr Heading kNorthEast{1, 1};
inline constexpr Heading kEast{1, 0};
inline constexpr Heading kSouthEast{1, -1};
inline constexpr Heading kSouth{0, -1};
inline constexpr Heading kSouthWest{-1, -1};
inline constexpr Heading kWest{-1, 0};
inline constexpr Heading kNorthWest{-1, 1};

}  // namespace ptz

// Declares the eight MoveTo overrides inside a class.
#define PTZ_DECLARE_HEADING_MOVES       \
  void MoveToN(bool pulse) override;    \
  void MoveToNE(bool pulse) override;   \
  void MoveToE(bool pulse) override;    \
  void MoveToSE(bool pulse) override;   \
  void MoveToS(bool pulse) override;    \
  void MoveToSW(bool pulse) override;   \
  void MoveToW(bool pulse) override;    \
  void MoveToNW(bool pulse) override

// Calls X(dir, heading, args...) for each of the eight moves, dir being
// the suffix of its MoveTo operation.
#define PTZ_FOR_EACH_HEADING(X, ...)              \
  X(N, ptz::kNorth __VA_OPT__(, ) __VA_ARGS__)     \
  X(NE, ptz::kNorthEast __VA_OPT__(, ) __VA_ARGS__) \
  X(E, ptz::kEast __VA_OPT__(, ) __VA_ARGS__)       \
  X(SE, ptz::kSouthEast __VA_OPT__(, ) __VA_ARGS__) \
  X(S, ptz::kSouth __VA_OPT__(, ) __VA_ARGS__)      \
  X(SW, ptz::kSouthWest __VA_OPT__(, ) __VA_ARGS__) \
  X(W, ptz::kWest __VA_OPT__(, ) __VA_ARGS__)       \
  X(NW, ptz::kNorthWest __VA_OPT__(, ) __VA_ARGS__)

// Defines cls::MoveToN .. cls::MoveToNW as start(heading), then the DrPTZ
// move pulse form with the same pulse argument.
#define PTZ_HEADING_MOVE_(dir, heading, cls, start) \
  void cls::MoveTo##dir(bool pulse) {               \
    start(heading);                                 \
    DrPTZ::MoveTo##dir(pulse);                      \
  }
#define PTZ_HEADING_MOVES(cls, start) PTZ_FOR_EACH_HEADING(PTZ_HEADING_MOVE_, cls, start)
