// The Dennard 2060 dome (STX/ETX messages with stuffing: pause 15 ms + one
// per byte sent).
#include "driver_table.h"

namespace dennard2060_test {

namespace {

using ptz_test::Frames;

// Each Make in these tests gives a driver whose sequence starts again at A, which is why the tests
// below call it several times.
class PtzDennard : public ptz_test::DriverTable {};

// Every row of this table follows the previous one, so the sequence letter
// (byte 1) rolls A, B, C, D, E, A, ...
TEST_F(PtzDennard, Frames) {
  // The byte before the closing 03 is the XOR of the letter, address, command and data, taken
  // before stuffing. For N as B: 42 ^ 01 ^ 04 ^ 00 ^ 3F = 78. The speed bytes are signed: north
  // and west are 3F, south and east its negative, C1. A stuffed byte is sent as 1B and the value
  // with its top bit set, so 02 becomes 1B 82.
  Make(54);
  Table({
      {"stop, A", [](DrPTZ& p) { p.Stop(); }, {"02 41 01 04 00 00 44 03 +23"}},
      {"N, B", [](DrPTZ& p) { p.MoveToN(false); }, {"02 42 01 04 00 3F 78 03 +23"}},
      {"S, C", [](DrPTZ& p) { p.MoveToS(false); }, {"02 43 01 04 00 C1 87 03 +23"}},
      {"E, D", [](DrPTZ& p) { p.MoveToE(false); }, {"02 44 01 04 C1 00 80 03 +23"}},
      {"W, E", [](DrPTZ& p) { p.MoveToW(false); }, {"02 45 01 04 3F 00 7F 03 +23"}},
      {"NE, back to A", [](DrPTZ& p) { p.MoveToNE(false); }, {"02 41 01 04 C1 3F BA 03 +23"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"02 42 01 04 3F 3F 47 03 +23"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"02 43 01 04 C1 C1 46 03 +23"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"02 44 01 04 3F C1 BF 03 +23"}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"02 45 01 05 00 C1 80 03 +23"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"02 41 01 05 00 3F 7A 03 +23"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {"02 42 01 05 00 00 46 03 +23"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"02 43 01 05 3F 00 78 03 +23"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"02 44 01 05 C1 00 81 03 +23"}},
      {"set preset 7", [](DrPTZ& p) { p.SetPreset(7); }, {"02 45 01 09 07 4A 03 +22"}},
      {"goto preset 2: 02 stuffed", [](DrPTZ& p) { p.GotoPreset(2); }, {"02 41 01 01 1B 82 43 03 +23"}},
      {"tour 1", [](DrPTZ& p) { p.StartTour(1); }, {"02 42 01 14 00 57 03 +22"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"02 43 01 3F 01 7C 03 +22"}},
      {"menu enter", [](DrPTZ& p) { p.MenuEnter(); }, {"02 44 01 3F 04 7E 03 +22"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"02 45 01 33 01 76 03 +22"}},
      {"aux off: 02 stuffed", [](DrPTZ& p) { p.TurnOffAux(); }, {"02 41 01 33 1B 82 71 03 +23"}},
      {"wiper on: 03 stuffed", [](DrPTZ& p) { p.TurnOnWiper(); }, {"02 42 01 33 1B 83 73 03 +23"}},
      {"wiper off", [](DrPTZ& p) { p.TurnOffWiper(); }, {"02 43 01 33 04 75 03 +22"}},
      {"pump on", [](DrPTZ& p) { p.TurnOnPump(); }, {"02 44 01 33 05 73 03 +22"}},
      {"pump off", [](DrPTZ& p) { p.TurnOffPump(); }, {"02 45 01 33 06 71 03 +22"}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"02 41 01 33 09 7A 03 +22"}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {"02 42 01 33 0A 7A 03 +22"}},
      {"iris: nothing, no pulse", [](DrPTZ& p) {
         // Calls that send nothing must not use up a letter: light off went out as B, and the iris
         // stop in the next row is C.
         p.IrisOpen(true);
         p.IrisClose(true);
       }, {}},
      {"iris stop: a stop", [](DrPTZ& p) { p.IrisStop(); }, {"02 43 01 04 00 00 46 03 +23"}},
      {"stop tour: a stop", [](DrPTZ& p) { p.StopTour(1); }, {"02 44 01 04 00 00 41 03 +23"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {"02 45 01 05 00 00 41 03 +23"}},
  });
  // An empty frame list cannot show whether the call waited, so the pulse is run again on a clean
  // log and its pauses are read directly.
  line.ClearLog();
  camera->IrisClose(true);
  EXPECT_TRUE(Pauses().empty());  // not even the pulse wait
}

// Short scripts on fresh objects: the letters and the stuffing.
TEST_F(PtzDennard, SequenceAndStuffing) {
  // The pulse row shows that the stop ending a pulse is a message of its own and takes the next
  // letter.
  Make(54);
  Table({{"five stops: A to E", [](DrPTZ& p) {
            for (int i = 0; i < 5; ++i) p.Stop();
          },
          {"02 41 01 04 00 00 44 03 +23", "02 42 01 04 00 00 47 03 +23", "02 43 01 04 00 00 46 03 +23",
           "02 44 01 04 00 00 41 03 +23", "02 45 01 04 00 00 40 03 +23"}},
         {"the sixth: A again", [](DrPTZ& p) { p.Stop(); }, {"02 41 01 04 00 00 44 03 +23"}},
         {"N pulse: B, then the stop as C", [](DrPTZ& p) { p.MoveToN(true); },
          {"02 42 01 04 00 3F 78 03 +123", "02 43 01 04 00 00 46 03 +23"}}});
  // The address has the value of the opening 02, so it is stuffed too. The frame grows to nine
  // bytes, hence 15 + 9 = 24, while the check uses the plain address: 41 ^ 02 ^ 04 = 47.
  Make(54, 2);
  Table({{"address 2 stuffed", [](DrPTZ& p) { p.Stop(); }, {"02 41 1B 82 04 00 00 47 03 +24"}}});
  // Preset 74 is 4A, chosen because the check comes out as the closing byte: 41 ^ 01 ^ 09 ^ 4A =
  // 03.
  Make(54);
  Table({{"check byte 03 stuffed", [](DrPTZ& p) { p.SetPreset(74); }, {"02 41 01 09 4A 1B 83 03 +23"}}});
  Make(54);
  Table({{"ESC itself is not escaped", [](DrPTZ& p) { p.GotoPreset(0x1B); }, {"02 41 01 01 1B 5A 03 +22"}}});
}

TEST_F(PtzDennard, SpeedTable) {
  Make(54);
  struct Case {
    int speed;
    const char* pan;  // west, then east
    const char* east;
  } cases[] = {{0, "0A", "F6"}, {2, "0A", "F6"}, {3, "19", "E7"}, {6, "2D", "D3"}, {8, "3F", "C1"},
               {10, "55", "AB"}, {12, "69", "97"}, {15, "7F", "81"}, {16, "00", "00"}, {-1, "00", "00"}};
  // In each case the two bytes add up to 100 hex or are both zero: speed 3 gives 19 west and E7
  // east. Speeds 16 and -1 lie outside the table and give 00, no movement.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    camera->SetSpeed(c.speed);
    line.ClearLog();
    camera->MoveToW(false);
    camera->MoveToE(false);
    const Frames sent = line.Frames();
    // Stops the test before the indexing below could run past a short list.
    ASSERT_EQ(sent.size(), 2u);
    // Each byte takes three characters in the printed frame, so offset 12 is byte 4, the pan
    // speed. This holds as long as no byte before it is stuffed.
    EXPECT_EQ(sent[0].substr(12, 2), c.pan);
    EXPECT_EQ(sent[1].substr(12, 2), c.east);
  }
}

TEST_F(PtzDennard, Factory) {
  ptz_test::CheckFactory({{54, "DrPTZ_Dennard2060", 8, 0, "Speed Pump Wiper Light Aux Tour Menu"}});
}

}  // namespace

}  // namespace dennard2060_test
