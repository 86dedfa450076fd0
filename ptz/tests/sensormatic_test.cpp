// The Sensormatic domes: frames that sum to zero. At 9600 baud a 3-byte
// frame holds RTS for 8 ms, 4 bytes 9 ms, 5 bytes 10 ms; the port's 10 ms
// follow the last frame of a bracket.
#include "driver_table.h"

namespace sensormatic_test {

namespace {

using ptz_test::Frames;
// Checks byte for byte what two dome drivers send for each call, and how long the line is held.
// Make picks the driver by model number, then Table runs rows of a label, calls on the driver and
// the frames expected, where {} means that nothing goes out. The number after + is in ms: the RTS
// hold, plus the port's 10 at the end of a bracket, plus 100 for a pulse. Models 12 and 27 share
// the move and stop bytes but differ in diagonals and presets.
class PtzSensormatic : public ptz_test::DriverTable {};

// The last byte brings the sum to zero in its low byte: 01 + 93 + 6C = 100 hex. Move and zoom
// pulses end with this frame, while focus ends with 89 and iris with 92.
const std::string kStop = "01 93 6C +18";
// The + part is left off because the same bytes appear with +10 inside a bracket, +20 at its end
// and +120 in a pulse. The fourth byte is the speed, 34 when the call gives none.
const std::string kUp = "01 C0 84 34 87", kDown = "01 C0 85 34 86", kRight = "01 C0 82 34 89",
                  kLeft = "01 C0 81 34 8A";

// In a diagonal a pulse lengthens the second frame only. Preset codes are not one run: set 3 is AB
// but set 4 jumps to B9, and goto 3 is B7 but goto 4 is BC, so both sides of the gap have a row.
TEST_F(PtzSensormatic, Frames) {
  Make(12);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kUp + " +20"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {kRight + " +20"}},
      {"S pulse", [](DrPTZ& p) { p.MoveToS(true); }, {kDown + " +120", kStop}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kLeft + " +20"}},
      {"NE: pan first, one bracket", [](DrPTZ& p) { p.MoveToNE(false); }, {kRight + " +10", kUp + " +20"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kRight + " +10", kDown + " +20"}},
      {"SW pulse", [](DrPTZ& p) { p.MoveToSW(true); }, {kLeft + " +10", kDown + " +120", kStop}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kLeft + " +10", kUp + " +20"}},
      {"E at 0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"01 C0 82 0A B3 +20"}},
      {"E at 15", [](DrPTZ& p) { p.SpeedyMoveToE(15, false); }, {"01 C0 82 64 59 +20"}},
      {"E at 41: 00", [](DrPTZ& p) { p.SpeedyMoveToE(41, false); }, {"01 C0 82 00 BD +20"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"01 8A 75 +18"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"01 8B 74 +118", kStop}},
      {"zoom stop is the stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); }, {"01 88 77 +118", "01 89 76 +18"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"01 87 78 +18"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"01 90 6F +18"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"01 91 6E +18"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {"01 92 6D +18"}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"01 A8 57 +18"}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {"01 AB 54 +18"}},
      {"set preset 4", [](DrPTZ& p) { p.SetPreset(4); }, {"01 B9 46 +18"}},
      {"set preset 6", [](DrPTZ& p) { p.SetPreset(6); }, {"01 BB 44 +18"}},
      {"set preset 7, -1: none", [](DrPTZ& p) { p.SetPreset(7); p.SetPreset(-1); }, {}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"01 B4 4B +18"}},
      {"goto preset 3", [](DrPTZ& p) { p.GotoPreset(3); }, {"01 B7 48 +18"}},
      {"goto preset 4", [](DrPTZ& p) { p.GotoPreset(4); }, {"01 BC 43 +18"}},
      {"goto preset 6", [](DrPTZ& p) { p.GotoPreset(6); }, {"01 BE 41 +18"}},
      {"goto preset 7: none", [](DrPTZ& p) { p.GotoPreset(7); }, {}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"01 CC 01 32 +19"}},
      {"menu off, esc", [](DrPTZ& p) { p.MenuOff(); p.MenuEsc(); }, {"01 CC 02 31 +19", "01 CC 02 31 +19"}},
      {"menu enter: iris pulse", [](DrPTZ& p) { p.MenuEnter(); }, {"01 90 6F +118", "01 92 6D +18"}},
  });
}

// Each half of a diagonal is a bracket of its own here, so both frames show 10 + 10 ms. Presets
// travel as a number in a 5-byte frame, cut to its low byte: 300 is 12C hex and goes out as 2C.
TEST_F(PtzSensormatic, Ultra6Frames) {
  Make(27);
  Table({
      {"NE: tilt first, own brackets", [](DrPTZ& p) { p.MoveToNE(false); }, {kUp + " +20", kRight + " +20"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kDown + " +20", kRight + " +20"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kDown + " +20", kLeft + " +20"}},
      {"NW pulse", [](DrPTZ& p) { p.MoveToNW(true); }, {kUp + " +20", kLeft + " +120", kStop}},
      {"N as before", [](DrPTZ& p) { p.MoveToN(false); }, {kUp + " +20"}},
      {"goto preset 5", [](DrPTZ& p) { p.GotoPreset(5); }, {"01 C7 02 05 31 +20"}},
      {"goto preset 7", [](DrPTZ& p) { p.GotoPreset(7); }, {"01 C7 02 07 2F +20"}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"01 C7 01 00 37 +20"}},
      {"set preset 300: low byte", [](DrPTZ& p) { p.SetPreset(300); }, {"01 C7 01 2C 0B +20"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"01 CC 01 32 +19"}},
  });
}

// The address byte keeps the low 8 bits, so 256 goes out as 00, and the check byte rises from 6C
// to 6D to keep the sum at zero.
TEST_F(PtzSensormatic, AddressLowByte) {
  for (int address : {0, 256}) {
    SCOPED_TRACE(address);
    Make(12, address);
    line.ClearLog();
    camera->Stop();
    EXPECT_EQ(line.Frames(), Frames{"00 93 6D +18"});
  }
}

TEST_F(PtzSensormatic, Factory) {
  ptz_test::CheckFactory({{12, "DrPTZ_Sensormatic", 7, 0, "Speed Esc Menu MenuEnter"},
                          {27, "DrPTZ_SensormaticUltra6Siemens", 7, 0, "Speed Esc Menu MenuEnter"}});
}

}  // namespace

}  // namespace sensormatic_test
