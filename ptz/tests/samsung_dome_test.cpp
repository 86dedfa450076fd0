// The Samsung domes and the MRX-1000: 9-byte A0 frames, each followed by
// the 14 ms RTS hold at 9600 baud, the port's 10 ms and a 150 ms pause:
// +174.
#include "driver_table.h"
#include "drivers/samsung_dome.h"

namespace samsung_dome_test {

namespace {

// Covers two related drivers, protocol 6 for the domes and 9 for the MRX-1000, which share the
// frame layout but differ in speeds, key codes and pattern numbers. Each gets its own table, run
// on one camera at address 1, and the constants below hold the frames that several rows expect.
// The address test runs both drivers through the same rows. A last test compares the class and
// abilities the factory reports for each number.
class PtzSamsungDome : public ptz_test::DriverTable {};

// The check is the complement of the sum of the seven bytes after A0. Here 01 + 01 + 01 = 03,
// whose complement is FC. The fourth byte is 01 for movement and lens frames and 03 for key and
// function frames.
const std::string kStop = "A0 01 01 01 00 00 00 00 FC +174";
// Digit keys from 1 up are sent as digit + 1, so key 2 is 03 and key 8 is 09, while key 0 stays
// 00. Unused data bytes are FF and count in the check: 01 + 01 + 03 + 03 + 3 * FF = 305, low byte
// 05, complement FA.
const std::string kKey2 = "A0 01 01 03 03 FF FF FF FA +174";
const std::string kKey8 = "A0 01 01 03 09 FF FF FF F4 +174";
// The four codes from 0D to 10 act as keys with no on or off value, so switching on and switching
// off send the same frame. The MRX-1000 uses the first two for other devices: 0D for the camera
// and 0E for the light.
const std::string kPump = "A0 01 01 03 0D FF FF FF F0 +174";
const std::string kWiper = "A0 01 01 03 0E FF FF FF EF +174";
const std::string kLight = "A0 01 01 03 0F FF FF FF EE +174";
const std::string kAux = "A0 01 01 03 10 FF FF FF ED +174";
// Used as the menu's enter key and also sent ahead of a pulsed zoom in on protocol 6.
const std::string kEnter = "A0 01 01 03 18 FF FF FF E5 +174";

TEST_F(PtzSamsungDome, DomeFrames) {
  Make(6);
  // Directions are bits that add up: 01 west, 02 east, 04 north, 08 south, so north-east is 06.
  // The two bytes after them carry the speed, from 0C at 0 to 40 at 15, and both are filled even
  // when one axis moves. A move pulse lasts 100 ms (174 + 100 = 274), a lens pulse 40 ms (214).
  // Zoom frames leave the speed bytes at 00, while focus and iris frames fill them with 24.
  // Presets and patterns are sent as number + 1, and preset 255 wraps to 00. Keys outside 0 to 9
  // send nothing.
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"A0 01 01 01 00 04 24 24 B0 +174"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"A0 01 01 01 00 04 24 24 B0 +274", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"A0 01 01 01 00 06 24 24 AE +174"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"A0 01 01 01 00 02 24 24 B2 +174"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"A0 01 01 01 00 0A 24 24 AA +174"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"A0 01 01 01 00 08 24 24 AC +174"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"A0 01 01 01 00 09 24 24 AB +174"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"A0 01 01 01 00 01 24 24 B3 +174"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"A0 01 01 01 00 05 24 24 AF +174"}},
      {"E at 0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"A0 01 01 01 00 02 0C 0C E2 +174"}},
      {"E at 15", [](DrPTZ& p) { p.SpeedyMoveToE(15, false); }, {"A0 01 01 01 00 02 40 40 7A +174"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"A0 01 01 01 20 00 00 00 DC +174"}},
      {"zoom in pulse: enter key first", [](DrPTZ& p) { p.ZoomIn(true); },
       {kEnter, "A0 01 01 01 20 00 00 00 DC +214", "A0 01 01 01 00 00 00 00 FC +174"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"A0 01 01 01 40 00 00 00 BC +174"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); }, {"A0 01 01 01 01 00 24 24 B3 +214", kStop}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"A0 01 01 01 02 00 24 24 B2 +174"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"A0 01 01 01 08 00 24 24 AC +174"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {"A0 01 01 01 10 00 24 24 A4 +214", kStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kStop}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"A0 01 01 03 50 01 FF FF AB +174"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"A0 01 01 03 19 01 FF FF E2 +174"}},
      {"goto preset 255", [](DrPTZ& p) { p.GotoPreset(255); }, {"A0 01 01 03 19 00 FF FF E3 +174"}},
      {"delete preset 4", [](DrPTZ& p) { p.DelPreset(4); }, {"A0 01 01 03 51 05 FF FF A6 +174"}},
      {"key 0", [](DrPTZ& p) { p.OnNumberKey(0); }, {"A0 01 01 03 00 FF FF FF FD +174"}},
      {"key 1 is 02", [](DrPTZ& p) { p.OnNumberKey(1); }, {"A0 01 01 03 02 FF FF FF FB +174"}},
      {"key 9", [](DrPTZ& p) { p.OnNumberKey(9); }, {"A0 01 01 03 0A FF FF FF F3 +174"}},
      {"key 10: none", [](DrPTZ& p) { p.OnNumberKey(10); }, {}},
      {"key -1: none", [](DrPTZ& p) { p.OnNumberKey(-1); }, {}},
      {"menu up: key 2", [](DrPTZ& p) { p.MenuUp(); }, {kKey2}},
      {"menu right: key 6", [](DrPTZ& p) { p.MenuRight(); }, {"A0 01 01 03 07 FF FF FF F6 +174"}},
      {"menu down: key 8", [](DrPTZ& p) { p.MenuDown(); }, {kKey8}},
      {"menu left: key 4", [](DrPTZ& p) { p.MenuLeft(); }, {"A0 01 01 03 05 FF FF FF F8 +174"}},
      {"menu enter", [](DrPTZ& p) { p.MenuEnter(); }, {kEnter}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"A0 01 01 03 17 01 FF FF E4 +174"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {"A0 01 01 03 17 00 FF FF E5 +174"}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"A0 01 01 03 1A 01 FF FF E1 +174"}},
      {"auto-pan off", [](DrPTZ& p) { p.StopAutoPan(); }, {"A0 01 01 03 1A 00 FF FF E2 +174"}},
      {"scan", [](DrPTZ& p) { p.StartScan(); }, {"A0 01 01 03 13 01 FF FF E8 +174"}},
      {"scan off", [](DrPTZ& p) { p.StopScan(); }, {"A0 01 01 03 13 00 FF FF E9 +174"}},
      {"pattern 0 is 01", [](DrPTZ& p) { p.StartPattern(0); }, {"A0 01 01 03 1B 01 01 FF DE +174"}},
      {"pattern 2 off", [](DrPTZ& p) { p.StopPattern(2); }, {"A0 01 01 03 1B 03 00 FF DD +174"}},
      {"pump on, off", [](DrPTZ& p) { p.TurnOnPump(); p.TurnOffPump(); }, {kPump, kPump}},
      {"wiper on, off", [](DrPTZ& p) { p.TurnOnWiper(); p.TurnOffWiper(); }, {kWiper, kWiper}},
      {"light on, off", [](DrPTZ& p) { p.TurnOnLight(); p.TurnOffLight(); }, {kLight, kLight}},
      {"aux on, off", [](DrPTZ& p) { p.TurnOnAux(); p.TurnOffAux(); }, {kAux, kAux}},
      {"reset", [](DrPTZ& p) { bool running = true; p.Reset(&running); },
       {"A0 01 01 03 1E FF FF FF DF +174"}},
      {"no camera switch", [](DrPTZ& p) { p.TurnOnCamera(); }, {}},
  });
}

