// The maker's receiver: replies too short for the fields that are read
// from them, and a line-rate recovery that finds no receiver.
#include "drivers/orno1.h"
#include "ptz_support.h"

namespace maker_receiver_test {

namespace {

using ptz_test::RecordedLine;

std::string CodeOf(const std::string& written) { return written.size() > 9 ? written.substr(7, 2) : ""; }

struct Receiver {
  Receiver() {
    PTZ_INFO128 info = ptz_test::Record(0, 0, 1);
    orno.SetInfo(info);
  }
  void Answer(const std::string& code, const std::string& reply) {
    line.SetResponder([code, reply](const std::string&, const std::string& w) {
      return CodeOf(w) == code ? reply : "<01:RX:" + CodeOf(w) + ":*\n";
    });
  }
  int Count(const std::string& code) {
    int n = 0;
    for (const auto& w : line.Writes()) n += CodeOf(w) == code;
    return n;
  }
  RecordedLine line;
  DrPTZ_ORNO1 orno;
};

// A good reply without the sensor field is no sensor value.
TEST(PtzMakerReplies, SensorFieldMustBeThere) {
  Receiver r;
  struct Case {
    const char* reply;
    bool sensor;
  } cases[] = {
      {"<01:RX:SI:91\n", false},     // no field after the code
      {"<01:RX:SI:*\n", false},      // the end mark is not a field
      {"<01:RX:SI:F*\n", false},     // half a field
      {"<01:RX:SI:FE*\n", true},
      {"<01:RX:SI:FF*\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    r.Answer("SI", c.reply);
    EXPECT_EQ(r.orno.ReadSensor(), c.sensor);
  }
}

// A version reply without both fields leaves the generation that answered
// CK and not RS.
TEST(PtzMakerReplies, VersionFieldsMustBeThere) {
  struct Case {
    const char* reply;
    int major;
    int minor;
  } cases[] = {
      {"<01:RX:RS:*\n", 1, 4},
      {"<01:RX:RS:9A\n", 1, 4},
      {"<01:RX:RS:02:36\n", 1, 4},
      {"<01:RX:RS:02:xx:*\n", 1, 4},
      {"<01:RX:RS:02:07:*\n", 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Receiver r;
    r.Answer("RS", c.reply);
    r.orno.CheckVersion();
    EXPECT_EQ(r.orno.FirmwareMajor(), c.major);
    EXPECT_EQ(r.orno.FirmwareMinor(), c.minor);
  }
}

TEST(PtzMakerRecovery, NoReceiverLeavesTheLinkBad) {
  Receiver r;
  ASSERT_TRUE(r.line.Port().Open());
  r.line.ClearLog();
  bool running = true;
  r.orno.Reset(&running);
  EXPECT_EQ(r.Count("SI"), 14);  // every rate but the port's own, twice
  EXPECT_FALSE(r.orno.IsOK());
  EXPECT_EQ(r.line.Port().BaudOverride(), -1);
  EXPECT_EQ(r.line.LastState("COM1").BaudRate, 9600u);
  // The receiver answers at the port's rate again: its reply clears it.
  r.line.SetResponder([](const std::string&, const std::string& w) { return "<01:RX:" + CodeOf(w) + ":*\n"; });
  r.orno.Stop();
  EXPECT_TRUE(r.orno.IsOK());
}

TEST(PtzMakerRecovery, StoppedRecoveryLeavesTheLinkBad) {
  Receiver r;
  ASSERT_TRUE(r.line.Port().Open());
  bool running = false;
  r.orno.Reset(&running);
  EXPECT_FALSE(r.orno.IsOK());
  // A receiver found at its old rate is still used.
  DrCommSettings s = r.line.Port().Settings();
  s.baud = 7;
  r.line.Port().ApplySettings(s);
  r.line.SetResponder([&r](const std::string& port, const std::string& w) -> std::string {
    if (r.line.LastState(port).BaudRate != 9600) return "";
    return CodeOf(w) == "CK" || CodeOf(w) == "RS" ? "" : "<01:RX:" + CodeOf(w) + ":*\n";
  });
  running = true;
  r.orno.Reset(&running);
  EXPECT_TRUE(r.orno.IsOK());
}

class PtzMakerRecoveryChannel : public ptz_test::Channels {};

// The channel reads no sensor from a receiver it could not recover. This
// one answers only sensor reads at the port's new rate, so the probe of
// every other rate finds nobody.
TEST_F(PtzMakerRecoveryChannel, NoSensorReadWhileTheLinkIsBad) {
  Open(0);
  ptz_test::RecordedLine& l = line;
  l.SetResponder([&l](const std::string& port, const std::string& w) -> std::string {
    if (l.LastState(port).BaudRate == 19200 && CodeOf(w) == "SI") return "<01:RX:SI:FE:56\n";
    return "";
  });
  DrCommSettings s = l.Port().Settings();
  s.baud = 7;
  l.Port().ApplySettings(s);
  // The stop finds the rate changed and gets no reply: a recovery follows.
  RunPTZOperation(1086, 0, 0, 0, 0, 0, nullptr);
  ptz_test::Drain();
  EXPECT_EQ(RunPTZOperation(1007, 0, 0, 0, 0, 0, nullptr), 0);
  int value = 0;
  for (int i = 0; i < 700 && !value; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    value = RunPTZOperation(1007, 0, 0, 0, 0, 0, nullptr);
  }
  EXPECT_EQ(value, 0);
  int probes = 0;
  for (const auto& w : l.Writes()) probes += CodeOf(w) == "SI";
  EXPECT_GE(probes, 14);
}

}  // namespace

}  // namespace maker_receiver_test
