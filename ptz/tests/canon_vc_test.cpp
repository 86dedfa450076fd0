// The Canon VC-C4 and VC-C50i (digit frames: +22; three-digit values: +24).
#include "driver_table.h"

namespace canon_vc_test {

namespace {

using ptz_test::Frames;

// A digit frame: FF 30, device, 00, command, one ASCII digit, EF.
std::string D(int command, int digit, int device = 1, int pause = 22) {
  char out[64];
  // The digit picks a character, so 1 is sent as 31 and 10 as 41; it must lie between 0 and 15.
  // D(0x53, 1) gives "FF 30 31 00 53 31 EF +22".
  std::snprintf(out, sizeof out, "FF 30 %02X 00 %02X %02X EF +%d", 0x30 + device, command,
                "0123456789ABCDEF"[digit], pause);
  return out;
}
// A three-digit frame (speed values and iris levels).
std::string V(int command, const char* digits, int pause = 24) {
  // The device is fixed at 1 here, so tests at another address have to spell these frames out.
  // V(0x51, "112") gives "FF 30 31 00 51 31 31 32 EF +24": two bytes more than a digit frame and 2
  // ms longer.
  std::string out = "FF 30 31 00 ";
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", command);
  out += hex;
  for (const char* c = digits; *c; ++c) {
    std::snprintf(hex, sizeof hex, " %02X", *c);
    out += hex;
  }
  return out + " EF +" + std::to_string(pause);
}

// Joins the frames of a move with those of the stop that follows; both arguments stay as they were
// for the caller.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// These two frames bracket a group of commands.
const std::string kOpen = D(0x90, 0), kClose = D(0x90, 1);
// The 0 is the device, not the pause: the frame is addressed to device 0 and still takes its 22
// ms.
const std::string kP0 = D(0x8F, 1, 0);
// A stop is a whole group: it halts the motion and also sends a focus and an iris frame. It goes
// out in full no matter what was running.
const Frames kStop = {kOpen, D(0x53, 0), D(0xA1, 0), D(0xA5, 2), kClose};

// This model starts one thing at a time. After a move or zoom has begun, further moves and zooms
// send nothing until some stop, be it the general, zoom or focus one, clears the latch.
class PtzCanonC4 : public ptz_test::DriverTable {};

// The rows build on each other through the latch, the speeds already sent and the iris level, so
// moving one changes what others expect. A pulse closes the group first and sleeps afterwards,
// which puts the 100 ms on the closing frame: 22 + 100 = 122. The iris starts at 16 and is sent as
// a 9 and two hex digits, so level 15 is "90F". The wait after the second initialize frame is 1400
// ms on top of its 22.
TEST_F(PtzCanonC4, Frames) {
  Make(23);
  Table({
      {"E: the pan speed first", [](DrPTZ& p) { p.MoveToE(false); },
       {"FF 30 31 00 90 30 EF +22", "FF 30 31 00 50 31 36 36 EF +24", "FF 30 31 00 53 31 EF +22", kClose}},
      {"E again while moving: nothing", [](DrPTZ& p) { p.MoveToE(false); }, {}},
      {"zoom in while moving: nothing", [](DrPTZ& p) { p.ZoomIn(false); }, {}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"W: the camera holds the pan speed", [](DrPTZ& p) { p.MoveToW(false); }, {kOpen, D(0x53, 2), kClose}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"N: tilt speed 274", [](DrPTZ& p) { p.MoveToN(false); }, {kOpen, V(0x51, "112"), D(0x53, 3), kClose}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"S pulse", [](DrPTZ& p) { p.MoveToS(true); }, Then({kOpen, D(0x53, 4), D(0x90, 1, 1, 122)}, kStop)},
      {"NE: no speed values", [](DrPTZ& p) { p.MoveToNE(false); }, {kOpen, D(0x53, 1), D(0x53, 3), kClose}},
      {"SW while moving: nothing", [](DrPTZ& p) { p.MoveToSW(true); }, {}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"SW pulse", [](DrPTZ& p) { p.MoveToSW(true); },
       Then({kOpen, D(0x53, 2), D(0x53, 4), D(0x90, 1, 1, 122)}, kStop)},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kOpen, D(0x53, 2), D(0x53, 3), kClose}},
      {"zoom stop ends the latch", [](DrPTZ& p) { p.ZoomStop(); }, {kOpen, D(0xA2, 0), kClose}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kOpen, D(0x53, 1), D(0x53, 4), kClose}},
      {"focus stop ends the latch", [](DrPTZ& p) { p.FocusStop(); }, {kOpen, D(0xA1, 1), kClose}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {kOpen, D(0xA2, 2), kClose}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kOpen, D(0xA2, 0), kClose}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); },
       {kOpen, D(0xA2, 1), D(0x90, 1, 1, 122), kOpen, D(0xA2, 0), kClose}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {kOpen, D(0xA1, 3), kClose}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kOpen, D(0xA1, 1), kClose}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {kOpen, D(0xA1, 2), kClose}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kStop},
      {"iris open at 16: nothing", [](DrPTZ& p) { p.IrisOpen(true); }, {}},
      {"iris close: level 15", [](DrPTZ& p) { p.IrisClose(true); },
       {kOpen, D(0xA5, 3), "FF 30 31 00 A5 39 30 46 EF +24", kClose}},
      {"iris open: back to 16", [](DrPTZ& p) { p.IrisOpen(false); }, {kOpen, D(0xA5, 3), V(0xA5, "910"), kClose}},
      {"iris stop: nothing", [](DrPTZ& p) { p.IrisStop(); }, {}},
      {"set preset 8: digit 9", [](DrPTZ& p) { p.SetPreset(8); }, {kOpen, D(0x89, 9), kClose}},
      {"set preset 9", [](DrPTZ& p) { p.SetPreset(9); }, {}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {kOpen, D(0x8A, 1), kClose}},
      {"goto preset 9", [](DrPTZ& p) { p.GotoPreset(9); }, {}},
      {"goto preset -1", [](DrPTZ& p) { p.GotoPreset(-1); }, {}},
      {"initialize", [](DrPTZ& p) { p.Initialize(); }, {D(0x8F, 0, 0), D(0x8F, 1, 0, 1422), kClose}},
  });
}

