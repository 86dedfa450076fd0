// The Ikegami PCS-38 (15-byte frames with an XOR check: +30) and the
// Inter-M VRX-2201 (6-byte raw frames: +21).
#include "driver_table.h"
#include "drivers/interm_vrx2201.h"

namespace ikegami_interm_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Checks two drivers frame by frame: the first builds its frames around an address taken in by
// Initialize, the second sends short frames whose motion bytes lie either side of a rest value.
// Tests on the first go through Ready, which makes the camera and then initialises it; the second
// needs no such step. Most checks are table rows of a call and its frames, and speed ranges,
// address changes and a derived driver are driven by hand.
class PtzIkegami : public ptz_test::DriverTable {
 protected:
  // Initialize must follow Make, because it is what puts the address into the frame head. Tests
  // that expect kHead depend on both steps and on address 1.
  void Ready(int address = 1) {
    Make(87, address);
    camera->Initialize();
  }
};

// The third byte is hex 30 plus the address, so 31 stands for address 1. The trailing space is
// needed because the payload is joined on directly.
const std::string kHead = "01 49 31 50 00 30 02 ";
// The last byte is the XOR of everything before it except the leading 01. The head gives 1A, this
// payload cancels to 0, and 1A^03 = 19.
const std::string kStop = kHead + "80 C0 C0 80 80 80 03 19 +30";
// Goes out ahead of each move and zoom, but not ahead of focus or iris. For the check, the payload
// comes to 70, and 1A^70^03 = 69.
const std::string kA01 = kHead + "41 30 31 30 30 30 03 69 +30";
// Goes out ahead of the stop that ends a zoom and ahead of a preset recall. A move ends with kStop
// alone.
const std::string kA02 = kHead + "41 30 32 30 30 30 03 6A +30";

TEST_F(PtzIkegami, InitializeQueriesTheDeviceAndSetsItUp) {
  Make(87);
  // The reply is read and not used.
  line.SetResponder([](const std::string&, const std::string& w) {
    // The payload starts at offset 7, after the seven head bytes, so the test answers just the
    // query frame, whose payload opens with 24 56, "$V". substr throws if a write is shorter than
    // seven bytes, so this responder suits whole frames only.
    return w.substr(7, 2) == "$V" ? std::string("V1.23\r") : std::string();
  });
  line.ClearLog();
  camera->Initialize();
  EXPECT_EQ(line.Frames(), (Frames{kHead + "24 56 30 30 30 30 03 6B +30", kHead + "52 30 30 30 30 30 03 7B +30",
                                   kHead + "80 C0 C0 80 87 87 03 19 +30", kHead + "41 30 30 30 30 30 03 68 +30",
                                   kHead + "53 99 99 30 80 30 03 CA +30"}));
  // The reply may be recorded in several reads, so they are joined before comparing. It has to be
  // taken off the line even though nothing uses it.
  std::string read;
  for (const auto& e : line.Events())
    if (e.kind == ptz::testing::CommRecorder::Event::read) read += e.bytes;
  EXPECT_EQ(read, "V1.23\r");
}

