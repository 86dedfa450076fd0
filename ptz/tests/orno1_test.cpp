// The maker's receiver: reply lines, firmware detection, the receiver check,
// sensor reads and the line-rate recovery of Reset.
#include "drivers/orno1.h"
#include "ptz_support.h"

namespace orno1_test {

namespace {

using ptz_test::RecordedLine;
using Responder = std::function<std::string(const std::string&, const std::string&)>;

std::string CodeOf(const std::string& written) { return written.size() > 9 ? written.substr(7, 2) : ""; }

struct Receiver {
  Receiver() {
    PTZ_INFO128 info = ptz_test::Record(0, 0, 1);
    orno.SetInfo(info);
  }
  RecordedLine line;
  DrPTZ_ORNO1 orno;
  int Count(const std::string& code) {
    int n = 0;
    for (const auto& w : line.Writes()) n += CodeOf(w) == code;
    return n;
  }
};

TEST(PtzMaker, ReplyLines) {
  Receiver r;
  EXPECT_EQ(DrPTZ_ORNO1::TextSum("<01:RX:SI:FE:"), 0x56);
  struct Case {
    const char* reply;
    bool sensor;
  } cases[] = {
      {"<01:RX:SI:FE:56\n", true},
      {"noise<01:RX:SI:FE:56\n", true},                 // bytes before "<" are ignored
      {"<02:RX:SI:FE:57\n<01:RX:SI:FE:56\n", true},     // another receiver's line is skipped
      {"<01:RX:SI:00<01:RX:SI:FE:56\n", true},          // a later "<" starts the line afresh
      {"<01:RX:SI:FE*\n", true},                        // "*": no check value
      {"<01:RX:SI:FF:57\n", false},                     // good reply, inputs all clear
      {"<01:RX:SI:FE:56\r\n", false},                   // CR before LF: no check value
      {"<01:RX:SI:\n", false},                          // 10 characters
      {"<01:RX:SI:FE:55\n", false},                     // wrong check
      {"<01:TX:SI:FE:44\n", false},                     // not a receiver reply
      {"<01:RX:NO:FE:51\n", false},                     // another answer code
      {"", false},                                      // silence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const std::string reply = c.reply;
    r.line.SetResponder([reply](const std::string&, const std::string&) { return reply; });
    r.line.ClearLog();
    EXPECT_EQ(r.orno.ReadSensor(), c.sensor);
    EXPECT_EQ(r.line.Writes(), std::vector<std::string>{"@01:RX:SI:95\r\n"});
  }
  EXPECT_TRUE(r.orno.IsOK());  // a missing reply does not make the link bad
}

TEST(PtzMaker, FirmwareAndReceiverCheck) {
  Receiver r;
  // 1.3 answers nothing: the check sends nothing.
  r.orno.CheckVersion();
  EXPECT_EQ(r.orno.FirmwareMinor(), 3);
  r.line.ClearLog();
  r.orno.CheckRX();
  EXPECT_TRUE(r.line.Writes().empty());
  // 1.4 answers CK but not RS; its "NO" asks for a reset.
  std::string ck = "<01:RX:CK:*\n";
  r.line.SetResponder([&ck](const std::string&, const std::string& w) { return CodeOf(w) == "CK" ? ck : ""; });
  r.orno.CheckVersion();
  EXPECT_EQ(r.orno.FirmwareMajor(), 1);
  EXPECT_EQ(r.orno.FirmwareMinor(), 4);
  ck = "<01:RX:NO:*\n";
  r.orno.CheckRX();
  EXPECT_FALSE(r.orno.IsOK());
  // Later generations report their version.
  r.line.SetResponder([](const std::string&, const std::string& w) {
    return CodeOf(w) == "RS" ? std::string("<01:RX:RS:02:07:*\n") : "<01:RX:" + CodeOf(w) + ":*\n";
  });
  r.orno.CheckVersion();
  EXPECT_EQ(r.orno.FirmwareMajor(), 2);
  EXPECT_EQ(r.orno.FirmwareMinor(), 7);
  EXPECT_TRUE(r.orno.IsOK());  // the good reply restored the status
}

// A receiver that answers only at one line rate, as firmware major.minor.
Responder AnswersAt(RecordedLine& line, DWORD baud, int major, int minor) {
  return [&line, baud, major, minor](const std::string& port, const std::string& w) -> std::string {
    if (line.LastState(port).BaudRate != baud) return "";
    const std::string code = CodeOf(w);
    if (code == "RS") {
      if (major == 1) return "";
      char reply[32];
      std::snprintf(reply, sizeof reply, "<01:RX:RS:%02X:%02X:*\n", major, minor);
      return reply;
    }
    if (code == "CK" && major == 1 && minor == 3) return "";
    return "<01:RX:" + code + ":*\n";
  };
}

TEST(PtzMaker, ResetTellsAnOldReceiverToMoveToThePortRate) {
  Receiver r;
  DrComm& port = r.line.Port();
  ASSERT_TRUE(port.Open());
  DrCommSettings s = port.Settings();
  s.baud = 7;  // the port now runs at 19200; the receiver still at 9600
  port.ApplySettings(s);
  r.line.SetResponder(AnswersAt(r.line, 9600, 1, 4));
  r.line.ClearLog();
  bool running = true;
  r.orno.Reset(&running);
  int br = 0;
  for (const auto& w : r.line.Writes()) br += w.rfind("@01:RX:BR:4:", 0) == 0;
  EXPECT_EQ(br, 2);
  EXPECT_EQ(r.Count("SI"), 1);  // the previous rate answered at once
  EXPECT_EQ(r.line.LastState("COM1").BaudRate, 19200u);
  EXPECT_EQ(port.BaudOverride(), -1);
  EXPECT_EQ(port.Settings().baud, 7);
  EXPECT_TRUE(r.orno.IsOK());
}

TEST(PtzMaker, ResetMovesThePortToANewReceiversRate) {
  Receiver r;
  ASSERT_TRUE(r.line.Port().Open());
  r.line.SetResponder(AnswersAt(r.line, 38400, 2, 0));
  r.line.ClearLog();
  bool running = true;
  r.orno.Reset(&running);
  EXPECT_EQ(r.Count("SI"), 9);  // 1200, 2400, 4800 and 19200 twice each, then 38400
  EXPECT_EQ(r.Count("BR"), 0);
  EXPECT_EQ(r.line.Port().Settings().baud, 8);
  EXPECT_EQ(r.line.LastState("COM1").BaudRate, 38400u);

  // A stopping worker: the probe ends before the next rate.
  Receiver s;
  ASSERT_TRUE(s.line.Port().Open());
  s.line.ClearLog();
  running = false;
  s.orno.Reset(&running);
  EXPECT_EQ(s.Count("SI"), 0);
  EXPECT_EQ(s.line.Port().BaudOverride(), -1);
  EXPECT_EQ(s.line.LastState("COM1").BaudRate, 9600u);
}

class PtzMakerChannel : public ptz_test::Channels {};

TEST_F(PtzMakerChannel, SensorValueIsReadByTheWorker) {
  line.SetResponder([](const std::string&, const std::string& w) -> std::string {
    if (CodeOf(w) == "SI") return "<01:RX:SI:FE:56\n";
    return "<01:RX:" + CodeOf(w) + ":*\n";
  });
  Open(0);
  EXPECT_EQ(RunPTZOperation(1015, 0, 0, 0, 0, 0, nullptr), 8);  // NumSensor
  EXPECT_EQ(RunPTZOperation(1007, 0, 0, 0, 0, 0, nullptr), 0);  // asks for a read
  int value = 0;
  // The worker reads at its next idle turn (within its 3000 ms wait).
  for (int i = 0; i < 900 && !value; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    value = RunPTZOperation(1007, 0, 0, 0, 0, 0, nullptr);
  }
  EXPECT_EQ(value, 1);
  // A speed move repeated through the base dispatch is dropped for this
  // receiver, the channel sends it every time.
  line.ClearLog();
  RunPTZOperation(1071, 0, 5, 0, 0, 0, nullptr);
  RunPTZOperation(1071, 0, 5, 0, 0, 0, nullptr);
  ptz_test::Drain();
  int moves = 0;
  for (const auto& w : line.Writes()) moves += CodeOf(w) == "PT";
  EXPECT_EQ(moves, 2);
}

TEST(PtzSpectra, AddressBelowOneSendsNothing) {
  RecordedLine line;
  for (int address : {0, -3}) {
    DrPTZ* spectra = DrPTZ::NewPTZ(13);
    PTZ_INFO128 info = ptz_test::Record(13, 0, address);
    spectra->SetInfo(info);
    spectra->MoveToN(true);
    spectra->GotoPreset(1);
    spectra->MenuOn();
    delete spectra;
  }
  EXPECT_TRUE(line.Writes().empty());
}

}  // namespace

}  // namespace orno1_test
