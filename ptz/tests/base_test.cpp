// The camera object's base: the port bracket, transfers, pulse and speed
// forms, move-with-zoom fallback, the numeric dispatch and the factory.
#include <atomic>
#include <future>
#include <typeinfo>

#include "drivers/pelco_d.h"
#include "ptz_support.h"

namespace base_test {

namespace {

using ptz_test::RecordedLine;

// Records every operation it is asked to run, with the speed it ran at.
class Probe : public DrPTZ {
 public:
  // The protocol is a parameter because the base treats some numbers differently; the tests below
  // set 0 and 30 against the default 3.
  explicit Probe(int protocol = 3) {
    PTZ_INFO128 info = ptz_test::Record(protocol, 0, 1);
    SetInfo(info);
  }
  // Neither bracket call is logged, so the expected lists hold just the operations themselves.
  void BeginControl() override {}
  void EndControl() override {}
  void SetPreset(int n) override { Log("SetPreset(" + std::to_string(n) + ")"); }
  void GotoPreset(int n) override { Log("GotoPreset(" + std::to_string(n) + ")"); }
  // Logs and then runs the base form, so the stop that ends a pulse shows up as well: a pulse
  // gives "ZoomIn(1)@7" followed by "ZoomStop".
  void ZoomIn(bool pulse) override {
    Log("ZoomIn(" + std::to_string(pulse) + ")@" + std::to_string(Speed()));
    DrPTZ::ZoomIn(pulse);
  }
  void ZoomStop() override { Log("ZoomStop"); }
  void FocusStop() override { Log("FocusStop"); }
  void IrisStop() override { Log("IrisStop"); }
  void Stop() override { Log("Stop"); }
  void MoveToNE(bool pulse) override {
    Log("MoveToNE(" + std::to_string(pulse) + ")@" + std::to_string(Speed()));
    DrPTZ::MoveToNE(pulse);
  }
  void MoveToS(bool pulse) override {
    Log("MoveToS(" + std::to_string(pulse) + ")@" + std::to_string(Speed()));
    DrPTZ::MoveToS(pulse);
  }
  void MoveToN(bool pulse) override {
    Log("MoveToN(" + std::to_string(pulse) + ")@" + std::to_string(Speed()));
    DrPTZ::MoveToN(pulse);
  }
  // Ends here without calling the base, so a test sees only the arguments, in the order speed,
  // pulse, zoom direction, zoom speed.
  void SpeedyMoveToNEZoom(int speed, bool pulse, bool zoomIn, int zoom) override {
    Log("SpeedyMoveToNEZoom(" + std::to_string(speed) + "," + std::to_string(pulse) + "," +
        std::to_string(zoomIn) + "," + std::to_string(zoom) + ")");
  }
  // The two overloads log differently, so a test can tell whether the dispatch passed a number on.
  void StartAutoPan() override { Log("StartAutoPan()"); }
  void StartAutoPan(int n) override { Log("StartAutoPan(" + std::to_string(n) + ")"); }
  void ApplySensorAssociation(int n) override { Log("ApplySensorAssociation(" + std::to_string(n) + ")"); }
  void OnBaudRateChanged() override { Log("OnBaudRateChanged"); }

  void Log(const std::string& s) { calls.push_back(s); }
  using DrPTZ::Begin;
  using DrPTZ::End;
  using DrPTZ::Receive;
  using DrPTZ::ReceiveForHalfDuplex;
  using DrPTZ::Send;
  int Nesting() const { return m_nBegin; }
  void SetMoveZoom(bool on) { m_bMoveZoom = on; }
  // Returned by reference so that a test can plant a remembered rate before the first transfer.
  int& LastBaud() { return m_nLastBaud; }
  std::vector<std::string> calls;
};

TEST(PtzBase, BeginAndEndNestAndHoldThePortLock) {
  RecordedLine line;
  Probe probe;
  // An unmatched End must leave the count at 0; a count of -1 would make the next Begin look like
  // no Begin at all.
  probe.End();  // without Begin: nothing
  EXPECT_EQ(probe.Nesting(), 0);
  probe.Begin();
  probe.Begin();
  // Takes the count from 2 to 1, which must not release the port.
  probe.End();
  EXPECT_EQ(probe.Nesting(), 1);
  // Still held: another thread cannot take the port.
  auto other = std::async(std::launch::async, [&] {
    Probe second;
    // Blocks until the outer End of the first probe. It has to run on another thread, since the
    // first probe's own thread has just shown that it can call Begin twice.
    second.Begin();
    second.End();
    return true;
  });
  // These 50 ms are real time, unlike the sleeps of the driver, which the recorder only counts.
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Emptied so that the first event afterwards is the pause made by the outer End.
  line.ClearLog();
  probe.End();  // sleeps 10 ms, then unlocks
  // Waits until the second probe has been through its own Begin and End. Its events may be in the
  // log too, which is why only the first one is checked.
  EXPECT_TRUE(other.get());
  const auto frames = line.Events();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].kind, ptz::testing::CommRecorder::Event::pause);
  EXPECT_EQ(frames[0].value, 10u);
  // No port: only counts.
  Probe none;
  none.Info().port = -1;
  none.Begin();
  EXPECT_EQ(none.Nesting(), 1);
  none.End();
  // Without a port a transfer fails, although Begin and End still count.
  EXPECT_FALSE(none.Send(const_cast<char*>("x"), 1));
}