// Direction is a set of bits in payload byte 3, counted from 0: 01 up, 02 down, 04 east, 08 west,
// so SW is 8A. The next two bytes both hold 80 plus the speed, with 0 raised to 1 and 16 sent as
// 80. A preset goes out as its number plus one in two ASCII digits: 4 becomes 30 35. 98 gives 99,
// the last that fits, so 99 and -1 send nothing, and their recall leaves out kA02 as well.
TEST_F(PtzIkegami, Frames) {
  Ready();
  Table({
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kA02, kStop}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kA01, kHead + "80 C0 C0 81 87 87 03 18 +30"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {kA01, kHead + "80 C0 C0 85 87 87 03 1C +30"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {kA01, kHead + "80 C0 C0 84 87 87 03 1D +30"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kA01, kHead + "80 C0 C0 86 87 87 03 1F +30"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {kA01, kHead + "80 C0 C0 82 87 87 03 1B +30"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kA01, kHead + "80 C0 C0 8A 87 87 03 13 +30"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kA01, kHead + "80 C0 C0 88 87 87 03 11 +30"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kA01, kHead + "80 C0 C0 89 87 87 03 10 +30"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {kA01, kHead + "80 C0 C0 81 87 87 03 18 +130", kStop}},
      {"N at 15", [](DrPTZ& p) { p.SpeedyMoveToN(15, false); }, {kA01, kHead + "80 C0 C0 81 8F 8F 03 18 +30"}},
      {"N at 1", [](DrPTZ& p) { p.SpeedyMoveToN(1, false); }, {kA01, kHead + "80 C0 C0 81 81 81 03 18 +30"}},
      {"N at 0: as 1", [](DrPTZ& p) { p.SpeedyMoveToN(0, false); }, {kA01, kHead + "80 C0 C0 81 81 81 03 18 +30"}},
      {"N at 16: 0", [](DrPTZ& p) { p.SpeedyMoveToN(16, false); }, {kA01, kHead + "80 C0 C0 81 80 80 03 18 +30"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {kA01, kHead + "80 C0 D0 80 80 80 03 09 +30"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); },
       {kA01, kHead + "80 C0 E0 80 80 80 03 39 +130", kA02, kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {kHead + "80 C0 C4 80 80 80 03 1D +30"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {kHead + "80 C0 C8 80 80 80 03 11 +130", kStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {kHead + "80 C0 81 80 80 80 03 58 +30"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); },
       {kHead + "80 C0 82 80 80 80 03 5B +130", kHead + "80 C0 80 80 80 80 03 59 +30"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kHead + "80 C0 80 80 80 80 03 59 +30"}},
      {"set preset 4", [](DrPTZ& p) { p.SetPreset(4); }, {kHead + "57 30 35 30 30 30 03 7B +30"}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {kHead + "57 30 31 30 30 30 03 7F +30"}},
      {"set preset 98", [](DrPTZ& p) { p.SetPreset(98); }, {kHead + "57 39 39 30 30 30 03 7E +30"}},
      {"set preset 99", [](DrPTZ& p) { p.SetPreset(99); }, {}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {kA02, kHead + "50 30 31 30 30 30 03 78 +30"}},
      {"goto preset 98", [](DrPTZ& p) { p.GotoPreset(98); }, {kA02, kHead + "50 39 39 30 30 30 03 79 +30"}},
      {"goto preset 99: nothing at all", [](DrPTZ& p) { p.GotoPreset(99); }, {}},
      {"goto preset -1", [](DrPTZ& p) { p.GotoPreset(-1); }, {}},
      {"delete preset 2", [](DrPTZ& p) { p.DelPreset(2); }, {kHead + "44 30 33 30 30 30 03 6E +30"}},
      {"delete preset 99", [](DrPTZ& p) { p.DelPreset(99); }, {}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); },
       {kHead + "41 30 30 30 30 30 03 68 +30", kHead + "48 30 30 30 30 30 03 61 +30"}},
  });
}

// The address reaches the frame only with Initialize.
TEST_F(PtzIkegami, AddressTakenAtInitialize) {
  Ready(9);
  Table({{"address 9", [](DrPTZ& p) { p.Stop(); }, {"01 49 39 50 00 30 02 80 C0 C0 80 80 80 03 11 +30"}}});
  // Changing the ID alone leaves the head as it was. The frames keep 39 until the next Initialize
  // and then carry 3A, hex 30 plus 10.
  camera->SetID(10);
  Table({{"still 9", [](DrPTZ& p) { p.Stop(); }, {"01 49 39 50 00 30 02 80 C0 C0 80 80 80 03 11 +30"}}});
  camera->Initialize();
  Table({{"now 10", [](DrPTZ& p) { p.Stop(); }, {"01 49 3A 50 00 30 02 80 C0 C0 80 80 80 03 12 +30"}}});
}

TEST_F(PtzIkegami, Factory) {
  std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(87));
  // The pointer must be known to be set before typeid looks through it to find the real class.
  ASSERT_NE(p, nullptr);
  // The mangled name puts the length before the class name, and DrPTZ_Ikegami_PCS_38 has 20
  // characters. Searching with that prefix avoids a match inside a longer class name.
  EXPECT_NE(std::string(typeid(*p).name()).find("20DrPTZ_Ikegami_PCS_38"), std::string::npos);
  EXPECT_EQ(p->Speed(), 7);
  EXPECT_EQ(p->NumPreset(), 16);
  EXPECT_EQ(ptz_test::TrueCapabilities(*p), "Speed Origin Init PresetDelete");
  // The repeat time is read only after this call has set it.
  p->setRepeatTime();
  EXPECT_EQ(p->CommandRepeatTime(), 100u);
}

class PtzInterM : public ptz_test::DriverTable {};

// The last four bytes are pan, tilt, focus and zoom, and 80 in each means at rest. No check byte
// follows.
const std::string kInterMStop = "01 02 80 80 80 80 +21";

