// The Siemens drivers. CCDA: Sensormatic frames, each in its own bracket
// (3 bytes: 8 ms RTS hold at 9600 baud, 5 bytes: 10 ms, then the port's
// 10 ms). SCU: two-byte frames (+17) and six-byte preset frames (+21).
#include "driver_table.h"

namespace siemens_test {

namespace {

using ptz_test::Frames;
// Checks two unrelated protocols that share only the fixture. Model 68 sends frames that sum to
// zero and reaches many functions through reserved preset numbers; model 29 sends short frames
// that start with the inverted address and have no check byte. Table compares the bytes and times
// of each call, and two further tests cover what its rows leave out for model 29: waits without a
// frame, and other addresses.
class PtzSiemens : public ptz_test::DriverTable {};

const std::string kStop = "01 93 6C +18";
// The time is part of these strings because each move frame has its own bracket, also in a
// diagonal. The pulse row therefore spells its frame out to show +120. The speed byte 64 is the
// one for speed 15, and speed 7 gives 34.
const std::string kUp = "01 C0 84 64 57 +20", kDown = "01 C0 85 64 56 +20", kRight = "01 C0 82 64 59 +20",
                  kLeft = "01 C0 81 64 5A +20";
const std::string kFocusStop = "01 89 76 +18";
// A goto frame for preset 85, which is 55 hex, so GotoPreset(85) and StartAutoPan cannot be told
// apart on the line.
const std::string kAutoPan = "01 C7 02 55 E1 +20";

// Tour, pattern, menu and origin are goto frames with fixed numbers too: pattern n is preset 85 +
// n, so pattern 4 sends 89, or 59 hex. The preset limit is checked at the top only: 130 is
// dropped, but -1 passes and goes out as its low byte FF. Unlike the other pulses, menu enter and
// esc come from calls without a pulse argument and use the focus keys.
TEST_F(PtzSiemens, CcdaFrames) {
  Make(68);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kUp}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {kRight}},
      {"S pulse", [](DrPTZ& p) { p.MoveToS(true); }, {"01 C0 85 64 56 +120", kStop}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kLeft}},
      {"NE: pan first", [](DrPTZ& p) { p.MoveToNE(false); }, {kRight, kUp}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kRight, kDown}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kLeft, kDown}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kLeft, kUp}},
      {"E at 7", [](DrPTZ& p) { p.SpeedyMoveToE(7, false); }, {"01 C0 82 34 89 +20"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom in pulse: its own stop", [](DrPTZ& p) { p.ZoomIn(true); }, {"01 8A 75 +118", "01 8C 73 +18"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"01 8B 74 +18"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"01 88 77 +18"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"01 87 78 +18"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kFocusStop}},
      {"iris open pulse", [](DrPTZ& p) { p.IrisOpen(true); }, {"01 90 6F +118", "01 92 6D +18"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"01 91 6E +18"}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"01 C7 01 00 37 +20"}},
      {"goto preset 129", [](DrPTZ& p) { p.GotoPreset(129); }, {"01 C7 02 81 B5 +20"}},
      {"goto preset 130, set 130: none", [](DrPTZ& p) { p.GotoPreset(130); p.SetPreset(130); }, {}},
      {"goto preset -1: low byte", [](DrPTZ& p) { p.GotoPreset(-1); }, {"01 C7 02 FF 37 +20"}},
      {"goto preset 85 is auto-pan", [](DrPTZ& p) { p.GotoPreset(85); }, {kAutoPan}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {kAutoPan}},
      {"auto-pan off", [](DrPTZ& p) { p.StopAutoPan(); }, {"01 C7 02 52 E4 +20"}},
      {"tour", [](DrPTZ& p) { p.StartTour(3); }, {"01 C7 02 44 F2 +20"}},
      {"tour off: the stop", [](DrPTZ& p) { p.StopTour(3); }, {kStop}},
      {"pattern 1", [](DrPTZ& p) { p.StartPattern(1); }, {"01 C7 02 56 E0 +20"}},
      {"pattern 4", [](DrPTZ& p) { p.StartPattern(4); }, {"01 C7 02 59 DD +20"}},
      {"pattern 0, 5: none", [](DrPTZ& p) { p.StartPattern(0); p.StartPattern(5); }, {}},
      {"pattern off", [](DrPTZ& p) { p.StopPattern(7); }, {"01 C7 02 5A DC +20"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"01 C7 02 40 F6 +20"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {"01 C7 02 41 F5 +20"}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"01 C7 02 42 F4 +20"}},
      {"menu enter: focus near pulse", [](DrPTZ& p) { p.MenuEnter(); }, {"01 87 78 +118", kFocusStop}},
      {"menu esc: focus far pulse", [](DrPTZ& p) { p.MenuEsc(); }, {"01 88 77 +118", kFocusStop}},
  });
}

