// The worked frames of the Pelco-D, Pelco Spectra, Sony VISCA and maker's
// receiver drivers, driven through RunPTZOperation on the recording line:
// every command's bytes, and after each frame the pause before the next
// (RS-485 hold of the frame time at 9600 baud, 10 ms before the port is
// released, and pulse durations).
#include <cstdio>

#include "ptz_support.h"

namespace frames_test {

namespace {

using ptz_test::Channels;
using Frames = std::vector<std::string>;

struct Row {
  int op, a, b, c;
  Frames frames;
};

class PtzFrames : public Channels {
 public:
  using Channels::Run;
  void Table(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "op " << r.op << " a " << r.a << " b " << r.b << " c " << r.c);
      EXPECT_EQ(Run(r.op, r.a, r.b, r.c), r.frames);
    }
  }
};

// Pelco-D at address 1, default speed 15 (P = 3F, lens speed 3). A 7-byte
// frame holds RTS for 12 ms and the port for 10 ms more: +22.
const std::string kPelcoStop = "FF 01 00 00 00 00 01 +22";

TEST_F(PtzFrames, PelcoD) {
  Open(3);
  Table({
      {1070, 0, 0, 0, {"FF 01 00 08 3F 3F 87 +22"}},
      {1070, 1, 0, 0, {"FF 01 00 08 3F 3F 87 +122", kPelcoStop}},  // pulse: 100 ms, then stop
      {1072, 0, 0, 0, {"FF 01 00 0A 3F 3F 89 +22"}},
      {1074, 0, 0, 0, {"FF 01 00 02 3F 3F 81 +22"}},
      {1076, 0, 0, 0, {"FF 01 00 12 3F 3F 91 +22"}},
      {1078, 0, 0, 0, {"FF 01 00 10 3F 3F 8F +22"}},
      {1080, 0, 0, 0, {"FF 01 00 14 3F 3F 93 +22"}},
      {1082, 0, 0, 0, {"FF 01 00 04 3F 3F 83 +22"}},
      {1084, 0, 0, 0, {"FF 01 00 0C 3F 3F 8B +22"}},
      {1071, 7, 0, 0, {"FF 01 00 08 1F 1F 47 +22"}},  // speed 7 gives 1F
      {1086, 0, 0, 0, {kPelcoStop}},
      {1046, 0, 0, 0, {"FF 01 00 25 00 03 29 +22", "FF 01 00 20 00 00 21 +22"}},
      {1046, 1, 0, 0, {"FF 01 00 25 00 03 29 +22", "FF 01 00 20 00 00 21 +122", kPelcoStop}},
      {1048, 0, 0, 0, {"FF 01 00 25 00 03 29 +22", "FF 01 00 40 00 00 41 +22"}},
      {1050, 0, 0, 0, {kPelcoStop}},
      {1060, 0, 0, 0, {"FF 01 00 27 00 03 2B +22", "FF 01 00 80 00 00 81 +22"}},
      {1062, 0, 0, 0, {"FF 01 00 27 00 03 2B +22", "FF 01 01 00 00 00 02 +22"}},
      {1064, 0, 0, 0, {kPelcoStop}},
      {1065, 1, 0, 0, {"FF 01 02 00 3F 3F 81 +32", kPelcoStop}},  // iris pulse 10 ms
      {1067, 0, 0, 0, {"FF 01 04 00 3F 3F 83 +22"}},
      {1069, 0, 0, 0, {kPelcoStop}},
      {1043, 0, 0, 0, {"FF 01 00 03 00 01 05 +22"}},
      {1043, 255, 0, 0, {"FF 01 00 03 00 00 04 +22"}},
      {1045, 0, 0, 0, {"FF 01 00 07 00 01 09 +22"}},
      {1088, -1, 0, 0, {"FF 01 10 00 3F 3F 8F +22"}},
      {1089, -1, 0, 0, {kPelcoStop}},
      {1117, 2, 0, 0, {"FF 01 00 23 00 02 26 +22"}},
      {1118, 2, 0, 0, {kPelcoStop}},
      {1098, 0, 0, 0, {"FF 01 00 09 00 01 0B +22"}},
      {1103, 0, 0, 0, {"FF 01 00 0B 00 01 0D +22"}},
      {1121, 0, 0, 0, {"FF 01 00 03 00 5F 63 +22", kPelcoStop}},
      {1122, 0, 0, 0, {"FF 01 04 00 3F 3F 83 +32", kPelcoStop}},
      {1128, 0, 0, 0, {"FF 01 04 00 3F 3F 83 +32", kPelcoStop}},
      {1127, 0, 0, 0, {"FF 01 02 00 3F 3F 81 +32", kPelcoStop}},
      {1123, 0, 0, 0, {}},  // menu keys send nothing
      // Move and zoom in one frame: speed 5 (P = 17), zoom in.
      {1136, 5, 0, 3, {"FF 01 00 28 17 17 57 +22"}},
      {1143, 4, 0, -2, {"FF 01 00 4C 13 13 73 +22"}},  // north-west, zoom out
      {1136, 5, 0, 0, {"FF 01 00 08 17 17 37 +22"}},   // zoom 0: the plain move
      {1136, -1, 1, 3, {"FF 01 00 08 3F 3F 87 +122", kPelcoStop}},  // no speed: the plain pulse move
      {1108, 0, 0, 0, {}},
  });
}

