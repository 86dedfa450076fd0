// The TOA / CBC domes: 7-byte frames (12 ms RTS hold at 9600 baud, then the
// port's 10 ms: +22) and the menu mode.
#include "fixed_repeat.h"

namespace toa_test {

namespace {

using ptz_test::Frames;
// Checks the frames of a dome driver that changes behaviour while its menu is open. With the menu
// closed, moves, zoom and focus put a direction and a speed into one 7-byte frame; once MenuOn has
// been called, the same calls send menu keys or nothing until MenuOff. Table runs its rows on one
// driver, so that state carries over from row to row. Further tests cover the iris wait, the
// address digits and the two model numbers.
class PtzToa : public ptz_test::DriverTable {};

// The last byte is the inverted XOR of the six before it: F1 xor 02 is F3, which inverts to 0C.
const std::string kStop = "F1 00 00 02 00 00 0C +22";
const std::string kMenuOn = "F1 00 08 00 00 00 06 +22";
const std::string kUpKey = "F1 00 48 00 00 00 46 +22";
const std::string kDownKey = "F1 00 88 00 00 00 86 +22";

// Speeds are cut to four steps: 3 gives step 0, the default gives 1 and 15 gives 3. The step is
// placed by function: tilt in the lowest two bits, then pan, zoom and focus, so north-east at 15
// is 0C + 03 = 0F and focus far at 15 is C0. Set adds 40 hex to the preset and keeps the low byte:
// 200 is C8, and C8 + 40 = 108 goes out as 08. MenuRight sends the up key and MenuLeft the down
// key.
TEST_F(PtzToa, Frames) {
  Make(65);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"F1 00 00 02 C1 01 CC +22"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"F1 00 00 02 C1 01 CC +122", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"F1 00 00 02 C5 05 CC +22"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"F1 00 00 02 C4 04 CC +22"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"F1 00 00 02 C6 05 CF +22"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"F1 00 00 02 C2 01 CF +22"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"F1 00 00 02 CA 05 C3 +22"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"F1 00 00 02 C8 04 C0 +22"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"F1 00 00 02 C9 05 C0 +22"}},
      {"NE at 15", [](DrPTZ& p) { p.SpeedyMoveToNE(15, false); }, {"F1 00 00 02 C5 0F C6 +22"}},
      {"NE at 3: 00", [](DrPTZ& p) { p.SpeedyMoveToNE(3, false); }, {"F1 00 00 02 C5 00 C9 +22"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"F1 00 00 02 10 10 0C +22"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"F1 00 00 02 20 10 3C +122", kStop}},
      {"zoom in at 15", [](DrPTZ& p) { p.SpeedyZoomIn(15, false); }, {"F1 00 00 02 10 30 2C +22"}},
      {"zoom in at 3", [](DrPTZ& p) { p.SpeedyZoomIn(3, false); }, {"F1 00 00 02 10 00 1C +22"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"F1 00 00 02 40 40 0C +22"}},
      {"focus far at 15", [](DrPTZ& p) { p.SpeedyFocusFar(15, false); }, {"F1 00 00 02 40 C0 8C +22"}},
      {"focus far at 3", [](DrPTZ& p) { p.SpeedyFocusFar(3, false); }, {"F1 00 00 02 40 00 4C +22"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"F1 00 00 02 80 40 CC +22"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"no iris", [](DrPTZ& p) { p.IrisOpen(false); p.IrisStop(); }, {}},
      {"goto preset 3", [](DrPTZ& p) { p.GotoPreset(3); }, {"F1 00 00 01 03 00 0C +22"}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"F1 00 00 01 40 00 4F +22"}},
      {"set preset 200: 08", [](DrPTZ& p) { p.SetPreset(200); }, {"F1 00 00 01 08 00 07 +22"}},
      {"menu up, right", [](DrPTZ& p) { p.MenuUp(); p.MenuRight(); }, {kUpKey, kUpKey}},
      {"menu down, left", [](DrPTZ& p) { p.MenuDown(); p.MenuLeft(); }, {kDownKey, kDownKey}},
      {"menu enter", [](DrPTZ& p) { p.MenuEnter(); }, {"F1 00 18 00 00 00 16 +22"}},
  });
}

