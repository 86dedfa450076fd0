// GSP GHSD-7425 (7-byte A5 key frames: +22) and GSSC-7344 (8-byte A5 01
// frames: +23) cameras.
#include "driver_table.h"
#include "fixed_answers.h"
#include "hex_frame.h"

namespace gsp_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;
using ptz_test::HexFrame;

// Checks two camera protocols, drivers 32 and 33, each with its own fixture and frame builder. G
// and S turn the varying bytes into a whole frame with its checksum and pause, and Table compares
// them with the frames that the calls left on the line. The speed test changes the speed of one
// camera between tables, since driver 32 carries speed in its motion byte; driver 33 does not send
// it.
class PtzGspGHSD : public ptz_test::DriverTable {};

// A GHSD-7425 frame for address 1 with its pause.
std::string G(int c, int d1, int d2, int pause = 22) {
  // The check is the low byte of the sum of the six bytes before it: for stop, A5 + 01 + 10 + 0D +
  // 88 + 55 = 1A0, sent as A0. A caller that expects a wait passes the whole pause, such as 122
  // for a 100 ms pulse.
  return HexFrame({0xA5, 0x01, c, d1, d2, 0x55, (0xA5 + 0x01 + c + d1 + d2 + 0x55) & 0xFF}, pause);
}

// In the fifth byte the high nibble is pan and the low one tilt, with 8 meaning still: E is F8, N
// is 8F and NE is FF. Lens keys change the fourth byte from its neutral 0D and leave 88, so the
// axes stand still. Presets 0 and 1 end in 85 and 86. Pattern 18, hex 12, appears as 81 82, and
// the pattern number given to the stop is not sent.
TEST_F(PtzGspGHSD, Frames) {
  Make(32);
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"A5 01 10 0D 88 55 A0 +22"}},
      {"zoom stop: the stop frame", [](DrPTZ& p) { p.ZoomStop(); }, {"A5 01 10 0D 88 55 A0 +22"}},
      {"focus and iris stop call stop", [](DrPTZ& p) {
         // Each lens stop sends the complete stop frame, which also holds 88 for both axes.
         p.FocusStop();
         p.IrisStop();
       }, {G(0x10, 0x0D, 0x88), G(0x10, 0x0D, 0x88)}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"A5 01 11 86 85 55 17 +22"}},
      {"set preset 1", [](DrPTZ& p) { p.SetPreset(1); }, {G(0x25, 0x86, 0x86)}},
      {"N at speed 15", [](DrPTZ& p) { p.MoveToN(false); }, {G(0x10, 0x0D, 0x8F)}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {G(0x10, 0x0D, 0x82)}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {G(0x10, 0x0D, 0xF8)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {G(0x10, 0x0D, 0x18)}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {G(0x10, 0x0D, 0xFF)}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {G(0x10, 0x0D, 0x12)}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {G(0x10, 0x0D, 0xF8, 122), G(0x10, 0x0D, 0x88)}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {G(0x10, 0x0E, 0x88)}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {G(0x10, 0x0C, 0x88, 122), G(0x10, 0x0D, 0x88)}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {G(0x10, 0x04, 0x88)}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {G(0x10, 0x03, 0x88)}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {G(0x10, 0x06, 0x88)}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {G(0x10, 0x05, 0x88)}},
      {"pattern 18", [](DrPTZ& p) { p.StartPattern(18); }, {G(0x15, 0x81, 0x82)}},
      {"stop pattern", [](DrPTZ& p) { p.StopPattern(4); }, {G(0x1F, 0x80, 0x80), G(0x10, 0x0D, 0x88)}},
      {"menu on: twice, 200 ms apart", [](DrPTZ& p) { p.MenuOn(); }, {G(0x19, 0x80, 0x80, 222), G(0x19, 0x80, 0x80)}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {G(0x1F, 0x80, 0x80)}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {G(0x16, 0x80, 0x80)}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {G(0x1F, 0x80, 0x81)}},
  });
}

