// The LG A730HM (6-byte C5 key frames: +21) and the LG speed dome (8-byte
// E5 frames: +23).
#include "driver_table.h"

namespace lg_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// The last byte of a key frame is the low byte of the sum of the five before it, so camera on,
// with C5 + 3A + 01 = 100, ends in 00. The rows check the lens, iris and camera keys, and then the
// arrows, whose frames depend on whether the driver has opened the menu.
class PtzLGA730HM : public ptz_test::DriverTable {};

// One key serves as the stop for moves, zoom, focus and iris alike, so the driver need not know
// what was running.
const std::string kKeyStop = "C5 5F 0C 00 01 31 +21";

TEST_F(PtzLGA730HM, Frames) {
  Make(71);
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kKeyStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kKeyStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kKeyStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kKeyStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"C5 5F 01 00 01 26 +21"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"C5 5F 03 00 01 28 +121", kKeyStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"C5 5F 08 00 01 2D +21"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"C5 5F 09 00 01 2E +21"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"C5 AA 60 00 01 D0 +21"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"C5 AA 60 02 01 D2 +21"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"C5 3A 00 00 01 00 +21"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"C5 3E 00 00 01 04 +21"}},
      {"presets: nothing", [](DrPTZ& p) {
         p.SetPreset(1);
         p.GotoPreset(1);
       }, {}},
  });
}

// The arrows go out only while the menu is open; the pulse wait and stop
// come either way.
TEST_F(PtzLGA730HM, ArrowsNeedTheMenu) {
  // The arrows use the same keys as the lenses: N is the zoom-in frame, S zoom out, E focus near
  // and W focus far. Sent with the menu closed, an arrow would therefore work the lens instead of
  // moving anything. The diagonals have no key even while the menu is open, yet their pulse still
  // ends with the stop.
  Make(71);
  Table({
      {"N with the menu closed", [](DrPTZ& p) { p.MoveToN(false); }, {}},
      {"N pulse with the menu closed", [](DrPTZ& p) { p.MoveToN(true); }, {kKeyStop}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"C5 AA 63 01 01 D4 +21"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"C5 5F 01 00 01 26 +21"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"C5 5F 03 00 01 28 +21"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"C5 5F 09 00 01 2E +21"}},
      {"W pulse", [](DrPTZ& p) { p.MoveToW(true); }, {"C5 5F 08 00 01 2D +121", kKeyStop}},
      {"NE pulse: no key", [](DrPTZ& p) { p.MoveToNE(true); }, {kKeyStop}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {"C5 AA 63 00 01 D3 +21"}},
      {"E with the menu closed again", [](DrPTZ& p) { p.MoveToE(false); }, {}},
  });
  // The table ends with the menu closed, so the pulse below sends no arrow. Its wait stands before
  // any frame and does not show in the table's frame texts, which is why the pauses are checked
  // directly.
  line.ClearLog();
  camera->MoveToN(true);
  // 100 is the pulse wait, and 11 and 10 are the RTS hold and the port release of the stop frame,
  // together its +21. The extra parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{100, 11, 10}));
}

// The dome takes its address in the third byte and ends each frame with the low byte of the sum of
// the other seven. The fifth byte holds one bit per movement or lens direction, so a diagonal is
// the sum of two: N 20 and E 40 give NE 60. One all-zero command stops moves and lenses, while
// patterns, tours and auto-pan share a stop of their own.
class PtzLGSpeedDome : public ptz_test::DriverTable {};

const std::string kDomeStop = "E5 01 01 00 00 00 00 E7 +23";
const std::string kPatternStop = "E5 01 01 AF 00 00 00 96 +23";

