// The Vicon receivers: 10-byte frames (15 ms RTS hold at 9600 baud, then
// the port's 10 ms: +25); bytes 6 to 9 carry over between frames that do
// not set them.
#include "driver_table.h"

namespace vicon_test {

namespace {

using ptz_test::Frames;
// Checks the 10-byte frames of protocol 36, including what one call leaves behind for the next.
// Moves, zooms and stops write the four speed bytes 6 to 9, while focus and menu frames send
// whatever was there before. The rows of a table run on the same driver, so their order is part of
// the test: moving or removing a row can change the bytes a later one should expect. Separate
// tests cover the speed steps, that carry-over and the address split.
class PtzVicon : public ptz_test::DriverTable {};

// Address 1 sits in the low four bits of byte 1. Stop also zeroes the speed bytes, so lens rows
// that follow it show zeros there.
const std::string kStop = "80 11 00 00 00 00 00 00 00 00 +25";

// Direction bits add up in byte 2: north 10, south 08, east 20, west 40, so northeast is 30.
// Straight moves and presets also set 40 in byte 1 (11 becomes 51), diagonals do not. Bytes 6 and
// 7 carry the pan speed, 8 and 9 the tilt speed. An iris key is followed by a stop even without a
// pulse; with one, the extra 100 ms come after that stop and a second stop ends it. Presets go out
// as number plus one: 4 is sent as 05.
TEST_F(PtzVicon, Frames) {
  Make(36);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"80 51 10 00 00 00 00 00 07 7C +25"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"80 51 10 00 00 00 00 00 07 7C +125", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"80 11 30 00 00 00 07 7C 07 7C +25"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"80 51 20 00 00 00 07 7C 00 00 +25"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"80 11 28 00 00 00 07 7C 07 7C +25"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"80 51 08 00 00 00 00 00 07 7C +25"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"80 11 48 00 00 00 07 7C 07 7C +25"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"80 51 40 00 00 00 07 7C 00 00 +25"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"80 11 50 00 00 00 07 7C 07 7C +25"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"lens stops and aux are the stop",
       [](DrPTZ& p) {
         p.ZoomStop();
         p.FocusStop();
         p.IrisStop();
         p.TurnOnAux();
         p.TurnOffAux();
       },
       {kStop, kStop, kStop, kStop, kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"80 11 00 20 00 00 00 00 00 00 +25"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"80 11 00 40 00 00 00 00 00 00 +125", kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"80 11 00 08 00 00 00 00 00 00 +25"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"80 11 00 10 00 00 00 00 00 00 +25"}},
      {"iris open pulse", [](DrPTZ& p) { p.IrisOpen(true); },
       {"80 11 00 04 00 00 00 00 00 00 +25", "80 11 00 00 00 00 00 00 00 00 +125", kStop}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"80 11 00 02 00 00 00 00 00 00 +25", kStop}},
      {"menu enter: iris open pulse", [](DrPTZ& p) { p.MenuEnter(); },
       {"80 11 00 04 00 00 00 00 00 00 +25", "80 11 00 00 00 00 00 00 00 00 +125", kStop}},
      {"menu esc: iris close pulse", [](DrPTZ& p) { p.MenuEsc(); },
       {"80 11 00 02 00 00 00 00 00 00 +25", "80 11 00 00 00 00 00 00 00 00 +125", kStop}},
      {"menu on, off: no stop", [](DrPTZ& p) { p.MenuOn(); p.MenuOff(); },
       {"80 11 00 04 00 00 00 00 00 00 +25", "80 11 00 02 00 00 00 00 00 00 +25"}},
      {"auto-pan key", [](DrPTZ& p) { p.StartAutoPan(); }, {"80 11 04 00 00 00 00 00 00 00 +25", kStop}},
      {"auto-pan off: the same key", [](DrPTZ& p) { p.StopAutoPan(); },
       {"80 11 04 00 00 00 00 00 00 00 +25", kStop}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"80 51 00 00 00 00 10 01 40 40 +25", kStop}},
      {"set preset 4", [](DrPTZ& p) { p.SetPreset(4); }, {"80 51 00 00 00 00 11 05 00 00 +25", kStop}},
  });
}

