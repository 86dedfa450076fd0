// The Hitron receivers: 8-byte frames of seven-bit payload bytes. 8 bytes
// at 9600 baud hold RTS for 13 ms and the port for 10 ms more: +23.
#include "driver_table.h"

namespace hitron_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Checks the exact bytes and pauses that two receiver drivers put on the recorded line, and what
// the factory builds for types 2, 20 and 69. Make picks the driver type, and Table takes rows that
// pair a driver call with the frames expected from it. The address tests do this by hand: set an
// ID, clear the log, make one call and compare. Clearing comes after SetID, so the log starts at
// the call under test.
class PtzHitron : public ptz_test::DriverTable {};

// DrPTZ_Hitron sends its stop three times, 10 ms apart.
const std::string kStop = "FF 81 40 01 02 00 00 3D +23";
// The 10 ms gap adds to the frame's own 23 ms, so a repeated stop shows +33.
const std::string kStopRepeat = "FF 81 40 01 02 00 00 3D +33";
// The gap follows the third copy too, so none of them ends in +23. Strings at this scope are built
// in the order written, so kStopRepeat has to stay above this line.
const Frames kStops = {kStopRepeat, kStopRepeat, kStopRepeat};

// Takes first by value and appends to that copy, so a row can add the shared kStops without
// changing it.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// All numbers here are hex, bytes counted from 0. Bytes 2 to 7 add up to zero in their low seven
// bits: 40+01+02+3D = 80 for stop. Byte 1 starts at 81 and carries what seven bits cannot: 08 is
// the eighth bit of byte 5, and 20 is the eighth bit of the sum over the full values. North has A0
// in byte 5, sent as 20, and 40+01+02+A0 = E3, so both bits are set and byte 1 is A9.
TEST_F(PtzHitron, HitronFrames) {
  Make(2);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"FF A9 40 01 02 20 00 1D +23"}},
      {"N pulse: 200 ms", [](DrPTZ& p) { p.MoveToN(true); }, Then({"FF A9 40 01 02 20 00 1D +223"}, kStops)},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"FF A9 40 01 02 2A 00 13 +23"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"FF 81 40 01 02 0A 00 33 +23"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"FF 89 40 01 02 2A 40 53 +23"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"FF 89 40 01 02 20 40 5D +23"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"FF 89 40 01 02 2A 60 33 +23"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"FF 81 40 01 02 0A 20 13 +23"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"FF 89 40 01 02 2A 20 73 +23"}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToN(3, false); }, {"FF A9 40 01 02 20 00 1D +23"}},
      {"N and zoom: the plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 3); },
       {"FF A9 40 01 02 20 00 1D +23"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"FF 81 40 01 02 00 08 35 +23"}},
      {"zoom out pulse: 400 ms", [](DrPTZ& p) { p.ZoomOut(true); }, Then({"FF 81 40 01 02 00 18 25 +423"}, kStops)},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStops},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, kStops},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, kStops},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, kStops},
      {"focus far pulse: 40 ms", [](DrPTZ& p) { p.FocusFar(true); }, Then({"FF 81 40 01 2A 00 00 15 +63"}, kStops)},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"FF 81 40 01 29 00 00 16 +23"}},
      {"iris open: twice", [](DrPTZ& p) { p.IrisOpen(false); },
       {"FF 81 40 01 28 00 00 17 +23", "FF 81 40 01 28 00 00 17 +23"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); },
       Then({"FF 81 40 01 27 00 00 18 +23", "FF 81 40 01 27 00 00 18 +63"}, kStops)},
      {"goto preset 3", [](DrPTZ& p) { p.GotoPreset(3); }, {"FF 81 40 01 04 03 00 38 +223", kStop}},
      {"goto preset 200: eighth bit in byte 1", [](DrPTZ& p) { p.GotoPreset(200); },
       {"FF 89 40 01 04 48 00 73 +223", kStop}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); },
       {"FF 81 40 01 1A 00 00 25 +33", "FF 81 40 01 03 03 00 39 +33", "FF 81 40 01 1B 00 00 24 +223",
        "FF 81 40 01 2D 00 00 12 +23"}},
      {"no auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {}},
  });
}

