// The Fastrax II domes: 7-byte frames A5 .. 55 with a sum check. 7 bytes
// at 9600 baud hold RTS for 12 ms and the port for 10 ms more: +22.
#include "driver_table.h"

namespace fastrax2_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Compares the frames of six camera type numbers, served by three driver classes, with literal
// text. Keys and moves share command 10: one data byte holds the lens key, the other holds pan in
// its high nibble and tilt in its low nibble. Other commands have a code of their own. The classes
// differ in how they number presets and in the key they use for menu enter, so the later tests
// check just those points. Expected frames are spelled out, with no helper to compute the sum.
class PtzFastrax2 : public ptz_test::DriverTable {};

// Each axis nibble at 8 means still, and 0D means no lens key. The check sums the six bytes before
// it, the 55 included: 0x1A0, kept as A0.
const std::string kStop = "A5 01 10 0D 88 55 A0 +22";
// Besides leaving the menu, this ends auto-pan, scan, tour and pattern, and goes out before a
// preset call.
const std::string kMenuEsc = "A5 01 1F 80 80 55 1A +22";

TEST_F(PtzFastrax2, Frames) {
  Make(21);
  // Tilt runs up from 8 for north and down for south: N gives 9 at speed 0, C at 7 and F at 15,
  // while S gives 7 at 0 and 2 at 15. Pan does the same with east above 8 and west below, so SW at
  // 7 is 44. Presets are sent as number + 101 in two nibbles, each with 0x80 added to the low
  // part: 255 + 101 = 356 = 0x164 gives 96 84. A pulse adds 100 to the pause, and the escape
  // before a preset call adds 300.
  Table({
      {"N at 15", [](DrPTZ& p) { p.MoveToN(false); }, {"A5 01 10 0D 8F 55 A7 +22"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"A5 01 10 0D 8F 55 A7 +122", kStop}},
      {"N at 7", [](DrPTZ& p) { p.SpeedyMoveToN(7, false); }, {"A5 01 10 0D 8C 55 A4 +22"}},
      {"N at 0", [](DrPTZ& p) { p.SpeedyMoveToN(0, false); }, {"A5 01 10 0D 89 55 A1 +22"}},
      {"N at 16: still", [](DrPTZ& p) { p.SpeedyMoveToN(16, false); }, {"A5 01 10 0D 88 55 A0 +22"}},
      {"NE at 15", [](DrPTZ& p) { p.MoveToNE(false); }, {"A5 01 10 0D FF 55 17 +22"}},
      {"E at 15", [](DrPTZ& p) { p.MoveToE(false); }, {"A5 01 10 0D F8 55 10 +22"}},
      {"E at 3", [](DrPTZ& p) { p.SpeedyMoveToE(3, false); }, {"A5 01 10 0D A8 55 C0 +22"}},
      {"SE at 15", [](DrPTZ& p) { p.MoveToSE(false); }, {"A5 01 10 0D F2 55 0A +22"}},
      {"S at 0", [](DrPTZ& p) { p.SpeedyMoveToS(0, false); }, {"A5 01 10 0D 87 55 9F +22"}},
      {"SW at 7", [](DrPTZ& p) { p.SpeedyMoveToSW(7, false); }, {"A5 01 10 0D 44 55 5C +22"}},
      {"W at 15", [](DrPTZ& p) { p.MoveToW(false); }, {"A5 01 10 0D 18 55 30 +22"}},
      {"NW at 15", [](DrPTZ& p) { p.MoveToNW(false); }, {"A5 01 10 0D 1F 55 37 +22"}},
      {"N and zoom: the plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 3); },
       {"A5 01 10 0D 8F 55 A7 +22"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"A5 01 10 0E 88 55 A1 +22"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"A5 01 10 0C 88 55 9F +122", "A5 01 10 0D 88 55 A0 +22"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"A5 01 10 04 88 55 97 +22"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"A5 01 10 03 88 55 96 +22"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"A5 01 10 06 88 55 99 +22"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {"A5 01 10 05 88 55 98 +122", kStop}},
      {"set preset 1", [](DrPTZ& p) { p.SetPreset(1); }, {"A5 01 25 86 86 55 2C +22"}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"A5 01 25 86 85 55 2B +22"}},
      {"set preset 255", [](DrPTZ& p) { p.SetPreset(255); }, {"A5 01 25 96 84 55 3A +22"}},
      {"goto preset 1", [](DrPTZ& p) { p.GotoPreset(1); }, {"A5 01 1F 80 80 55 1A +322", "A5 01 11 86 86 55 18 +22"}},
      {"auto-pan: scan 1", [](DrPTZ& p) { p.StartAutoPan(); }, {"A5 01 17 80 81 55 13 +22"}},
      {"auto-pan by number", [](DrPTZ& p) { p.StartAutoPan(4); }, {"A5 01 17 80 81 55 13 +22"}},
      {"scan 20", [](DrPTZ& p) { p.StartScan(20); }, {"A5 01 17 81 84 55 17 +22"}},
      {"tour 2", [](DrPTZ& p) { p.StartTour(2); }, {"A5 01 13 80 82 55 10 +22"}},
      {"pattern 3", [](DrPTZ& p) { p.StartPattern(3); }, {"A5 01 15 80 83 55 13 +22"}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {kMenuEsc, kStop}},
      {"stop scan", [](DrPTZ& p) { p.StopScan(5); }, {kMenuEsc, kStop}},
      {"stop tour", [](DrPTZ& p) { p.StopTour(2); }, {kMenuEsc, kStop}},
      {"stop pattern", [](DrPTZ& p) { p.StopPattern(3); }, {kMenuEsc, kStop}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"A5 01 19 80 80 55 14 +22"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {kMenuEsc}},
      {"menu esc", [](DrPTZ& p) { p.MenuEsc(); }, {kMenuEsc}},
      {"menu enter: one east pulse", [](DrPTZ& p) { p.MenuEnter(); }, {"A5 01 10 0D F8 55 10 +122", kStop}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"A5 01 1D 80 80 55 18 +22"}},
      {"tour menu", [](DrPTZ& p) { p.TourMenu(); }, {"A5 01 12 80 80 55 0D +22"}},
      {"pattern menu", [](DrPTZ& p) { p.PatternMenu(); }, {"A5 01 14 80 80 55 0F +22"}},
      {"scan menu", [](DrPTZ& p) { p.ScanMenu(); }, {"A5 01 16 80 80 55 11 +22"}},
      {"preset menu", [](DrPTZ& p) { p.PresetMenu(); }, {"A5 01 18 80 80 55 13 +22"}},
      {"self test", [](DrPTZ& p) { p.SelfTestMode(); }, {"A5 01 1C 80 80 55 17 +22"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"A5 01 2C 80 80 55 27 +22"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"A5 01 2D 80 81 55 29 +22"}},
  });
  // Speedy moves at 7, 0, 16 and 3 have run by now, so a speed left behind would show here.
  EXPECT_EQ(camera->Speed(), 15);  // the speed forms restore it
}