// Speeds 0 to 3 are the four steps; above 3 the top step (0 to 3 is all
// the value can tell apart).
TEST_F(PtzVicon, Speeds) {
  Make(36);
  // The first speed byte is twice the step plus one: 01, 03, 05, 07. Each straight move also
  // zeroes the other axis, so the south row at 3 shows no pan speed left from the row before.
  Table({
      {"0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"80 51 20 00 00 00 01 7C 00 00 +25"}},
      {"1", [](DrPTZ& p) { p.SpeedyMoveToE(1, false); }, {"80 51 20 00 00 00 03 7C 00 00 +25"}},
      {"2", [](DrPTZ& p) { p.SpeedyMoveToE(2, false); }, {"80 51 20 00 00 00 05 7C 00 00 +25"}},
      {"3", [](DrPTZ& p) { p.SpeedyMoveToS(3, false); }, {"80 51 08 00 00 00 00 00 07 7C +25"}},
      {"4: top step", [](DrPTZ& p) { p.SpeedyMoveToE(4, false); }, {"80 51 20 00 00 00 07 7C 00 00 +25"}},
      {"15: top step", [](DrPTZ& p) { p.SpeedyMoveToE(15, false); }, {"80 51 20 00 00 00 07 7C 00 00 +25"}},
  });
}

// Bytes 6 to 9 of a frame that does not set them repeat the last move's.
TEST_F(PtzVicon, SpeedBytesCarryOver) {
  Make(36);
  // The first row leaves 01 7C in both pairs and the next two must repeat it. Zoom in then writes
  // zeros, and the focus frame after it proves that they were stored and not just sent.
  Table({
      {"NE at 0", [](DrPTZ& p) { p.SpeedyMoveToNE(0, false); }, {"80 11 30 00 00 00 01 7C 01 7C +25"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"80 11 00 08 00 00 01 7C 01 7C +25"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"80 11 00 04 00 00 01 7C 01 7C +25"}},
      {"zoom in clears them", [](DrPTZ& p) { p.ZoomIn(false); p.FocusNear(false); },
       {"80 11 00 20 00 00 00 00 00 00 +25", "80 11 00 10 00 00 00 00 00 00 +25"}},
  });
}

// The address is split over two bytes: 80 plus the part above the low four bits, then 10 plus
// those four bits. 15 gives 80 1F, 16 gives 81 10 and 127 gives 87 1F. A preset frame adds 40 to
// the second byte, so 1F becomes 5F.
TEST_F(PtzVicon, Headers) {
  struct {
    int address;
    Frames frames;
  } const cases[] = {
      {16, {"81 10 00 00 00 00 00 00 00 00 +25", "81 50 00 00 00 00 10 01 40 40 +25"}},
      {15, {"80 1F 00 00 00 00 00 00 00 00 +25", "80 5F 00 00 00 00 10 01 40 40 +25"}},
      {127, {"87 1F 00 00 00 00 00 00 00 00 +25", "87 5F 00 00 00 00 10 01 40 40 +25"}},
  };
  Make(36);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    camera->SetID(c.address);
    line.ClearLog();
    camera->Stop();
    camera->GotoPreset(0);
    Frames sent = line.Frames();
    // Stop sends one frame and the preset call two. The count must hold before an element is
    // removed, hence ASSERT.
    ASSERT_EQ(sent.size(), 3u);
    // Drops the stop that follows the preset, which only repeats the first frame.
    sent.pop_back();
    EXPECT_EQ(sent, c.frames);
  }
}

TEST_F(PtzVicon, Factory) { ptz_test::CheckFactory({{36, "DrPTZ_Vicon", 7, 1, "AutoPan Speed Aux"}}); }

}  // namespace

}  // namespace vicon_test