// The pan and tilt nibbles follow the speed; an unknown speed leaves both
// axes still.
TEST_F(PtzGspGHSD, SpeedNibbles) {
  Make(32);
  struct Case {
    int speed;
    // South-east covers pan right and tilt down in one byte, so the three moves exercise both
    // directions of both axes. The directions are not mirror images: at speed 9 pan right is C, 4
    // above still, but pan left is 3, 5 below it.
    int north, southEast, west;
  } const cases[] = {{0, 0x89, 0x97, 0x78}, {7, 0x8C, 0xC4, 0x48}, {9, 0x8D, 0xC3, 0x38}, {16, 0x88, 0x88, 0x88}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // The speed stays on the camera, so the plain moves below pick it up. At 16 the moves still
    // send frames, but with 88.
    camera->SetSpeed(c.speed);
    Table({{"N, SE, W", [](DrPTZ& p) {
              p.MoveToN(false);
              p.MoveToSE(false);
              p.MoveToW(false);
            }, {G(0x10, 0x0D, c.north), G(0x10, 0x0D, c.southEast), G(0x10, 0x0D, c.west)}}});
  }
}

class PtzGspGSSC : public ptz_test::DriverTable {};

// A GSSC-7344 frame for address 1 with its pause.
std::string S(int c, int d1 = 0, int pause = 23) {
  // The sum leaves out the A5 and 5A markers: goto preset 0 gives 01 + 01 + 02 + 01 = 05.
  return HexFrame({0xA5, 0x01, 0x01, c, d1, 0x00, 0x5A, (0x01 + 0x01 + c + d1) & 0xFF}, pause);
}

// Presets count from 0 in the call and from 1 on the wire, so preset 4 is sent as 05. A diagonal
// is two single-axis frames, and a pulse waits once, after the second: NW gives 09, then 07 with
// +123, then one stop.
TEST_F(PtzGspGSSC, Frames) {
  Make(33);
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"A5 01 01 A0 00 00 5A A2 +23"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"A5 01 01 02 01 00 5A 05 +23"}},
      {"set preset 4", [](DrPTZ& p) { p.SetPreset(4); }, {S(0x0A, 5)}},
      {"lens stops call stop", [](DrPTZ& p) {
         p.ZoomStop();
         p.FocusStop();
         p.IrisStop();
       }, {S(0xA0), S(0xA0), S(0xA0)}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {S(0x07)}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {S(0x06)}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {S(0x08)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {S(0x09)}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {S(0x07), S(0x08)}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {S(0x08), S(0x06)}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {S(0x06), S(0x09)}},
      {"NW pulse", [](DrPTZ& p) { p.MoveToNW(true); }, {S(0x09), S(0x07, 0, 123), S(0xA0)}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {S(0x0B)}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {S(0x0C)}},
      {"menu on, off", [](DrPTZ& p) {
         p.MenuOn();
         p.MenuOff();
       }, {S(0x01), S(0x1F)}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToN(12, false); }, {S(0x07)}},
  });
  // The calls ask for pulses, so a driver that skipped the frame but still waited would fail here.
  line.ClearLog();
  camera->FocusFar(true);
  camera->FocusNear(true);
  camera->IrisOpen(true);
  camera->IrisClose(true);
  EXPECT_TRUE(line.Events().empty());  // no frame and no wait
}

TEST(PtzGspFactory, Answers) {
  // The values after the class name are speed, preset count and repeat time; speed 15 is what
  // makes the plain N move above send 8F.
  ptz_test::CheckFixedFactory({{32, "DrPTZ_GSP_GHSD7425N", 15, 16, 100, "Speed Camera Pattern Menu"},
                               {33, "DrPTZ_GSP_GSSC7344N", 7, 16, 1, "Menu"}});
}

}  // namespace

}  // namespace gsp_test
