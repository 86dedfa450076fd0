// Ademco domes and VCLTP (2-byte frames: +17; 3-byte frames: +18).
#include "driver_table.h"

namespace ademco_test {

namespace {

using ptz_test::Frames;

// Pins down the bytes the Ademco driver writes for its operations and the sleep after each frame.
// A table row names an operation and the frames it must give, and Then joins a move to the stop
// that ends its pulse. The number after + is in milliseconds, so a 3-byte frame's +18 becomes +118
// with a 100 ms pulse and +38 with the 20 ms gap of a diagonal. Further tests cover the address
// and speed bytes and the protocol numbers that lead to this driver.
class PtzAdemco : public ptz_test::DriverTable {};

// Takes first by value, so the shared stop constants stay unchanged and calls can be nested, as
// the diagonal pulse does.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// Each stop byte is a move byte plus 20 hex: 52 (E) gives 72, 4C (W) 6C, 55 (N) 75 and 4E (S) 6E.
const Frames kStop = {"80 72 +17", "80 6C +17", "80 75 +17", "80 6E +17"};
// The stop of a diagonal's first half, followed by its 20 ms gap.
const Frames kStopThenGap = {"80 72 +17", "80 6C +17", "80 75 +17", "80 6E +37"};

// The lens stops send one byte for each direction, 10 hex below the start bytes: 3A and 3B for
// zoom are ended by 2A and 2B.
TEST_F(PtzAdemco, Frames) {
  Make(11);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"80 55 3F +18"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"80 4E 3F +18"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"80 52 3F +18"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"80 4C 3F +18"}},
      {"NE: vertical, 20 ms, horizontal", [](DrPTZ& p) { p.MoveToNE(false); }, {"80 55 3F +38", "80 52 3F +18"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"80 4E 3F +38", "80 52 3F +18"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"80 4E 3F +38", "80 4C 3F +18"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"80 55 3F +38", "80 4C 3F +18"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, Then({"80 55 3F +118"}, kStop)},
      {"NE pulse: each half pulses", [](DrPTZ& p) { p.MoveToNE(true); },
       Then(Then({"80 55 3F +118"}, kStopThenGap), Then({"80 52 3F +118"}, kStop))},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"80 3A +17"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"80 3B +117", "80 2A +17", "80 2B +17"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {"80 2A +17", "80 2B +17"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"80 3D +17"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"80 3C +17"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {"80 2C +17", "80 2D +17"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"80 3E +17"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {"80 3F +117", "80 2E +17", "80 2F +17"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {"80 2E +17", "80 2F +17"}},
      {"set preset 5: as given", [](DrPTZ& p) { p.SetPreset(5); }, {"80 47 05 +18"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"80 42 00 +18"}},
      {"goto preset 258: low byte", [](DrPTZ& p) { p.GotoPreset(258); }, {"80 42 02 +18"}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"80 5E 04 +18"}},
      {"auto-pan 3: the plain form", [](DrPTZ& p) { p.StartAutoPan(3); }, {"80 5E 04 +18"}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {"80 7E +17"}},
  });
}

TEST_F(PtzAdemco, AddressAndSpeedBytes) {
  // The speed byte is speed * 8 + 7, cut to its low bits: 15 gives 7F, 0 gives 07, and 32 wraps
  // round to 07 again. The address byte is 80 hex plus address - 1, cut to 8 bits: 200 gives 147
  // hex, sent as 47.
  struct Case {
    int address;
    int speed;
    const char* east;
  } cases[] = {{1, 15, "80 52 7F +18"}, {1, 0, "80 52 07 +18"}, {1, 32, "80 52 07 +18"}, {200, 7, "47 52 3F +18"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.address << " at " << c.speed);
    Make(51, c.address);
    camera->SetSpeed(c.speed);
    Table({{"E", [](DrPTZ& p) { p.MoveToE(false); }, {c.east}}});
  }
}

TEST_F(PtzAdemco, Factory) {
  ptz_test::CheckFactory({{11, "DrPTZ_Ademco", 7, 0, "AutoPan Speed"}, {51, "DrPTZ_Ademco", 7, 0, "AutoPan Speed"}});
}

}  // namespace

}  // namespace ademco_test
