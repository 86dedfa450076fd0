// SRX-100B driver.
#include "drivers/srx_100b.h"

// Generates the eight moves: each sends direction bits (02 right, 04 left, 08 up, 10 down), axis
// flags and SpeedByte through Move, then calls DrPTZ directly.
#define SRX_MOVE(dir, bits, pan, tilt)               \
  void DrPTZ_SRX_100B::MoveTo##dir(bool pulse) {     \
    Move(bits, pan, tilt, SpeedByte());              \
    DrPTZ::MoveTo##dir(pulse);                       \
  }
SRX_MOVE(N, 0x08, false, true)
SRX_MOVE(NE, 0x0A, true, true)
SRX_MOVE(E, 0x02, true, false)
SRX_MOVE(SE, 0x12, true, true)
SRX_MOVE(S, 0x10, false, true)
SRX_MOVE(SW, 0x14, true, true)
SRX_MOVE(W, 0x04, true, false)
SRX_MOVE(NW, 0x0C, true, true)
#undef SRX_MOVE