// A move is 10 hex plus one bit per direction: 08 up, 04 down, 02 left, 01 right, so north-west is
// 10 + 08 + 02 = 1A. Presets go out as decimal digits, units first: 15 becomes 65 51, and 123
// becomes 63 52 because only two digits are sent, the same as 23.
TEST_F(PtzSiemens, ScuFrames) {
  Make(29);
  // One stop serves zoom, focus and iris. The off frame is likewise shared by pump and wiper, so
  // switching one off sends the same bytes as switching off the other.
  const std::string stop = "FE 10 +17", lensStop = "FE 20 +17", off = "FE 30 +17";
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"FE 18 +17"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"FE 19 +17"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"FE 11 +17"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"FE 15 +17"}},
      {"S pulse", [](DrPTZ& p) { p.MoveToS(true); }, {"FE 14 +117", stop}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"FE 16 +17"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"FE 12 +17"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"FE 1A +17"}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"FE 21 +117", lensStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"FE 23 +17"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"FE 2C +17"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"FE 24 +17"}},
      {"lens stops", [](DrPTZ& p) { p.ZoomStop(); p.FocusStop(); p.IrisStop(); }, {lensStop, lensStop, lensStop}},
      {"no iris", [](DrPTZ& p) { p.IrisOpen(true); p.IrisClose(false); }, {}},
      {"pump", [](DrPTZ& p) { p.TurnOnPump(); p.TurnOffPump(); }, {"FE 32 +17", off}},
      {"wiper", [](DrPTZ& p) { p.TurnOnWiper(); p.TurnOffWiper(); }, {"FE 38 +17", off}},
      {"aux", [](DrPTZ& p) { p.TurnOnAux(); p.TurnOffAux(); }, {"FE 48 +17", "FE 40 +17"}},
      {"goto preset 7", [](DrPTZ& p) { p.GotoPreset(7); }, {"FE 0A 52 67 50 00 +21"}},
      {"goto preset 15", [](DrPTZ& p) { p.GotoPreset(15); }, {"FE 0A 52 65 51 00 +21"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"FE 0A 52 60 50 00 +21"}},
      {"goto preset 99", [](DrPTZ& p) { p.GotoPreset(99); }, {"FE 0A 52 69 59 00 +21"}},
      {"goto preset 100: hundreds dropped", [](DrPTZ& p) { p.GotoPreset(100); }, {"FE 0A 52 60 50 00 +21"}},
      {"set preset 123", [](DrPTZ& p) { p.SetPreset(123); }, {"FE 0A 51 63 52 00 +21"}},
      {"preset -1: no digits", [](DrPTZ& p) { p.GotoPreset(-1); }, {}},
  });
}

TEST_F(PtzSiemens, ScuIrisReturnsAtOnce) {
  Make(29);
  line.ClearLog();
  camera->IrisOpen(true);
  // The empty row in the table only shows that no frame goes out. A pulse could still wait its 100
  // ms in silence, so the pauses are checked here.
  EXPECT_TRUE(Pauses().empty());
}

// The address byte is FF minus the address: 5 gives FA. The driver is built once and SetID changes
// the address between stops, so the byte has to follow the current address.
TEST_F(PtzSiemens, ScuInvertedAddress) {
  const std::pair<int, std::string> cases[] = {{0, "FF 10 +17"}, {255, "00 10 +17"}, {5, "FA 10 +17"}};
  Make(29);
  for (const auto& [address, frame] : cases) {
    SCOPED_TRACE(address);
    camera->SetID(address);
    line.ClearLog();
    camera->Stop();
    EXPECT_EQ(line.Frames(), Frames{frame});
  }
}

TEST_F(PtzSiemens, Factory) {
  ptz_test::CheckFactory({{68, "DrPTZ_Siemens_CCDA", 15, 0, "AutoPan Speed Origin Pattern Tour Menu"},
                          {29, "DrPTZ_SiemensSCU", 7, 0, "Pump Wiper Aux"}});
}

}  // namespace

}  // namespace siemens_test
