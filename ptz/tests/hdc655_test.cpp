// The HDC655 cameras and the HICM481 zoom modules: 6-byte C5 frames (+21).
// Stop waits 100 ms and sends its key twice, so a pulse ends "+221" and
// two stop frames follow.
#include "driver_table.h"
#include "drivers/hdc655.h"

namespace hdc655_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Checks driver 38 and the zoom modules 44 and 45, which share most of its keys but replace the
// menu-on and preset frames. Table plays the calls on a camera from Make, and Then joins a pulse's
// first frames to the two stop frames that end it. Waits that precede a frame are read through
// Pauses, and the setting calls need a pointer to the concrete driver class.
class PtzHDC655 : public ptz_test::DriverTable {};

// The fifth byte is the address and the last is the low byte of the sum: C5 + 5F + 0C + 00 + 01 =
// 131, sent as 31.
const std::string kStop = "C5 5F 0C 00 01 31 +21";
// Copies kStop during static initialisation, so it must stay below it in this file.
const Frames kStops = {kStop, kStop};

// Takes the first list by value, so appending leaves the shared kStops unchanged.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// A pulse's +221 is 21 for the frame, 100 for the pulse and 100 for the wait that opens Stop. Zoom
// has two keys per direction, chosen by speed: 7 takes the lower one, 12 and above the higher.
// Iris moves first send setting 67, and the pulse wait follows the key, not the setting. Preset
// 300 is hex 12C, so 2C is sent. Initialize waits 100 ms after each of its four settings.
TEST_F(PtzHDC655, Frames) {
  Make(38);
  Table({
      {"zoom in at 7", [](DrPTZ& p) { p.ZoomIn(false); }, {"C5 5F 01 00 01 26 +21"}},
      {"zoom in at 15", [](DrPTZ& p) { p.SpeedyZoomIn(15, false); }, {"C5 5F 02 00 01 27 +21"}},
      {"zoom in at 12", [](DrPTZ& p) { p.SpeedyZoomIn(12, false); }, {"C5 5F 02 00 01 27 +21"}},
      {"zoom out at 7", [](DrPTZ& p) { p.ZoomOut(false); }, {"C5 5F 03 00 01 28 +21"}},
      {"zoom out at 19", [](DrPTZ& p) { p.SpeedyZoomOut(19, false); }, {"C5 5F 04 00 01 29 +21"}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, Then({"C5 5F 01 00 01 26 +221"}, kStops)},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"C5 5F 08 00 01 2D +21"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"C5 5F 09 00 01 2E +21"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"C5 AA 67 00 01 D7 +21", "C5 5F 42 00 01 67 +21"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); },
       Then({"C5 AA 67 00 01 D7 +21", "C5 5F 43 00 01 68 +221"}, kStops)},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStops},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, kStops},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, kStops},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, kStops},
      {"N: menu up", [](DrPTZ& p) { p.MoveToN(false); }, {"C5 5F 4F 00 01 74 +21"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, Then({"C5 5F 4F 00 01 74 +221"}, kStops)},
      {"E: menu right", [](DrPTZ& p) { p.MoveToE(false); }, {"C5 5F 27 00 01 4C +21"}},
      {"S: menu down", [](DrPTZ& p) { p.MoveToS(false); }, {"C5 5F 50 00 01 75 +21"}},
      {"W: menu left", [](DrPTZ& p) { p.MoveToW(false); }, {"C5 5F 28 00 01 4D +21"}},
      {"NE pulse: nothing", [](DrPTZ& p) { p.MoveToNE(true); }, {}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(true); }, {}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(true); }, {}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(true); }, {}},
      {"N and zoom: the plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 3); }, {"C5 5F 4F 00 01 74 +21"}},
      {"menu up", [](DrPTZ& p) { p.MenuUp(); }, {"C5 5F 4F 00 01 74 +21"}},
      {"menu down", [](DrPTZ& p) { p.MenuDown(); }, {"C5 5F 50 00 01 75 +21"}},
      {"menu right", [](DrPTZ& p) { p.MenuRight(); }, {"C5 5F 27 00 01 4C +21"}},
      {"menu left", [](DrPTZ& p) { p.MenuLeft(); }, {"C5 5F 28 00 01 4D +21"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"C5 AA 63 01 01 D4 +21"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {"C5 AA 63 00 01 D3 +21"}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"C5 AA 70 01 01 E1 +21"}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {"C5 AA 70 00 01 E0 +21"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"C5 5F 58 00 01 7D +21"}},
      {"camera off: the same key", [](DrPTZ& p) { p.TurnOffCamera(); }, {"C5 5F 58 00 01 7D +21"}},
      {"goto preset 3", [](DrPTZ& p) { p.GotoPreset(3); }, {"C5 7E 03 00 01 47 +21"}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {"C5 79 03 00 01 42 +21"}},
      {"set preset 300: its low byte", [](DrPTZ& p) { p.SetPreset(300); }, {"C5 79 2C 00 01 6B +21"}},
      {"initialize", [](DrPTZ& p) { p.Initialize(); },
       {"C5 AA 60 04 01 D4 +121", "C5 AA 67 00 01 D7 +121", "C5 AA 73 01 01 E4 +121", "C5 AA 6E 01 01 DF +121"}},
  });
  // The zooms at 15, 12 and 19 were for their own calls; the kept speed is still the default.
  EXPECT_EQ(camera->Speed(), 7);
  // The stop's first wait comes before its first frame.
  line.ClearLog();
  camera->Stop();
  // With no frame before it, the leading 100 would not show in a frame's pause. Each stop frame
  // then adds 11 and 10.
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{100, 11, 10, 11, 10}));
  line.ClearLog();
  camera->MoveToNE(true);
  // A diagonal returns before the pulse too, so there is neither a wait nor a stop.
  EXPECT_TRUE(Pauses().empty());
}

