// ELMO PTC cameras: nibble-coded frames (PTC-200C) and XOR-checked frames
// (the later models), each followed by End's 10 ms and a 100 ms rest.
#include "driver_table.h"
#include "fixed_answers.h"
#include "hex_frame.h"

namespace elmo_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;
using ptz_test::HexFrame;

// Checks four ELMO camera types by calling the driver and comparing what it sends with expected
// frames. A builds the frames of type 30 and B those of types 57, 67 and 72, while WorkedFrames
// holds complete literal frames that keep both builders honest. Join strings together the command
// frames and the restore frames that follow some of them. Each Make starts a new camera, and the
// rows after it share that camera's speed, last command and menu mode, so their order counts.
class PtzElmo : public ptz_test::DriverTable {};

// A PTC-200C command for address 1 with the pause after it: its time on
// the line (5 ms and 1 ms a byte), End's 10 ms, the 100 ms rest and any
// pulse wait.
std::string A(int c, int d1, int d2, int pulse = 0) {
  // Each data byte travels as two bytes, high nibble first, each with 0x80 added; the command byte
  // is not split. A(0x28, 0xFF, 0) gives 80 81 00 28 8F 8F 80 80 0D. The shift binds tighter than
  // the OR, so no brackets are needed there.
  return HexFrame({0x80, 0x81, 0x00, c, 0x80 | d1 >> 4, 0x80 | (d1 & 15), 0x80 | d2 >> 4, 0x80 | (d2 & 15), 0x0D},
             124 + pulse);
}

// A command of the later models for address 1.
std::string B(int c, int d1, int d2, int pulse = 0) {
  // The last byte is the XOR of those before it: B(0x24, 3, 1) ends in 01 ^ 24 ^ 03 ^ 01 = 27. The
  // pause is 5 + 6 + 10 + 100 = 121.
  return HexFrame({0x01, 0x00, c, d1, d2, 0x01 ^ c ^ d1 ^ d2}, 121 + pulse);
}

