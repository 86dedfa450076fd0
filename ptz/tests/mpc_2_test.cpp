// MPC-2 receivers: ASCII frames without address or check; 5 bytes at 9600
// baud hold RTS for 10 ms and the port for 10 ms more (+20), 4 bytes +19.
#include "driver_table.h"

namespace mpc_2_test {

namespace {

using ptz_test::Frames;

// Drives the camera of protocol 55 through its calls and compares the recorded bytes and pauses
// with literal frames. Make creates the camera and Table runs the named rows. The other two frame
// tests work on the recorded line themselves, clearing its log just before the call they measure.
// Moves without a speed argument use the camera's stored speed, so the digit test sets that speed
// first and then looks for the digit inside the sent frame.
class PtzMpc2 : public ptz_test::DriverTable {};

const std::string kStop = "02 32 69 30 03 +20";

TEST_F(PtzMpc2, Frames) {
  Make(55);
  // A pulse shows as a longer pause on its first frame: 20 ms for the frame plus 100 ms of
  // movement gives +120, and the stop follows as a second frame.
  Table({
      {"N at 8", [](DrPTZ& p) { p.MoveToN(false); }, {"02 32 61 33 03 +20"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"02 32 61 33 03 +120", kStop}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"02 32 62 33 03 +20"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"02 32 63 33 03 +20"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"02 32 64 33 03 +20"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"02 32 65 33 03 +20"}},
      {"zoom in at 15", [](DrPTZ& p) { p.SpeedyZoomIn(15, false); }, {"02 32 66 35 03 +20"}},
      {"iris open pulse", [](DrPTZ& p) { p.IrisOpen(true); }, {"02 31 67 03 +119", kStop}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"02 31 68 03 +19"}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"02 31 6B 03 +19"}},
      {"set preset: no number", [](DrPTZ& p) { p.SetPreset(3); p.SetPreset(7); },
       {"02 31 70 03 +19", "02 31 70 03 +19"}},
      {"goto preset: no number", [](DrPTZ& p) { p.GotoPreset(3); p.GotoPreset(7); },
       {"02 31 71 03 +19", "02 31 71 03 +19"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kStop}},
      {"zoom and focus stops: nothing", [](DrPTZ& p) { p.ZoomStop(); p.FocusStop(); }, {}},
      {"focus: nothing", [](DrPTZ& p) { p.FocusFar(true); p.FocusNear(false); }, {}},
      {"diagonal pulse: only the stop", [](DrPTZ& p) { p.MoveToNE(true); }, {kStop}},
  });
}

// The stop is its own frame, whatever was sent before it: the camera stops.
TEST_F(PtzMpc2, StopAfterAnyFrame) {
  Make(55);
  // The last entry sends nothing, so that round stops twice in a row; the stop of the round before
  // must not suppress this one.
  const std::function<void(DrPTZ&)> before[] = {
      [](DrPTZ& p) { p.MoveToE(false); }, [](DrPTZ& p) { p.SpeedyZoomIn(15, false); },
      [](DrPTZ& p) { p.GotoPreset(2); }, [](DrPTZ&) {}};
  for (const auto& call : before) {
    call(*camera);
    line.ClearLog();
    camera->Stop();
    EXPECT_EQ(line.Frames(), Frames{kStop});
  }
}

TEST_F(PtzMpc2, SpeedDigits) {
  // Speeds 1 to 15 share a digit in groups of three, (speed + 2) / 3 in whole numbers: 4 gives 2
  // and 15 gives 5. The pairs sit on the group edges; -1 and 16 get '0', as speed 0 does.
  const std::pair<int, char> cases[] = {{0, '0'},  {1, '1'},  {3, '1'}, {4, '2'},  {6, '2'},  {7, '3'},
                                        {9, '3'},  {10, '4'}, {12, '4'}, {13, '5'}, {15, '5'}, {16, '0'},
                                        {-1, '0'}};
  Make(55);
  for (const auto& [speed, digit] : cases) {
    SCOPED_TRACE(speed);
    camera->SetSpeed(speed);
    line.ClearLog();
    camera->MoveToN(false);
    // Must be an ASSERT, since the next line indexes the first write.
    ASSERT_EQ(line.Writes().size(), 1u);
    // The literal is split because "2a" would otherwise be read as part of the hex escape.
    EXPECT_EQ(line.Writes()[0], std::string("\x02" "2a") + digit + "\x03");
  }
}

TEST_F(PtzMpc2, Factory) { ptz_test::CheckFactory({{55, "DrPTZ_MPC_2", 8, 0, "Speed"}}); }

}  // namespace

}  // namespace mpc_2_test
