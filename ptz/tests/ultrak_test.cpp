// The Ultrak KD6 domes: 6-byte frames (11 ms RTS hold at 9600 baud, then
// the port's 10 ms: +21). The Z-series keeps its frames 500 ms apart; the
// wait before a row's first frame is not shown.
#include "drivers/ultrak_kd6.h"
#include "fixed_repeat.h"

namespace ultrak_test {

namespace {

using ptz_test::Frames;
// Checks the frames and timing of two related drivers, protocol 14 and the Z-series under 22 and
// 50. Tables compare the frames each call sends; further tests cover the wait before a first
// frame, the silence at address 0 and the check bits that PutCheck computes. Both drivers share
// one frame layout, but the Z-series also spaces its frames and lets speed 0 reach magnitude 0,
// where protocol 14 sends 1. Since the spacing depends on when the last frame went out, some tests
// let 1000 ms pass between cases.
class PtzUltrak : public ptz_test::DriverTable {};

// All axes at their centre, 80. The top three bits of the last byte are the check: the three 80s
// fall in different 3-bit groups as 4, 2 and 1, whose XOR is 7, hence E0.
const std::string kRest = "00 00 80 80 80 E0 +21";
// The low bits 06 combine those of iris open (02) and iris close (04). They change the check from
// 7 to 2, so the last byte is 40 + 06.
const std::string kBoth = "00 00 80 80 80 46 +21";
const Frames kStop = {kRest, kBoth};

// Takes the first list by value, so appending never alters a shared constant such as kStop.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// Magnitude m puts an axis 8m + 7 above 80 hex or below 7F. East at 2 is 23 steps (17 hex) out, so
// 97, and west is 68. Zoom at speed 2 uses magnitude 4, so A7 and 58. Tilt runs the other way
// round: north is the low value. A move pulse adds 100 ms, a lens pulse 40 ms, and an iris pulse
// ends with kRest alone.
TEST_F(PtzUltrak, Kd6Frames) {
  Make(14);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"00 00 80 40 80 80 +21"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, Then({"00 00 80 40 80 80 +121"}, kStop)},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"00 00 BF 40 80 80 +21"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"00 00 BF 80 80 E0 +21"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"00 00 BF BF 80 E0 +21"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"00 00 80 BF 80 E0 +21"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"00 00 40 BF 80 20 +21"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"00 00 40 80 80 20 +21"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"00 00 40 40 80 40 +21"}},
      {"E at 2", [](DrPTZ& p) { p.SpeedyMoveToE(2, false); }, {"00 00 97 80 80 80 +21"}},
      {"W at 2", [](DrPTZ& p) { p.SpeedyMoveToW(2, false); }, {"00 00 68 80 80 40 +21"}},
      {"E at 0: magnitude 1", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"00 00 8F 80 80 40 +21"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"00 00 80 80 BF E0 +21"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, Then({"00 00 80 80 40 40 +61"}, kStop)},
      {"zoom in at 2: magnitude 4", [](DrPTZ& p) { p.SpeedyZoomIn(2, false); }, {"00 00 80 80 A7 40 +21"}},
      {"zoom out at 2", [](DrPTZ& p) { p.SpeedyZoomOut(2, false); }, {"00 00 80 80 58 E0 +21"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"00 00 80 80 80 70 +21"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, Then({"00 00 80 80 80 A8 +61"}, kStop)},
      {"iris open pulse", [](DrPTZ& p) { p.IrisOpen(true); }, {"00 00 80 80 80 62 +61", kRest}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"00 00 80 80 80 C4 +21"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kRest}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, kStop},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, kStop},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {kBoth, "B0 00 50 01 0E 80 +21"}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"B0 00 5B 01 00 E0 +21"}},
      {"set preset 15", [](DrPTZ& p) { p.SetPreset(15); }, {"B0 00 5B 10 00 80 +21"}},
  });
}

