// The Fastrax-IIE domes and the Novus N-Control: FA frames (7 bytes: +22,
// 5 bytes: +20) and the Novus 4E frames (10 bytes: +25). Address 1, the
// constructor's speed 15.
#include "driver_table.h"
#include "drivers/hitron_fastrax_iie.h"

namespace fastrax_iie_test {

namespace {

using ptz_test::CallRow;

// Checks type 76, which speaks FA frames throughout, and type 85, which mixes them with 4E frames.
// Moves and lens keys of type 76 share a camera-control frame: a code byte with the lens, zoom and
// control key bits, then a pan byte and a tilt byte. Type 85 keeps the FA form for moves and zoom
// but stops with a 4E frame, so its pulses begin in one form and end in the other. Expected frames
// are literal, and rows after one Make share the camera.
class PtzFastraxIIE : public ptz_test::DriverTable {};

// Code 80 with no other bit set and both axes at 0. The sum is 0x1CB, kept as CB.
const std::string kStop = "FA 50 01 80 00 00 CB +22";
// A frame without data drops two bytes, so its pause is 20 and not 22.
const std::string kMenuEsc = "FA 50 01 27 72 +20";
// The 4E form has a fixed length of ten bytes, so unused data is sent as 00. Its sum covers the
// first nine: 4E + 01 = 4F.
const std::string kNovusStop = "4E 00 01 00 00 00 00 00 00 4F +25";
const std::string kNovusEsc = "4E 00 01 00 51 00 00 00 00 A0 +25";

TEST_F(PtzFastraxIIE, Frames) {
  Make(76);
  // An axis byte holds the speed, 3F at 15 and 1F at 7, and 0x80 marks north or west: N is BF, S
  // is 3F. In the code byte zoom adds 0x10, zooming out 0x08 and the zoom speed up to 7, so zoom
  // out at 15 is 80 + 10 + 08 + 07 = 9F. A combined move halves its zoom argument, 6 to 3, yet 1
  // still gives 1. Presets go out plus one, while scans, patterns and tours keep their number.
  // Ending a scan or tour sends the escape alone, with no stop frame.
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kStop}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"FA 50 01 80 00 BF 8A +22"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"FA 50 01 80 3F BF C9 +22"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"FA 50 01 80 3F 00 0A +22"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"FA 50 01 80 3F 3F 49 +22"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"FA 50 01 80 00 3F 0A +22"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"FA 50 01 80 BF 3F C9 +22"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"FA 50 01 80 BF 00 8A +22"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"FA 50 01 80 BF BF 49 +22"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"FA 50 01 80 00 BF 8A +122", kStop}},
      {"N at 7", [](DrPTZ& p) { p.SpeedyMoveToN(7, false); }, {"FA 50 01 80 00 9F 6A +22"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"FA 50 01 97 00 00 E2 +22"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"FA 50 01 9F 00 00 EA +22"}},
      {"zoom in at 7", [](DrPTZ& p) { p.SpeedyZoomIn(7, false); }, {"FA 50 01 93 00 00 DE +22"}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"FA 50 01 97 00 00 E2 +122", kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"FA 50 01 84 00 00 CF +22"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {"FA 50 01 88 00 00 D3 +122", kStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"FA 50 01 81 00 00 CC +22"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"FA 50 01 82 00 00 CD +22"}},
      {"N and zoom in", [](DrPTZ& p) { p.MoveToNZoom(false, true, 6); }, {"FA 50 01 93 00 BF 9D +22"}},
      {"N and zoom out", [](DrPTZ& p) { p.MoveToNZoom(false, false, 6); }, {"FA 50 01 9B 00 BF A5 +22"}},
      {"N and zoom 1", [](DrPTZ& p) { p.MoveToNZoom(false, true, 1); }, {"FA 50 01 91 00 BF 9B +22"}},
      {"N and zoom -2: no speed bits", [](DrPTZ& p) { p.MoveToNZoom(false, true, -2); }, {"FA 50 01 90 00 BF 9A +22"}},
      {"N and zoom 256: plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 256); }, {"FA 50 01 80 00 BF 8A +22"}},
      {"E and zoom -1: plain move", [](DrPTZ& p) { p.MoveToEZoom(false, true, -1); }, {"FA 50 01 80 3F 00 0A +22"}},
      {"SW and zoom pulse", [](DrPTZ& p) { p.MoveToSWZoom(true, true, 4); }, {"FA 50 01 92 BF 3F DB +122", kStop}},
      {"speedy N and zoom at 7", [](DrPTZ& p) { p.SpeedyMoveToNZoom(7, false, true, 6); },
       {"FA 50 01 93 00 9F 7D +22"}},
      {"goto preset 1", [](DrPTZ& p) { p.GotoPreset(1); }, {"FA 50 01 11 02 00 5E +22"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"FA 50 01 11 01 00 5D +22"}},
      {"set preset 1", [](DrPTZ& p) { p.SetPreset(1); }, {"FA 50 01 15 02 00 62 +22"}},
      {"set preset 255: 256 carries 00", [](DrPTZ& p) { p.SetPreset(255); }, {"FA 50 01 15 00 00 60 +22"}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"goto preset 256", [](DrPTZ& p) { p.GotoPreset(256); }, {}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"FA 50 01 14 01 00 60 +22"}},
      {"scan 7", [](DrPTZ& p) { p.StartScan(7); }, {"FA 50 01 14 07 00 66 +22"}},
      {"scan 256", [](DrPTZ& p) { p.StartScan(256); }, {}},
      {"pattern 2", [](DrPTZ& p) { p.StartPattern(2); }, {"FA 50 01 13 02 00 60 +22"}},
      {"tour 3", [](DrPTZ& p) { p.StartTour(3); }, {"FA 50 01 12 03 00 60 +22"}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {kMenuEsc}},
      {"stop scan", [](DrPTZ& p) { p.StopScan(); }, {kMenuEsc}},
      {"stop tour", [](DrPTZ& p) { p.StopTour(3); }, {kMenuEsc}},
      {"stop pattern", [](DrPTZ& p) { p.StopPattern(2); }, {kMenuEsc}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"FA 50 01 24 6F +20"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {kMenuEsc}},
      {"menu esc", [](DrPTZ& p) { p.MenuEsc(); }, {kMenuEsc}},
      {"menu enter", [](DrPTZ& p) { p.MenuEnter(); }, {"FA 50 01 2C 77 +20"}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"FA 50 01 26 71 +20"}},
      {"self test", [](DrPTZ& p) { p.SelfTestMode(); }, {"FA 50 01 25 70 +20"}},
  });
  // The speedy rows ran at 7, so this shows that they put the camera's own speed back.
  EXPECT_EQ(camera->Speed(), 15);
}

