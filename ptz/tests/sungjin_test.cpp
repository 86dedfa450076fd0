// The SungJin receivers: control frames of 5 bytes (10 ms RTS hold at 9600
// baud, then the port's 10 ms: +20), preset and switch frames of 6 (+21).
#include "driver_table.h"

namespace sungjin_test {

namespace {

using ptz_test::Frames;
// Checks the frames of a receiver built for two model numbers, 4 and 79. Moves, lens, wiper and
// pump share a 5-byte control frame that holds a single code; presets and the remaining switches
// use 6 bytes. Table compares bytes and times for model 4, and the smaller tests use model 79 for
// the iris and the address.
class PtzSungJin : public ptz_test::DriverTable {};

// The last byte is the plain sum of those before it: 40 + 43 + 01 + 00 = 84. Pulses for moves,
// zoom and focus all end with this frame.
const std::string kStop = "40 43 01 00 84 +20";

// Directions are bits that add up (01 up + 08 right = 09), but the codes from 10 up are not: 30 is
// focus far, not both zooms. The focus far pulse waits 10 ms instead of 100, hence +30. Goto is 40
// plus the preset and set is 30 plus it; only the upper end is checked, so -1 gives 3F.
TEST_F(PtzSungJin, Frames) {
  Make(4);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"40 43 01 01 85 +20"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"40 43 01 01 85 +120", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"40 43 01 09 8D +20"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"40 43 01 08 8C +20"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"40 43 01 0A 8E +20"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"40 43 01 02 86 +20"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"40 43 01 06 8A +20"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"40 43 01 04 88 +20"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"40 43 01 05 89 +20"}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToE(15, false); }, {"40 43 01 08 8C +20"}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"40 43 01 20 A4 +120", kStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"40 43 01 10 94 +20"}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); }, {"40 43 01 30 B4 +30", kStop}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"40 43 01 40 C4 +20"}},
      {"stops and offs are control 00",
       [](DrPTZ& p) {
         p.Stop();
         p.ZoomStop();
         p.FocusStop();
         // Pump and wiper have no off code of their own. Switching either off sends the same bytes
         // as a stop.
         p.TurnOffPump();
         p.TurnOffWiper();
       },
       {kStop, kStop, kStop, kStop, kStop}},
      {"wiper on", [](DrPTZ& p) { p.TurnOnWiper(); }, {"40 43 01 50 D4 +20"}},
      {"pump on", [](DrPTZ& p) { p.TurnOnPump(); }, {"40 43 01 60 E4 +20"}},
      {"camera", [](DrPTZ& p) { p.TurnOnCamera(); p.TurnOffCamera(); }, {"40 50 01 21 00 B2 +21", "40 50 01 11 00 A2 +21"}},
      {"light", [](DrPTZ& p) { p.TurnOnLight(); p.TurnOffLight(); }, {"40 50 01 22 00 B3 +21", "40 50 01 12 00 A3 +21"}},
      {"aux", [](DrPTZ& p) { p.TurnOnAux(); p.TurnOffAux(); }, {"40 50 01 23 00 B4 +21", "40 50 01 13 00 A4 +21"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"40 4D 01 40 00 CE +21"}},
      {"goto preset 7", [](DrPTZ& p) { p.GotoPreset(7); }, {"40 4D 01 47 00 D5 +21"}},
      {"goto preset -1: 3F", [](DrPTZ& p) { p.GotoPreset(-1); }, {"40 4D 01 3F 00 CD +21"}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {"40 4D 01 33 03 C4 +21"}},
      {"set preset 7", [](DrPTZ& p) { p.SetPreset(7); }, {"40 4D 01 37 03 C8 +21"}},
      {"preset 8: none", [](DrPTZ& p) { p.SetPreset(8); p.GotoPreset(8); }, {}},
  });
}

// The iris calls ask for a pulse, and the check is on the logged events rather than on frames
// alone.
TEST_F(PtzSungJin, NoIris) {
  Make(79);
  line.ClearLog();
  camera->IrisOpen(true);
  camera->IrisClose(true);
  camera->IrisStop();
  EXPECT_TRUE(line.Events().empty());
}

// The sum is cut to its low byte: 40 + 43 + FF + 20 = 1A2, sent as A2.
TEST_F(PtzSungJin, Address255) {
  Make(79, 255);
  line.ClearLog();
  camera->ZoomIn(false);
  EXPECT_EQ(line.Frames(), Frames{"40 43 FF 20 A2 +20"});
}

TEST_F(PtzSungJin, Factory) {
  ptz_test::CheckFactory({{4, "DrPTZ_SungJin", 7, 500, "Speed Camera Pump Wiper Light Aux"},
                          {79, "DrPTZ_SungJin", 7, 500, "Speed Camera Pump Wiper Light Aux"}});
}

}  // namespace

}  // namespace sungjin_test