// The camera keeps the speeds last sent: a move sends its axis speed only
// when Speed has changed since.
TEST_F(PtzCanonC4, SpeedMemory) {
  Make(23);
  // Speeds are sent as three hex digits, pan as 50 * speed + 8 and tilt as 38 * speed + 8. Speed
  // 15 thus gives 758 (2F6) and 578 (242), and the default 7 gives 358 (166) and 274 (112).
  camera->SetSpeed(15);
  Table({{"E at 15: 758", [](DrPTZ& p) {
            p.MoveToE(false);
            // Needed in these rows because a move left running would make the next one send
            // nothing.
            p.Stop();
          },
          Then({kOpen, V(0x50, "2F6"), D(0x53, 1), kClose}, kStop)},
         {"speedy E at 15 again: held", [](DrPTZ& p) {
            p.SpeedyMoveToE(15, false);
            p.Stop();
          },
          Then({kOpen, D(0x53, 1), kClose}, kStop)},
         {"speedy E at 0: 8", [](DrPTZ& p) {
            // The camera now holds 8 as its pan speed, although Speed itself returns to 15 after
            // the call. That mismatch is what makes the next plain move send 2F6 again.
            p.SpeedyMoveToE(0, false);
            p.Stop();
          },
          Then({kOpen, V(0x50, "008"), D(0x53, 1), kClose}, kStop)},
         {"E at 15 once more: sent again", [](DrPTZ& p) {
            p.MoveToE(false);
            p.Stop();
          },
          Then({kOpen, V(0x50, "2F6"), D(0x53, 1), kClose}, kStop)},
         {"S at 15: the tilt speed has its own memory", [](DrPTZ& p) { p.MoveToS(false); },
          {kOpen, V(0x51, "242"), D(0x53, 4), kClose}}});
}

TEST_F(PtzCanonC4, IrisLimitsAndStopReset) {
  Make(23);
  for (int i = 0; i < 13; ++i) camera->IrisClose(false);  // 16 down to 3
  Table({{"to 2", [](DrPTZ& p) { p.IrisClose(false); }, {kOpen, D(0xA5, 3), V(0xA5, "902"), kClose}},
         {"not below 2", [](DrPTZ& p) { p.IrisClose(false); }, {}},
         {"stop forgets the level", [](DrPTZ& p) {
            // Had the level stayed at 2, opening would send "903". Back at 16 there is nothing
            // left to open, so only the stop frames appear.
            p.Stop();
            p.IrisOpen(false);
          },
          kStop}});
}

// Above address 9 the camera takes no digit frames, but values and
// device-0 frames still go out.
TEST_F(PtzCanonC4, AddressAboveNine) {
  // The device byte is 30 hex plus the address, here 3C. The opening and closing frames are digit
  // frames too, so they disappear along with the moves, and a plain stop sends nothing.
  Make(23, 12);
  Table({{"E", [](DrPTZ& p) { p.MoveToE(false); }, {"FF 30 3C 00 50 31 36 36 EF +24"}},
         {"stop", [](DrPTZ& p) { p.Stop(); }, {}},
         {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"FF 30 3C 00 A5 39 30 46 EF +24"}},
         {"initialize", [](DrPTZ& p) { p.Initialize(); }, {D(0x8F, 0, 0), D(0x8F, 1, 0, 1422)}}});
}

// This model sends the device-0 frame ahead of its groups and again ahead of each speed or iris
// value. A move leaves its group open, and the closing frame comes with the stop.
class PtzCanonC50i : public ptz_test::DriverTable {};

