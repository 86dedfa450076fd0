// The motion bits of a heading, for protocols that give each direction a
// bit of one byte and combine them for the diagonals.
#pragma once

#include "drivers/heading.h"

namespace ptz {

struct DirectionBits {
  unsigned char up, down, right, left;
};

constexpr unsigned char HeadingBits(Heading h, DirectionBits bits) {
  return static_cast<unsigned char>((h.North() ? bits.up : 0) | (h.South() ? bits.down : 0) |
                                    (h.East() ? bits.right : 0) | (h.West() ? bits.left : 0));
}

}  // namespace ptz
