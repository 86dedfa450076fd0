// Fine CRR-1660s: 4-byte frames AA, kind letter, two bytes (+19); the
// outputs as one kept state byte.
#include <cstdio>

#include "driver_table.h"

namespace fine_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Builds a camera with Make, plays calls on it through Table and compares the recorded frames and
// pauses with expected text. Z and P build that text for motion and output frames, while some rows
// spell the bytes out so the builders are checked too. Rows of one Table share a camera and run in
// order, so in the output test each expected byte depends on the rows before it.
class PtzFine : public ptz_test::DriverTable {};

// A motion frame for address 1.
std::string Z(int bits, int pulse = 0) {
  char text[32];
  // A pulse lengthens the pause after the move frame: Z(0x30, 100) gives "AA 5A 30 31 +119".
  // Diagonals OR two direction bits, so SE is 80 | 40 = C0.
  std::snprintf(text, sizeof text, "AA 5A %02X 31 +%d", bits, 19 + pulse);
  return text;
}

// An output state frame for address 1.
std::string P(int state) {
  char text[32];
  // The address digit comes before the state here, but last in a motion frame.
  std::snprintf(text, sizeof text, "AA 50 31 %02X +19", state);
  return text;
}

TEST_F(PtzFine, Frames) {
  Make(7);
  Table({
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"AA 5A 50 31 +19"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"AA 5A 00 31 +19"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {Z(0x10)}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {Z(0x80)}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {Z(0x40)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {Z(0x20)}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {Z(0xC0)}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {Z(0xA0)}},
      {"NW pulse", [](DrPTZ& p) { p.MoveToNW(true); }, {Z(0x30, 100), Z(0x00)}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {Z(0x01, 100), Z(0x00)}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {Z(0x08)}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {Z(0x02)}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {Z(0x04, 100), Z(0x00)}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {"AA 73 31 33 +19"}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToE(2, false); }, {Z(0x40)}},
  });
  // Drops the Table's events, so the empty check covers just the iris calls.
  line.ClearLog();
  camera->IrisOpen(true);
  camera->IrisClose(true);
  camera->IrisStop();
  EXPECT_TRUE(line.Events().empty());  // no frame and no wait

  Make(7, 2);
  Table({{"goto preset 5 at address 2", [](DrPTZ& p) { p.GotoPreset(5); }, {"AA 63 32 35 +19"}}});
  // The address is added to '0' without a limit: 30 + 0C = 3C.
  Make(7, 12);
  Table({{"address 12: past '9'", [](DrPTZ& p) { p.Stop(); }, {"AA 5A 00 3C +19"}}});
}

// A turn-on sends the whole state; a turn-off only when its output is on.
TEST_F(PtzFine, OutputState) {
  Make(7);
  Table({
      {"pump off before any on: nothing", [](DrPTZ& p) { p.TurnOffPump(); }, {}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"AA 50 31 20 +19"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"AA 50 31 30 +19"}},
      {"light off keeps the camera", [](DrPTZ& p) { p.TurnOffLight(); }, {"AA 50 31 10 +19"}},
      {"light off again: nothing", [](DrPTZ& p) { p.TurnOffLight(); }, {}},
      {"camera on again: sent", [](DrPTZ& p) { p.TurnOnCamera(); }, {P(0x10)}},
      {"auto pan on", [](DrPTZ& p) { p.StartAutoPan(); }, {P(0x18)}},
      {"pump, aux on", [](DrPTZ& p) {
         // Each call sends its own frame with the state so far: 18 | 40 = 58, then 58 | 80 = D8.
         p.TurnOnPump();
         p.TurnOnAux();
       }, {P(0x58), P(0xD8)}},
      {"auto pan off", [](DrPTZ& p) { p.StopAutoPan(); }, {P(0xD0)}},
      {"pump, aux, camera off", [](DrPTZ& p) {
         // Bits clear one by one: D0, 90, 10, 00.
         p.TurnOffPump();
         p.TurnOffAux();
         p.TurnOffCamera();
       }, {P(0x90), P(0x10), P(0x00)}},
      {"wiper: nothing", [](DrPTZ& p) { p.TurnOnWiper(); }, {}},
  });
  // A new object forgets the outputs.
  Make(7);
  Table({{"camera off on a new object: nothing", [](DrPTZ& p) { p.TurnOffCamera(); }, {}}});
}

TEST_F(PtzFine, Factory) { ptz_test::CheckFactory({{7, "DrPTZ_Fine", 7, 0, "AutoPan Camera Pump Light Aux"}}); }

}  // namespace

}  // namespace fine_test