// Mostly shows where protocol 9 departs from 6, so a change to code they share should be checked
// against both tables.
TEST_F(PtzSamsungDome, Mrx1000Frames) {
  Make(9);
  // Moves carry FF FF instead of a speed, so speed 3 leaves no trace, and lens frames carry 20 20.
  // A pulsed zoom in has no enter key before it. Patterns keep their number (2 is 02, where
  // protocol 6 sends 03), but presets are still raised by one. The last row calls SendFrame
  // directly; its static_cast is unchecked and valid only because Make(9) built that class.
  Table({
      {"N: no speed", [](DrPTZ& p) { p.SpeedyMoveToN(3, false); }, {"A0 01 01 01 00 04 FF FF FA +174"}},
      {"SW pulse", [](DrPTZ& p) { p.MoveToSW(true); }, {"A0 01 01 01 00 09 FF FF F5 +274", kStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(true); }, {"A0 01 01 01 20 00 20 20 9C +214", kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"A0 01 01 01 01 00 20 20 BB +174"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"A0 01 01 01 10 00 20 20 AC +174"}},
      {"stops", [](DrPTZ& p) { p.ZoomStop(); p.FocusStop(); p.IrisStop(); }, {kStop, kStop, kStop}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"A0 01 01 03 19 01 FF FF E2 +174"}},
      {"key 2", [](DrPTZ& p) { p.OnNumberKey(2); }, {kKey2}},
      {"pattern 0 is 00", [](DrPTZ& p) { p.StartPattern(0); }, {"A0 01 01 03 1B 00 01 FF DF +174"}},
      {"pattern 2 off", [](DrPTZ& p) { p.StopPattern(2); }, {"A0 01 01 03 1B 02 00 FF DE +174"}},
      {"camera on, off", [](DrPTZ& p) { p.TurnOnCamera(); p.TurnOffCamera(); }, {kPump, kPump}},
      {"light on, off", [](DrPTZ& p) { p.TurnOnLight(); p.TurnOffLight(); }, {kWiper, kWiper}},
      {"no aux", [](DrPTZ& p) { p.TurnOnAux(); p.TurnOffAux(); }, {}},
      {"no menu keys", [](DrPTZ& p) { p.MenuOn(); p.MenuEnter(); p.MenuUp(); p.TurnOnPump(); }, {}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"A0 01 01 03 1A 01 FF FF E1 +174"}},
      {"a move letter without a value: 20 20",
       [](DrPTZ& p) { static_cast<DrPTZ_SamsungMRX1000&>(p).SendFrame(0, 'U'); },
       {"A0 01 01 01 00 04 20 20 B8 +174"}},
  });
}

TEST_F(PtzSamsungDome, AddressLowByte) {
  // One byte holds the address, so 256 must give the same frame as 0. The second row renumbers the
  // camera the first row used. The check follows the address: 01 + 00 + 01 = 02, complement FD.
  for (int id : {6, 9}) {
    Make(id, 0);
    Table({{"address 0", [](DrPTZ& p) { p.Stop(); }, {"A0 01 00 01 00 00 00 00 FD +174"}},
           {"address 256", [](DrPTZ& p) { p.SetID(256); p.Stop(); }, {"A0 01 00 01 00 00 00 00 FD +174"}}});
  }
}

TEST_F(PtzSamsungDome, Factory) {
  // The ability lists agree with the rows that send nothing: 6 has no Camera, and 9 has no Pump,
  // Aux or Menu.
  ptz_test::CheckFactory({
      {6, "DrPTZ_SamsungDom", 7, 0,
       "AutoPan Speed Pump Wiper Light Aux Scan Pattern Menu MenuEnter PresetDelete"},
      {9, "DrPTZ_SamsungMRX1000", 7, 0, "AutoPan Camera Light PresetDelete"},
  });
}

}  // namespace

}  // namespace samsung_dome_test
