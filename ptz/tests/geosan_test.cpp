// GEOSAN GRX-1000A: one command byte in 02 A1 .. 03 frames with an XOR
// check (6 bytes: +21); addresses 2 and 3 use a 7-byte form (+22).
#include <cstdio>

#include "driver_table.h"
#include "fixed_answers.h"

namespace geosan_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Checks the frames and waits of driver 56, first at address 1 and then at addresses that change
// the frame's form or silence it. G builds the address 1 frames, and Table compares them with what
// the line recorded. Pauses is read directly where a wait has no frame before it to carry it.
class PtzGeosan : public ptz_test::DriverTable {};

// The frame for address 1 with its pause.
std::string G(int c, int pulse = 0) {
  char text[48];
  // The bytes 02, 01 and 03 cancel out in the XOR, so the check is A1 ^ c: 21 gives 80 and 30
  // gives 91.
  std::snprintf(text, sizeof text, "02 A1 01 %02X 03 %02X +%d", c, 0x02 ^ 0xA1 ^ 0x01 ^ c ^ 0x03, 21 + pulse);
  return text;
}

TEST_F(PtzGeosan, Frames) {
  Make(56);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"02 A1 01 21 03 80 +21"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"02 A1 01 30 03 91 +21"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {G(0x22)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {G(0x23)}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {G(0x24, 100), G(0x30)}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {G(0x25)}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {G(0x26, 100), G(0x30)}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {G(0x27)}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {G(0x28)}},
      {"zoom and focus stops call stop", [](DrPTZ& p) {
         // Each lens stop sends the general stop key, hence two equal frames.
         p.ZoomStop();
         p.FocusStop();
       }, {G(0x30), G(0x30)}},
      {"NE pulse: the pulse and the stop only", [](DrPTZ& p) { p.MoveToNE(true); }, {G(0x30)}},
      {"diagonals, presets, iris stop: nothing", [](DrPTZ& p) {
         p.MoveToSE(false);
         p.MoveToSW(false);
         p.MoveToNW(false);
         p.SetPreset(1);
         p.GotoPreset(1);
         p.IrisStop();
       }, {}},
  });
  line.ClearLog();
  camera->MoveToNE(true);
  // The pulse wait of 100 comes first because the diagonal sends no frame; 11 + 10 is the stop
  // frame's +21.
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{100, 11, 10}));  // pulse, then the stop frame
}

// Addresses 0 and 5 go straight into the third byte, while 2 and 3 become 10 followed by 20 plus
// the address. Addresses 6 and -1 must send nothing.
TEST_F(PtzGeosan, Addresses) {
  struct Case {
    int address;
    Frames stop;
  } const cases[] = {{0, {"02 A1 00 30 03 90 +21"}},
                     {2, {"02 A1 10 22 30 03 92 +22"}},
                     {3, {"02 A1 10 23 30 03 93 +22"}},
                     {5, {"02 A1 05 30 03 95 +21"}},
                     {6, {}},
                     {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Make(56, c.address);
    Table({{"stop", [](DrPTZ& p) { p.Stop(); }, c.stop}});
  }
  // Unserved addresses still wait the pulses.
  Make(56, 6);
  line.ClearLog();
  camera->MoveToN(true);
  camera->ZoomIn(true);
  EXPECT_TRUE(line.Frames().empty());
  // Neither the moves nor their stops send a frame, so just the two pulse waits remain, without
  // any 11 and 10.
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{100, 100}));
}

TEST(PtzGeosanFactory, Answers) { ptz_test::CheckFixedFactory({{56, "DrPTZ_GRX_1000A", 7, 16, 500, ""}}); }

}  // namespace

}  // namespace geosan_test