TEST(PtzBase, SendReceiveAndCancel) {
  RecordedLine line;
  Probe probe;
  char data[] = "abc";
  EXPECT_TRUE(probe.Send(data, 0));  // nothing to send
  EXPECT_TRUE(line.Writes().empty());
  EXPECT_EQ(line.Port().Settings().transmitMode, 1);
  EXPECT_TRUE(probe.Send(data, 3));
  EXPECT_EQ(line.Writes(), std::vector<std::string>{"abc"});
  // Cancelling makes real transfers fail, while an empty one still reports success.
  probe.Cancel(true);
  EXPECT_FALSE(probe.Send(data, 3));
  EXPECT_TRUE(probe.Send(data, 0));
  probe.Cancel(false);

  // Receive: all n bytes or false, with what came in the buffer.
  char buf[8] = {};
  line.Feed("COM1", "xyz");
  // The failed call still uses up the three bytes, because the recorder drops what it hands out;
  // the next Receive therefore starts at the newly fed input.
  EXPECT_FALSE(probe.Receive(buf, 5));
  EXPECT_EQ(std::string(buf, 3), "xyz");
  line.Feed("COM1", "12345");
  EXPECT_TRUE(probe.Receive(buf, 5));
  unsigned char ubuf[4];
  EXPECT_FALSE(probe.ReceiveForHalfDuplex(ubuf, 2));  // nothing queued
}

TEST(PtzBase, BaudChangeIsReportedOnceBeforeTheNextTransfer) {
  RecordedLine line;
  Probe probe;
  char data[] = "a";
  probe.Send(data, 1);
  EXPECT_TRUE(probe.calls.empty());  // the first send never reports
  DrCommSettings s = line.Port().Settings();
  s.baud = 7;
  line.Port().ApplySettings(s);
  // Two sends follow the change but only the first of them reports it, since the new rate is then
  // the remembered one.
  probe.Send(data, 1);
  probe.Send(data, 1);
  EXPECT_EQ(probe.calls, std::vector<std::string>{"OnBaudRateChanged"});
  // A class that starts with a remembered rate reports at its first send.
  Probe elmo(30);
  // Has to be set before the first Send: the plain probe above, which has no planted rate, stays
  // silent at that point.
  elmo.LastBaud() = 9600;
  elmo.Send(data, 1);
  EXPECT_EQ(elmo.calls, std::vector<std::string>{"OnBaudRateChanged"});
}

TEST(PtzBase, SpeedPulseAndMoveWithZoomForms) {
  RecordedLine line;
  Probe probe;
  probe.SetSpeed(7);
  // A speed of -1 keeps the current one, so the call is logged at 7.
  probe.SpeedyZoomIn(-1, true);
  // The 12 holds for this one move; the speed is back at 7 afterwards.
  probe.SpeedyMoveToNE(12, false);
  EXPECT_EQ(probe.Speed(), 7);
  probe.MoveToSZoom(true, true, 3);  // no combined move: the plain move
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"ZoomIn(1)@7", "ZoomStop", "MoveToNE(0)@12", "MoveToS(1)@7", "Stop"}));

  // With the combined move the plain form only ends the pulse.
  probe.calls.clear();
  probe.SetMoveZoom(true);
  // Of these two calls only the pulsed one leaves a trace, the single Stop; without a pulse the
  // plain form does nothing.
  probe.MoveToNZoom(true, true, 2);
  probe.MoveToNZoom(false, true, 2);
  EXPECT_EQ(probe.calls, std::vector<std::string>{"Stop"});

  // The ELMO family moves down at speed 10 and does not repeat itself.
  Probe elmo(30);
  // With 0x29 as the last command the move is taken as a repeat and dropped. After 0x25 it runs,
  // at 10 in place of the 5 asked for.
  elmo.SetLastCmd(0x29);
  elmo.SpeedyMoveToS(5, false);
  EXPECT_TRUE(elmo.calls.empty());
  elmo.SetLastCmd(0x25);
  elmo.SpeedyMoveToS(5, false);
  EXPECT_EQ(elmo.calls, std::vector<std::string>{"MoveToS(0)@10"});
  probe.calls.clear();
  // The same last command on protocol 3 holds nothing back, and the speed stays the 5 that was
  // given.
  probe.SetLastCmd(0x29);
  probe.SpeedyMoveToS(5, false);
  EXPECT_EQ(probe.calls, std::vector<std::string>{"MoveToS(0)@5"});
}