// Both speed bytes are speed * 8 + 7, cut to one byte: 15 gives 7F, 31 gives FF, and 32 gives 107
// and so 07 again. SetPreset accepts 0 to 127 and also sends the stored speed, while GotoPreset
// accepts 128 as well. Patterns run from 0 to 4. A number past these limits sends nothing.
TEST_F(PtzLGSpeedDome, Frames) {
  Make(66);
  Table({
      {"stop first: address and sum", [](DrPTZ& p) { p.Stop(); }, {kDomeStop}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"E5 01 01 00 20 7F 7F 05 +23"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"E5 01 01 00 10 7F 7F F5 +23"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"E5 01 01 00 40 7F 7F 25 +23"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"E5 01 01 00 80 7F 7F 65 +23"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"E5 01 01 00 60 7F 7F 45 +23"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"E5 01 01 00 50 7F 7F 35 +23"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"E5 01 01 00 90 7F 7F 75 +23"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"E5 01 01 00 A0 7F 7F 85 +23"}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {"E5 01 01 00 40 7F 7F 25 +123", kDomeStop}},
      {"E at 0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"E5 01 01 00 40 07 07 35 +23"}},
      {"E at 31", [](DrPTZ& p) { p.SpeedyMoveToE(31, false); }, {"E5 01 01 00 40 FF FF 25 +23"}},
      {"E at 32: wraps", [](DrPTZ& p) { p.SpeedyMoveToE(32, false); }, {"E5 01 01 00 40 07 07 35 +23"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"E5 01 01 00 08 80 80 EF +23"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"E5 01 01 00 04 80 80 EB +23"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"E5 01 01 00 01 00 00 E8 +23"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {"E5 01 01 00 02 00 00 E9 +123", kDomeStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"E5 01 01 04 00 00 00 EB +23"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"E5 01 01 02 00 00 00 E9 +23"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kDomeStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kDomeStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kDomeStop}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"E5 01 01 A1 00 7F 80 87 +23"}},
      {"set preset 127", [](DrPTZ& p) { p.SetPreset(127); }, {"E5 01 01 A1 7F 7F 80 06 +23"}},
      {"set preset 5 at 7", [](DrPTZ& p) {
         // Speed 7 gives 7 * 8 + 7 = 3F in the frame. The speed is put back to 15 because the rows
         // share one camera, and the check after the table expects 15.
         p.SetSpeed(7);
         p.SetPreset(5);
         p.SetSpeed(15);
       }, {"E5 01 01 A1 05 3F 80 4C +23"}},
      {"set preset 128", [](DrPTZ& p) { p.SetPreset(128); }, {}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"E5 01 01 A4 00 00 00 8B +23"}},
      {"goto preset 128", [](DrPTZ& p) { p.GotoPreset(128); }, {"E5 01 01 A4 80 00 00 0B +23"}},
      {"goto preset 129", [](DrPTZ& p) { p.GotoPreset(129); }, {}},
      {"pattern 0", [](DrPTZ& p) { p.StartPattern(0); }, {"E5 01 01 BA 00 00 00 A1 +23"}},
      {"pattern 4", [](DrPTZ& p) { p.StartPattern(4); }, {"E5 01 01 BA 04 00 00 A5 +23"}},
      {"pattern 5", [](DrPTZ& p) { p.StartPattern(5); }, {}},
      {"stop pattern 4", [](DrPTZ& p) { p.StopPattern(4); }, {kPatternStop}},
      {"stop pattern 5", [](DrPTZ& p) { p.StopPattern(5); }, {}},
      {"tour 7: number not sent", [](DrPTZ& p) { p.StartTour(7); }, {"E5 01 01 A5 00 00 00 8C +23"}},
      {"stop tour", [](DrPTZ& p) { p.StopTour(7); }, {kPatternStop}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"E5 01 01 B3 00 00 00 9A +23"}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {kPatternStop}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"E5 01 01 D2 00 00 00 B9 +23"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"E5 01 01 DC 00 01 00 C4 +23"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {"E5 01 01 DC 00 00 00 C3 +23"}},
  });
  EXPECT_EQ(camera->Speed(), 15);
}

TEST_F(PtzLGSpeedDome, StopFirstAtAnotherAddress) {
  // A new camera is needed here, since the stop must be its very first frame: address and sum have
  // to be right before any other command has filled them in. 42 is 2A, and E5 + 01 + 2A = 110
  // leaves 10.
  Make(66, 42);
  Table({{"stop", [](DrPTZ& p) { p.Stop(); }, {"E5 01 2A 00 00 00 00 10 +23"}}});
}

TEST_F(PtzLGSpeedDome, Factory) {
  ptz_test::CheckFactory({{66, "DrPTZ_LG_Speed_Dome", 15, 0, "AutoPan Speed Origin Pattern Tour Menu"},
                          {71, "DrPTZ_LG_A730HM", 7, 0, "Camera Menu"}});
}

}  // namespace

}  // namespace lg_test