// Flattens the parts in the order given, because a table row takes a single list of frames. The
// parts are copied, so shared constants such as kRestore200 stay whole.
Frames Join(std::initializer_list<Frames> parts) {
  Frames out;
  for (const Frames& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(PtzElmo, WorkedFrames) {
  // Address 0x12 shows the nibble split in the address too: 81 82. Speed 7 is halved to 3, which
  // gives 80 83.
  Make(30, 0x12);
  Table({{"E at speed 7", [](DrPTZ& p) { p.MoveToE(false); }, {"81 82 00 18 80 80 80 83 0D +124"}}});
  Make(72, 1);
  Table({{"PTC-1000 N at speed 7: not halved", [](DrPTZ& p) { p.MoveToN(false); }, {"01 00 18 02 07 1C +121"}}});
  // A zoom here takes two frames: the first carries the zoom speed, 1 at speed 7, and the second
  // starts the zoom.
  Make(57, 1);
  Table({{"zoom in at speed 7", [](DrPTZ& p) { p.ZoomIn(false); },
          {"01 00 24 03 01 27 +121", "01 00 24 01 00 24 +121"}}});
}

// Follows a stop, a zoom stop and a preset call on type 30. Focus and iris pulses end without it.
const Frames kRestore200 = {A(0x26, 0, 0), A(0x23, 4, 0)};

TEST_F(PtzElmo, Ptc200C) {
  // No speed is set, so the moves carry half the starting speed: 7 / 2 = 3. A move pulse waits 124
  // + 100 = 224, a lens pulse 124 + 200 = 324.
  Make(30);
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {A(0x18, 2, 3)}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {A(0x18, 3, 3)}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {A(0x18, 1, 3)}},
      {"NE: pan first", [](DrPTZ& p) { p.MoveToNE(false); }, {A(0x18, 0, 3), A(0x18, 2, 3)}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {A(0x18, 0, 3), A(0x18, 3, 3)}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {A(0x18, 1, 3), A(0x18, 3, 3)}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {A(0x18, 1, 3), A(0x18, 2, 3)}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, Join({{A(0x13, 0, 0), A(0x14, 0, 0)}, kRestore200})},
      {"E pulse: move pulse 100", [](DrPTZ& p) { p.MoveToE(true); },
       Join({{A(0x18, 0, 3, 100), A(0x13, 0, 0), A(0x14, 0, 0)}, kRestore200})},
      {"zoom in pulse: 200 ms", [](DrPTZ& p) { p.ZoomIn(true); },
       Join({{A(0x24, 1, 0, 200), A(0x24, 4, 0)}, kRestore200})},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {A(0x24, 0, 0)}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {A(0x25, 1, 1)}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {A(0x25, 0, 1, 200), A(0x25, 4, 0)}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {A(0x23, 2, 0)}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {A(0x23, 3, 0, 200), A(0x23, 5, 0)}},
      {"set preset 6", [](DrPTZ& p) { p.SetPreset(6); }, {A(0x1D, 0, 6)}},
      {"goto preset 2", [](DrPTZ& p) { p.GotoPreset(2); }, Join({{A(0x11, 3, 2)}, kRestore200})},
      {"presets 7 and -1: nothing", [](DrPTZ& p) {
         // An empty expected list means that not one of these calls may write; a number out of
         // range is dropped, not wrapped or clamped.
         p.GotoPreset(7);
         p.SetPreset(7);
         p.GotoPreset(-1);
         p.SetPreset(-1);
       }, {}},
      {"camera on, off", [](DrPTZ& p) {
         p.TurnOnCamera();
         p.TurnOffCamera();
       }, {A(0x82, 1, 0), A(0x82, 0, 0)}},
      {"menu keys", [](DrPTZ& p) {
         // Enter carries 0xFF here because 4 is the key that opens and closes the menu.
         p.MenuUp();
         p.MenuDown();
         p.MenuLeft();
         p.MenuRight();
         p.MenuEnter();
       }, {A(0x28, 0, 0), A(0x28, 1, 0), A(0x28, 2, 0), A(0x28, 3, 0), A(0x28, 0xFF, 0)}},
      {"origin and auto pan: nothing", [](DrPTZ& p) {
         // This agrees with Factory, where type 30 lists neither Origin nor AutoPan.
         p.MoveToOrigin();
         p.StartAutoPan();
       }, {}},
  });
  camera->SetSpeed(0);
  Table({{"speed 0", [](DrPTZ& p) { p.MoveToN(false); }, {A(0x18, 2, 0)}}});
  // Halving rounds down, so 15 gives 7.
  camera->SetSpeed(15);
  Table({{"speed 15", [](DrPTZ& p) { p.MoveToN(false); }, {A(0x18, 2, 7)}}});
}

// Down moves given a speed run at speed 10 (data 5) and are not repeated
// after their own command.
TEST_F(PtzElmo, SpeedyDownRule) {
  Make(30);
  // With 0x25 as the last command the down move goes out. It ignores the 3 it was given and sends
  // 10 / 2 = 5, while N uses it: 3 / 2 = 1.
  camera->SetLastCmd(0x25);
  Table({{"speedy S at 3", [](DrPTZ& p) { p.SpeedyMoveToS(3, false); }, {A(0x18, 3, 5)}},
         {"speedy N keeps its speed", [](DrPTZ& p) { p.SpeedyMoveToN(3, false); }, {A(0x18, 2, 1)}}});
  // 0x29 is the code that blocks a repeated S, so the call that was sent above now sends nothing.
  camera->SetLastCmd(0x29);
  Table({{"after its own code", [](DrPTZ& p) { p.SpeedyMoveToS(3, false); }, {}}});
  Make(72);
  // Zero lets the move through. This type doesn't halve, so 10 is sent as it is, and the pan half
  // of the diagonal gets the forced speed as well.
  camera->SetLastCmd(0);
  Table({{"PTC-1000 SE: full speed 10", [](DrPTZ& p) { p.SpeedyMoveToSE(3, false); },
          {B(0x18, 0, 10), B(0x18, 3, 10)}}});
}