TEST_F(PtzHDC655, SettingSlots) {
  Make(38);
  // The setting calls are made through the concrete class. The pointer does not own the camera, so
  // it must not be used once the fixture replaces it.
  auto* hdc = dynamic_cast<DrPTZ_HDC655*>(camera.get());
  // Ends the test here on a wrong type, before the lambdas use the pointer.
  ASSERT_NE(hdc, nullptr);
  Table({
      {"speed setting", [hdc](DrPTZ&) { hdc->SendSpeedSetting(); }, {"C5 AA 72 07 01 E9 +21"}},
      {"setting 58", [hdc](DrPTZ&) { hdc->SendSetting58(); }, {"C5 AA 58 00 01 C8 +21"}},
      {"setting 59", [hdc](DrPTZ&) { hdc->SendSetting59(); }, {"C5 AA 59 00 01 C9 +21"}},
      {"setting 67", [hdc](DrPTZ&) { hdc->SendSetting67(); }, {"C5 AA 67 00 01 D7 +21"}},
  });
}

TEST_F(PtzHDC655, Address200) {
  // Address 200 goes out as C8 in one byte, and the sum moves with it: 30 + C8 = F8.
  Make(38, 200);
  Table({{"stop", [](DrPTZ& p) { p.Stop(); }, {"C5 5F 0C 00 C8 F8 +21", "C5 5F 0C 00 C8 F8 +21"}}});
}

TEST_F(PtzHDC655, ZoomModules) {
  // Both ids must give the same frames. The preset numbers 7 and 9 do not appear in them; just 04
  // for set and 02 for goto differ.
  for (int id : {44, 45}) {
    SCOPED_TRACE(id);
    Make(id);
    Table({
        {"menu on: a key", [](DrPTZ& p) { p.MenuOn(); }, {"C5 5F 25 00 01 4A +21"}},
        {"set preset", [](DrPTZ& p) { p.SetPreset(7); }, {"50 01 00 08 04 FF +21"}},
        {"goto preset", [](DrPTZ& p) { p.GotoPreset(9); }, {"50 01 00 08 02 FF +21"}},
        {"menu off: the setting", [](DrPTZ& p) { p.MenuOff(); }, {"C5 AA 63 00 01 D3 +21"}},
        {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"C5 5F 01 00 01 26 +21"}},
        {"stop", [](DrPTZ& p) { p.Stop(); }, kStops},
    });
  }
  // The address changes the first two bytes of a preset frame: 50 01 at address 1 becomes 51 14 at
  // 20.
  Make(45, 20);
  Table({{"set preset at 20", [](DrPTZ& p) { p.SetPreset(0); }, {"51 14 00 08 04 FF +21"}}});
}

TEST_F(PtzHDC655, Factory) {
  const char* caps = "Speed Light Menu Init";
  // Ids 44 and 45 answer with one class name, and all three rows share the same speed, repeat time
  // and capabilities.
  ptz_test::CheckFactory({{38, "DrPTZ_HDC655", 7, 0, caps},
                          {44, "DrPTZ_HICM481", 7, 0, caps},
                          {45, "DrPTZ_HICM481", 7, 0, caps}});
}

}  // namespace

}  // namespace hdc655_test
