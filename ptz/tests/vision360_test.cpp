// 360 Vision and XenoDome domes (11-byte motion and preset frames: +26;
// 12-byte lens frames: +27).
#include "driver_table.h"

namespace vision360_test {

namespace {

using ptz_test::Frames;

// Checks the frames of one driver registered under protocols 35 and 52. Moves are announced by a
// 12-byte lens-type frame, kPre, while zooms, stops and presets go out alone. Pan, tilt and zoom
// share a motion frame with one signed byte each, whereas focus and iris use the longer frame and
// have stop frames of their own. The second test changes speed and address on the same tables.
class Ptz360Vision : public ptz_test::DriverTable {};

// The third byte from the end is a checksum. In these 12-byte frames the bytes up to and including
// it add up to F6 hex in the low byte.
const std::string kPre = "41 20 01 40 03 02 00 00 00 4F 1B 00 +27";
// In 11-byte frames the same sum is F7: 41 + 20 + 01 + 40 + 02 is A4, and A4 + 53 is F7.
const std::string kStop = "41 20 01 40 02 00 00 00 53 1B 00 +26";

// Opposite directions are two's complements: north 41 and south BF, zoom in 23 and zoom out DD. An
// iris pulse ends with the iris stop, not kStop. Presets are sent as number plus one in a single
// byte, so 255 wraps to 00.
TEST_F(Ptz360Vision, Frames) {
  Make(35);
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kPre, "41 20 01 40 02 00 41 00 12 1B 00 +26"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {kPre, "41 20 01 40 02 41 41 00 D1 1B 00 +26"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {kPre, "41 20 01 40 02 41 00 00 12 1B 00 +26"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kPre, "41 20 01 40 02 41 BF 00 53 1B 00 +26"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {kPre, "41 20 01 40 02 00 BF 00 94 1B 00 +26"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kPre, "41 20 01 40 02 BF BF 00 D5 1B 00 +26"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kPre, "41 20 01 40 02 BF 00 00 94 1B 00 +26"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kPre, "41 20 01 40 02 BF 41 00 53 1B 00 +26"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {kPre, "41 20 01 40 02 00 41 00 12 1B 00 +126", kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"41 20 01 40 02 00 00 23 30 1B 00 +26"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"41 20 01 40 02 00 00 DD 76 1B 00 +126", kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"41 20 01 40 03 01 23 00 00 2D 1B 00 +27"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"41 20 01 40 03 01 DD 00 00 73 1B 00 +27"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {"41 20 01 40 03 01 00 00 00 50 1B 00 +27"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"41 20 01 40 03 00 00 01 23 2D 1B 00 +27"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); },
       {"41 20 01 40 03 00 00 01 DD 73 1B 00 +127", "41 20 01 40 03 00 00 01 00 50 1B 00 +27"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {"41 20 01 40 03 00 00 01 00 50 1B 00 +27"}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {"41 20 01 40 04 01 00 04 4C 1B 00 +26"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"41 20 01 40 04 02 00 01 4E 1B 00 +26"}},
      {"goto preset 255: number 0", [](DrPTZ& p) { p.GotoPreset(255); }, {"41 20 01 40 04 02 00 00 4F 1B 00 +26"}},
  });
}

TEST_F(Ptz360Vision, SpeedsAndAddress) {
  // Address 200 goes out as C8 and the checksum falls by the same C7 from address 1, from 53 to
  // 8C. The second Make returns to address 1 for the speed cases.
  Make(52, 200);
  Table({{"address 200", [](DrPTZ& p) { p.Stop(); }, {"41 20 C8 40 02 00 00 00 8C 1B 00 +26"}}});
  Make(35);
  struct Case {
    int speed;
    const char* north;
    const char* zoom;
  } cases[] = {
      {15, "41 20 01 40 02 00 7F 00 D4 1B 00 +26", "41 20 01 40 02 00 00 40 13 1B 00 +26"},
      {20, "41 20 01 40 02 00 00 00 53 1B 00 +26", "41 20 01 40 02 00 00 00 53 1B 00 +26"},
  };
  // Speed 15 gives the largest tilt, 7F, and zoom 40. Speed 20 is beyond the scale and gives 0 for
  // both, so after kPre each call sends the same bytes as a stop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    camera->SetSpeed(c.speed);
    Table({{"N then zoom in", [](DrPTZ& p) {
              p.MoveToN(false);
              p.ZoomIn(false);
            },
            {kPre, c.north, c.zoom}}});
  }
  // Speed 0 still moves: F6 is minus 0A hex.
  camera->SetSpeed(0);
  Table({{"S at 0", [](DrPTZ& p) { p.MoveToS(false); }, {kPre, "41 20 01 40 02 00 F6 00 5D 1B 00 +26"}}});
}

TEST_F(Ptz360Vision, Factory) {
  ptz_test::CheckFactory({{35, "DrPTZ_360Vision", 7, 0, "Speed"}, {52, "DrPTZ_360Vision", 7, 0, "Speed"}});
}

}  // namespace

}  // namespace vision360_test