// The driver has no iris frame, yet a pulse still costs the caller its 100 ms.
TEST_F(PtzToa, IrisPulseOnlyWaits) {
  Make(28);
  line.ClearLog();
  camera->IrisOpen(true);
  EXPECT_TRUE(line.Frames().empty());
  EXPECT_EQ(Pauses(), std::vector<DWORD>{100});
}

// The open menu: straight moves are keys without their pulse, diagonals
// and zoom and focus moves are held back; presets and the focus stop go
// out; a stop re-sends menu-on; only menu-off closes it.
TEST_F(PtzToa, MenuMode) {
  Make(28);
  // The order of the rows matters: the first opens the menu and the ones after it rely on it being
  // open. The row after the stop proves that Stop did not close it, and the last one that MenuOff
  // did.
  Table({
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {kMenuOn}},
      {"N: up key, no pulse", [](DrPTZ& p) { p.MoveToN(true); }, {kUpKey}},
      {"E: enter key", [](DrPTZ& p) { p.MoveToE(false); }, {"F1 00 18 00 00 00 16 +22"}},
      {"S: down key", [](DrPTZ& p) { p.MoveToS(false); }, {kDownKey}},
      {"W: west key", [](DrPTZ& p) { p.MoveToW(true); }, {"F1 00 28 00 00 00 26 +22"}},
      {"held back",
       [](DrPTZ& p) {
         // Pulses are mixed in on purpose of coverage: neither a start frame nor the stop that
         // would end a pulse may go out. ZoomStop is silent too, unlike FocusStop in the next row.
         p.MoveToNE(true);
         p.MoveToSE(false);
         p.MoveToSW(false);
         p.MoveToNW(false);
         p.ZoomIn(true);
         p.ZoomOut(false);
         p.ZoomStop();
         p.FocusFar(true);
         p.FocusNear(false);
       },
       {}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"presets", [](DrPTZ& p) { p.GotoPreset(3); p.SetPreset(0); },
       {"F1 00 00 01 03 00 0C +22", "F1 00 00 01 40 00 4F +22"}},
      {"stop: menu on again", [](DrPTZ& p) { p.Stop(); }, {kMenuOn}},
      {"still open", [](DrPTZ& p) { p.MoveToN(false); }, {kUpKey}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {"F1 00 00 00 00 00 0E +22"}},
      {"moves again", [](DrPTZ& p) { p.MoveToN(false); p.Stop(); }, {"F1 00 00 02 C1 01 CC +22", kStop}},
  });
}

// The address is sent as decimal digits: units in the low half of the first byte, tens in the low
// half of the second, hundreds in its high half. So 123 gives F3 12.
TEST_F(PtzToa, AddressDigits) {
  const std::pair<int, std::string> cases[] = {
      {0, "F0 00 00 02 00 00 0D +22"},  {9, "F9 00 00 02 00 00 04 +22"},  {10, "F0 01 00 02 00 00 0C +22"},
      {12, "F2 01 00 02 00 00 0E +22"}, {99, "F9 09 00 02 00 00 0D +22"},
      {123, "F3 12 00 02 00 00 1C +22"},  // hundreds in byte 1's high nibble
  };
  Make(65);
  for (const auto& [address, frame] : cases) {
    SCOPED_TRACE(address);
    // The driver is kept and only its address changes, so the digits must be worked out again
    // after each SetID.
    camera->SetID(address);
    line.ClearLog();
    camera->Stop();
    EXPECT_EQ(line.Frames(), Frames{frame});
  }
}

TEST_F(PtzToa, Factory) {
  // Both model numbers must give the same class with the same values, which is why the tests above
  // can use either one.
  ptz_test::CheckFactoryFixedRepeat({{28, "DrPTZ_TOA_C_CC554", 7, 25, "Speed Menu"}, {65, "DrPTZ_TOA_C_CC554", 7, 25, "Speed Menu"}});
}

}  // namespace

}  // namespace toa_test
