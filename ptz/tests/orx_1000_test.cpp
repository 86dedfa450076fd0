// ORX-1000 receivers: 6-byte frames, the address as tagged digits, a sum
// check. 6 bytes at 9600 baud: +21.
#include "fixed_repeat.h"

namespace orx_1000_test {

namespace {

using ptz_test::Frames;

// Compares the six-byte frames of protocol 58 with literal bytes, first for many calls at address
// 1, then for three calls at several addresses. Directions differ in the fifth byte, while the
// lens and switch functions differ in the fourth and keep 40 in the fifth. Several calls send
// nothing, and the table pins that down as well.
class PtzOrx1000 : public ptz_test::DriverTable {};

TEST_F(PtzOrx1000, Frames) {
  Make(58);
  // The check byte is the low eight bits of the sum of the other five. For N that is 10 + 21 + 30
  // + 00 + 41 = A2; for auto-pan the sum is exactly 100 hex, so 00 is sent. The N pulse waits its
  // 100 ms (+121) but no second frame ends the movement.
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"10 21 30 00 41 A2 +21"}},
      {"N pulse: no stop frame", [](DrPTZ& p) { p.MoveToN(true); }, {"10 21 30 00 41 A2 +121"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"10 21 30 00 49 AA +21"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"10 21 30 00 48 A9 +21"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"10 21 30 00 4A AB +21"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"10 21 30 00 42 A3 +21"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"10 21 30 00 46 A7 +21"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"10 21 30 00 44 A5 +21"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"10 21 30 00 45 A6 +21"}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToN(15, false); }, {"10 21 30 00 41 A2 +21"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"10 21 30 A3 40 44 +21"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"10 21 30 A0 40 41 +21"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"10 21 30 AF 40 50 +21"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"10 21 30 AC 40 4D +21"}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"10 21 30 5F 40 00 +21"}},
      {"stop auto-pan: a move east", [](DrPTZ& p) { p.StopAutoPan(); }, {"10 21 30 00 48 A9 +21"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"10 21 30 63 40 04 +21"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"10 21 30 60 40 01 +21"}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"10 21 30 67 40 08 +21"}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {"10 21 30 64 40 05 +21"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"10 21 30 6B 40 0C +21"}},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, {"10 21 30 68 40 09 +21"}},
      {"nothing for stops, presets and iris",
       [](DrPTZ& p) {
         // The pulse argument of the iris call matters here: a driver that sent a stop after an
         // ignored pulse would fail this row.
         p.Stop(); p.ZoomStop(); p.FocusStop(); p.IrisStop(); p.SetPreset(1); p.GotoPreset(1);
         p.IrisOpen(true);
       },
       {}},
  });
}

TEST_F(PtzOrx1000, AddressDigits) {
  // The address bytes hold hundreds, ones and tens in that order, tagged 10, 20 and 30 hex: 123
  // becomes 11 23 32. Hundreds are not cut to one digit, so 1000 has ten of them and starts with
  // 1A. The check byte changes with the address.
  struct {
    int address;
    std::string east, zoomIn, autoPan;
  } const cases[] = {
      {0, "10 20 30 00 48 A8 +21", "10 20 30 A3 40 43 +21", "10 20 30 5F 40 FF +21"},
      {123, "11 23 32 00 48 AE +21", "11 23 32 A3 40 49 +21", "11 23 32 5F 40 05 +21"},
      {255, "12 25 35 00 48 B4 +21", "12 25 35 A3 40 4F +21", "12 25 35 5F 40 0B +21"},
      {999, "19 29 39 00 48 C3 +21", "19 29 39 A3 40 5E +21", "19 29 39 5F 40 1A +21"},
      {1000, "1A 20 30 00 48 B2 +21", "1A 20 30 A3 40 4D +21", "1A 20 30 5F 40 09 +21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // A new camera is made for each address, and the log is cleared so that only the three calls
    // below are compared.
    Make(58, c.address);
    line.ClearLog();
    camera->MoveToE(false);
    camera->ZoomIn(false);
    camera->StartAutoPan();
    EXPECT_EQ(line.Frames(), (Frames{c.east, c.zoomIn, c.autoPan}));
  }
}

TEST_F(PtzOrx1000, Factory) {
  ptz_test::CheckFactoryFixedRepeat({{58, "DrPTZ_ORX_1000", 7, 1, "AutoPan Camera Light Aux"}});
}

}  // namespace

}  // namespace orx_1000_test
