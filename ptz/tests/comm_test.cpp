// The serial port layer on the recording line: port names, the open
// sequence, line settings and their tables, the RS-485 hold of RTS, the baud
// override and the overlapped way of working.
#include "ptz_support.h"

namespace comm_test {

namespace {

using Event = ptz::testing::CommRecorder::Event;
using ptz_test::RecordedLine;

std::vector<Event> Only(const std::vector<Event>& events, Event::Kind kind) {
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

TEST(PtzComm, PortNames) {
  struct Case {
    int index;
    const char* name;
  } cases[] = {{0, "COM1"}, {8, "COM9"}, {9, "\\\\.\\COM10"}, {31, "\\\\.\\COM32"}, {-1, ""}};
  for (const auto& c : cases) {
    char name[32];
    DrComm::PortName(c.index, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.index;
  }
  RecordedLine line;
  EXPECT_TRUE(line.Port(9).Open());
  EXPECT_EQ(line.Events().front().port, "\\\\.\\COM10");
  DrComm negative;
  negative.SetPort(-1);
  EXPECT_FALSE(negative.Open());
  EXPECT_EQ(negative.Write("x", 1), 0u);
  EXPECT_EQ(line.manager.Port(32), nullptr);
  EXPECT_EQ(line.manager.Port(-1), nullptr);
}

TEST(PtzComm, OpenProgramsTheLineAndDropsRts) {
  RecordedLine line;
  DrComm& port = line.Port(0);
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(port.Open());  // already open: nothing again
  const auto events = line.Events();
  ASSERT_EQ(Only(events, Event::open).size(), 1u);
  const auto states = Only(events, Event::state);
  ASSERT_EQ(states.size(), 1u);
  const DCB& dcb = states[0].dcb;
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  const auto rts = Only(events, Event::rts);
  ASSERT_FALSE(rts.empty());
  EXPECT_EQ(rts.back().value, 0u);
  // Every table row reaches the line; bad rows change nothing.
  DrCommSettings s;
  s.baud = 13;
  s.parity = 3;
  s.dataBits = 0;
  s.stopBits = 1;
  port.ApplySettings(s);
  DCB last = line.LastState("COM1");
  EXPECT_EQ(last.BaudRate, 256000u);
  EXPECT_EQ(last.Parity, MARKPARITY);
  EXPECT_EQ(last.ByteSize, 7);
  EXPECT_EQ(last.StopBits, TWOSTOPBITS);
  for (DrCommSettings bad : {DrCommSettings{14}, DrCommSettings{-1}, DrCommSettings{5, 5}, DrCommSettings{5, 0, 2},
                             DrCommSettings{5, 0, 1, 2}}) {
    port.ApplySettings(bad);
    EXPECT_EQ(port.Settings().baud, 13);
  }
  port.SetBaudOverride(14);
  EXPECT_EQ(port.BaudOverride(), -1);
  EXPECT_EQ(line.LastState("COM1").BaudRate, 256000u);
}

TEST(PtzComm, Rs485HoldCountsFromBeforeTheWrite) {
  RecordedLine line;
  DrComm& port = line.Port(0);
  ASSERT_TRUE(port.Open());
  port.SetTransmitMode(1);
  struct Case {
    int baud;
    unsigned bytes;
    DWORD hold;
  } cases[] = {{5, 7, 12}, {3, 7, 34}, {13, 7, 5}, {5, 0, 5}, {0, 1, 38}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "baud row " << c.baud << ", " << c.bytes << " bytes");
    DrCommSettings s = port.Settings();
    s.baud = c.baud;
    port.ApplySettings(s);
    line.ClearLog();
    EXPECT_EQ(port.Write("\x01\x02\x03\x04\x05\x06\x07", c.bytes), c.bytes);
    const auto events = line.Events();
    // RTS up, the bytes, the rest of the frame time, RTS down.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Event::rts);
    EXPECT_EQ(events[0].value, 1u);
    EXPECT_EQ(events[1].kind, Event::write);
    EXPECT_EQ(events[2].kind, Event::pause);
    EXPECT_EQ(events[2].value, c.hold);
    EXPECT_EQ(events[3].kind, Event::rts);
    EXPECT_EQ(events[3].value, 0u);
  }
  // Another transmit mode drops RTS at once.
  port.SetTransmitMode(0);
  line.ClearLog();
  port.Write("ab", 2);
  EXPECT_TRUE(Only(line.Events(), Event::pause).empty());
}

TEST(PtzComm, BaudOverride) {
  RecordedLine line;
  DrComm& port = line.Port(0);
  ASSERT_TRUE(port.Open());
  DrCommSettings s = port.Settings();
  EXPECT_EQ(port.PreviousBaud(), 5);  // the open applied the defaults
  s.baud = 7;
  port.ApplySettings(s);
  EXPECT_EQ(port.PreviousBaud(), 5);
  port.SetBaudOverride(11);
  EXPECT_EQ(line.LastState("COM1").BaudRate, 115200u);
  EXPECT_EQ(port.Settings().baud, 7);
  EXPECT_EQ(port.PreviousBaud(), 5);
  // The frame is timed at the override: 7 bytes at 115200 -> 0 + 5 ms.
  port.SetTransmitMode(1);
  line.ClearLog();
  port.Write("1234567", 7);
  EXPECT_EQ(Only(line.Events(), Event::pause).at(0).value, 5u);
  port.ClearBaudOverride();
  EXPECT_EQ(port.BaudOverride(), -1);
  EXPECT_EQ(port.PreviousBaud(), 7);
  EXPECT_EQ(line.LastState("COM1").BaudRate, 19200u);
}

TEST(PtzComm, TimeoutsAndOverlappedWork) {
  RecordedLine line;
  DrComm& port = line.Port(0);
  port.SetReadTimeout(250);  // closed: takes effect at the open
  ASSERT_TRUE(port.Open());
  auto timeouts = Only(line.Events(), Event::timeouts);
  ASSERT_EQ(timeouts.size(), 1u);
  EXPECT_EQ(timeouts[0].t.ReadTotalTimeoutMultiplier, 250u);
  EXPECT_EQ(timeouts[0].t.WriteTotalTimeoutMultiplier, 250u);
  EXPECT_EQ(timeouts[0].t.ReadIntervalTimeout, 0u);

  // A plain read that runs out of time gives what came.
  line.Feed("COM1", "abc");
  char buf[8] = {};
  EXPECT_EQ(port.Read(buf, 5), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");

  // An overlapped write closes the plain handle and opens it anew; the
  // overlapped time-outs return at once and write 19200/baud ms a byte.
  port.SetBaudOverride(11);
  line.ClearLog();
  EXPECT_EQ(port.WriteOverlapped("xy", 2), 2u);
  EXPECT_TRUE(port.IsOverlapped());
  auto events = line.Events();
  EXPECT_EQ(Only(events, Event::close).size(), 1u);
  EXPECT_EQ(Only(events, Event::open).size(), 1u);
  timeouts = Only(events, Event::timeouts);
  ASSERT_FALSE(timeouts.empty());
  EXPECT_EQ(timeouts.back().t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(timeouts.back().t.WriteTotalTimeoutMultiplier, 2u);  // the configured 9600, not the override
  EXPECT_TRUE(Only(events, Event::rts).empty());
  // Nothing queued: an overlapped read returns 0 at once.
  EXPECT_EQ(port.ReadOverlapped(buf, 4), 0u);
  line.Feed("COM1", "zz");
  EXPECT_EQ(port.ReadOverlapped(buf, 4), 2u);
  // Back and forth many times: each switch closes and reopens once.
  line.ClearLog();
  for (int i = 0; i < 20; ++i) {
    port.Write("p", 1);
    port.WriteOverlapped("o", 1);
  }
  events = line.Events();
  EXPECT_EQ(Only(events, Event::open).size(), 40u);
  EXPECT_EQ(Only(events, Event::close).size(), 40u);
}

TEST(PtzComm, SetPortReopensInTheSameMode) {
  RecordedLine line;
  DrComm port;
  port.SetPort(2);
  ASSERT_TRUE(port.OpenOverlapped());
  line.ClearLog();
  port.SetPort(2);  // the same index: nothing
  EXPECT_TRUE(line.Events().empty());
  port.SetPort(3);
  auto events = line.Events();
  ASSERT_EQ(Only(events, Event::close).size(), 1u);
  EXPECT_EQ(Only(events, Event::close)[0].port, "COM3");
  ASSERT_EQ(Only(events, Event::open).size(), 1u);
  EXPECT_EQ(Only(events, Event::open)[0].port, "COM4");
  EXPECT_TRUE(port.IsOverlapped());
  port.CloseOverlapped();
  EXPECT_FALSE(port.IsOpen());
  // A port that cannot be opened fails silently: 0 bytes.
  line.Refuse("COM5");
  port.SetPort(4);
  EXPECT_EQ(port.Write("x", 1), 0u);
  EXPECT_EQ(port.Read(nullptr, 0), 0u);
}

}  // namespace

}  // namespace comm_test