TEST_F(PtzFrames, PelcoDPanasonicOem) {
  Open(83);
  Frames menuOff;
  for (int i = 0; i < 5; ++i) {
    menuOff.push_back("FF 01 04 00 3F 3F 83 +32");
    menuOff.push_back(kPelcoStop);
  }
  menuOff.push_back("FF 01 02 00 3F 3F 81 +32");
  menuOff.push_back(kPelcoStop);
  Table({
      {1088, -1, 0, 0, {"FF 01 90 00 3F 3F 0F +22"}},
      {1117, 4, 0, 0, {"FF 01 00 07 00 61 69 +22"}},
      {1118, 4, 0, 0, {"FF 01 00 07 00 60 68 +22"}},
      {1122, 0, 0, 0, menuOff},
      {1127, 0, 0, 0, {"FF 01 02 00 3F 3F 81 +32", kPelcoStop}},
      {1070, 0, 0, 0, {"FF 01 00 08 3F 3F 87 +22"}},
  });
}

// Pelco Spectra at address 1 (sent as 00), speed 7 (S = 1C); 8 bytes hold
// RTS for 13 ms: +23.
const std::string kSpectraStop = "A0 00 00 00 00 00 AF 0F +23";

TEST_F(PtzFrames, PelcoSpectra) {
  Open(13);
  Table({
      {1070, 0, 0, 0, {"A0 00 00 08 1C 1C AF 07 +23"}},
      {1070, 1, 0, 0, {"A0 00 00 08 1C 1C AF 07 +123", kSpectraStop}},
      {1074, 0, 0, 0, {"A0 00 00 02 1C 1C AF 0D +23"}},
      {1078, 0, 0, 0, {"A0 00 00 10 1C 1C AF 1F +23"}},
      {1083, 15, 0, 0, {"A0 00 00 04 3C 3C AF 0B +23"}},  // speed 15 gives 3C
      {1086, 0, 0, 0, {kSpectraStop}},
      {1046, 0, 0, 0, {"A0 00 00 20 00 00 AF 2F +23"}},
      {1048, 0, 0, 0, {"A0 00 00 40 00 00 AF 4F +23"}},
      {1060, 0, 0, 0, {"A0 00 01 00 00 00 AF 0E +23"}},
      {1062, 0, 0, 0, {"A0 00 02 00 00 00 AF 0D +23"}},
      {1065, 0, 0, 0, {"A0 00 04 00 00 00 AF 0B +23"}},
      {1067, 0, 0, 0, {"A0 00 08 00 00 00 AF 07 +23"}},
      {1043, 0, 0, 0, {"A0 00 00 03 00 01 AF 0D +23"}},
      {1045, 0, 0, 0, {"A0 00 00 07 00 01 AF 09 +23"}},
      {1088, -1, 0, 0, {"A0 00 20 00 1C 1C AF 2F +23"}},
      {1089, -1, 0, 0, {kSpectraStop}},
      {1098, 0, 0, 0, {"A0 00 00 09 00 01 AF 07 +23"}},
      {1103, 0, 0, 0, {"A0 00 00 0B 00 01 AF 05 +23"}},
      {1121, 0, 0, 0, {"A0 00 00 03 00 5F AF 53 +23", kSpectraStop}},
      {1122, 0, 0, 0, {"A0 00 08 00 00 00 AF 07 +23", kSpectraStop}},   // no pulse wait
      {1128, 0, 0, 0, {"A0 00 08 00 00 00 AF 07 +123", kSpectraStop}},  // iris pulse 100 ms
      {1127, 0, 0, 0, {"A0 00 04 00 00 00 AF 0B +123", kSpectraStop}},
      // No combined move: the speed form of the plain move, zoom dropped.
      {1137, 6, 1, 3, {"A0 00 00 0A 18 18 AF 05 +123", kSpectraStop}},
      {1117, 1, 0, 0, {}},
  });
}

