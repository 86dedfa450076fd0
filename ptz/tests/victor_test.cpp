// The JVC TK-S576: a select frame (3 bytes: 8 ms RTS hold at 9600 baud,
// then the port's 10 ms: +18) before every command frame (4 bytes: +19,
// or 3: +18).
#include "driver_table.h"
#include "drivers/victor_tk_s576.h"

namespace victor_test {

namespace {

using ptz_test::Frames;
// Checks that protocol 24 sends each command as a pair, first the select frame with the camera's
// address and then the command itself. A diagonal has no frame of its own: it is a pan pair
// followed by a tilt pair. Further tests cover the speed bytes, an address above 255 and a
// subclass that sends its own command through the same helper.
class PtzVictor : public ptz_test::DriverTable {};

const std::string kSelect = "B1 01 01 +18";
// The low digit of the first command byte counts the bytes after it: 82 here for two, 83 when a
// parameter follows.
const Frames kStop = {kSelect, "82 45 0F +18"};

// Works on its own copy of the first list, so kStop can be passed as either argument.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// On a pulsed diagonal only the tilt frame is held the extra 100 ms, and one stop ends both axes.
// A preset's low byte is sent only up to 7F: 127 goes out as 7F, 128 and 200 are dropped and the
// header falls to 82, and 256 has low byte 00, so it is sent again.
TEST_F(PtzVictor, Frames) {
  Make(24);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kSelect, "83 45 03 1B +19"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {kSelect, "83 45 04 1B +19"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {kSelect, "83 45 00 17 +19"}},
      {"W pulse", [](DrPTZ& p) { p.MoveToW(true); }, Then({kSelect, "83 45 01 17 +119"}, kStop)},
      {"NE pulse", [](DrPTZ& p) { p.MoveToNE(true); },
       Then({kSelect, "83 45 00 17 +19", kSelect, "83 45 03 1B +119"}, kStop)},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kSelect, "83 45 00 17 +19", kSelect, "83 45 04 1B +19"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kSelect, "83 45 01 17 +19", kSelect, "83 45 04 1B +19"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kSelect, "83 45 01 17 +19", kSelect, "83 45 03 1B +19"}},
      {"stops", [](DrPTZ& p) { p.Stop(); p.ZoomStop(); p.FocusStop(); p.IrisStop(); },
       Then(Then(kStop, kStop), Then(kStop, kStop))},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {kSelect, "83 45 0C 02 +19"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, Then({kSelect, "83 45 0D 02 +119"}, kStop)},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {kSelect, "83 45 09 02 +19"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {kSelect, "83 45 0A 02 +19"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {kSelect, "82 45 06 +18"}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, Then({kSelect, "82 45 07 +118"}, kStop)},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {kSelect, "83 42 00 00 +19"}},
      {"set preset 127", [](DrPTZ& p) { p.SetPreset(127); }, {kSelect, "83 45 28 7F +19"}},
      {"set preset 128: left out", [](DrPTZ& p) { p.SetPreset(128); }, {kSelect, "82 45 28 +18"}},
      {"goto preset 200: left out", [](DrPTZ& p) { p.GotoPreset(200); }, {kSelect, "82 42 00 +18"}},
      {"goto preset 256: 00", [](DrPTZ& p) { p.GotoPreset(256); }, {kSelect, "83 42 00 00 +19"}},
  });
}

// Pan is 10 hex plus the speed. Tilt is 14 hex plus the speed, held at 1F: speed 11 just reaches
// it and 12 stays there. Zoom knows only three values, with 3 still giving 01 and 4 giving 02.
TEST_F(PtzVictor, SpeedBytes) {
  struct {
    int speed;
    Frames frames;  // E, N, zoom in
  } const cases[] = {
      {0, {"83 45 00 10 +19", "83 45 03 14 +19", "83 45 0C 01 +19"}},
      {3, {"83 45 00 13 +19", "83 45 03 17 +19", "83 45 0C 01 +19"}},
      {4, {"83 45 00 14 +19", "83 45 03 18 +19", "83 45 0C 02 +19"}},
      {11, {"83 45 00 1B +19", "83 45 03 1F +19", "83 45 0C 03 +19"}},
      {12, {"83 45 00 1C +19", "83 45 03 1F +19", "83 45 0C 03 +19"}},
      {15, {"83 45 00 1F +19", "83 45 03 1F +19", "83 45 0C 03 +19"}},
  };
  Make(24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    camera->SetSpeed(c.speed);
    line.ClearLog();
    camera->MoveToE(false);
    camera->MoveToN(false);
    camera->ZoomIn(false);
    const Frames sent = line.Frames();
    // Three calls give three pairs. The check comes before the indexing below, which would
    // otherwise read past a short list.
    ASSERT_EQ(sent.size(), 6u);
    // The odd positions are the command frames; the select frames between them do not depend on
    // speed.
    EXPECT_EQ((Frames{sent[1], sent[3], sent[5]}), c.frames);
  }
}

// 300 is 12C hex and only 2C is sent. The 01 before it is not the high byte: address 1 has it too.
TEST_F(PtzVictor, AddressLowByte) {
  Make(24, 300);
  line.ClearLog();
  camera->Stop();
  EXPECT_EQ(line.Frames(), (Frames{"B1 01 2C +18", "82 45 0F +18"}));
}

// A driver built on this class reuses its frames.
TEST_F(PtzVictor, Reusable) {
  struct Derived : DrPTZ_VictorTK_S576 {
    void MenuOn() override { SendSelectAndCommand(0x45, 0x30, 0x01); }
  } d;
  // This object does not come from Make, so it needs its record before it sends. The record's
  // address 2 appears in the select frame.
  PTZ_INFO128 info = ptz_test::Record(24, 0, 2);
  d.SetInfo(info);
  line.ClearLog();
  d.MenuOn();
  EXPECT_EQ(line.Frames(), (Frames{"B1 01 02 +18", "83 45 30 01 +19"}));
}

TEST_F(PtzVictor, Factory) { ptz_test::CheckFactory({{24, "DrPTZ_VictorTK_S576", 7, 0, "Speed"}}); }

}  // namespace

}  // namespace victor_test