// Forward values lie above 80 and reverse ones equally far below: C1 and 3F are 80 plus and minus
// 41. East, north, zoom in and focus far are the forward directions. A diagonal fills both the pan
// and tilt bytes, and a pulse adds 100 ms to the 21.
TEST_F(PtzInterM, Frames) {
  Make(41);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {"01 02 80 C1 80 80 +21"}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"01 02 C1 C1 80 80 +21"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"01 02 C1 80 80 80 +21"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"01 02 C1 3F 80 80 +21"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"01 02 80 3F 80 80 +21"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"01 02 3F 3F 80 80 +21"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"01 02 3F 80 80 80 +21"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"01 02 3F C1 80 80 +21"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"01 02 80 C1 80 80 +121", kInterMStop}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"01 02 80 80 80 C1 +21"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"01 02 80 80 80 3F +121", kInterMStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"01 02 80 80 C1 80 +21"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"01 02 80 80 3F 80 +21"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kInterMStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kInterMStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kInterMStop}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"01 60 80 80 03 00 +21"}},
      {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {"01 61 00 00 00 00 +21"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"01 A0 02 01 00 00 +21"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"01 A0 02 00 00 00 +21"}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"01 A0 03 01 00 00 +21"}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {"01 A0 03 00 00 00 +21"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"01 A0 01 01 00 00 +21"}},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, {"01 A0 01 00 00 00 +21"}},
      {"presets: nothing", [](DrPTZ& p) {
         p.SetPreset(1);
         p.GotoPreset(1);
         p.IrisStop();
       }, {}},
  });
  // Checked apart from the table because the wait leaves no frame to compare; Pauses shows it
  // instead.
  line.ClearLog();
  camera->IrisOpen(true);  // the base body: the iris pulse wait only
  EXPECT_TRUE(line.Frames().empty());
  EXPECT_EQ(Pauses(), std::vector<DWORD>{100});
}

// Speeds share a value in pairs, so 7 and 8 both give C1, and 0 falls in with the lowest step. The
// reverse byte is hex 100 less the forward one: 100-8A = 76. Speeds outside the scale, 16 and -1,
// give 00 both ways, not the rest value 80.
TEST_F(PtzInterM, SpeedTable) {
  Make(41);
  struct Case {
    int speed;
    const char* north;  // forward
    const char* south;  // reverse
  } cases[] = {{0, "8A", "76"},  {2, "8A", "76"},  {3, "99", "67"},  {4, "99", "67"},  {5, "AD", "53"},
               {6, "AD", "53"},  {7, "C1", "3F"},  {8, "C1", "3F"},  {9, "D5", "2B"},  {10, "D5", "2B"},
               {11, "E9", "17"}, {12, "E9", "17"}, {13, "FF", "01"}, {15, "FF", "01"}, {16, "00", "00"},
               {-1, "00", "00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    line.ClearLog();
    camera->SetSpeed(c.speed);
    camera->MoveToN(false);
    camera->MoveToS(false);
    EXPECT_EQ(line.Frames(), (Frames{std::string("01 02 80 ") + c.north + " 80 80 +21",
                                     std::string("01 02 80 ") + c.south + " 80 80 +21"}));
  }
}

// A derived driver's speed scale reaches every motion frame.
TEST_F(PtzInterM, DerivedSpeedSlot) {
  // Overrides the forward byte alone. The reverse byte is worked out from it, so the one override
  // must show up in both directions.
  struct Linear : DrPTZ_InterM_VRX2201 {
    int ForwardSpeedByte() override { return 0x80 + Speed(); }
  };
  ptz_test::RecordedLine& l = line;
  Linear camera2;
  PTZ_INFO128 info = ptz_test::Record(41, 0, 300);
  camera2.SetInfo(info);
  // Cleared after SetInfo so that just the two motion frames are compared.
  l.ClearLog();
  camera2.MoveToSW(false);
  camera2.ZoomIn(false);
  // At speed 7 the forward byte is 87 and the reverse is 100-87 = 79. Address 300 is cut to its
  // low byte, 2C.
  EXPECT_EQ(l.Frames(), (Frames{"2C 02 79 79 80 80 +21", "2C 02 80 80 80 87 +21"}));
}

TEST_F(PtzInterM, Factory) {
  // The four capabilities listed are the ones with on and off rows in the Frames table above.
  ptz_test::CheckFactory({{41, "DrPTZ_InterM_VRX2201", 7, 0, "AutoPan Camera Light Aux"}});
}

}  // namespace

}  // namespace ikegami_interm_test
