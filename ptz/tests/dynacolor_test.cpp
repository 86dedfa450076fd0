// DynaColor CDC2400: 6-byte XOR-checked frames, each followed by End's
// 10 ms and a 100 ms rest (+121).
#include <cstdio>

#include "driver_table.h"

namespace dynacolor_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Calls a type 26 camera and compares the bytes and pauses it sends with expected frames. C builds
// most of the expected text, and a few frames are written out in full so that a mistake in C can't
// hide. The rows of a test run in order on one camera, so a speed or menu mode set earlier still
// holds in later rows.
class PtzDynaColor : public ptz_test::DriverTable {};

// A command for address 1 with its pause.
std::string C(int c, int d1, int d2, int pulse = 0) {
  char text[64];
  // The XOR covers the address byte: C(0x13, 0, 0) checks to 01 ^ 13 = 12 and gives "01 00 13 00
  // 00 12 +121".
  std::snprintf(text, sizeof text, "01 00 %02X %02X %02X %02X +%d", c, d1, d2, 0x01 ^ c ^ d1 ^ d2, 121 + pulse);
  return text;
}

// Both frames end a pulsed pan or tilt move; a lens pulse ends with a frame of its own command
// instead.
const Frames kStop = {C(0x13, 0, 0), C(0x14, 0, 0)};

TEST_F(PtzDynaColor, Frames) {
  Make(26);
  camera->SetSpeed(7);
  Table({{"E at speed 7", [](DrPTZ& p) { p.MoveToE(false); }, {"01 00 18 00 07 1E +121"}}});
  camera->SetSpeed(4);
  // Speed 4 tells the axes apart, as pan carries 4 and tilt 3. A pulse stretches the pause of the
  // moving frame to 121 + 100 = 221 before the stop follows. Preset 300 is 0x12C, hence 2C.
  Table({
      {"N: tilt one slower", [](DrPTZ& p) { p.MoveToN(false); }, {C(0x18, 2, 3)}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {C(0x18, 3, 3)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {C(0x18, 1, 4)}},
      {"NE: pan first", [](DrPTZ& p) { p.MoveToNE(false); }, {C(0x18, 0, 4), C(0x18, 2, 3)}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {C(0x18, 0, 4), C(0x18, 3, 3)}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {C(0x18, 1, 4), C(0x18, 3, 3)}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {C(0x18, 1, 4), C(0x18, 2, 3)}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {C(0x18, 0, 4, 100), kStop[0], kStop[1]}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {C(0x24, 1, 0, 100), C(0x24, 4, 0)}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {C(0x24, 0, 0)}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {C(0x25, 1, 0)}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {C(0x25, 0, 0, 100), C(0x25, 4, 0)}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {C(0x23, 2, 0)}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {C(0x23, 3, 0, 100), C(0x23, 5, 0)}},
      {"set preset 9", [](DrPTZ& p) { p.SetPreset(9); }, {C(0x1D, 0, 9)}},
      {"goto preset 300: the low byte", [](DrPTZ& p) { p.GotoPreset(300); }, {C(0x11, 3, 0x2C)}},
      {"menu keys", [](DrPTZ& p) {
         p.MenuUp();
         p.MenuDown();
         p.MenuLeft();
         p.MenuRight();
         p.MenuEnter();
       }, {C(0x28, 0, 0), C(0x28, 1, 0), C(0x28, 2, 0), C(0x28, 3, 0), C(0x28, 4, 0)}},
  });
  // Tilt's "one slower" ends at 0: N at speed 0 carries 0, not -1.
  camera->SetSpeed(0);
  Table({{"speed 0", [](DrPTZ& p) {
            p.MoveToN(false);
            p.MoveToE(false);
          }, {C(0x18, 2, 0), C(0x18, 0, 0)}}});
}

// In the menu a straight move is its arrow key alone; the diagonals and the
// lens ignore the menu.
TEST_F(PtzDynaColor, MenuMode) {
  Make(26);
  // Row order matters, since the first row opens the menu and a later one closes it. No speed is
  // set here, so tilt 3 in the last row comes from the starting speed.
  Table({
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {C(0x28, 4, 0)}},
      {"N pulse: the up key, no stop", [](DrPTZ& p) { p.MoveToN(true); }, {"01 00 28 00 00 29 +121"}},
      {"S", [](DrPTZ& p) { p.MoveToS(true); }, {C(0x28, 1, 0)}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {C(0x28, 3, 0)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {C(0x28, 2, 0)}},
      {"NE still moves", [](DrPTZ& p) { p.MoveToNE(true); }, {C(0x18, 0, 4), C(0x18, 2, 3, 100), kStop[0], kStop[1]}},
      {"zoom in still sent", [](DrPTZ& p) { p.ZoomIn(false); }, {C(0x24, 1, 0)}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {C(0x28, 0xFF, 0)}},
      {"N moves again", [](DrPTZ& p) { p.MoveToN(false); }, {C(0x18, 2, 3)}},
  });
}

// The 4 agrees with the pan data that MenuMode sees from a new camera.
TEST_F(PtzDynaColor, Factory) { ptz_test::CheckFactory({{26, "DrPTZ_DynaColor", 4, 0, "Speed Menu"}}); }

}  // namespace

}  // namespace dynacolor_test