// While the menu is open the straight moves are arrow keys and the lens
// waits; a stop confirms.
TEST_F(PtzElmo, MenuMode) {
  Make(30);
  // The same frame opens and closes the menu, so the driver has to remember the mode itself. The
  // pulsed S shows the stop path: the down key waits 100 ms more, then the stop that ends the
  // pulse is sent as enter.
  Table({
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {A(0x28, 4, 0)}},
      {"N is the up key", [](DrPTZ& p) { p.MoveToN(false); }, {A(0x28, 0, 0)}},
      {"E is the right key", [](DrPTZ& p) { p.MoveToE(false); }, {A(0x28, 3, 0)}},
      {"NE: nothing", [](DrPTZ& p) { p.MoveToNE(false); }, {}},
      {"zoom out is enter", [](DrPTZ& p) { p.ZoomOut(false); }, {A(0x28, 0xFF, 0)}},
      {"S pulse: down key, then enter", [](DrPTZ& p) { p.MoveToS(true); }, {A(0x28, 1, 0, 100), A(0x28, 0xFF, 0)}},
      {"lens and presets held back", [](DrPTZ& p) {
         // Eight calls share one empty expectation, so a single frame from any of them fails the
         // row.
         p.ZoomIn(false);
         p.ZoomStop();
         p.FocusFar(false);
         p.FocusStop();
         p.IrisOpen(false);
         p.IrisStop();
         p.SetPreset(1);
         p.GotoPreset(1);
       }, {}},
      {"camera power still sent", [](DrPTZ& p) { p.TurnOnCamera(); }, {A(0x82, 1, 0)}},
      {"menu off: the same key", [](DrPTZ& p) { p.MenuOff(); }, {A(0x28, 4, 0)}},
      {"N moves again", [](DrPTZ& p) { p.MoveToN(false); }, {A(0x18, 2, 3)}},
  });
  Make(67);
  // Type 67 follows the menu key with enter, both on opening and on closing. Its stop in the menu
  // leaves out the 13 and 14 frames.
  Table({
      {"400C menu on: key and enter", [](DrPTZ& p) { p.MenuOn(); }, {B(0x28, 4, 0), B(0x28, 0xFF, 0)}},
      {"400C stop: enter only", [](DrPTZ& p) { p.Stop(); }, {B(0x28, 0xFF, 0)}},
      {"400C origin held back", [](DrPTZ& p) { p.MoveToOrigin(); }, {}},
      {"400C menu off", [](DrPTZ& p) { p.MenuOff(); }, {B(0x28, 4, 0), B(0x28, 0xFF, 0)}},
  });
  Make(72);
  // Here a stop in the menu sends enter and still halts the motors, but without the restore frames
  // that follow it outside the menu.
  Table({
      {"1000 menu on", [](DrPTZ& p) { p.MenuOn(); }, {B(0x28, 4, 0), B(0x28, 0xFF, 0)}},
      {"1000 stop: enter, then the stop frames", [](DrPTZ& p) { p.Stop(); },
       {B(0x28, 0xFF, 0), B(0x13, 0, 0), B(0x14, 0, 0)}},
      {"1000 origin in either mode", [](DrPTZ& p) { p.MoveToOrigin(); }, {B(0x49, 2, 0)}},
      {"1000 NW: nothing", [](DrPTZ& p) { p.MoveToNW(false); }, {}},
  });
}

const Frames kRestore250 = {B(0x26, 0, 0), B(0x23, 4, 0)};
// Differs from kRestore250 in the data of command 26 alone: 3 instead of 0.
const Frames kRestore1000 = {B(0x26, 3, 0), B(0x23, 4, 0)};