// Sony VISCA at address 1 (81), speed 7 (pan/tilt 08, lens nibble 3).
TEST_F(PtzFrames, SonyVisca) {
  // Configuring queues the initialisation: address set and interface clear.
  RunPTZOperation(1000, 1, 0, 0, 0, 0, nullptr);
  PTZ_INFO128 info = ptz_test::Record(75, 0, 1);
  RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
  ptz_test::Drain();
  EXPECT_EQ(line.Frames(), (Frames{"88 30 01 FF +19", "88 01 00 01 FF +20"}));
  const std::string stop = "81 01 06 01 08 08 03 03 FF +24";
  Table({
      {1043, 2, 0, 0, {"81 01 04 3F 01 02 FF +22"}},
      {1045, 5, 0, 0, {"81 01 04 3F 02 05 FF +22"}},
      {1045, 6, 0, 0, {}},  // presets 0..5 only
      {1043, -1, 0, 0, {}},
      {1046, 0, 0, 0, {"81 01 04 07 23 FF +21"}},
      {1048, 0, 0, 0, {"81 01 04 07 33 FF +21"}},
      {1050, 0, 0, 0, {"81 01 04 07 00 FF +21"}},
      {1060, 1, 0, 0, {"81 01 04 38 03 FF +21", "81 01 04 08 23 FF +31", "81 01 04 08 00 FF +21"}},
      {1062, 0, 0, 0, {"81 01 04 38 03 FF +21", "81 01 04 08 33 FF +21"}},
      {1064, 0, 0, 0, {"81 01 04 08 00 FF +21"}},
      {1065, 1, 0, 0, {"81 01 04 39 03 FF +21", "81 01 04 0B 02 FF +31"}},  // the iris stop sends nothing
      {1067, 0, 0, 0, {"81 01 04 39 03 FF +21", "81 01 04 0B 03 FF +21"}},
      {1069, 0, 0, 0, {}},
      {1070, 0, 0, 0, {"81 01 06 01 08 08 03 01 FF +24"}},
      {1070, 1, 0, 0, {"81 01 06 01 08 08 03 01 FF +124", stop}},
      {1072, 0, 0, 0, {"81 01 06 01 08 08 02 01 FF +24"}},
      {1074, 0, 0, 0, {"81 01 06 01 08 08 02 03 FF +24"}},
      {1076, 0, 0, 0, {"81 01 06 01 08 08 02 02 FF +24"}},
      {1078, 0, 0, 0, {"81 01 06 01 08 08 03 02 FF +24"}},
      {1080, 0, 0, 0, {"81 01 06 01 08 08 01 02 FF +24"}},
      {1082, 0, 0, 0, {"81 01 06 01 08 08 01 03 FF +24"}},
      {1084, 0, 0, 0, {"81 01 06 01 08 08 01 01 FF +24"}},
      {1071, 15, 0, 0, {"81 01 06 01 10 10 03 01 FF +24"}},
      {1047, 0, 0, 0, {"81 01 04 07 20 FF +21"}},  // speed 0: nibble 0
      {1086, 0, 0, 0, {stop}},
      {1087, 0, 0, 0, {"81 01 06 04 FF +20"}},
      {1094, 0, 0, 0, {"81 01 04 00 02 FF +21"}},
      {1099, 0, 0, 0, {"81 01 04 00 03 FF +21"}},
      {1095, 0, 0, 0, {"81 01 04 39 00 FF +21", "81 01 04 33 02 FF +21"}},
      {1100, 0, 0, 0, {"81 01 04 39 00 FF +21", "81 01 04 33 03 FF +21"}},
      {1121, 0, 0, 0, {}},
  });
}

