// The Sensornet ADTT16: three-byte frames (8 ms RTS hold at 9600 baud).
// The select frame and the command frames after it share one hold of the
// port, so only the last frame of a command is followed by the port's
// 10 ms.
#include "driver_table.h"
#include "drivers/sensornet_adtt16.h"

namespace sensornet_test {

namespace {

using ptz_test::Frames;
// Checks the frames of a driver that first selects a camera and then sends it commands. Most
// commands are a select frame followed by one or two frames without the address; the general stop
// carries the address itself and goes out alone. Table compares bytes and times row by row, and a
// separate test looks at the raw pauses to show that select and command stay in one hold.
class PtzSensornet : public ptz_test::DriverTable {};

// Only the 8 ms RTS hold follows, because a command frame comes next in the same hold. Sent by
// itself, as in the first row of the table, the select ends the hold and shows +18.
const std::string kSelect = "01 E9 16 +8";
const std::string kStop = "01 93 6C +18";

// The first byte of a command frame depends on the command: speed for a move, preset plus one for
// a goto (15 gives 10 hex), the plain number for a pattern. Pulses differ in how they end: zoom
// and focus send their stop without a new select, iris selects again. StopPattern sends its frames
// even for 9, a number that StartPattern is not tested with.
TEST_F(PtzSensornet, Frames) {
  Make(61);
  // The first row needs the cast because CameraSelect is called on the concrete driver class;
  // static_cast does no check, so model 61 must really build that class.
  Table({
      {"select", [](DrPTZ& p) { static_cast<DrPTZ_Sensornet_VM16_ADTT16&>(p).CameraSelect(); }, {"01 E9 16 +18"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kSelect, "40 84 3C +18"}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {kSelect, "40 82 3E +118", kStop}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {kSelect, "40 85 3B +18"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kSelect, "40 81 3F +18"}},
      {"NE: tilt first", [](DrPTZ& p) { p.MoveToNE(false); }, {kSelect, "40 84 3C +8", "40 82 3E +18"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kSelect, "40 85 3B +8", "40 82 3E +18"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kSelect, "40 85 3B +8", "40 81 3F +18"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kSelect, "40 84 3C +8", "40 81 3F +18"}},
      {"E at 0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {kSelect, "04 82 7A +18"}},
      {"E at 63: 00", [](DrPTZ& p) { p.SpeedyMoveToE(63, false); }, {kSelect, "00 82 7E +18"}},
      {"stop: no select", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {kSelect, "00 8A 76 +118", kStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {kSelect, "00 8B 75 +18"}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); }, {kSelect, "00 88 78 +118", "00 89 77 +18"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {kSelect, "00 87 79 +18"}},
      {"focus stop: no select", [](DrPTZ& p) { p.FocusStop(); }, {"00 89 77 +18"}},
      {"iris open pulse", [](DrPTZ& p) { p.IrisOpen(true); },
       {kSelect, "00 90 70 +118", kSelect, "00 92 6E +18"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {kSelect, "00 91 6F +18"}},
      {"iris stop: selects", [](DrPTZ& p) { p.IrisStop(); }, {kSelect, "00 92 6E +18"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {kSelect, "01 A9 56 +18"}},
      {"goto preset 15", [](DrPTZ& p) { p.GotoPreset(15); }, {kSelect, "10 A9 47 +18"}},
      {"goto preset 16, -1: nothing", [](DrPTZ& p) { p.GotoPreset(16); p.GotoPreset(-1); }, {}},
      {"set preset: nothing", [](DrPTZ& p) { p.SetPreset(1); }, {}},
      {"pattern 1", [](DrPTZ& p) { p.StartPattern(1); }, {kSelect, "01 A3 5C +18"}},
      {"pattern 2", [](DrPTZ& p) { p.StartPattern(2); }, {kSelect, "02 A3 5B +18"}},
      {"pattern 3", [](DrPTZ& p) { p.StartPattern(3); }, {kSelect, "03 A3 5A +18"}},
      {"pattern 0, 4: nothing", [](DrPTZ& p) { p.StartPattern(0); p.StartPattern(4); }, {}},
      {"stop pattern", [](DrPTZ& p) { p.StopPattern(9); }, {kSelect, kStop}},
  });
}

// While a command's frames go out, another channel on the port waits.
TEST_F(PtzSensornet, SelectAndCommandShareTheHold) {
  Make(61);
  line.ClearLog();
  camera->MoveToNE(false);
  // Three frames of 8 ms each and a single 10 at the end: select, tilt, pan. A bracket per frame
  // would show a 10 after each 8. The extra parentheses keep the commas inside the braces from
  // splitting the macro's arguments.
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{8, 8, 8, 10}));
}

// Address 0 changes the select and the stop, which carry it, along with their check bytes; the
// zoom frame between them is the same as for address 1.
TEST_F(PtzSensornet, Address0) {
  Make(61, 0);
  line.ClearLog();
  camera->ZoomIn(false);
  camera->Stop();
  EXPECT_EQ(line.Frames(), (Frames{"00 E9 17 +8", "00 8A 76 +18", "00 93 6D +18"}));
}

TEST_F(PtzSensornet, Factory) {
  ptz_test::CheckFactory({{61, "DrPTZ_Sensornet_VM16_ADTT16", 15, 0, "Speed Pattern"}});
}

}  // namespace

}  // namespace sensornet_test
