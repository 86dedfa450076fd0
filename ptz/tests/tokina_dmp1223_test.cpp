// The Tokina DMP-1223 (Inter-M frames with a focus-mode frame first: +21).
#include "driver_table.h"

namespace tokina_dmp1223_test {

namespace {

using ptz_test::Frames;

// Pins the exact bytes and pauses that protocol 46 puts on the line for each control call. A table
// row holds a label, a call and the frames expected from it in order. Moves and zooms must send
// kAuto first, focus moves and preset recalls kManual, while stops, preset stores, auto-pan and
// the camera switch send one frame alone. A speed set on the camera carries into the tables run
// after it, which the scale test relies on.
class PtzTokina : public ptz_test::DriverTable {};

const std::string kAuto = "01 1E 01 01 00 00 +21";
const std::string kManual = "01 1E 01 02 00 00 +21";
// 80 is the rest value of all four axis bytes, so this one frame ends pan, tilt, focus and zoom
// together. A pulse is the move frame held 100 ms longer (+121 instead of +21), then this.
const std::string kStop = "01 02 80 80 80 80 +21";

// No speed is set here, and BF and 41 match the speed 7 row of LinearSpeedScale. Presets 11 and 12
// straddle a break in the numbering: 11 goes out as 0B, but 12 as 40.
TEST_F(PtzTokina, Frames) {
  Make(46);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kAuto, "01 02 80 BF 80 80 +21"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {kAuto, "01 02 80 41 80 80 +21"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {kAuto, "01 02 BF 80 80 80 +21"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kAuto, "01 02 41 80 80 80 +21"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {kAuto, "01 02 BF BF 80 80 +21"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kAuto, "01 02 BF 41 80 80 +21"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kAuto, "01 02 41 41 80 80 +21"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kAuto, "01 02 41 BF 80 80 +21"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {kAuto, "01 02 80 BF 80 80 +121", kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {kAuto, "01 02 80 80 80 BF +21"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {kAuto, "01 02 80 80 80 41 +121", kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {kManual, "01 02 80 80 BF 80 +21"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {kManual, "01 02 80 80 41 80 +21"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"goto preset 11", [](DrPTZ& p) { p.GotoPreset(11); }, {kManual, "01 01 0B 00 00 00 +21"}},
      {"goto preset 12", [](DrPTZ& p) { p.GotoPreset(12); }, {kManual, "01 01 40 00 00 00 +21"}},
      {"set preset 12: no focus frame", [](DrPTZ& p) { p.SetPreset(12); }, {"01 03 40 00 00 00 +21"}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {"01 03 03 00 00 00 +21"}},
      {"auto-pan carries the speed", [](DrPTZ& p) { p.StartAutoPan(); }, {"01 60 BF 41 03 00 +21"}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {"01 61 00 00 00 00 +21"}},
      {"camera on: still reachable", [](DrPTZ& p) { p.TurnOnCamera(); }, {"01 A0 02 01 00 00 +21"}},
      {"iris stop: nothing", [](DrPTZ& p) { p.IrisStop(); }, {}},
  });
}

// From 0 to 15 the north byte is 87 hex plus 8 per speed step, and south is 100 hex minus north:
// speed 1 gives 8F and 71. Speeds 16 and -1 fall off the scale and give 00 both ways, not the rest
// value 80.
TEST_F(PtzTokina, LinearSpeedScale) {
  Make(46);
  struct Case {
    int speed;
    const char* north;
    const char* south;
  } cases[] = {{0, "87", "79"}, {1, "8F", "71"}, {7, "BF", "41"}, {14, "F7", "09"},
               {15, "FF", "01"}, {16, "00", "00"}, {-1, "00", "00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    camera->SetSpeed(c.speed);
    // kAuto is expected before the second move too: it goes out per move, not once per change of
    // mode.
    Table({{"N then S", [](DrPTZ& p) {
              p.MoveToN(false);
              p.MoveToS(false);
            },
            {kAuto, std::string("01 02 80 ") + c.north + " 80 80 +21", kAuto,
             std::string("01 02 80 ") + c.south + " 80 80 +21"}}});
  }
  // Auto-pan carries both ends of the scale, so speed 15 shows as FF and 01.
  camera->SetSpeed(15);
  Table({{"auto-pan at 15", [](DrPTZ& p) { p.StartAutoPan(); }, {"01 60 FF 01 03 00 +21"}}});
}

TEST_F(PtzTokina, Factory) { ptz_test::CheckFactory({{46, "DrPTZ_DMP1223", 7, 0, "Speed"}}); }

}  // namespace

}  // namespace tokina_dmp1223_test