// The control key modifies every key frame while it is held.
TEST_F(PtzFastrax2, ControlKey) {
  Make(21);
  // The control key adds 0x40 to the lens key byte, so 0D becomes 4D and the sum grows by the same
  // 0x40. Stop frames carry it too, as they are key frames.
  camera->SetCtrlOn(true);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"A5 01 10 4D 8F 55 E7 +22"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"A5 01 10 4D 88 55 E0 +22"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"A5 01 10 4E 88 55 E1 +22"}},
      {"not a key: menu on", [](DrPTZ& p) { p.MenuOn(); }, {"A5 01 19 80 80 55 14 +22"}},
  });
  // The flag holds from call to call until it is cleared; the same camera then goes back to 0D.
  camera->SetCtrlOn(false);
  Table({{"N again", [](DrPTZ& p) { p.MoveToN(false); }, {"A5 01 10 0D 8F 55 A7 +22"}}});
}

// Out-of-range speeds leave the axis still.
TEST_F(PtzFastrax2, SpeedOutsideTheTables) {
  // Type 53 stands in for the shared class here; Factory shows that it is the same class as type
  // 21.
  Make(53);
  // -1 lies below the speed tables. Each axis falls back to 8, so even a diagonal equals the stop
  // frame. Frames checks the upper end with 16.
  camera->SetSpeed(-1);
  Table({{"N at -1", [](DrPTZ& p) { p.MoveToN(false); }, {kStop}},
         {"SE at -1", [](DrPTZ& p) { p.MoveToSE(false); }, {kStop}}});
}

TEST_F(PtzFastrax2, Fastrax2EPresets) {
  Make(62);
  // Storing a preset takes two commands, 26 and then 27, with 2000 ms more between them: 22 + 2000
  // = 2022. Numbers are sent plus one, not plus 101, so preset 1 is 80 82.
  Table({
      {"set preset 1: two steps", [](DrPTZ& p) { p.SetPreset(1); },
       {"A5 01 26 80 82 55 23 +2022", "A5 01 27 80 82 55 24 +22"}},
      {"goto preset 1", [](DrPTZ& p) { p.GotoPreset(1); }, {"A5 01 1F 80 80 55 1A +322", "A5 01 11 80 82 55 0E +22"}},
      {"menu enter: east", [](DrPTZ& p) { p.MenuEnter(); }, {"A5 01 10 0D F8 55 10 +122", kStop}},
  });
}

TEST_F(PtzFastrax2, Hsdn251) {
  Make(37);
  // Stores a preset in one step with command 25, as type 21 does, but with the plus-one numbering.
  // Menu enter is a pulse of the focus near key, 03, where the other two classes pulse east.
  Table({
      {"set preset 1", [](DrPTZ& p) { p.SetPreset(1); }, {"A5 01 25 80 82 55 22 +22"}},
      {"goto preset 1", [](DrPTZ& p) { p.GotoPreset(1); }, {"A5 01 1F 80 80 55 1A +322", "A5 01 11 80 82 55 0E +22"}},
      {"menu enter: focus near pulse", [](DrPTZ& p) { p.MenuEnter(); }, {"A5 01 10 03 88 55 96 +122", kStop}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"A5 01 10 0D 8F 55 A7 +22"}},
  });
}

TEST_F(PtzFastrax2, Factory) {
  // One string serves every row, so a capability added to one class alone needs a string of its
  // own.
  const char* caps = "AutoPan MultiScan Speed Origin Esc Ctrl Pattern Tour Menu MenuEnter";
  ptz_test::CheckFactory({{21, "DrPTZ_HitronFastrax2", 15, 100, caps},
                          {53, "DrPTZ_HitronFastrax2", 15, 100, caps},
                          {59, "DrPTZ_HitronFastrax2", 15, 100, caps},
                          {70, "DrPTZ_HitronFastrax2", 15, 100, caps},
                          {62, "DrPTZ_HitronFastrax2E", 15, 100, caps},
                          {37, "DrPTZ_HSDN251", 15, 100, caps}});
}

}  // namespace

}  // namespace fastrax2_test
