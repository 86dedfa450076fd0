// Cameras behind the Panasonic matrix controller: ASCII texts in frames
// STX "CMD:" text ETX LF. A frame of n text characters holds RTS for
// (n + 7) x 1000 / 960 + 5 ms; the port is released 10 ms after the last
// frame of an operation.
#include "drivers/panasonic_matrix.h"
#include "fixed_repeat.h"

namespace panasonic_matrix_test {

namespace {

using ptz_test::Frames;

// Tests the camera of protocol 1 on the texts inside its frames, because one call often sends
// several. Texts strips the framing from each recorded write and keeps its pause; Check runs call
// rows against that list, and Logon and Then assemble the expected lists. Most commands are
// preceded by the three log-on texts, while the plain stop goes out alone. Further tests cover the
// long preset walk, its cancellation and the log-on code.
class PtzPanasonicMatrix : public ptz_test::DriverTable {
 protected:
  // The texts sent, each with the pause that followed it.
  Frames Texts() {
    // Frames and writes are used as parallel lists: entry i of one describes the same transmission
    // as entry i of the other.
    const Frames frames = line.Frames();
    const std::vector<std::string> writes = line.Writes();
    Frames out;
    for (size_t i = 0; i < writes.size(); ++i) {
      const std::string& w = writes[i];
      // Seven bytes are the framing alone: STX and "CMD:" make five, ETX and LF two. The size test
      // comes first so that the subtraction in the second compare cannot wrap below zero.
      const bool framed =
          w.size() >= 7 && w.compare(0, 5, "\x02" "CMD:") == 0 && w.compare(w.size() - 2, 2, "\x03\n") == 0;
      // The search for the last blank keeps that blank with the pause, giving "1:01:1324 +31". A
      // badly framed write stays in the list, marked, so the comparison fails visibly instead of
      // dropping it.
      out.push_back((framed ? w.substr(5, w.size() - 7) : "unframed " + w) + frames[i].substr(frames[i].rfind(' ')));
    }
    return out;
  }
  // Only the select text depends on the address, so a test at another address passes its own. None
  // of these pauses includes the 10 ms port release, since a command text follows.
  static Frames Logon(const char* select = "H16CS1 +18") { return {"W01-68093 +21", "H16MS +17", select}; }
  // The first list is taken by value, so appending to it leaves the caller's list unchanged.
  static Frames Then(Frames first, const Frames& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  }
  // All rows run on the same camera; only the log is cleared between them, so state set by one row
  // reaches the next.
  void Check(const std::vector<ptz_test::CallRow>& rows) {
    for (const auto& r : rows) {
      SCOPED_TRACE(r.what);
      line.ClearLog();
      r.call(*camera);
      EXPECT_EQ(Texts(), r.frames);
    }
  }
};

// The one test here that compares the complete bytes; the others see the texts after the framing
// has been removed.
TEST_F(PtzPanasonicMatrix, FrameBytes) {
  Make(1);
  camera->Stop();
  EXPECT_EQ(line.Frames(), Frames{"02 43 4D 44 3A 31 3A 30 31 3A 31 33 32 34 03 0A +31"});
}

TEST_F(PtzPanasonicMatrix, Texts) {
  Make(1);
  // The pauses show where the waits fall. A nine-character text takes 21 ms: the zoom pulse adds
  // 100 (+121), and the focus pulse adds 10, which makes +31 look like a plain frame with port
  // release. The iris pulse has no stop after it, so both its 10 ms wait and the release land on
  // one text: +41. Zoom and focus pulses log on again for their stop; a move pulse does not.
  Check({
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, Then(Logon(), {"1:01:1228 +31"})},
      {"zoom in pulse: 100 ms, then the zoom stop", [](DrPTZ& p) { p.ZoomIn(true); },
       Then(Then(Logon(), {"1:01:1228 +121"}), Then(Logon(), {"1:01:1224 +31"}))},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, Then(Logon(), {"1:01:122C +31"})},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, Then(Logon(), {"1:01:1224 +31"})},
      {"focus stop: the zoom stop", [](DrPTZ& p) { p.FocusStop(); }, Then(Logon(), {"1:01:1224 +31"})},
      {"focus far pulse: 10 ms", [](DrPTZ& p) { p.FocusFar(true); },
       Then(Then(Logon(), {"1:01:122A +31"}), Then(Logon(), {"1:01:1224 +31"}))},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, Then(Logon(), {"1:01:122E +31"})},
      {"iris open pulse: no stop text", [](DrPTZ& p) { p.IrisOpen(true); }, Then(Logon(), {"1:01:1223 +41"})},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, Then(Logon(), {"1:01:1227 +31"})},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, Then(Logon(), {"1:01:132A +31"})},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, Then(Logon(), {"1:01:132B +31"})},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, Then(Logon(), {"1:01:132C +31"})},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, Then(Logon(), {"1:01:132D +31"})},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, Then(Logon(), {"1:01:132E +31"})},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, Then(Logon(), {"1:01:132F +31"})},
      {"W at 15: no speed", [](DrPTZ& p) { p.SpeedyMoveToW(15, false); }, Then(Logon(), {"1:01:1328 +31"})},
      {"NW pulse: stop without log on", [](DrPTZ& p) { p.MoveToNW(true); },
       Then(Logon(), {"1:01:1329 +121", "1:01:1324 +31"})},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {"1:01:1324 +31"}},
      {"log off", [](DrPTZ& p) { p.EndControl(); }, {"H1LG +26"}},
      {"set preset, iris stop: nothing", [](DrPTZ& p) { p.SetPreset(1); p.IrisStop(); }, {}},
  });
}

