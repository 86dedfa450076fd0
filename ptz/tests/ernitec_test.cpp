// Ernitec BDR5XX: frames 02, address - 1, command, data and a sum check
// (6 bytes: +21; preset frames 5 bytes: +20).
#include <cstdio>

#include "driver_table.h"
#include "fixed_answers.h"

namespace ernitec_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Checks the type 49 driver by its written frames, first command by command and then over a range
// of speeds and addresses. F builds 6-byte frames and Then appends the stop frames that end a
// pulse. A move sends a speed frame before its own frame, so the expected lists start with
// kSpeed8, the frame for the starting speed.
class PtzErnitec : public ptz_test::DriverTable {};

// A 6-byte frame for address 1 with its pause.
std::string F(int c, int d1, int d2, int pulse = 0) {
  char text[64];
  // The sum leaves out the address byte because it is 00 here, and keeps the low 8 bits: F(1,
  // 0x80, 0) ends in 02 + 01 + 80 = 83.
  std::snprintf(text, sizeof text, "02 00 %02X %02X %02X %02X +%d", c, d1, d2, (0x02 + c + d1 + d2) & 0xFF,
                21 + pulse);
  return text;
}

// Speed 8 fills the high nibble of both data bytes, with F below it. The sum is 0x12E, kept as 2E.
const std::string kSpeed8 = "02 00 0E 8F 8F 2E +21";
const std::string kStopFrame = "02 00 01 00 00 03 +21";
// Must stay below kStopFrame: constants in a file are built in order, and this one copies that
// string.
const Frames kStop = {kStopFrame, kStopFrame, kStopFrame};

// Takes the first list by value and extends that copy, so kStop can be passed in and reused.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

TEST_F(PtzErnitec, Frames) {
  Make(49);
  // Directions are bits, E 01, W 02, N 04 and S 08, and a diagonal joins two: NW is 04 | 02 = 06.
  // A pulse waits on the move frame, not on the speed frame. Preset frames carry the number plus
  // one.
  Table({
      {"stop: three times", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"NE: speed frame first", [](DrPTZ& p) { p.MoveToNE(false); }, {kSpeed8, "02 00 01 05 00 08 +21"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kSpeed8, F(1, 0x04, 0)}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {kSpeed8, F(1, 0x08, 0)}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {kSpeed8, F(1, 0x01, 0)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kSpeed8, F(1, 0x02, 0)}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kSpeed8, F(1, 0x09, 0)}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kSpeed8, F(1, 0x0A, 0)}},
      {"NW pulse", [](DrPTZ& p) { p.MoveToNW(true); }, Then({kSpeed8, F(1, 0x06, 0, 100)}, kStop)},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {F(1, 0x20, 0)}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, Then({F(1, 0x10, 0, 100)}, kStop)},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {F(1, 0x80, 0)}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {F(1, 0x40, 0)}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {F(1, 0, 0x01)}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {F(1, 0, 0x02)}},
      {"lens stops and auto pan off call stop", [](DrPTZ& p) {
         p.ZoomStop();
         p.FocusStop();
         p.IrisStop();
         p.StopAutoPan();
       }, Then(Then(kStop, kStop), Then(kStop, kStop))},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"02 00 02 01 05 +20"}},
      {"set preset 4", [](DrPTZ& p) { p.SetPreset(4); }, {"02 00 05 05 0C +20"}},
      {"delete preset 4", [](DrPTZ& p) { p.DelPreset(4); }, {"02 00 07 05 0E +20"}},
      {"auto pan", [](DrPTZ& p) { p.StartAutoPan(); }, {F(0x0F, 0x03, 0)}},
  });
}

TEST_F(PtzErnitec, SpeedAndAddress) {
  struct Case {
    int address, speed;
    const char* speedFrame;
  } const cases[] = {{1, 15, "02 00 0E FF FF 0E +21"},
                     {1, 0, "02 00 0E 0F 0F 2E +21"},
                     {1, 16, "02 00 0E 0F 0F 2E +21"},  // kept to a byte
                     {0, 8, "02 FF 0E 8F 8F 2D +21"},
                     {5, 8, "02 04 0E 8F 8F 32 +21"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.address << " " << c.speed);
    Make(49, c.address);
    camera->SetSpeed(c.speed);
    // Clears the log so that the count below covers MoveToE alone.
    line.ClearLog();
    camera->MoveToE(false);
    // Stops the test before the index below could read past an empty log.
    ASSERT_EQ(line.Frames().size(), 2u);
    EXPECT_EQ(line.Frames()[0], c.speedFrame);
  }
}

TEST(PtzErnitecFactory, Answers) {
  ptz_test::CheckFixedFactory({{49, "DrPTZ_Ernitec", 8, 16, 1000, "AutoPan Speed PresetDelete"}});
}

}  // namespace

}  // namespace ernitec_test
