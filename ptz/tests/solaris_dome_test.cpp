// The Solaris dome (7-byte key frames: +22; 4-byte frames: +19; 6-byte
// pattern frames: +21).
#include "driver_table.h"

namespace solaris_dome_test {

namespace {

using ptz_test::Frames;

// Checks the frames of a dome whose moves are key frames with one bit per key and two speed bytes.
// Presets and the tour go out as a speed frame followed by a goto or set frame, while patterns and
// switches are single frames. Table runs the calls on one driver and compares bytes and times; a
// second test changes address and speed to show which bytes depend on them. The first byte is the
// address less one, so address 1 sends 00.
class PtzSolaris : public ptz_test::DriverTable {};

// Stopping takes two frames, each with its own 22 ms: one with 40 in the fifth byte, then one with
// all keys and speeds at zero. Moves and zoom end with the pair, focus and iris with the second
// frame alone.
const Frames kStop = {"00 1B 00 00 40 7D 7D +22", "00 1B 00 00 00 00 00 +22"};
// Sent ahead of preset and tour frames, which have no room for a speed. Its last byte is the same
// value that a move carries twice.
const std::string kSpeed = "00 10 10 7D +19";

// Keys add up in the third byte: 08 north + 02 east = 0A. Presets are sent plus one, so 100 goes
// out as 65 hex and 101 is dropped; the tour uses the same goto frame with FF. Patterns are sent
// less one, and 0 is let through and wraps to FF, while -1 and 5 send nothing.
TEST_F(PtzSolaris, Frames) {
  Make(63);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"00 1B 08 00 00 7D 7D +22"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"00 1B 0A 00 00 7D 7D +22"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"00 1B 02 00 00 7D 7D +22"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"00 1B 12 00 00 7D 7D +22"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"00 1B 10 00 00 7D 7D +22"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"00 1B 14 00 00 7D 7D +22"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"00 1B 04 00 00 7D 7D +22"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"00 1B 0C 00 00 7D 7D +22"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"00 1B 08 00 00 7D 7D +122", kStop[0], kStop[1]}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, kStop},
      {"stop tour", [](DrPTZ& p) { p.StopTour(1); }, kStop},
      {"stop pattern", [](DrPTZ& p) { p.StopPattern(1); }, kStop},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"00 1B 20 00 00 7D 7D +22"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"00 1B 40 00 00 7D 7D +122", kStop[0], kStop[1]}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"00 1B 80 00 00 7D 7D +22"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); },
       {"00 1B 00 01 00 7D 7D +122", "00 1B 00 00 00 00 00 +22"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"00 1B 00 04 00 7D 7D +22"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"00 1B 00 02 00 7D 7D +22"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {"00 1B 00 00 00 00 00 +22"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {"00 1B 00 00 00 00 00 +22"}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"00 1B 01 00 00 7D 7D +22"}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {kSpeed, "00 10 13 04 +19"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {kSpeed, "00 10 12 01 +19"}},
      {"goto preset 100", [](DrPTZ& p) { p.GotoPreset(100); }, {kSpeed, "00 10 12 65 +19"}},
      {"set preset 101", [](DrPTZ& p) { p.SetPreset(101); }, {}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"goto preset -1", [](DrPTZ& p) { p.GotoPreset(-1); }, {}},
      {"tour", [](DrPTZ& p) { p.StartTour(7); }, {kSpeed, "00 10 12 FF +19"}},
      {"pattern 1", [](DrPTZ& p) { p.StartPattern(1); }, {"00 10 3C 02 00 01 +21"}},
      {"pattern 0", [](DrPTZ& p) { p.StartPattern(0); }, {"00 10 3C 02 FF 01 +21"}},
      {"pattern 4", [](DrPTZ& p) { p.StartPattern(4); }, {"00 10 3C 02 03 01 +21"}},
      {"pattern 5", [](DrPTZ& p) { p.StartPattern(5); }, {}},
      {"pattern -1", [](DrPTZ& p) { p.StartPattern(-1); }, {}},
      {"pump on", [](DrPTZ& p) { p.TurnOnPump(); }, {"00 1C 01 00 +19"}},
      {"pump off", [](DrPTZ& p) { p.TurnOffPump(); }, {"00 1D 01 00 +19"}},
      {"wiper on", [](DrPTZ& p) { p.TurnOnWiper(); }, {"00 1C 00 04 +19"}},
      {"wiper off", [](DrPTZ& p) { p.TurnOffWiper(); }, {"00 1D 00 04 +19"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"00 1C 00 02 +19"}},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, {"00 1D 00 02 +19"}},
  });
}

// Address 0 less one wraps to FF. The speed set before the table holds for both rows: 7 gives 4D
// in the pan and tilt bytes of the move, and 4D again in the speed frame that precedes the preset.
TEST_F(PtzSolaris, AddressAndSpeed) {
  Make(63, 0);
  camera->SetSpeed(7);
  Table({{"address 0, speed 7", [](DrPTZ& p) { p.MoveToE(false); }, {"FF 1B 02 00 00 4D 4D +22"}},
         {"speed frame", [](DrPTZ& p) { p.GotoPreset(1); }, {"FF 10 10 4D +19", "FF 10 12 02 +19"}}});
}

TEST_F(PtzSolaris, Factory) {
  ptz_test::CheckFactory(
      {{63, "DrPTZ_Bewator_Solaris_Dome", 15, 100, "Speed Origin Pump Wiper Aux Pattern Tour"}});
}

}  // namespace

}  // namespace solaris_dome_test