// One camera runs through the cases in turn, so their order matters: 200 shows the 05 left by the
// case before it. For 127 the sum 40+7F+02 = C1 has its eighth bit set, which turns byte 1 into
// A1.
TEST_F(PtzHitron, HitronAddresses) {
  struct {
    int address;
    std::string frame;
  } const cases[] = {
      {127, "FF A1 40 7F 02 00 00 3F +23"},
      {0, "FF 81 40 00 02 00 00 3E +23"},
      {5, "FF 81 40 05 02 00 00 39 +23"},
      // No seven-bit address byte: the previous frame's byte stays.
      {200, "FF 81 40 05 02 00 00 39 +23"},
  };
  Make(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    camera->SetID(c.address);
    line.ClearLog();
    // A recall is followed by a single stop, so the second frame is a plain stop that differs
    // between cases just by address, byte 1 and check.
    camera->GotoPreset(0);
    const Frames sent = line.Frames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], c.frame);
  }
}

// The speed travels in byte 5 here, tilt in the high nibble and pan in the low one. North at the
// starting speed 10 is A0, sent as 20 with bit 08 in byte 1; at speed 7 it is 70 and needs no such
// bit. A pulse lasts 100 ms and ends in one stop, not three.
TEST_F(PtzHitron, Hrx1000Frames) {
  Make(69);
  const std::string stop = "FF 81 40 00 02 00 00 3E +23";
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"FF A9 40 00 02 20 00 1E +23"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"FF A9 40 00 02 20 00 1E +123", stop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"FF A9 40 00 02 2A 00 14 +23"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"FF 81 40 00 02 0A 00 34 +23"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"FF 89 40 00 02 2A 60 34 +23"}},
      {"N at speed 7", [](DrPTZ& p) { p.SpeedyMoveToN(7, false); }, {"FF A1 40 00 02 70 00 4E +23"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"FF 81 40 00 02 00 0A 34 +23"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"FF 81 40 00 02 00 1A 24 +23"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {stop}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {stop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {stop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"FF 81 40 00 2A 00 00 16 +23"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {"FF 81 40 00 29 00 00 17 +123", stop}},
      {"iris open: no frame", [](DrPTZ& p) { p.IrisOpen(false); }, {}},
      {"iris close pulse: only the stop", [](DrPTZ& p) { p.IrisClose(true); }, {stop}},
      {"scan 1", [](DrPTZ& p) { p.StartScan(1); }, {"FF 81 40 00 09 00 00 37 +23"}},
      {"scan 7: the same", [](DrPTZ& p) { p.StartScan(7); }, {"FF 81 40 00 09 00 00 37 +23"}},
      {"stop scan", [](DrPTZ& p) { p.StopScan(); }, {"FF 81 40 00 10 00 00 30 +23"}},
      {"stop scan 2", [](DrPTZ& p) { p.StopScan(2); }, {"FF 81 40 00 10 00 00 30 +23"}},
      {"no presets", [](DrPTZ& p) { p.SetPreset(1); p.GotoPreset(1); }, {}},
  });
}

// The address goes out less one. 200 becomes 199, hex C7, sent as 47 with its eighth bit as 02 in
// byte 1, hence 83. 0 wraps round to FF and is sent as 7F with the same bit.
TEST_F(PtzHitron, Hrx1000AddressesFromOne) {
  Make(69);
  const std::pair<int, std::string> cases[] = {{0, "FF 83 40 7F 02 00 00 3F +23"},
                                               {200, "FF 83 40 47 02 00 00 77 +23"}};
  for (const auto& [address, frame] : cases) {
    SCOPED_TRACE(address);
    camera->SetID(address);
    line.ClearLog();
    camera->Stop();
    EXPECT_EQ(line.Frames(), Frames{frame});
  }
}

TEST_F(PtzHitron, Factory) {
  ptz_test::CheckFactory({{2, "DrPTZ_Hitron", 7, 200, ""},
                          {20, "DrPTZ_Hitron", 7, 200, ""},
                          {69, "DrPTZ_Honeywell_HRX1000", 10, 100, "MultiScan Speed"}});
}

}  // namespace

}  // namespace hitron_test
