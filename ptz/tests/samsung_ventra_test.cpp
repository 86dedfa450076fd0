// The Samsung speed dome: 11-byte frames (16 ms RTS hold at 9600 baud, then
// the port's 10 ms: +26) and the paced stop: 90 ms, stop, 95 ms, stop,
// 95 ms.
#include "driver_table.h"

namespace samsung_ventra_test {

namespace {

using ptz_test::Frames;
// Checks protocol 15, whose stop is a timed sequence of two frames and whose menu changes the
// speed of later moves. The frame table covers moves, lens, presets and menu keys; a pulse there
// is the command followed by the whole stop sequence. One test reads the raw pauses, because the
// wait before a lone stop belongs to no frame. The menu test carries speed from row to row, so its
// rows can't be reordered.
class PtzSamsungVentra : public ptz_test::DriverTable {};

// The time is 26 + 95 = 121. The check is the complement of the sum from the address through the
// FF, leaving out A0 and AF: 01 + FF = 100, low byte 00, complement FF.
const std::string kStop = "A0 01 00 00 00 00 00 00 FF AF FF +121";
const Frames kStops = {kStop, kStop};

// Joins a command with the stops that follow it. The first list is taken by value, so the shared
// stop list stays unchanged.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

TEST_F(PtzSamsungVentra, Frames) {
  Make(15);
  // A pulse has no hold of its own: the 90 ms that open the stop sequence are its length, 26 + 90
  // = 116. Pan speed is in byte 5 and tilt in byte 6, each 4 * (speed + 1): 0 gives 04 and 15
  // gives 40. The byte of an axis at rest stays 00. Presets are sent unshifted, so 256 becomes 00.
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"A0 01 00 00 08 00 30 00 FF AF C7 +26"}},
      {"N pulse: the stop at once", [](DrPTZ& p) { p.MoveToN(true); },
       Then({"A0 01 00 00 08 00 30 00 FF AF C7 +116"}, kStops)},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"A0 01 00 00 0A 30 30 00 FF AF 95 +26"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"A0 01 00 00 02 30 00 00 FF AF CD +26"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"A0 01 00 00 12 30 30 00 FF AF 8D +26"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"A0 01 00 00 10 00 30 00 FF AF BF +26"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"A0 01 00 00 14 30 30 00 FF AF 8B +26"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"A0 01 00 00 04 30 00 00 FF AF CB +26"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"A0 01 00 00 0C 30 30 00 FF AF 93 +26"}},
      {"E at 0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"A0 01 00 00 02 04 00 00 FF AF F9 +26"}},
      {"E at 15", [](DrPTZ& p) { p.SpeedyMoveToE(15, false); }, {"A0 01 00 00 02 40 00 00 FF AF BD +26"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStops},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, kStops},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, kStops},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, kStops},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"A0 01 00 00 20 00 00 05 FF AF DA +26"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, Then({"A0 01 00 00 40 00 00 05 FF AF BA +116"}, kStops)},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"A0 01 00 01 00 00 00 50 FF AF AE +26"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"A0 01 00 02 00 00 00 50 FF AF AD +26"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"A0 01 00 10 00 00 00 00 FF AF EF +26"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, Then({"A0 01 00 08 00 00 00 00 FF AF F7 +116"}, kStops)},
      {"set preset 5", [](DrPTZ& p) { p.SetPreset(5); }, {"A0 01 00 00 03 05 FF FF FF AF F9 +26"}},
      {"goto preset 3", [](DrPTZ& p) { p.GotoPreset(3); }, {"A0 01 00 00 07 03 FF FF FF AF F7 +26"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"A0 01 00 00 07 00 FF FF FF AF FA +26"}},
      {"goto preset 256: 00", [](DrPTZ& p) { p.GotoPreset(256); }, {"A0 01 00 00 07 00 FF FF FF AF FA +26"}},
      {"menu enter: pulsed focus far", [](DrPTZ& p) { p.MenuEnter(); },
       Then({"A0 01 00 01 00 00 00 50 FF AF AE +116"}, kStops)},
      {"menu esc: pulsed focus near", [](DrPTZ& p) { p.MenuEsc(); },
       Then({"A0 01 00 02 00 00 00 50 FF AF AD +116"}, kStops)},
  });
}

TEST_F(PtzSamsungVentra, StopSequencePauses) {
  Make(15);
  line.ClearLog();
  camera->Stop();
  // 16 and 10 are the RTS hold and port time of each stop frame; the rest are the waits around
  // them.
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{90, 16, 10, 95, 16, 10, 95}));
}

// The open menu raises a speed below 4 to 5; closing it puts back the
// speed saved when it opened.
TEST_F(PtzSamsungVentra, MenuSpeed) {
  // Opening sends 00 and closing 01 after B1.
  const std::string menuOn = "A0 01 00 00 B1 00 FF FF FF AF 50 +26";
  const std::string menuOff = "A0 01 00 00 B1 01 FF FF FF AF 4F +26";
  Make(15);
  // Speed 3 becomes 5 in the menu, so north sends 4 * 6 = 24 (18 hex); after closing it sends 4 *
  // 4 = 16 (10 hex).
  Table({
      {"speed 3, menu on", [](DrPTZ& p) { p.SetSpeed(3); p.MenuOn(); }, {menuOn}},
      {"N at 5", [](DrPTZ& p) { p.MoveToN(false); }, {"A0 01 00 00 08 00 18 00 FF AF DF +26"}},
      {"menu off, N at 3", [](DrPTZ& p) { p.MenuOff(); p.MoveToN(false); },
       {menuOff, "A0 01 00 00 08 00 10 00 FF AF E7 +26"}},
      {"speed 4 stays", [](DrPTZ& p) { p.SetSpeed(4); p.MenuOn(); p.MoveToN(false); },
       {menuOn, "A0 01 00 00 08 00 14 00 FF AF E3 +26"}},
      {"a speed set in the menu is replaced", [](DrPTZ& p) { p.SetSpeed(9); p.MenuOff(); }, {menuOff}},
  });
  // The 4 saved when the menu opened wins over the 9 set inside it.
  EXPECT_EQ(camera->Speed(), 4);

  Make(15);
  // Closing a menu that was never opened still replaces the speed: the default moves send 30,
  // which is speed 11, yet 7 is expected afterwards.
  camera->MenuOff();
  EXPECT_EQ(camera->Speed(), 7);
}

TEST_F(PtzSamsungVentra, Address255) {
  // The address counts in the check: going from 01 to FF lowers the sum by 2 modulo 256, so FA
  // becomes FC.
  Make(15, 255);
  line.ClearLog();
  camera->GotoPreset(0);
  EXPECT_EQ(line.Frames(), Frames{"A0 FF 00 00 07 00 FF FF FF AF FC +26"});
}

TEST_F(PtzSamsungVentra, Factory) {
  ptz_test::CheckFactory({{15, "DrPTZ_SamsungVentra", 11, 0, "Speed Esc Menu MenuEnter"}});
}

}  // namespace

}  // namespace samsung_ventra_test
