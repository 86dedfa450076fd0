// Dongyang's text-command devices: the DY-255RXC pan/tilt unit and the
// relay power controller, which reads the unit's answer and repeats.
#include <deque>

#include "driver_table.h"
#include "hex_frame.h"

namespace dongyang_text_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;
using ptz_test::HexFrame;

class PtzDongyangDY : public ptz_test::DriverTable {};

// A DY-255RXC frame for address 1: its time on the line and End's 10 ms.
std::string T(const std::string& command, int pulse = 0) {
  // The text is "at", a three-digit decimal address, the command, then line feed before carriage
  // return. With "m20" that is 10 bytes, so the expected pause is 15 + 10 = 25 ms; a pulse adds
  // its wait to the same figure.
  const std::string frame = "at001" + command + "\n\r";
  return HexFrame(frame, 15 + static_cast<int>(frame.size()) + pulse);
}

TEST_F(PtzDongyangDY, Frames) {
  // This frame is spelled out byte by byte, independent of the helpers. The three addresses show
  // the zero padding and the full three digits.
  Make(42, 7);
  Table({{"address 7, N", [](DrPTZ& p) { p.MoveToN(false); }, {"61 74 30 30 37 6D 31 30 0A 0D +25"}}});
  Make(42, 255);
  Table({{"address 255", [](DrPTZ& p) { p.StartAutoPan(); }, {HexFrame("at255A9\n\r", 24)}}});
  Make(42, 0);
  Table({{"address 0", [](DrPTZ& p) { p.StopAutoPan(); }, {HexFrame("at000A8\n\r", 24)}}});
  // Directions are values added into one digit: N 1, S 2, W 4, E 8. The digit is the character '0'
  // plus the sum, not a hex digit, so SE, 2 + 8 = 10, becomes ':'.
  Make(42);
  Table({
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {T("m20")}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {T("m40")}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {T("m80")}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {T("m50")}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {T("m60")}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {T("m90")}},
      {"SE: past '9'", [](DrPTZ& p) { p.MoveToSE(false); }, {T("m:0")}},
      {"stop: two frames", [](DrPTZ& p) { p.Stop(); }, {T("j"), T("k")}},
      {"zoom and focus stops call stop", [](DrPTZ& p) {
         p.ZoomStop();
         p.FocusStop();
       }, {T("j"), T("k"), T("j"), T("k")}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {T("m80", 100), T("j"), T("k")}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {T("r10")}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {T("r20")}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {T("r40")}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {T("r80")}},
      {"light, aux", [](DrPTZ& p) {
         p.TurnOnLight();
         p.TurnOffLight();
         p.TurnOnAux();
         p.TurnOffAux();
       }, {T("n2"), T("f2"), T("n4"), T("f4")}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToN(3, false); }, {T("m10")}},
      {"presets, iris stop: nothing", [](DrPTZ& p) {
         p.SetPreset(1);
         p.GotoPreset(1);
         p.IrisStop();
       }, {}},
  });
  // Frames would not show a wait without a frame, so the pauses are read on a clean log.
  line.ClearLog();
  camera->IrisOpen(true);  // the base body: the pulse wait only
  EXPECT_TRUE(line.Frames().empty());
  EXPECT_EQ(Pauses(), std::vector<DWORD>{100});
}

// Plays the unit's side of the exchange: the driver's next step depends on the reply to each
// command, so a test scripts the replies first and then checks which attempts were made.
class PtzDongyangPower : public ptz_test::DriverTable {
 protected:
  // Answers each command with the next scripted reply ("" for none).
  void Script(std::deque<std::string> replies) {
    // Replaces the whole queue, so replies a previous case left unused cannot answer the next one.
    script = std::move(replies);
    // The responder reads the member queue through this, taking one reply per command. An
    // exhausted queue gives an empty string, so a short script also stands for a unit that falls
    // silent.
    line.SetResponder([this](const std::string&, const std::string&) {
      if (script.empty()) return std::string();
      std::string r = script.front();
      script.pop_front();
      return r;
    });
  }
  // The unit's answer: its header and address, then the two status digits.
  static std::string Reply(int unit, char high, char low) {
    // The unit must be a single digit. Each status character is '0' plus four relay bits, with
    // relays 5 to 8 in the high digit and 1 to 4 in the low one: '8' in the high digit means relay
    // 8 is on, and '>' in the low digit (14) means relay 1 is off.
    return std::string("at00") + static_cast<char>('0' + unit) + "p" + high + low + "\n\r";
  }
  std::deque<std::string> script;
};

// Unit 3's commands as "p", the relay digit, then "n" for on or "f" for off. The pause is left out
// because it depends on what follows the frame.
const std::string kRelay8On = "61 74 30 30 33 70 38 6E 0A 0D";
const std::string kRelay5On = "61 74 30 30 33 70 35 6E 0A 0D";
const std::string kRelay1Off = "61 74 30 30 33 70 31 66 0A 0D";

