// The Dongyang DRX-500: 11-byte frames 55 00 address, six command bytes,
// AA and a check that brings the sum to 20 (+26).
#include <cstdio>

#include "driver_table.h"

namespace dongyang_drx500_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

class PtzDongyangDRX : public ptz_test::DriverTable {};

// The frame for address 1 with command bytes 3 to 8 and its pause.
std::string D(std::initializer_list<int> command, int pause = 26) {
  // Starts with the fixed bytes, which come to exactly 100 hex, so only the command bytes affect
  // the check. The address is fixed at 1 here and in the text below.
  int sum = 0x55 + 0x01 + 0xAA;
  std::string out = "55 00 01";
  // Room for a space, two hex digits and the terminator, so each command value must lie between 0
  // and FF.
  char hex[4];
  for (int b : command) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    out += hex;
    sum += b;
  }
  // Subtracting from 2020 keeps the difference positive for six command bytes while leaving 20 as
  // the low byte of the full sum. For N at speed 8: 100 + 08 + A1 = 1A9, and 2020 - 1A9 = 1E77, so
  // the check is 77.
  std::snprintf(hex, sizeof hex, "%02X", (0x2020 - sum) & 0xFF);
  return out + " AA " + hex + " +" + std::to_string(pause);
}

// The first two rows are written out in full, so the frames are not checked against the helper D
// alone. The direction bits are E 02, W 04, N 08 and S 10, and a diagonal fills both speed bytes.
TEST_F(PtzDongyangDRX, Frames) {
  Make(31);
  Table({
      {"N at speed 8", [](DrPTZ& p) { p.MoveToN(false); }, {"55 00 01 00 08 00 A1 00 00 AA 77 +26"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"55 00 01 00 00 00 00 00 00 AA 20 +26"}},
      {"lens stops: the stop frame", [](DrPTZ& p) {
         p.ZoomStop();
         p.FocusStop();
         p.IrisStop();
       }, {D({0, 0, 0, 0, 0, 0}), D({0, 0, 0, 0, 0, 0}), D({0, 0, 0, 0, 0, 0})}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {D({0, 0x10, 0, 0xA1, 0, 0})}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {D({0, 0x02, 0xA1, 0, 0, 0})}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {D({0, 0x04, 0xA1, 0, 0, 0})}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {D({0, 0x0A, 0xA1, 0xA1, 0, 0})}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {D({0, 0x12, 0xA1, 0xA1, 0, 0})}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {D({0, 0x14, 0xA1, 0xA1, 0, 0})}},
      {"NW pulse", [](DrPTZ& p) { p.MoveToNW(true); }, {D({0, 0x0C, 0xA1, 0xA1, 0, 0}, 126), D({0, 0, 0, 0, 0, 0})}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {D({0, 0x20, 0, 0, 9, 0})}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {D({0, 0x40, 0, 0, 9, 0})}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {D({1, 0, 0, 0, 0x90, 0})}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {D({2, 0, 0, 0, 0x90, 0})}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {D({0, 0x55, 0, 0, 0x81, 0x82})}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {D({0, 0x55, 0, 0, 0x81, 0x83})}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {D({0, 0x03, 0, 0, 0x80, 0})}},
      {"goto preset 31", [](DrPTZ& p) { p.GotoPreset(31); }, {D({0, 0x07, 0, 0, 0x9F, 0})}},
      {"presets 32 and -1: nothing", [](DrPTZ& p) {
         // The preset goes out as 80 plus its number, so 31, the last one accepted, is 9F. The
         // values just outside the range at either end must send nothing.
         p.GotoPreset(32);
         p.SetPreset(32);
         p.GotoPreset(-1);
         p.SetPreset(-1);
       }, {}},
      {"menu on and off: one frame", [](DrPTZ& p) {
         p.MenuOn();
         p.MenuOff();
       }, {D({0, 0xB1, 0, 0, 0, 0}), D({0, 0xB1, 0, 0, 0, 0})}},
      {"camera, light", [](DrPTZ& p) {
         // All four calls share the command 4F, and the fourth command byte tells them apart: 1
         // and 0 for the camera, 3 and 2 for the light.
         p.TurnOnCamera();
         p.TurnOffCamera();
         p.TurnOnLight();
         p.TurnOffLight();
       }, {D({0, 0x4F, 0, 1, 0, 0}), D({0, 0x4F, 0, 0, 0, 0}), D({0, 0x4F, 0, 3, 0, 0}), D({0, 0x4F, 0, 2, 0, 0})}},
      {"auto pan: four frames, 100 ms apart", [](DrPTZ& p) { p.StartAutoPan(); },
       {D({0, 0x19, 0, 0x80, 0x80, 0x81}, 126), D({0, 0x17, 0, 0x80, 0x83, 0}, 126),
        D({0, 0x15, 0, 0x80, 0xA1, 0}, 126), D({0, 0x1B, 0, 0x80, 0, 0})}},
      {"auto pan off", [](DrPTZ& p) { p.StopAutoPan(); }, {D({0, 0x1F, 0, 0, 0, 0})}},
  });
}

TEST_F(PtzDongyangDRX, SpeedBytes) {
  Make(31);
  // The expected values fit simple steps: move is 81 hex plus four times the speed, zoom is 5 plus
  // half the speed rounded down, and focus is zoom times 16. Speed 7 gives 81 + 1C = 9D, 5 + 3 = 8
  // and 80.
  struct Case {
    int speed, move, zoom, focus;
  } const cases[] = {{0, 0x81, 5, 0x50}, {7, 0x9D, 8, 0x80}, {15, 0xBD, 12, 0xC0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    camera->SetSpeed(c.speed);
    Table({{"E, zoom in, focus near", [](DrPTZ& p) {
              p.MoveToE(false);
              p.ZoomIn(false);
              p.FocusNear(false);
            }, {D({0, 0x02, c.move, 0, 0, 0}), D({0, 0x20, 0, 0, c.zoom, 0}), D({2, 0, 0, 0, c.focus, 0})}}});
  }
}

TEST_F(PtzDongyangDRX, Factory) {
  // The starting speed of 8 is what the Frames test relies on for its A1, 9 and 90 bytes.
  ptz_test::CheckFactory({{31, "DrPTZ_DongyangDSC230", 8, 0, "AutoPan Speed Camera Light Menu"}});
}

}  // namespace

}  // namespace dongyang_drx500_test
