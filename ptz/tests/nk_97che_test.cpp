// NK-97CHE receivers: 8-byte frames AA .. address sum. 8 bytes at 9600
// baud hold RTS for 13 ms and the port for 10 ms more: +23.
#include "driver_table.h"

namespace nk_97che_test {

namespace {

using ptz_test::Frames;

// Checks the binary frames of protocol 64 against literal bytes, check byte and pause included.
// Moves and lens functions have separate stop frames, so a pulse row names the stop that belongs
// to its function. Table covers the calls at address 1, a separate test uses an address wider than
// one byte, and the last compares the factory's data for this protocol.
class PtzNk97che : public ptz_test::DriverTable {};

// The last byte is the low eight bits of the sum of the seven before it: AA + E5 + 01 = 190 hex,
// sent as 90.
const std::string kStop = "AA E5 00 00 00 00 01 90 +23";
const std::string kLensStop = "AA 5F 0C 00 00 00 01 16 +23";

TEST_F(PtzNk97che, Frames) {
  Make(64);
  // The speed byte is 17 times the speed, cut to eight bits: 7 gives 77, 15 gives FF, and 16 gives
  // 272 = 110 hex, sent as 10. Presets 0 to 127 fit the frame's range; the rows test its upper
  // edge and the first number beyond each end.
  Table({
      {"N at 15", [](DrPTZ& p) { p.MoveToN(false); }, {"AA 9B FF 00 00 00 01 45 +23"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"AA 9B FF 00 00 00 01 45 +123", kStop}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"AA 9D FF 00 00 00 01 47 +23"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"AA 97 FF 00 00 00 01 41 +23"}},
      {"E at 7", [](DrPTZ& p) { p.SpeedyMoveToE(7, false); }, {"AA 99 77 00 00 00 01 BB +23"}},
      {"N at 16: low byte", [](DrPTZ& p) { p.SpeedyMoveToN(16, false); }, {"AA 9B 10 00 00 00 01 56 +23"}},
      {"N at 0", [](DrPTZ& p) { p.SpeedyMoveToN(0, false); }, {"AA 9B 00 00 00 00 01 46 +23"}},
      {"diagonal pulse: only the stop", [](DrPTZ& p) { p.MoveToSW(true); }, {kStop}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {kStop}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"AA 5F 01 00 00 00 01 0B +123", kLensStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"AA 5F 03 00 00 00 01 0D +23"}},
      {"focus far pulse: no stop", [](DrPTZ& p) { p.FocusFar(true); }, {"AA 5F 08 00 00 00 01 12 +23"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"AA 5F 09 00 00 00 01 13 +23"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"AA 5F 42 00 00 00 01 4C +23"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {"AA 5F 43 00 00 00 01 4D +123", kLensStop}},
      {"lens stops", [](DrPTZ& p) { p.ZoomStop(); p.FocusStop(); p.IrisStop(); }, {kLensStop, kLensStop, kLensStop}},
      {"set preset 5", [](DrPTZ& p) { p.SetPreset(5); }, {"AA D5 05 01 00 00 01 86 +23"}},
      {"goto preset 5", [](DrPTZ& p) { p.GotoPreset(5); }, {"AA D7 05 00 00 00 01 87 +23"}},
      {"goto preset 127", [](DrPTZ& p) { p.GotoPreset(127); }, {"AA D7 7F 00 00 00 01 01 +23"}},
      {"presets out of range", [](DrPTZ& p) { p.GotoPreset(128); p.GotoPreset(-1); p.SetPreset(128); p.SetPreset(-1); },
       {}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"AA B6 00 00 00 00 01 61 +23"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"AA 3A 00 00 00 00 01 E5 +23"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"AA 3E 00 00 00 00 01 E9 +23"}},
  });
}

TEST_F(PtzNk97che, PresetOutOfRangeLeavesThePortAlone) {
  Make(64, 300);
  camera->GotoPreset(128);
  // Stricter than an empty frame list: the refused preset must leave no event of another kind in
  // the log either.
  EXPECT_TRUE(line.Events().empty());
  // A valid call on the same camera shows that the refusal did not block later sends.
  camera->Stop();
  // Address 300 is 12C hex and only its low byte 2C is sent. The sum uses that byte too: AA + E5 +
  // 2C = 1BB, sent as BB.
  EXPECT_EQ(line.Frames(), Frames{"AA E5 00 00 00 00 2C BB +23"});
}

TEST_F(PtzNk97che, Factory) {
  // The 15 agrees with the row "N at 15", which passes no speed of its own.
  ptz_test::CheckFactory({{64, "DrPTZ_NK_97che", 15, 0, "AutoPan Speed Camera"}});
}

}  // namespace

}  // namespace nk_97che_test