// The control key joins camera-control frames only; each camera-control
// frame leaves its zoom speed bits in the zoom speed field.
TEST_F(PtzFastraxIIE, ControlKeyAndZoomSpeed) {
  Make(76);
  // These calls are made directly because the rule is about a field, which a table of frames can't
  // show. A zoom argument of 6 leaves 6 / 2 = 3.
  camera->MoveToNZoom(false, true, 6);
  EXPECT_EQ(camera->ZoomSpeed(), 3);
  camera->ZoomIn(false);  // its speed bits are in the code, not in the field
  // The 0 has replaced the 3 from the move before, so the field was written and not just left
  // alone.
  EXPECT_EQ(camera->ZoomSpeed(), 0);
  // Puts 10 / 2 = 5 in the field so that the menu call has a value other than 0 to preserve.
  camera->MoveToNZoom(false, false, 10);
  camera->MenuOn();  // not a camera-control frame
  EXPECT_EQ(camera->ZoomSpeed(), 5);
  // A stop is a camera-control frame without zoom bits, so it clears the field.
  camera->Stop();
  EXPECT_EQ(camera->ZoomSpeed(), 0);
  // The key adds 0x20 to the code byte: 80 becomes A0 and the sum goes from CB to EB. Menu and
  // preset frames have no such bit and stay as they were.
  camera->SetCtrlOn(true);
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"FA 50 01 A0 00 00 EB +22"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"FA 50 01 A0 00 BF AA +22"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"FA 50 01 24 6F +20"}},
      {"preset", [](DrPTZ& p) { p.GotoPreset(1); }, {"FA 50 01 11 02 00 5E +22"}},
  });
}

TEST_F(PtzFastraxIIE, SixteenBitAddress) {
  // 300 is 0x12C: the high part joins the 50 to give 51, and the low byte is 2C. The sum takes in
  // both.
  Make(76, 300);
  Table({{"stop", [](DrPTZ& p) { p.Stop(); }, {"FA 51 2C 80 00 00 F7 +22"}}});
}

