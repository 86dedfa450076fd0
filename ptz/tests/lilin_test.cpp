// Lilin receivers: 3-byte frames, each after a plain wait (100 ms for moves
// and lenses, 200 ms for presets) with the port free. 3 bytes at 9600 baud
// hold RTS for 8 ms and the port for 10 ms more: +18.
#include "fixed_repeat.h"

namespace lilin_test {

namespace {

using ptz_test::Frames;

// A Lilin frame starts with the address, to which a preset recall adds 40 and a preset store 80.
// Moves and lenses set one bit each in the second byte, so N 04 and E 01 make NE 05. The tables
// check the bytes, and separate tests check the waits, the speed steps and the preset number that
// the driver remembers.
class PtzLilin : public ptz_test::DriverTable {};

const std::string kStop = "01 00 80 +18";

// A wait before a frame is counted to the frame before it. The first frame of a row thus hides its
// own wait, while a preset after a move turns the move's 18 into 18 + 200 = 218. Preset bytes are
// the number plus 12 hex: 237 gives FF, 238 wraps to 00 and the origin, 100, gives 76.
TEST_F(PtzLilin, Frames) {
  Make(19);
  Table({
      {"E at 7", [](DrPTZ& p) { p.MoveToE(false); }, {"01 01 A4 +18"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"01 02 A4 +18"}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"01 04 A4 +18"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"01 08 A4 +18"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"01 05 A4 +18"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"01 06 A4 +18"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"01 09 A4 +18"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"01 0A A4 +18"}},
      {"N and zoom: the plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 3); }, {"01 04 A4 +18"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"01 10 FF +18"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"01 20 FF +18"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"01 40 FF +18"}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); }, {"01 80 FF +118", kStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"01 00 00 +18"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"01 00 01 +18"}},
      {"stops", [](DrPTZ& p) { p.Stop(); p.ZoomStop(); p.FocusStop(); p.IrisStop(); }, {kStop, kStop, kStop, kStop}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"41 12 00 +18"}},
      {"goto preset 237", [](DrPTZ& p) { p.GotoPreset(237); }, {"41 FF 00 +18"}},
      {"goto preset 238", [](DrPTZ& p) { p.GotoPreset(238); }, {"41 00 00 +18"}},
      {"origin: preset 100", [](DrPTZ& p) { p.MoveToOrigin(); }, {"41 76 00 +18"}},
      // The stored preset is named as its recall names it, whatever was
      // sent before.
      {"set preset 0 after a move", [](DrPTZ& p) { p.MoveToE(false); p.SetPreset(0); },
       {"01 01 A4 +218", "81 01 12 +18"}},
      {"set preset 5 after a zoom", [](DrPTZ& p) { p.ZoomIn(false); p.SetPreset(5); },
       {"01 10 FF +218", "81 01 17 +18"}},
  });
}

// These waits can't be seen in the frame texts, so the raw pauses are compared. In the pulsed move
// the first 100 is the wait before the frame and the second the pulse; the closing stop follows
// without a wait of its own.
TEST_F(PtzLilin, WaitsComeBeforeTheFrame) {
  Make(19);
  struct {
    const char* what;
    std::function<void(DrPTZ&)> call;
    std::vector<DWORD> pauses;
  } const cases[] = {
      {"stop at once", [](DrPTZ& p) { p.Stop(); }, {8, 10}},
      {"pulsed move: wait, frame, pulse, stop", [](DrPTZ& p) { p.MoveToN(true); }, {100, 8, 10, 100, 8, 10}},
      {"preset: 200 ms", [](DrPTZ& p) { p.GotoPreset(1); }, {200, 8, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    line.ClearLog();
    c.call(*camera);
    EXPECT_EQ(Pauses(), c.pauses);
  }
}

// Speeds 0 to 15 fall into seven steps, and the step stands in both the low three bits and the
// three above them, under a fixed 80. Speed 7 is step 4: 80 + 20 + 04 = A4. Speed 16 lies past the
// steps and gives 90.
TEST_F(PtzLilin, SpeedSteps) {
  const std::pair<int, std::string> cases[] = {{0, "89"},  {1, "89"},  {2, "92"},  {3, "92"},  {4, "9B"},
                                               {6, "9B"},  {7, "A4"},  {9, "A4"},  {10, "AD"}, {11, "AD"},
                                               {12, "B6"}, {13, "B6"}, {14, "BF"}, {15, "BF"}, {16, "90"}};
  Make(19);
  for (const auto& [speed, byte] : cases) {
    SCOPED_TRACE(speed);
    line.ClearLog();
    camera->SpeedyMoveToE(speed, false);
    EXPECT_EQ(line.Frames(), Frames{"01 01 " + byte + " +18"});
  }
}

TEST_F(PtzLilin, Addresses) {
  // 257 is 101 hex, and its high part is dropped, so the recall starts with 41 just as for address
  // 1.
  Make(19, 257);
  camera->GotoPreset(0);
  EXPECT_EQ(line.Frames(), Frames{"41 12 00 +18"});
  // Address 0: nothing is sent; the waits still run and the bracket closes
  // (the port's release pause).
  camera->SetID(0);
  line.ClearLog();
  camera->MoveToE(true);
  EXPECT_TRUE(line.Frames().empty());
  // The 8 ms RTS hold is missing because no byte was written. What remains is the wait and release
  // of the move, then the pulse and the release of the stop.
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{100, 10, 100, 10}));
}

// The steps share one camera. A recall stores its number, the origin counts as a recall of 100,
// storing a preset resets the number to -1, and a move leaves it alone.
TEST_F(PtzLilin, PresetNumber) {
  Make(19);
  struct {
    const char* what;
    std::function<void(DrPTZ&)> call;
    int number;
  } const script[] = {
      {"new", [](DrPTZ&) {}, -1},
      {"goto 0", [](DrPTZ& p) { p.GotoPreset(0); }, 0},
      {"goto 237", [](DrPTZ& p) { p.GotoPreset(237); }, 237},
      {"set 3", [](DrPTZ& p) { p.SetPreset(3); }, -1},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, 100},
      {"a move keeps it", [](DrPTZ& p) { p.MoveToN(false); }, 100},
  };
  for (const auto& s : script) {
    SCOPED_TRACE(s.what);
    s.call(*camera);
    EXPECT_EQ(camera->GetPresetNumber(), s.number);
    EXPECT_TRUE(camera->IsLilin());
    EXPECT_FALSE(camera->IsPresetStatus());
  }
}

TEST_F(PtzLilin, Factory) { ptz_test::CheckFactoryFixedRepeat({{19, "DrPTZ_Lilin", 7, 180, "Speed Origin"}}); }

}  // namespace

}  // namespace lilin_test
