// The Yujin EPT-6000S: its 13-byte frames and pauses. 13 bytes at 9600
// baud hold RTS for 18 ms and the port for 10 ms more: +28.
#include "driver_table.h"

namespace yujin_test {

namespace {

using ptz_test::CallRow;
// Checks the 13-byte frames of protocol 74 and the calls that must send nothing. Tables compare
// what each call puts on the line, with an empty list for the iris, auto-pan and preset numbers
// outside the range. Since an empty list says nothing about time, a separate test reads the pauses
// of an iris pulse.
class PtzYujin : public ptz_test::DriverTable {};

// The last byte is the low byte of the sum of the others. At address 1 the leading FF and 01 make
// 100 hex and add nothing to it, so a stop ends in 00.
const std::string kStop = "FF 01 00 00 00 00 00 00 00 00 00 00 00 +28";

// Action bits sit in bytes 2 and 3: north 08, south 10, east 02, west 04, so northeast is 0A;
// focus near spills into byte 2. Byte 4 is the pan speed and byte 5 the tilt speed. North adds 08
// + 1F to get 27. Presets 0 to 19 are sent as number plus one in byte 5, so 19 is 14 hex; 20 sends
// nothing. The wiper and aux share the on and off codes 09 and 0B and differ only in byte 5. Move
// and zoom pulses add 100 ms, a focus pulse only 10.
TEST_F(PtzYujin, Frames) {
  Make(74);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"FF 01 00 08 00 1F 00 00 00 00 00 00 27 +28"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"FF 01 00 08 00 1F 00 00 00 00 00 00 27 +128", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"FF 01 00 0A 1F 1F 00 00 00 00 00 00 48 +28"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"FF 01 00 02 1F 00 00 00 00 00 00 00 21 +28"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"FF 01 00 12 1F 1F 00 00 00 00 00 00 50 +28"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"FF 01 00 10 00 1F 00 00 00 00 00 00 2F +28"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"FF 01 00 14 1F 1F 00 00 00 00 00 00 52 +28"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"FF 01 00 04 1F 00 00 00 00 00 00 00 23 +28"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"FF 01 00 0C 1F 1F 00 00 00 00 00 00 4A +28"}},
      {"E at 15", [](DrPTZ& p) { p.SpeedyMoveToE(15, false); }, {"FF 01 00 02 3F 00 00 00 00 00 00 00 41 +28"}},
      {"N and zoom: the plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 3); },
       {"FF 01 00 08 00 1F 00 00 00 00 00 00 27 +28"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"FF 01 00 20 00 00 00 00 00 00 00 00 20 +128", kStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"FF 01 00 40 00 00 00 00 00 00 00 00 40 +28"}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); }, {"FF 01 00 80 00 00 00 00 00 00 00 00 80 +38", kStop}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"FF 01 01 00 00 00 00 00 00 00 00 00 01 +28"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"FF 01 00 03 00 01 00 00 00 00 00 00 04 +28"}},
      {"set preset 19", [](DrPTZ& p) { p.SetPreset(19); }, {"FF 01 00 03 00 14 00 00 00 00 00 00 17 +28"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"FF 01 00 07 00 01 00 00 00 00 00 00 08 +28"}},
      {"goto preset 19", [](DrPTZ& p) { p.GotoPreset(19); }, {"FF 01 00 07 00 14 00 00 00 00 00 00 1B +28"}},
      {"goto preset 20", [](DrPTZ& p) { p.GotoPreset(20); }, {}},
      {"goto preset -1", [](DrPTZ& p) { p.GotoPreset(-1); }, {}},
      {"set preset 20", [](DrPTZ& p) { p.SetPreset(20); }, {}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"FF 01 00 0F 00 00 00 00 00 00 00 00 0F +28"}},
      {"wiper on", [](DrPTZ& p) { p.TurnOnWiper(); }, {"FF 01 00 09 00 01 00 00 00 00 00 00 0A +28"}},
      {"wiper off", [](DrPTZ& p) { p.TurnOffWiper(); }, {"FF 01 00 0B 00 01 00 00 00 00 00 00 0C +28"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"FF 01 00 09 00 02 00 00 00 00 00 00 0B +28"}},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, {"FF 01 00 0B 00 02 00 00 00 00 00 00 0D +28"}},
      {"no auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {}},
  });
}

// The iris pulse keeps the 10 ms of a focus pulse although there is no frame to hold, so a caller
// is still delayed by it.
TEST_F(PtzYujin, IrisPulseOnlyWaits) {
  Make(74);
  // Drops whatever the setup logged, since the list of pauses below must match exactly.
  line.ClearLog();
  camera->IrisOpen(true);
  EXPECT_TRUE(line.Frames().empty());
  EXPECT_EQ(Pauses(), std::vector<DWORD>{10});
}

TEST_F(PtzYujin, Factory) {
  ptz_test::CheckFactory({{74, "DrPTZ_Yujin_EPT_6000S", 7, 0, "Speed Origin Wiper Aux"}});
}

}  // namespace

}  // namespace yujin_test
