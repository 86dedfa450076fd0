// Philips domes: 7-byte frames 86 00 address command data data check,
// check = sum AND 7F. 7 bytes at 9600 baud: +22.
#include "driver_table.h"

namespace philips_dome_test {

namespace {

using ptz_test::Frames;

// Pins the serial frames of protocol 10 byte by byte. A table row runs its calls on the camera
// made at address 1 and lists the frames they must put on the line, each with the milliseconds
// that follow it. The other tests vary the address and check what the factory builds.
class PtzPhilips : public ptz_test::DriverTable {};

// Pan, tilt, zoom, focus and iris share this stop, with both data bytes zero: 86 + 00 + 01 + 02 =
// 89, and 89 AND 7F = 09.
const std::string kStop = "86 00 01 02 00 00 09 +22";

TEST_F(PtzPhilips, Frames) {
  Make(10);
  // A pulse lasts 100 ms, so its frame shows 22 + 100 = 122 before the stop. Presets travel as
  // number + 1 in one byte: 15 becomes 10 and 255 wraps to 00.
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"lens stops", [](DrPTZ& p) { p.ZoomStop(); p.FocusStop(); p.IrisStop(); }, {kStop, kStop, kStop}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"86 00 01 02 08 00 11 +22"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"86 00 01 02 08 00 11 +122", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"86 00 01 02 08 10 21 +22"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"86 00 01 02 00 10 19 +22"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"86 00 01 02 00 18 21 +22"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"86 00 01 02 00 08 11 +22"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"86 00 01 02 10 08 21 +22"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"86 00 01 02 10 00 19 +22"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"86 00 01 02 18 00 21 +22"}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToN(15, false); }, {"86 00 01 02 08 00 11 +22"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"86 00 01 02 00 04 0D +22"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"86 00 01 02 04 00 0D +122", kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"86 00 01 02 00 02 0B +22"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"86 00 01 02 02 00 0B +22"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"86 00 01 02 01 00 0A +22"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {"86 00 01 02 00 01 0A +122", kStop}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"86 00 01 07 04 01 13 +22"}},
      {"set preset 15", [](DrPTZ& p) { p.SetPreset(15); }, {"86 00 01 07 04 10 22 +22"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"86 00 01 07 05 01 14 +22"}},
      {"goto preset 255", [](DrPTZ& p) { p.GotoPreset(255); }, {"86 00 01 07 05 00 13 +22"}},
      {"no menu", [](DrPTZ& p) { p.MenuOn(); p.StartAutoPan(); }, {}},
  });
}

TEST_F(PtzPhilips, Addresses) {
  // The address has one byte, so 257 (hex 101) goes out as 01. For 7F the sum is 86 + 7F + 02 + 18
  // = 11F, and AND 7F leaves 1F.
  const std::pair<int, std::string> cases[] = {{0x7F, "86 00 7F 02 18 00 1F +22"}, {257, "86 00 01 02 18 00 21 +22"}};
  for (const auto& [address, frame] : cases) {
    SCOPED_TRACE(address);
    Make(10, address);
    line.ClearLog();
    camera->MoveToNW(false);
    EXPECT_EQ(line.Frames(), Frames{frame});
  }
}

TEST_F(PtzPhilips, Factory) { ptz_test::CheckFactory({{10, "DrPTZ_PhilipsDome", 7, 0, ""}}); }

}  // namespace

}  // namespace philips_dome_test
