// The SRX-100B receiver on the Dongyang frame: 11 bytes (16 ms RTS hold at
// 9600 baud, then the port's 10 ms: +26).
#include "driver_table.h"

namespace srx_100b_test {

namespace {

using ptz_test::Frames;
// Checks a receiver that sends every command as one 11-byte layout, so most rows differ in a few
// bytes and the check byte. Moves and switches have their own rows first; the rows after them
// cover what is inherited, to show that it still sends the expected bytes through this class.
// Table compares bytes and times, where a pulse or a pause between auto-pan steps turns +26 into
// +126.
class PtzSrx100b : public ptz_test::DriverTable {};

// The last byte makes all eleven add up to 20 hex in the low byte: here 55 + 01 + AA is 100, so it
// is 20 itself. For north, 08 and B1 add B9 more, and 20 less B9 leaves 67.
const std::string kStop = "55 00 01 00 00 00 00 00 00 AA 20 +26";

// Pan speed is the sixth byte and tilt speed the seventh; a straight move leaves the other at 00.
// The speed byte is A1 plus twice the speed: 0 gives A1, 7 gives AF, 15 gives BF, and B1 in the
// plain moves is speed 8. Switches share code 4F, with an odd value for on and the even one below
// it for off: the wiper is 87 and 86.
TEST_F(PtzSrx100b, Frames) {
  Make(48);
  // Auto-pan is four frames in a fixed order, with 100 ms after each of the first three, so the
  // call takes 3 x 126 + 26 = 404 ms. Presets are 80 plus the number, which ends at 9F for 31.
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"55 00 01 00 08 00 B1 00 00 AA 67 +26"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"55 00 01 00 08 00 B1 00 00 AA 67 +126", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"55 00 01 00 0A B1 B1 00 00 AA B4 +26"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"55 00 01 00 02 B1 00 00 00 AA 6D +26"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"55 00 01 00 12 B1 B1 00 00 AA AC +26"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"55 00 01 00 10 00 B1 00 00 AA 5F +26"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"55 00 01 00 14 B1 B1 00 00 AA AA +26"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"55 00 01 00 04 B1 00 00 00 AA 6B +26"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"55 00 01 00 0C B1 B1 00 00 AA B2 +26"}},
      {"E at 0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"55 00 01 00 02 A1 00 00 00 AA 7D +26"}},
      {"E at 7", [](DrPTZ& p) { p.SpeedyMoveToE(7, false); }, {"55 00 01 00 02 AF 00 00 00 AA 6F +26"}},
      {"E at 15", [](DrPTZ& p) { p.SpeedyMoveToE(15, false); }, {"55 00 01 00 02 BF 00 00 00 AA 5F +26"}},
      {"camera", [](DrPTZ& p) { p.TurnOnCamera(); p.TurnOffCamera(); },
       {"55 00 01 00 4F 00 81 00 00 AA 50 +26", "55 00 01 00 4F 00 80 00 00 AA 51 +26"}},
      {"light", [](DrPTZ& p) { p.TurnOnLight(); p.TurnOffLight(); },
       {"55 00 01 00 4F 00 83 00 00 AA 4E +26", "55 00 01 00 4F 00 82 00 00 AA 4F +26"}},
      {"aux", [](DrPTZ& p) { p.TurnOnAux(); p.TurnOffAux(); },
       {"55 00 01 00 4F 00 85 00 00 AA 4C +26", "55 00 01 00 4F 00 84 00 00 AA 4D +26"}},
      {"wiper", [](DrPTZ& p) { p.TurnOnWiper(); p.TurnOffWiper(); },
       {"55 00 01 00 4F 00 87 00 00 AA 4A +26", "55 00 01 00 4F 00 86 00 00 AA 4B +26"}},
      // Inherited from the Dongyang receiver.
      {"stops", [](DrPTZ& p) { p.Stop(); p.ZoomStop(); p.FocusStop(); p.IrisStop(); }, {kStop, kStop, kStop, kStop}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"55 00 01 00 03 00 00 80 00 AA 9D +26"}},
      {"goto preset 31", [](DrPTZ& p) { p.GotoPreset(31); }, {"55 00 01 00 07 00 00 9F 00 AA 7A +26"}},
      {"preset 32, -1: none", [](DrPTZ& p) { p.GotoPreset(32); p.SetPreset(-1); }, {}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"55 00 01 00 20 00 00 09 00 AA F7 +126", kStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"55 00 01 00 40 00 00 09 00 AA D7 +26"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"55 00 01 01 00 00 00 90 00 AA 8F +26"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"55 00 01 02 00 00 00 90 00 AA 8E +26"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"55 00 01 00 55 00 00 81 82 AA C8 +26"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"55 00 01 00 55 00 00 81 83 AA C7 +26"}},
      {"menu on, off: one frame", [](DrPTZ& p) { p.MenuOn(); p.MenuOff(); },
       {"55 00 01 00 B1 00 00 00 00 AA 6F +26", "55 00 01 00 B1 00 00 00 00 AA 6F +26"}},
      // Auto-pan keeps the Dongyang speed curve: speed 8 gives A1.
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); },
       {"55 00 01 00 19 00 80 80 81 AA 86 +126", "55 00 01 00 17 00 80 83 00 AA 06 +126",
        "55 00 01 00 15 00 80 A1 00 AA EA +126", "55 00 01 00 1B 00 80 00 00 AA 85 +26"}},
      {"auto-pan off", [](DrPTZ& p) { p.StopAutoPan(); }, {"55 00 01 00 1F 00 00 00 00 AA 01 +26"}},
  });
}

// The address is the third byte. Going from 1 to 2 raises the sum by one, so the check byte drops
// from 4A to 49.
TEST_F(PtzSrx100b, Address2) {
  Make(48, 2);
  line.ClearLog();
  camera->TurnOnWiper();
  EXPECT_EQ(line.Frames(), Frames{"55 00 02 00 4F 00 87 00 00 AA 49 +26"});
}

TEST_F(PtzSrx100b, Factory) {
  ptz_test::CheckFactory({{48, "DrPTZ_SRX_100B", 8, 0, "AutoPan Speed Camera Wiper Light Aux"}});
}

}  // namespace

}  // namespace srx_100b_test