TEST_F(PtzFastraxIIE, NovusFrames) {
  Make(85);
  // Focus, iris, presets, tours, patterns, scans and the menu use 4E frames; moves, zoom, menu
  // enter, origin and self test stay in FA form. Limits are checked at their edges: preset 239
  // goes out as F0 and 240 sends nothing, tours run from 1 to 8, and scan 17 is taken while 0 and
  // 18 are not. Auto-pan is sent as scan 9. The calls that end a scan, tour or pattern send the
  // same escape as menu off.
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kNovusStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kNovusStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kNovusStop}},
      {"N: the FA frame", [](DrPTZ& p) { p.MoveToN(false); }, {"FA 50 01 80 00 BF 8A +22"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"FA 50 01 80 00 BF 8A +122", kNovusStop}},
      {"N and zoom", [](DrPTZ& p) { p.MoveToNZoom(false, true, 6); }, {"FA 50 01 93 00 BF 9D +22"}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"FA 50 01 97 00 00 E2 +122", kNovusStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"4E 00 01 00 12 00 00 00 00 61 +25"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {"4E 00 01 00 13 00 00 00 00 62 +125", kNovusStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"4E 00 01 00 10 00 00 00 00 5F +25"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"4E 00 01 00 11 00 00 00 00 60 +25"}},
      {"goto preset 1", [](DrPTZ& p) { p.GotoPreset(1); }, {"4E 00 01 00 30 02 00 00 00 81 +25"}},
      {"goto preset 239", [](DrPTZ& p) { p.GotoPreset(239); }, {"4E 00 01 00 30 F0 00 00 00 6F +25"}},
      {"goto preset 240", [](DrPTZ& p) { p.GotoPreset(240); }, {}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"4E 00 01 00 31 01 00 00 00 81 +25"}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"tour 1", [](DrPTZ& p) { p.StartTour(1); }, {"4E 00 01 00 33 01 00 00 00 83 +25"}},
      {"tour 8", [](DrPTZ& p) { p.StartTour(8); }, {"4E 00 01 00 33 08 00 00 00 8A +25"}},
      {"tour 0", [](DrPTZ& p) { p.StartTour(0); }, {}},
      {"tour 9", [](DrPTZ& p) { p.StartTour(9); }, {}},
      {"pattern 1", [](DrPTZ& p) { p.StartPattern(1); }, {"4E 00 01 00 36 01 00 00 00 86 +25"}},
      {"pattern 9", [](DrPTZ& p) { p.StartPattern(9); }, {}},
      {"scan 17", [](DrPTZ& p) { p.StartScan(17); }, {"4E 00 01 00 3B 11 00 00 00 9B +25"}},
      {"scan 0", [](DrPTZ& p) { p.StartScan(0); }, {}},
      {"scan 18", [](DrPTZ& p) { p.StartScan(18); }, {}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"4E 00 01 00 3B 09 00 00 00 93 +25"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"4E 00 01 00 50 00 00 00 00 9F +25"}},
      {"menu esc", [](DrPTZ& p) { p.MenuEsc(); }, {kNovusEsc}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {kNovusEsc}},
      {"stop scan 3", [](DrPTZ& p) { p.StopScan(3); }, {kNovusEsc}},
      {"stop scan", [](DrPTZ& p) { p.StopScan(); }, {kNovusEsc}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {kNovusEsc}},
      {"stop tour", [](DrPTZ& p) { p.StopTour(1); }, {kNovusEsc}},
      {"stop pattern", [](DrPTZ& p) { p.StopPattern(1); }, {kNovusEsc}},
      {"menu enter: FA", [](DrPTZ& p) { p.MenuEnter(); }, {"FA 50 01 2C 77 +20"}},
      {"origin: FA", [](DrPTZ& p) { p.MoveToOrigin(); }, {"FA 50 01 26 71 +20"}},
      {"self test: FA", [](DrPTZ& p) { p.SelfTestMode(); }, {"FA 50 01 25 70 +20"}},
  });
}

TEST_F(PtzFastraxIIE, Factory) {
  const char* caps = "AutoPan MultiScan Speed Origin Esc Ctrl Pattern Tour Menu";
  ptz_test::CheckFactory({{76, "DrPTZ_Hitron_Fastrax_IIE", 15, 100, caps}});
  // The Novus answer stays 100 whatever the channel asks.
  std::unique_ptr<DrPTZ> novus(DrPTZ::NewPTZ(85));
  // Ends the test here on a null result, since the lines below use the pointer.
  ASSERT_NE(novus, nullptr);
  // Checks the real class through the included driver header, not a name.
  EXPECT_NE(dynamic_cast<DrPTZ_NovusControl*>(novus.get()), nullptr);
  EXPECT_EQ(novus->Speed(), 15);
  // 16 is the answer given to callers, not the limit of the preset calls, which take numbers up to
  // 239 in NovusFrames.
  EXPECT_EQ(novus->NumPreset(), 16);
  // Has Scan in addition to the list for type 76, so that string can't be shared.
  EXPECT_EQ(ptz_test::TrueCapabilities(*novus), "AutoPan MultiScan Speed Origin Esc Ctrl Scan Pattern Tour Menu");
  // Runs before the read below, so the 100 is what remains after the call.
  novus->setRepeatTime();
  EXPECT_EQ(novus->CommandRepeatTime(), 100u);
}

}  // namespace

}  // namespace fastrax_iie_test
