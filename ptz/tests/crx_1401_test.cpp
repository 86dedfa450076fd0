// The CRX-1401 receiver (6-byte frames with a sum: +21).
#include "driver_table.h"

namespace crx_1401_test {

namespace {

class PtzCrx1401 : public ptz_test::DriverTable {};

// The same stop is expected for motion, zoom and focus, and it also ends the pulses. The last byte
// is the low byte of the sum of the others: 10 + 02 + 01 + 70 + 00 = 83 in hex.
const std::string kStop = "10 02 01 70 00 83 +21";

// Directions are bits in byte 4: N 08, S 04, W 02, E 01. A diagonal joins two of them, so NW is 08
// + 02 = 0A. The stop does not depend on the command before it.
TEST_F(PtzCrx1401, Frames) {
  Make(60);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"10 02 01 50 08 6B +21"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"10 02 01 50 04 67 +21"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"10 02 01 50 02 65 +21"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"10 02 01 50 01 64 +21"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"10 02 01 50 09 6C +21"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"10 02 01 50 0A 6D +21"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"10 02 01 50 05 68 +21"}},
      {"SW pulse", [](DrPTZ& p) { p.MoveToSW(true); }, {"10 02 01 50 06 69 +121", kStop}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"10 02 01 40 04 57 +121", kStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"10 02 01 40 08 5B +21"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"10 02 01 40 02 55 +21"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"10 02 01 40 01 54 +21"}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"10 02 01 20 00 33 +21"}},
      {"stop auto-pan 1: the plain form", [](DrPTZ& p) { p.StopAutoPan(1); }, {"10 02 01 21 00 34 +21"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"10 02 01 00 00 13 +21"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"10 02 01 01 00 14 +21"}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"10 02 01 10 00 23 +21"}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {"10 02 01 11 00 24 +21"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"10 02 01 30 00 43 +21"}},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, {"10 02 01 31 00 44 +21"}},
      {"presets and iris stop: nothing", [](DrPTZ& p) {
         p.SetPreset(1);
         p.GotoPreset(1);
         p.IrisStop();
       }, {}},
  });
  // The table compares frames only and would not notice a bare wait, so this call is checked
  // through Pauses. Clearing the log first keeps the waits of earlier calls out of it.
  line.ClearLog();
  camera->IrisOpen(true);  // the base body: the iris pulse wait only
  EXPECT_TRUE(line.Frames().empty());
  EXPECT_EQ(Pauses(), std::vector<DWORD>{100});
  // The highest one-byte address shows the sum wrapping: 10 + 02 + FF + 70 = 181, sent as 81.
  Make(60, 255);
  Table({{"address 255", [](DrPTZ& p) { p.Stop(); }, {"10 02 FF 70 00 81 +21"}}});
}

TEST_F(PtzCrx1401, Factory) {
  // The repeat time starts at 1 here. As fixedRepeat keeps its default of false, CheckFactory also
  // expects setRepeatTime to bring it down to 0.
  ptz_test::CheckFactory({{60, "DrPTZ_CRX_1401", 7, 1, "AutoPan Camera Light Aux"}});
}

}  // namespace

}  // namespace crx_1401_test