TEST_F(PtzElmo, LaterModels) {
  Make(57);
  // Type 57 halves the move speed as type 30 does, but scales the lens: at speed 7 zoom carries 1
  // and focus 7 / 8 = 0.
  Table({
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {B(0x18, 2, 3)}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {B(0x24, 3, 1), B(0x24, 0, 0)}},
      {"focus far: speed / 8", [](DrPTZ& p) { p.FocusFar(false); }, {B(0x25, 1, 0)}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {B(0x25, 0, 0)}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, Join({{B(0x13, 0, 0), B(0x14, 0, 0)}, kRestore250})},
      {"goto preset 7: nothing", [](DrPTZ& p) { p.GotoPreset(7); }, {}},
  });
  // The top speed makes the lens scaling visible: zoom carries 3 and focus 15 / 8 = 1.
  camera->SetSpeed(15);
  Table({{"speed 15 lens", [](DrPTZ& p) {
            p.ZoomIn(false);
            p.FocusNear(false);
          }, {B(0x24, 3, 3), B(0x24, 1, 0), B(0x25, 0, 1)}}});

  Make(67);
  Table({
      {"goto preset 7", [](DrPTZ& p) { p.GotoPreset(7); }, Join({{B(0x11, 3, 7)}, kRestore250})},
      {"set preset 16", [](DrPTZ& p) { p.SetPreset(16); }, {B(0x1D, 0, 16)}},
      {"presets 17 and -1: nothing", [](DrPTZ& p) {
         // Both ends are refused: 16 above is the last number taken, and -1 never reaches the data
         // byte.
         p.SetPreset(17);
         p.GotoPreset(-1);
       }, {}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {B(0x49, 2, 0)}},
  });

  Make(72);
  Table({
      {"SW at speed 7", [](DrPTZ& p) { p.MoveToSW(false); }, {B(0x18, 1, 7), B(0x18, 3, 7)}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, Join({{B(0x13, 0, 0), B(0x14, 0, 0)}, kRestore1000})},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, Join({{B(0x24, 4, 0)}, kRestore1000})},
      {"goto preset 255", [](DrPTZ& p) { p.GotoPreset(255); }, Join({{B(0x11, 3, 255)}, kRestore1000})},
      {"presets 256 and -1: nothing", [](DrPTZ& p) {
         // 255 fills the data byte, so 256 is refused and not cut down to 00.
         p.GotoPreset(256);
         p.SetPreset(-1);
       }, {}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {B(0x25, 6, 0)}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {B(0x25, 5, 0)}},
      {"auto pan", [](DrPTZ& p) {
         // Auto pan shares command 11 with the preset call; the first data byte, 2 or 3, tells
         // them apart.
         p.StartAutoPan();
         p.StopAutoPan();
       }, {B(0x11, 2, 0), B(0x12, 0, 0)}},
      {"zoom in from the 250C", [](DrPTZ& p) { p.ZoomIn(false); }, {B(0x24, 3, 1), B(0x24, 1, 0)}},
      {"iris from the 200C", [](DrPTZ& p) { p.IrisStop(); }, {B(0x23, 5, 0)}},
  });
  // Focus on type 72 carries no speed, so the frame at 0 equals the one at 7.
  camera->SetSpeed(0);
  Table({{"speed 0", [](DrPTZ& p) { p.FocusFar(false); }, {B(0x25, 6, 0)}}});
}

// The 7 is the speed that the tests above rely on when they set none. Origin and AutoPan are
// listed just for the types whose rows send frames for them.
TEST_F(PtzElmo, Factory) {
  ptz_test::CheckFixedFactory({{30, "DrPTZ_ELMO_PTC200C", 7, 6, 0, "Speed Camera Menu"},
                               {57, "DrPTZ_ELMO_PTC250C", 7, 6, 0, "Speed Camera Menu"},
                               {67, "DrPTZ_ELMO_PTC400C", 7, 6, 0, "Speed Origin Camera Menu"},
                               {72, "DrPTZ_ELMO_PTC1000", 7, 6, 0, "AutoPan Speed Origin Camera Menu"}});
}

}  // namespace

}  // namespace elmo_test