// Here too the order of the rows matters. The speed memory starts at 7, so the first move sends no
// value, and the move at 5 leaves 198 (0C6) as the tilt speed that initialize repeats at the end.
// A pan pulse lasts 70 ms, giving 22 + 70 = 92, while the zoom pulse keeps 100. The pulse ends
// with two closing frames because the zoom stop closes the group and the zoom itself closes it
// once more.
TEST_F(PtzCanonC50i, Frames) {
  Make(43);
  Table({
      {"E: Speed 7 already held, group left open", [](DrPTZ& p) { p.MoveToE(false); }, {kP0, kOpen, D(0x53, 1)}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, Then({kP0}, kStop)},
      {"E pulse: 70 ms", [](DrPTZ& p) { p.MoveToE(true); },
       Then({kP0, kOpen, D(0x53, 1, 1, 92)}, Then({kP0}, kStop))},
      {"N at 5: tilt speed 198", [](DrPTZ& p) { p.SpeedyMoveToN(5, false); },
       {kP0, kOpen, kP0, V(0x51, "0C6"), D(0x53, 3)}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, Then({kP0}, kStop)},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {kP0, D(0x53, 1), D(0x53, 3)}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, Then({kP0}, kStop)},
      {"zoom in: closes its group", [](DrPTZ& p) { p.ZoomIn(false); }, {kP0, kOpen, D(0xA2, 2), kClose}},
      {"zoom out while moving: only the close", [](DrPTZ& p) { p.ZoomOut(false); }, {kClose}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kP0, kOpen, D(0xA2, 0), kClose}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); },
       {kP0, kOpen, D(0xA2, 1, 1, 122), kP0, kOpen, D(0xA2, 0), kClose, kClose}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {kP0, kOpen, D(0xA1, 3)}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kP0, kOpen, D(0xA1, 1), kClose}},
      {"iris open to 17", [](DrPTZ& p) { p.IrisOpen(false); },
       {kP0, kOpen, D(0xA5, 3), kP0, V(0xA5, "911"), kClose}},
      {"not above 17", [](DrPTZ& p) { p.IrisOpen(false); }, {}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kP0, kClose}},
      {"set preset 8", [](DrPTZ& p) { p.SetPreset(8); }, {kP0, kOpen, D(0x89, 9), kClose}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {kP0, kOpen, D(0xA0, 1), kClose}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {kP0, kOpen, D(0xA0, 0), kClose}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {kP0, kOpen, D(0x76, 1), kClose}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {kP0, kOpen, D(0x76, 0), kClose}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {kP0, kOpen, "FF 30 31 00 57 EF +3021", kClose}},
      {"initialize: the held speeds (tilt from the move at 5)", [](DrPTZ& p) { p.Initialize(); },
       {D(0x8F, 0, 0), D(0x8F, 1, 0, 1422), kP0, V(0x50, "166"), kP0, V(0x51, "0C6"), kClose}},
  });
}

// The recall first raises both axes to the values of speed 15, sends the preset and waits 5000 ms
// beyond the frame's own 22. Then it sends the values of the current speed 5: 258 (102) for pan
// and 198 (0C6) for tilt. Presets outside 0 to 8 send nothing, so the speeds are not touched
// either.
TEST_F(PtzCanonC50i, PresetRecallAtFullSpeed) {
  Make(43);
  camera->SetSpeed(5);
  Table({{"goto preset 0 at 5", [](DrPTZ& p) { p.GotoPreset(0); },
          {kP0, V(0x50, "2F6"), kP0, V(0x51, "242"), kP0, kOpen, D(0x8A, 1, 1, 5022), kP0, V(0x50, "102"), kP0,
           V(0x51, "0C6"), kClose}},
         {"goto preset 9", [](DrPTZ& p) { p.GotoPreset(9); }, {}},
         {"goto preset -1", [](DrPTZ& p) { p.GotoPreset(-1); }, {}},
         // The recall leaves the speed memory alone: still 7, so 5 is sent.
         {"E at 5", [](DrPTZ& p) { p.MoveToE(false); }, {kP0, kOpen, kP0, V(0x50, "102"), D(0x53, 1)}}});
}

TEST(PtzCanonFactory, Capabilities) {
  vistrel::test::TempHome home;
  for (int id : {23, 43}) {
    SCOPED_TRACE(id);
    std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(id));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Speed(), 7);
    EXPECT_EQ(p->NumPreset(), 9);
    EXPECT_EQ(ptz_test::TrueCapabilities(*p), id == 23 ? "Speed Init" : "Speed Origin Camera Light Init");
    // The starting repeat time is 200 on one model and already 0 on the other; setRepeatTime
    // without an argument brings both to 0.
    EXPECT_EQ(p->CommandRepeatTime(), id == 23 ? 200u : 0u);
    p->setRepeatTime();
    EXPECT_EQ(p->CommandRepeatTime(), 0u);
  }
  std::unique_ptr<DrPTZ> c4(DrPTZ::NewPTZ(23)), c50i(DrPTZ::NewPTZ(43));
  // Compilers using the Itanium name scheme put a name's length before it: 16 characters for the
  // first class, 18 for the second. Searching with the number therefore pins the exact class name.
  EXPECT_NE(std::string(typeid(*c4).name()).find("16DrPTZ_CanonVC_C4"), std::string::npos);
  EXPECT_NE(std::string(typeid(*c50i).name()).find("18DrPTZ_CanonVC_C50i"), std::string::npos);
}

}  // namespace

}  // namespace canon_vc_test