// The 500 ms spacing swallows the pulse time: the pulsed north frame shows +500, not +600. The
// iris pulse expects kRest twice.
TEST_F(PtzUltrak, ZSeriesFrames) {
  Make(22);
  Table({
      {"E at 0: magnitude 0", [](DrPTZ& p) { p.SpeedyMoveToE(0, false); }, {"00 00 87 80 80 00 +21"}},
      {"zoom in at 0", [](DrPTZ& p) { p.SpeedyZoomIn(0, false); }, {"00 00 80 80 87 00 +21"}},
      {"zoom out at 0", [](DrPTZ& p) { p.SpeedyZoomOut(0, false); }, {"00 00 80 80 78 A0 +21"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"00 00 80 40 80 80 +21"}},
      // The second frame waits the rest of 500 ms after the first.
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"00 00 80 80 80 E0 +500", kBoth}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"00 00 80 40 80 80 +500", "00 00 80 80 80 E0 +500", kBoth}},
      {"iris open pulse: released at once", [](DrPTZ& p) { p.IrisOpen(true); },
       {"00 00 80 80 80 62 +500", "00 00 80 80 80 E0 +500", kRest}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"00 00 80 80 80 46 +500", "B0 00 50 01 0E 80 +21"}},
  });
}

// The 500 ms run from the start of one frame to the start of the next, so the first frame's own 21
// ms count. After 79 ms idle, 100 are gone and 400 remain; after 478, 1 remains; from 479 on there
// is no extra wait. The closing 11 and 10 are the second frame's RTS hold and port time.
TEST_F(PtzUltrak, ZSeriesSpacing) {
  struct {
    DWORD idle;  // after the first frame's 21 ms
    std::vector<DWORD> pauses;
  } const cases[] = {
      {79, {79, 400, 11, 10}},
      {478, {478, 1, 11, 10}},
      {479, {479, 11, 10}},
      {3000, {3000, 11, 10}},
  };
  Make(50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idle);
    camera->IrisStop();
    // Cleared after the first frame, so that the idle sleep is the first pause logged.
    line.ClearLog();
    line.Sleep(c.idle);
    camera->IrisStop();
    EXPECT_EQ(Pauses(), c.pauses);
    line.Sleep(1000);
  }
}

// Address 0 sends nothing and leaves the port lock as it found it.
TEST_F(PtzUltrak, AddressBelowOne) {
  for (int id : {14, 22}) {
    SCOPED_TRACE(id);
    Make(id, 0);
    line.ClearLog();
    camera->Stop();
    camera->MoveToE(false);
    camera->SetPreset(1);
    camera->GotoPreset(1);
    EXPECT_TRUE(line.Frames().empty());
    line.Sleep(1000);
    // The address byte is the address minus one, so 256 still fits as FF. This frame also shows
    // that the port can be used after the refused calls.
    camera->SetID(256);
    line.ClearLog();
    camera->IrisStop();
    EXPECT_EQ(line.Frames(), Frames{"00 FF 80 80 80 40 +21"});
  }
}

TEST_F(PtzUltrak, CheckBits) {
  // The XOR of the sixteen 3-bit groups of every frame is zero, whatever
  // bits 5 to 7 held before.
  unsigned char frame[6] = {0xB0, 0x12, 0x34, 0x56, 0x78, 0xFF};
  // The last byte starts as FF, so stale check bits must be replaced while the low five bits stay
  // set.
  DrPTZ_UltrakDomeKD6Frames::PutCheck(frame);
  EXPECT_EQ(frame[5] & 0x1F, 0x1F);
  unsigned long long bits = 0;
  // Byte 0 supplies the lowest bits; the 48 bits then split exactly into sixteen groups of three,
  // some spanning two bytes.
  for (int i = 0; i < 6; ++i) bits |= static_cast<unsigned long long>(frame[i]) << (8 * i);
  unsigned x = 0;
  for (int g = 0; g < 16; ++g) x ^= (bits >> (3 * g)) & 7;
  EXPECT_EQ(x, 0u);
}

TEST_F(PtzUltrak, Factory) {
  ptz_test::CheckFactoryFixedRepeat({{14, "DrPTZ_UltrakDomeKD6", 7, 50, "Speed"}});
  ptz_test::CheckFactory({{22, "DrPTZ_UltrakDomeKD6_Z", 7, 50, "Speed"}, {50, "DrPTZ_UltrakDomeKD6_Z", 7, 50, "Speed"}});
}

}  // namespace

}  // namespace ultrak_test