// A command is sent at most three times, until a reply confirms the wanted state. A full reply
// that does not confirm it costs 200 ms before the next attempt (15 + 200 = 215), while a missing
// or short one is followed at once (15). The last frame has only the closing 10 ms (25), even when
// the attempts run out unconfirmed.
TEST_F(PtzDongyangPower, Retries) {
  Make(25, 3);
  struct Case {
    const char* what;
    std::function<void(DrPTZ&)> call;
    std::deque<std::string> replies;
    Frames frames;
  } const cases[] = {
      {"relay 8 on, confirmed at once", [](DrPTZ& p) { p.TurnOnAlarmOut(8); }, {Reply(3, '8', '0')},
       {kRelay8On + " +25"}},
      {"no reply: three frames, no pauses", [](DrPTZ& p) { p.TurnOnAlarmOut(5); }, {},
       {kRelay5On + " +15", kRelay5On + " +15", kRelay5On + " +25"}},
      {"status still off: 200 ms, then confirmed", [](DrPTZ& p) { p.TurnOnAlarmOut(5); },
       {Reply(3, '0', '0'), Reply(3, '1', '0')}, {kRelay5On + " +215", kRelay5On + " +25"}},
      {"a letter counts as 0: relay 5 never shows on", [](DrPTZ& p) { p.TurnOnAlarmOut(5); },
       {Reply(3, 'A', '0'), Reply(3, 'A', '0'), Reply(3, 'A', '0')},
       {kRelay5On + " +215", kRelay5On + " +215", kRelay5On + " +25"}},
      {"short reply: next attempt at once", [](DrPTZ& p) { p.TurnOffAlarmOut(1); }, {"at003", "at003p00\n\r"},
       {kRelay1Off + " +15", kRelay1Off + " +25"}},
      {"relay off confirmed by a clear bit", [](DrPTZ& p) { p.TurnOffAlarmOut(1); }, {Reply(3, '?', '>')},
       {kRelay1Off + " +25"}},
      {"another unit's reply confirms nothing", [](DrPTZ& p) { p.TurnOnAlarmOut(8); },
       {Reply(4, '8', '0'), Reply(3, '8', '0')}, {kRelay8On + " +215", kRelay8On + " +25"}},
      {"a reply without the header confirms nothing", [](DrPTZ& p) { p.TurnOnAlarmOut(8); },
       {"xx003p80\n\r", Reply(3, '8', '0')}, {kRelay8On + " +215", kRelay8On + " +25"}},
      {"relays 0 and 9: nothing", [](DrPTZ& p) {
         p.TurnOnAlarmOut(0);
         p.TurnOffAlarmOut(9);
       }, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script(c.replies);
    line.ClearLog();
    c.call(*camera);
    EXPECT_EQ(line.Frames(), c.frames);
  }

  // Each reply is awaited 50 ms.
  Script({});
  line.ClearLog();
  // With no replies all three attempts are used, so the 50 ms read time-out must be set three
  // times.
  camera->TurnOnAlarmOut(2);
  int waits = 0;
  for (const auto& e : line.Events())
    if (e.kind == ptz::testing::CommRecorder::Event::timeouts && e.value == 50) ++waits;
  EXPECT_EQ(waits, 3);
}

TEST_F(PtzDongyangPower, OnlyRelays) {
  for (int address : {0, 9}) {
    SCOPED_TRACE(address);
    Make(25, address);
    // Make comes before the clearing, so that only events caused by the relay calls count.
    line.ClearLog();
    camera->TurnOnAlarmOut(1);
    camera->TurnOffAlarmOut(1);
    // Checks all events, not just frames: with these addresses the call must not even open the
    // port.
    EXPECT_TRUE(line.Events().empty());
  }
  // Address 3 does accept relay commands, so the silence below comes from the calls themselves and
  // not from the address.
  Make(25, 3);
  line.ClearLog();
  camera->MoveToN(true);
  camera->MoveToS(true);
  camera->Stop();
  camera->SetPreset(1);
  camera->GotoPreset(1);
  camera->TurnOnCamera();
  EXPECT_TRUE(line.Events().empty());
  camera->MoveToE(true);  // the base body: the pulse wait only
  camera->ZoomIn(true);
  EXPECT_TRUE(line.Frames().empty());
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{100, 100}));
}

TEST(PtzDongyangFactory, Answers) {
  // The power controller's list is empty although it switches relays, because TrueCapabilities has
  // no question about alarm outputs.
  ptz_test::CheckFactory({{42, "DrPTZ_DY_255RXC", 7, 0, "Light Aux"}, {25, "DrPTZ_DongyangPC", 7, 0, ""}});
}

}  // namespace

}  // namespace dongyang_text_test