TEST_F(PtzPanasonicMatrix, Addresses) {
  // The two-digit address lengthens both the select text and the command by one character, hence
  // +19 and +32 instead of +18 and +31.
  Make(1, 12);
  Check({{"E at 12", [](DrPTZ& p) { p.MoveToE(false); }, Then(Logon("H16CS12 +19"), {"12:01:132C +32"})}});
  Make(1, 0);
  Check({{"address 0: no log on", [](DrPTZ& p) { p.ZoomIn(false); }, {"0:01:1228 +31"}},
         {"log off at 0", [](DrPTZ& p) { p.EndControl(); }, {"H0LG +26"}}});
}

// The walk: 2000 ms after every step but the last; only numbers of the
// camera's presets are walked to.
TEST_F(PtzPanasonicMatrix, PresetWalk) {
  Make(1);
  // 21 ms for the nine-character text plus the 2000 ms wait between steps.
  const std::string step = " +2021";
  // Builds the expected list from the log-on texts and one text per key. The last key has no step
  // wait, only the 10 ms port release, so it ends in +31.
  auto walk = [&](std::vector<const char*> keys) {
    Frames out = Logon();
    for (size_t i = 0; i < keys.size(); ++i)
      out.push_back(std::string("1:00:") + keys[i] + (i + 1 < keys.size() ? step : std::string(" +31")));
    return out;
  };
  const std::vector<const char*> tail = {"194A", "1944", "194A", "194B", "194B", "194B", "1941"};
  // The preset number is split by four: the quotient gives the count of 1944 keys, the remainder
  // that of 1943 keys. Preset 5 needs one of each, preset 15 three of each, and preset 0 none
  // between the fixed start and tail.
  auto keysFor = [&](int fours, int ones) {
    std::vector<const char*> k = {"1940", "194A"};
    k.insert(k.end(), fours, "1944");
    k.insert(k.end(), ones, "1943");
    k.insert(k.end(), tail.begin(), tail.end());
    return k;
  };
  Check({
      {"preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, walk(keysFor(0, 0))},
      {"preset 5", [](DrPTZ& p) { p.GotoPreset(5); }, walk(keysFor(1, 1))},
      {"preset 15", [](DrPTZ& p) { p.GotoPreset(15); }, walk(keysFor(3, 3))},
      {"preset -3: refused", [](DrPTZ& p) { p.GotoPreset(-3); }, {}},
      {"preset 16: refused", [](DrPTZ& p) { p.GotoPreset(16); }, {}},
      {"preset 1000: refused", [](DrPTZ& p) { p.GotoPreset(1000); }, {}},
  });
  const DWORD start = line.NowMs();
  camera->GotoPreset(15);
  // Preset 15 takes 2 + 3 + 3 + 7 = 15 keys, so 14 step waits. To these come the three log-on
  // texts (21, 17 and 18 ms), 15 key texts of 21 ms and one port release of 10 ms.
  EXPECT_EQ(line.NowMs() - start, 14u * 2000u + 21u + 17u + 18u + 15u * 21u + 10u) << "28 s of steps";
}

// A cancel during the walk ends it at the next step: no further frame and
// no further pause.
TEST_F(PtzPanasonicMatrix, CancelEndsTheWalk) {
  Make(1);
  // The responder keeps this raw pointer while the fixture still owns the camera, so the camera
  // must not be replaced as long as the responder is set.
  DrPTZ* p = camera.get();
  line.SetResponder([p](const std::string&, const std::string& written) {
    // The first 1944 key is the third step of the walk, so the cancel arrives while that text is
    // being written. The text still goes out, but its pause is +31 instead of +2021.
    if (written.find(":00:1944") != std::string::npos) p->Cancel(true);
    return std::string();
  });
  line.ClearLog();
  camera->GotoPreset(15);
  EXPECT_EQ(Texts(), Then(Logon(), {"1:00:1940 +2021", "1:00:194A +2021", "1:00:1944 +31"}));
  line.SetResponder(nullptr);
  // The cancel stays in force until it is lifted here; the stop below depends on that.
  camera->Cancel(false);
  line.ClearLog();
  camera->Stop();
  EXPECT_EQ(Texts(), Frames{"1:01:1324 +31"}) << "sends again once the cancel is lifted";
}

TEST_F(PtzPanasonicMatrix, LogonCode) {
  Make(1);
  // The log-on code is not reachable through the base class. A cast to a reference throws if the
  // factory made another type, so the test cannot go on with a wrong object.
  auto& matrix = dynamic_cast<DrPTZ_Panasonic1&>(*camera);
  EXPECT_STREQ(matrix.LogonCode(), "68093");
  // Wrong lengths, a letter and a null pointer must be refused and leave the code in use
  // unchanged. The null needs its cast, because a bare nullptr has another type and the list's
  // element type could not be deduced.
  for (const char* bad : {"1234", "123456", "12a45", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(bad ? bad : "null");
    EXPECT_FALSE(matrix.SetLogonCode(bad));
    EXPECT_STREQ(matrix.LogonCode(), "68093");
  }
  EXPECT_TRUE(matrix.SetLogonCode("12345"));
  line.ClearLog();
  camera->BeginControl();
  // Here the select text ends the operation, so it carries the port release: 18 + 10 = 28.
  EXPECT_EQ(Texts(), (Frames{"W01-12345 +21", "H16MS +17", "H16CS1 +28"}));
}

TEST_F(PtzPanasonicMatrix, Factory) { ptz_test::CheckFactoryFixedRepeat({{1, "DrPTZ_Panasonic1", 7, 2000, ""}}); }

}  // namespace

}  // namespace panasonic_matrix_test
