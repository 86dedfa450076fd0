// The Chilsung CRD-J6416 (7-byte set/release frames: +22).
#include "driver_table.h"

namespace chilsung_test {

namespace {

using ptz_test::Frames;

// Adds nothing to the base fixture beyond a suite name. GoogleTest builds a new fixture object for
// each test, so no recorded frames or remembered key bits pass from one test to the next.
class PtzChilsung : public ptz_test::DriverTable {};

// A release (52) with both bit bytes zero, expected when a stop finds none of its own bits in the
// last command. The last byte brings everything after 2A 05 to zero modulo 256: in hex, 01 + 52 +
// 00 + 00 = 53 and 53 + AD = 100.
const std::string kReleaseNothing = "2A 05 01 52 00 00 AD +22";

// One object serves the whole table, and a stop depends on the command before it, so moving a row
// can change what the next one must expect. Stop after SE releases 0A, but after zoom in (40) it
// has no motion bit to release. A pulse holds its set frame 100 ms longer (22 + 100 = 122), then
// releases the same bits.
TEST_F(PtzChilsung, Frames) {
  Make(8);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"2A 05 01 53 00 01 AB +22"}},
      {"stop releases N", [](DrPTZ& p) { p.Stop(); }, {"2A 05 01 52 00 01 AC +22"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"2A 05 01 53 00 02 AA +22"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"2A 05 01 53 00 04 A8 +22"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"2A 05 01 53 00 09 A3 +22"}},
      {"zoom stop after NE: no zoom bits", [](DrPTZ& p) { p.ZoomStop(); }, {kReleaseNothing}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"2A 05 01 53 00 0A A2 +22"}},
      {"stop releases SE", [](DrPTZ& p) { p.Stop(); }, {"2A 05 01 52 00 0A A3 +22"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"2A 05 01 53 00 06 A6 +22"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"2A 05 01 53 00 05 A7 +22"}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {"2A 05 01 53 00 08 A4 +122", "2A 05 01 52 00 08 A5 +22"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"2A 05 01 53 00 40 6C +22"}},
      {"stop after zoom in: outside the motion bits", [](DrPTZ& p) { p.Stop(); }, {kReleaseNothing}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); },
       {"2A 05 01 53 00 80 2C +122", "2A 05 01 52 00 80 2D +22"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"2A 05 01 53 01 00 AB +22"}},
      {"stop after focus far", [](DrPTZ& p) { p.Stop(); }, {kReleaseNothing}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); },
       {"2A 05 01 53 02 00 AA +122", "2A 05 01 52 02 00 AB +22"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"2A 05 01 53 04 00 A8 +22"}},
      {"focus stop after iris: no focus bits", [](DrPTZ& p) { p.FocusStop(); }, {kReleaseNothing}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"2A 05 01 53 08 00 A4 +22"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {"2A 05 01 52 08 00 A5 +22"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"2A 05 01 53 00 20 8C +22"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"2A 05 01 52 00 20 8D +22"}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"2A 05 01 53 00 10 9C +22"}},
      {"stop auto-pan 2: the plain form", [](DrPTZ& p) { p.StopAutoPan(2); }, {"2A 05 01 52 00 10 9D +22"}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"2A 05 01 53 10 00 9C +22"}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {"2A 05 01 52 10 00 9D +22"}},
      {"wiper on", [](DrPTZ& p) { p.TurnOnWiper(); }, {"2A 05 01 53 20 00 8C +22"}},
      {"wiper off", [](DrPTZ& p) { p.TurnOffWiper(); }, {"2A 05 01 52 20 00 8D +22"}},
      {"pump on", [](DrPTZ& p) { p.TurnOnPump(); }, {"2A 05 01 53 40 00 6C +22"}},
      {"pump off", [](DrPTZ& p) { p.TurnOffPump(); }, {"2A 05 01 52 40 00 6D +22"}},
      {"presets: nothing", [](DrPTZ& p) {
         p.SetPreset(1);
         p.GotoPreset(1);
       }, {}},
  });
  // Make replaces the camera, so nothing set by the table above is left. Address 200 goes out as
  // C8, and the sum overflows a byte: C8 + 53 + 00 + 01 = 11C, of which 1C counts, giving the
  // check E4.
  Make(8, 200);
  Table({{"address 200", [](DrPTZ& p) { p.MoveToN(false); }, {"2A 05 C8 53 00 01 E4 +22"}}});
}

TEST_F(PtzChilsung, Factory) {
  // The capability names must stand in the order in which TrueCapabilities asks for them, because
  // the strings are compared whole.
  ptz_test::CheckFactory({{8, "DrPTZ_Chilsung", 7, 0, "AutoPan Camera Pump Wiper Light"}});
}

}  // namespace

}  // namespace chilsung_test
