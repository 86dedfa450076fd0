// LPT-A100L receivers: 6-byte frames STX address command data ETX check,
// check = sum AND 7F. 6 bytes at 9600 baud hold RTS for 11 ms and the port
// for 10 ms more: +21.
#include "fixed_repeat.h"

namespace lpt_a100l_test {

namespace {

using ptz_test::Frames;

// The driver sends one binary frame per command and has no stop frame, so a pulsed move differs
// from a running one only in its 100 ms wait. On and off pairs such as auto-pan and camera share a
// command and differ in the data byte, which for moves and lenses carries the speed instead.
class PtzLptA100L : public ptz_test::DriverTable {};

// For N the check is 02 + 01 + 36 + 30 + 03 = 6C. Rows that give no speed run at the default 7,
// which is in the slow half and sends data 30. The menu has a single key, so on and off send the
// same frame, and the number given to auto-pan is not sent.
TEST_F(PtzLptA100L, Frames) {
  Make(47);
  Table({
      {"N at 7", [](DrPTZ& p) { p.MoveToN(false); }, {"02 01 36 30 03 6C +21"}},
      {"N pulse: no stop frame", [](DrPTZ& p) { p.MoveToN(true); }, {"02 01 36 30 03 6C +121"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"02 01 37 30 03 6D +21"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"02 01 38 30 03 6E +21"}},
      {"E at 8", [](DrPTZ& p) { p.SpeedyMoveToE(8, false); }, {"02 01 39 31 03 70 +21"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"02 01 3A 30 03 70 +21"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"02 01 3B 30 03 71 +21"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"02 01 3C 30 03 72 +21"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"02 01 3D 30 03 73 +21"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"02 01 3E 30 03 74 +21"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"02 01 3F 30 03 75 +21"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"02 01 41 30 03 77 +21"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"02 01 40 30 03 76 +21"}},
      // Focus near has a command of its own: at the fast speed it must not
      // be the camera-off frame (command 30, data 31).
      {"focus near at 15", [](DrPTZ& p) { p.SpeedyFocusNear(15, false); }, {"02 01 40 31 03 77 +21"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"02 01 42 30 03 78 +21"}},
      {"menu off: the same key", [](DrPTZ& p) { p.MenuOff(); }, {"02 01 42 30 03 78 +21"}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"02 01 33 30 03 69 +21"}},
      {"auto-pan by number", [](DrPTZ& p) { p.StartAutoPan(3); }, {"02 01 33 30 03 69 +21"}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {"02 01 33 31 03 6A +21"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"02 01 30 30 03 66 +21"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"02 01 30 31 03 67 +21"}},
      {"nothing for stops, presets and iris",
       [](DrPTZ& p) {
         p.Stop(); p.ZoomStop(); p.FocusStop(); p.IrisStop(); p.SetPreset(1); p.GotoPreset(1);
         p.IrisOpen(false); p.IrisClose(false);
       },
       {}},
  });
}

// Speeds 8 to 15 send data 31. Everything else sends 30, including values outside 0 to 15 such as
// 16 and -1.
TEST_F(PtzLptA100L, SpeedCharacters) {
  const std::pair<int, std::string> cases[] = {{0, "30"}, {7, "30"}, {8, "31"}, {15, "31"}, {16, "30"}, {-1, "30"}};
  Make(47);
  for (const auto& [speed, data] : cases) {
    SCOPED_TRACE(speed);
    camera->SetSpeed(speed);
    line.ClearLog();
    camera->MoveToN(false);
    const Frames sent = line.Frames();
    // The next line reads the first element, so the test must end here if the list is empty.
    ASSERT_EQ(sent.size(), 1u);
    // Each byte takes three characters in the text, so the data byte, the fourth, starts at offset
    // 9.
    EXPECT_EQ(sent[0].substr(9, 2), data);
  }
  // Address 200 goes out as the single byte C8. The sum 02 + C8 + 3F + 31 + 03 is 13D, of which
  // AND 7F leaves 3D.
  Make(47, 200);
  line.ClearLog();
  camera->SpeedyZoomOut(15, false);
  EXPECT_EQ(line.Frames(), Frames{"02 C8 3F 31 03 3D +21"});
}

TEST_F(PtzLptA100L, Factory) {
  ptz_test::CheckFactoryFixedRepeat({{47, "DrPTZ_LPT_A100L", 7, 100, "AutoPan Speed Camera Menu"}});
}

}  // namespace

}  // namespace lpt_a100l_test