TEST(PtzBase, ExecuteCommand) {
  RecordedLine line;
  Probe probe;
  // The rows run in order on one probe, so state carries over. The 9 passed with 0x25 lasts for
  // that move alone, whereas 0x1e stores 12 without logging an operation, and that is the speed
  // checked after the loop.
  struct Case {
    int cmd, p1, p2, p3, p4;
    std::vector<std::string> calls;
  } cases[] = {
      {0x5a, 7, 0, -1, -1, {"SetPreset(7)"}},
      {0x5b, 3, -1, -1, -1, {}},  // not a base code
      {0xa9, 4, 1, 0, 2, {"SpeedyMoveToNEZoom(4,1,0,2)"}},
      {0x47, 3, -1, -1, -1, {"StartAutoPan()"}},
      {0x0b, 0, -1, -1, -1, {"MoveToN(0)@7"}},
      {0x25, 9, -1, -1, -1, {"MoveToN(1)@9", "Stop"}},  // -1 is a pulse
      {0x25, 9, -1, -1, -1, {"MoveToN(1)@9", "Stop"}},  // not protocol 0: runs again
      {0x1e, 12, -1, -1, -1, {}},
      {0x71, 0, -1, -1, -1, {}},  // no sensors
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.cmd);
    probe.calls.clear();
    probe.ExecuteCommand(c.cmd, c.p1, c.p2, c.p3, c.p4);
    EXPECT_EQ(probe.calls, c.calls);
    // The code is remembered even when it led to no call, as with 0x5b and 0x71.
    EXPECT_EQ(probe.LastCmd(), c.cmd);
  }
  EXPECT_EQ(probe.Speed(), 12);
  probe.ExecuteCommand(0x8d, 5);
  EXPECT_EQ(probe.ID(), 5);
  probe.ExecuteCommand(0x81, 2);
  EXPECT_TRUE(probe.IsCtrlOn());
  // The struct form must end in the same dispatch: code 0x5c with first parameter 4 becomes
  // GotoPreset(4).
  PTZ_COMMAND command{0x5c, 4, 0};
  probe.calls.clear();
  probe.ExecuteCommand(command);
  EXPECT_EQ(probe.calls, std::vector<std::string>{"GotoPreset(4)"});

  // Protocol 0 drops a speed command equal to the last one.
  Probe maker(0);
  maker.ExecuteCommand(0x25, 9);
  maker.ExecuteCommand(0x25, 9);
  EXPECT_EQ(maker.calls, (std::vector<std::string>{"MoveToN(1)@9", "Stop"}));
}

TEST(PtzBase, CopyCarriesTheState) {
  RecordedLine line;
  Probe probe;
  probe.SetSpeed(11);
  probe.SetLastCmd(0x40);
  // A byte deep inside the record shows that the copy takes over the whole record and not just the
  // fields used elsewhere.
  probe.Info().rest[100] = 0x5A;
  Probe copy(probe);
  EXPECT_EQ(copy.Speed(), 11);
  EXPECT_EQ(copy.LastCmd(), 0x40);
  EXPECT_EQ(copy.Info().rest[100], 0x5A);
  EXPECT_EQ(copy.ID(), 1);
}

TEST(PtzFactory, IdsAndConstructorValues) {
  // Covers a negative number, a gap among the ids and numbers past the range; the caller gets null
  // and must check for it.
  for (int id : {-1, 73, 89, 1000})
    EXPECT_EQ(DrPTZ::NewPTZ(id), nullptr) << id;  // no class
  struct Case {
    int id;
    const char* cls;
    int speed;
  } cases[] = {{0, "DrPTZ_ORNO1", 7},
               {3, "DrPTZ_PelcoD", 15},
               {13, "DrPTZ_PelcoSpectra", 7},
               {75, "DrPTZ_Sony_EVI_D70", 7},
               {83, "DrPTZ_PelcoD_Panasonic_OEM", 15},
               {84, "DrPTZ_PelcoSpectra_Panasonic_OEM", 7}};
  for (const auto& c : cases) {
    DrPTZ* p = DrPTZ::NewPTZ(c.id);
    ASSERT_NE(p, nullptr) << c.id;
    // The text of typeid names depends on the compiler, so the class name is searched for inside
    // it instead of being compared as a whole.
    EXPECT_NE(std::string(typeid(*p).name()).find(c.cls), std::string::npos) << typeid(*p).name();
    EXPECT_EQ(p->Speed(), c.speed);
    EXPECT_EQ(p->LastCmd(), 0x13);
    EXPECT_TRUE(p->IsOK());
    EXPECT_EQ(p->NumPreset(), 16);
    // NewPTZ hands the object over to its caller, who has to delete it.
    delete p;
  }
}

}  // namespace

}  // namespace base_test