// The maker's receiver at address 1: ASCII lines with a sum check, each
// answered by the receiver (here a responder that acknowledges every line).
std::string Line(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  char check[8];
  std::snprintf(check, sizeof check, "%02X\r\n", sum & 0xFF);
  return text + check;
}

TEST_F(PtzFrames, MakerReceiver) {
  line.SetResponder([](const std::string&, const std::string& written) {
    const std::string code = written.size() > 9 ? written.substr(7, 2) : "";
    if (code == "RS") return std::string("<01:RX:RS:02:00:*\n");  // firmware 2.0
    return "<01:RX:" + code + ":*\n";
  });
  Open(0);
  EXPECT_EQ(Line("@01:RX:PT:00:"), "@01:RX:PT:00:37\r\n");
  struct TextRow {
    int op, a;
    std::vector<std::string> lines;
  } rows[] = {
      {1086, 0, {"@01:RX:PT:00:"}},
      {1070, 0, {"@01:RX:PT:04:"}},
      {1070, 1, {"@01:RX:PM:00:88:"}},  // a step: the receiver ends it, no stop follows
      {1072, 0, {"@01:RX:PT:05:"}},
      {1080, 1, {"@01:RX:PM:08:08:"}},
      {1071, 9, {"@01:RX:PT:04:"}},  // speed never reaches the wire
      {1046, 1, {"@01:RX:ZM:82:00:00:"}},
      {1046, 0, {"@01:RX:ZF:01:"}},
      {1062, 0, {"@01:RX:ZF:08:"}},
      {1067, 1, {"@01:RX:ZM:00:00:04:"}},
      {1050, 0, {"@01:RX:ZF:00:"}},
      {1045, 3, {"@01:RX:MP:03:"}},
      {1045, 300, {"@01:RX:MP:12C:"}},
      {1043, 3, {}},
      {1087, 0, {"@01:RX:PD:80:80:"}},
      {1088, -1, {"@01:RX:AP:"}},
      {1089, -1, {"@01:RX:ST:"}},
      {1090, 2, {"@01:RX:MQ:02:"}},
      {1091, 0, {"@01:RX:ST:"}},
      {1092, 0, {"@01:RX:MS:"}},
      {1099, 0, {"@01:RX:AO:00:"}},  // camera off from the initial 80
      {1095, 0, {"@01:RX:AO:01:"}},
      {1094, 0, {"@01:RX:AO:81:"}},
      {1101, 0, {"@01:RX:AO:81:"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "op " << r.op << " a " << r.a);
    line.ClearLog();
    RunPTZOperation(r.op, 0, r.a, 0, 0, 0, nullptr);
    ptz_test::Drain();
    std::vector<std::string> expected;
    for (const auto& l : r.lines) expected.push_back(Line(l));
    EXPECT_EQ(line.Writes(), expected);
  }
}

}  // namespace

}  // namespace frames_test
