// The Checkpoint Systems E/RS (ASCII lines; pause 15 ms + one per byte).
#include "driver_table.h"

namespace checkpoint_ers_test {

namespace {

using ptz_test::Frames;

// A line as hex with its pause: 15 + its length + what follows it.
std::string L(const std::string& text, int after = 0) {
  // For "1VP=BF" this gives 31 56 50 3D 42 46 0D and a pause of 15 + 6 + 1 = 22; with a settle
  // time of 100 the frame ends in " +122".
  std::string out;
  char hex[4];
  for (char c : text + "\r") {
    // The buffer holds exactly a space, two digits and the terminating zero. The cast keeps a
    // negative char from printing as more than two digits.
    std::snprintf(hex, sizeof hex, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
    out += hex;
  }
  return out + " +" + std::to_string(15 + static_cast<int>(text.size()) + 1 + after);
}

// Seven lines of value 0, 10 ms apart.
Frames Seven(const std::string& text) { return Frames(7, L(text, 10)); }

// Takes the first list by value, so the caller's frames stay unchanged while the rest is appended.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

class PtzCheckpoint : public ptz_test::DriverTable {};

TEST_F(PtzCheckpoint, Frames) {
  // One camera serves the whole table and the order of rows matters: a stop repeats the word of
  // the last line sent, so it is VP after E, VB after SW and CM after the camera is switched off.
  // Before any line there is no word to repeat and nothing is sent.
  Make(78);
  Table({
      {"stop before any line: nothing", [](DrPTZ& p) { p.Stop(); }, {}},
      {"zoom stop before any line", [](DrPTZ& p) { p.ZoomStop(); }, {}},
      {"E, settle 100 ms", [](DrPTZ& p) { p.MoveToE(false); }, {L("1VP=BF", 100)}},
      {"stop repeats the word", [](DrPTZ& p) { p.Stop(); }, Seven("1VP=0")},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {L("1VP=3F", 100)}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {L("1VT=BF", 100)}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {L("1VT=3F", 100)}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {L("1VB=BFBF", 100)}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {L("1VB=3FBF", 100)}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {L("1VB=BF3F", 100)}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {L("1VB=3F3F", 100)}},
      {"stop after SW", [](DrPTZ& p) { p.Stop(); }, Seven("1VB=0")},
      {"N pulse: no settle", [](DrPTZ& p) { p.MoveToN(true); }, Then({L("1VT=BF", 100)}, Seven("1VT=0"))},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, Then({L("1ZM=81", 100)}, Seven("1ZM=0"))},
      {"zoom out, settle 70 ms", [](DrPTZ& p) { p.ZoomOut(false); }, {L("1ZM=1", 70)}},
      {"focus far, settle 30 ms", [](DrPTZ& p) { p.FocusFar(false); }, {L("1FS=1", 30)}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, Then({L("1FS=2", 100)}, Seven("1FS=0"))},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, Seven("1FS=0")},
      {"iris: nothing", [](DrPTZ& p) {
         // Both calls share one row, so a frame from either of them would fail it.
         p.IrisOpen(false);
         p.IrisStop();
       }, {}},
      {"initialize", [](DrPTZ& p) { p.Initialize(); }, {L("1FS=3")}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {L("1SP3")}},
      {"goto preset 9", [](DrPTZ& p) { p.GotoPreset(9); }, {L("1GP9")}},
      {"set preset 10", [](DrPTZ& p) { p.SetPreset(10); }, {}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"goto preset -1", [](DrPTZ& p) { p.GotoPreset(-1); }, {}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {L("1CM=1")}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {L("1CM=0")}},
      {"stop after camera off", [](DrPTZ& p) { p.Stop(); }, Seven("1CM=0")},
  });
}

// The addresses 0 and 99 still send and are written without leading zeros, while -1 and 100 send
// nothing. For the speeds 0, 7 and 15 the value west is speed * 8 + 7: 7, 3F and 7F.
TEST_F(PtzCheckpoint, SpeedsAndAddresses) {
  struct Case {
    int address;
    int speed;
    Frames west;
  } cases[] = {{1, 16, {L("1VP=FFFFFF87", 100)}}, {1, 0, {L("1VP=7", 100)}},   {99, 15, {L("99VP=7F", 100)}},
               {0, 7, {L("0VP=3F", 100)}},         {100, 7, {}},                 {-1, 7, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.address << " at " << c.speed);
    // A new camera for each case, so that neither the speed nor the last word carries over from
    // the one before.
    Make(78, c.address);
    camera->SetSpeed(c.speed);
    Table({{"W", [](DrPTZ& p) { p.MoveToW(false); }, c.west}});
  }
  // The widest line: the carriage return is still among the first 14 bytes.
  Make(78, 99);
  // "99VB=FFFFFF87" has 13 characters and the carriage return is the 14th, so the pause is 15 + 14
  // + 100 = 129.
  camera->SetSpeed(16);
  Table({{"NE at 16", [](DrPTZ& p) { p.MoveToNE(false); }, {L("99VB=FFFFFF87", 100)}}});
  Make(78, 100);
  // The pulse is used on purpose: it would normally send a move and then seven stop lines, so the
  // empty list covers both.
  Table({{"far address: no line, no stop", [](DrPTZ& p) {
            p.MoveToE(true);
            p.SetPreset(1);
            p.TurnOnCamera();
          },
          {}}});
}

TEST_F(PtzCheckpoint, Factory) {
  ptz_test::CheckFactory({{78, "DrPTZ_Checkpoint_Systems_ERS", 7, 250, "Speed Camera"}});
}

}  // namespace

}  // namespace checkpoint_ers_test
