// The BOSCH AutoDome (8-byte motion frames: +23; 7-byte command frames:
// +22).
#include "driver_table.h"

namespace bosch_autodome_test {

namespace {

using ptz_test::Frames;

// Checks the frames of the AutoDome driver, whose stop depends on what was sent before. Motion
// frames carry speeds and a function byte that says which movements run, while command frames
// carry presets, iris, aux and menu. The rows of a table share one camera, so their order is part
// of the test: a stop sends zero speeds together with the function bits of the last motion.
// Further tests vary address and speed and check the protocol number.
class PtzBosch : public ptz_test::DriverTable {};

// The first byte is 80 hex plus the number of bytes after it, and the last is the sum of the
// others cut to 7 bits: for N, 87+08+48+08 is DF, sent as 5F. The function byte combines E 01, W
// 02, S 04, N 08, zoom out 10 and zoom in 20, so NE with zoom in is 29. Presets go out one higher
// than given: 5 becomes 06. Pulses add 100 ms, turning +23 into +123.
TEST_F(PtzBosch, Frames) {
  Make(80);
  Table({
      {"stop before any frame: no motion bits", [](DrPTZ& p) { p.Stop(); }, {"87 00 00 08 00 00 00 0F +23"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"87 00 00 08 48 00 08 5F +23"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"87 00 00 08 48 40 09 20 +23"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"87 00 00 08 00 40 01 50 +23"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"87 00 00 08 48 40 05 1C +23"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"87 00 00 08 48 00 04 5B +23"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"87 00 00 08 48 40 06 1D +23"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"87 00 00 08 00 40 02 51 +23"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"87 00 00 08 48 40 0A 21 +23"}},
      {"E pulse: the stop keeps the motion bits", [](DrPTZ& p) { p.MoveToE(true); },
       {"87 00 00 08 00 40 01 50 +123", "87 00 00 08 00 00 01 10 +23"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"87 00 00 08 48 40 20 37 +23"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"87 00 00 08 48 40 10 27 +23"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {"87 00 00 08 00 00 10 1F +23"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"87 00 00 08 48 01 00 58 +23"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"87 00 00 08 48 00 40 17 +23"}},
      {"focus near pulse: the focus stop sends nothing", [](DrPTZ& p) { p.FocusNear(true); },
       {"87 00 00 08 48 00 40 17 +123"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"86 00 00 06 00 20 2C +22"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"86 00 00 06 00 10 1C +22"}},
      {"set preset 5", [](DrPTZ& p) { p.SetPreset(5); }, {"86 00 00 07 04 06 17 +22"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"86 00 00 07 05 01 13 +22"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"86 00 00 07 01 38 46 +22"}},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, {"86 00 00 07 02 38 47 +22"}},
      {"menu on: two frames 500 ms apart", [](DrPTZ& p) { p.MenuOn(); },
       {"86 00 00 07 02 5A 69 +522", "86 00 00 07 01 2E 3C +22"}},
      {"menu off: an iris close pulse", [](DrPTZ& p) { p.MenuOff(); }, {"86 00 00 06 00 10 1C +122"}},
      {"N with zoom in at 9", [](DrPTZ& p) { p.MoveToNZoom(false, true, 9); }, {"87 00 00 08 58 40 28 4F +23"}},
      {"SW with zoom out pulse", [](DrPTZ& p) { p.MoveToSWZoom(true, false, 0); },
       {"87 00 00 08 48 40 16 2D +123", "87 00 00 08 00 00 16 25 +23"}},
      {"NE with zoom in", [](DrPTZ& p) { p.MoveToNEZoom(false, true, 0); }, {"87 00 00 08 48 40 29 40 +23"}},
      {"speedy W with zoom out at 15", [](DrPTZ& p) { p.SpeedyMoveToWZoom(15, false, false, 14); },
       {"87 00 00 08 7F 78 12 18 +23"}},
  });
}

// After a 7-byte frame the buffer's function byte holds that frame's check
// byte; the stop still halts the last move.
TEST_F(PtzBosch, StopAfterCommandFrameKeepsTheMotion) {
  // Each stop follows a command frame that overwrote the seventh byte, with 17 after the preset
  // and 1C after the iris. The expected 01 and 20 therefore have to come from the motion sent
  // before it.
  Make(80);
  Table({
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"87 00 00 08 00 40 01 50 +23"}},
      {"set preset 5", [](DrPTZ& p) { p.SetPreset(5); }, {"86 00 00 07 04 06 17 +22"}},
      {"stop: right, not the check byte 17", [](DrPTZ& p) { p.Stop(); }, {"87 00 00 08 00 00 01 10 +23"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"87 00 00 08 48 40 20 37 +23"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"86 00 00 06 00 10 1C +22"}},
      {"zoom stop: tele", [](DrPTZ& p) { p.ZoomStop(); }, {"87 00 00 08 00 00 20 2F +23"}},
  });
}

TEST_F(PtzBosch, SpeedsAndAddress) {
  // Pan and tilt use speed + 1, held between 1 and 15, so 20 gives the same bytes as 15, and -3
  // the same as 0. Pan sits three bits up: speed 7 gives 8, sent as 40, and speed 15 gives 78. The
  // address goes out as address - 1 in two parts of 7 bits: 200 becomes 199, which is 1 * 128 +
  // 71, sent as 01 47. Address 0 turns into -1 and comes out as FF 7F.
  struct Case {
    int address;
    int speed;
    const char* north_east;
  } cases[] = {{1, 0, "87 00 00 08 11 08 09 31 +23"},  {1, 15, "87 00 00 08 7F 78 09 0F +23"},
               {1, 20, "87 00 00 08 7F 78 09 0F +23"}, {1, -3, "87 00 00 08 11 08 09 31 +23"},
               {200, 7, "87 01 47 08 48 40 09 68 +23"}, {0, 7, "87 FF 7F 08 48 40 09 1E +23"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.address << " at " << c.speed);
    // The camera is made anew for each row, and its speed has to be set after that.
    Make(80, c.address);
    camera->SetSpeed(c.speed);
    Table({{"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {c.north_east}}});
  }
}

TEST_F(PtzBosch, Factory) {
  ptz_test::CheckFactory({{80, "DrPTZ_BOSCH_AutoDome", 7, 0, "Speed Aux Menu"}});
}

}  // namespace

}  // namespace bosch_autodome_test
