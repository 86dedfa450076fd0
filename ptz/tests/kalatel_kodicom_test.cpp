// The Kalatel KTD-312 (7-character ASCII frames: +22; lens pulses 40 ms)
// and the Kodicom KRE-301/302 (9-byte frames with a 16-bit sum: +24).
#include "driver_table.h"

namespace kalatel_kodicom_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Each table row pairs a driver call with the exact frames it must put on the line, and the rows
// of a table run in order on the camera that Make created. A Kalatel stop names all four
// directions whatever moved before, while a Kodicom stop depends on the commands sent earlier, so
// the order of the Kodicom rows is part of what they test.
class PtzKalatel : public ptz_test::DriverTable {};

// A Kalatel frame for address 1 as hex, with its pause.
std::string K(const char* text, int pause = 22) {
  std::string out;
  // Room for a space, two hex digits and the terminator, which is the longest piece one character
  // yields.
  char hex[4];
  for (const char* c = text; *c; ++c) {
    // The cast keeps a character above 7F from being sign-extended into more than two digits. Only
    // the first byte goes without a leading space, so "05E001~" becomes "30 35 45 30 30 31 7E".
    std::snprintf(hex, sizeof hex, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(*c));
    out += hex;
  }
  // A pulsed call adds its wait to the pause of the last frame before the stop: 22 + 100 = 122 for
  // a move and 22 + 40 = 62 for a lens.
  return out + " +" + std::to_string(pause);
}

// A lower-case letter ends the movement that its capital starts. The driver sends all four in this
// order whichever direction ran, so the list serves the plain stop as well as the end of a pulsed
// move.
const Frames kKalatelStop = {K("20u001~"), K("20d001~"), K("20r001~"), K("20l001~")};

// The first list is taken by value and extended, so the shared stop list passed as the rest stays
// unchanged for the next row.
Frames Then(Frames first, const Frames& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// A frame is a two-digit value, a letter, a three-digit address and '~'. Running moves carry the
// value 20, pulsed moves 10 and lens commands 00, and a diagonal sends its vertical frame first.
// The tens character of a preset is '0' plus the number divided by ten, with no upper limit: 100
// gives '0' + 10, which is ':', and then '0'. The first row spells out its bytes in hex, so it
// does not depend on K.
TEST_F(PtzKalatel, Frames) {
  Make(5);
  Table({
      {"goto preset 5", [](DrPTZ& p) { p.GotoPreset(5); }, {"30 35 45 30 30 31 7E +22"}},
      {"set preset 3", [](DrPTZ& p) { p.SetPreset(3); }, {K("03Q001~")}},
      {"goto preset 100: past '9'", [](DrPTZ& p) { p.GotoPreset(100); }, {K(":0E001~")}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {K("20U001~")}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {K("20D001~")}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {K("20R001~")}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {K("20L001~")}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {K("20U001~"), K("20R001~")}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {K("20D001~"), K("20R001~")}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {K("20D001~"), K("20L001~")}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {K("20U001~"), K("20L001~")}},
      {"N pulse: value 10", [](DrPTZ& p) { p.MoveToN(true); }, Then({K("10U001~", 122)}, kKalatelStop)},
      {"SW pulse", [](DrPTZ& p) { p.MoveToSW(true); },
       Then({K("10D001~"), K("10L001~", 122)}, kKalatelStop)},
      {"stop", [](DrPTZ& p) { p.Stop(); }, kKalatelStop},
      {"zoom in pulse: 40 ms", [](DrPTZ& p) { p.ZoomIn(true); }, {K("00I001~", 62), K("00i001~"), K("00o001~")}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {K("00O001~")}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {K("00i001~"), K("00o001~")}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {K("00F001~")}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {K("00N001~", 62), K("00f001~"), K("00n001~")}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {K("00f001~"), K("00n001~")}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {K("00P001~")}},
      {"iris close pulse", [](DrPTZ& p) { p.IrisClose(true); }, {K("00C001~", 62), K("00p001~"), K("00c001~")}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {K("00p001~"), K("00c001~")}},
  });
}

// The address is padded with zeros to three digits. A longer one keeps its first three, so 1234
// goes out as 123 and the frame stays 7 characters long.
TEST_F(PtzKalatel, AddressDigits) {
  struct Case {
    int address;
    const char* frame;
  } cases[] = {{7, "00I007~"}, {42, "00I042~"}, {999, "00I999~"}, {1234, "00I123~"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Make(5, c.address);
    Table({{"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {K(c.frame)}}});
  }
}

TEST_F(PtzKalatel, Factory) { ptz_test::CheckFactory({{5, "DrPTZ_Kalatel", 7, 0, ""}}); }

// The driver remembers the last movement or lens command and stops it by sending the same command
// byte with parameter 0. The memory outlives the stop, so a row inserted into a table can change
// what a later stop row has to expect.
class PtzKodicom : public ptz_test::DriverTable {};

// The fourth byte is the address, the fifth the command and the seventh its parameter, 14 to run.
// The last two bytes are the sum of the first seven, high byte first: F5 + 20 + 01 + 01 + 14 =
// 012B.
const std::string kUp = "F5 20 00 01 01 00 14 01 2B +24";
const std::string kDown = "F5 20 00 01 02 00 14 01 2C +24";
const std::string kLeft = "F5 20 00 01 03 00 14 01 2D +24";
const std::string kRight = "F5 20 00 01 04 00 14 01 2E +24";
// A stop differs from its start only in the parameter and the sum: 012B less 14 is 0117.
const std::string kUpStop = "F5 20 00 01 01 00 00 01 17 +24";
const std::string kDownStop = "F5 20 00 01 02 00 00 01 18 +24";
const std::string kLeftStop = "F5 20 00 01 03 00 00 01 19 +24";
const std::string kRightStop = "F5 20 00 01 04 00 00 01 1A +24";

// The first row must stay first, because only a camera that has not moved yet answers a stop with
// the up and the left stop together. After N the same call sends the up stop alone. A diagonal
// sends two frames, vertical before horizontal.
TEST_F(PtzKodicom, Frames) {
  Make(77);
  Table({
      {"stop before any move: both axes", [](DrPTZ& p) { p.Stop(); }, {kUpStop, kLeftStop}},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, {kUp}},
      {"stop after N", [](DrPTZ& p) { p.Stop(); }, {kUpStop}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {kDown}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kLeft}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {"F5 20 00 01 04 00 14 01 2E +124", kRightStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {kUp, kRight}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {kDown, kRight}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {kDown, kLeft}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {kUp, kLeft}},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToN(3, false); }, {kUp}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"F5 20 00 01 05 00 14 01 2F +24"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"F5 20 00 01 06 00 14 01 30 +24"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"F5 20 00 01 07 00 14 01 31 +24"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"F5 20 00 01 08 00 14 01 32 +24"}},
      {"iris open: nothing", [](DrPTZ& p) { p.IrisOpen(false); }, {}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {}},
      {"presets: nothing", [](DrPTZ& p) {
         p.SetPreset(1);
         p.GotoPreset(1);
       }, {}},
  });
  // The rows above have filled the log, and without clearing it the two checks below would see
  // their frames and pauses too.
  line.ClearLog();
  camera->IrisClose(true);  // the base body: the iris pulse wait only
  EXPECT_TRUE(line.Frames().empty());
  // A lone 100 means that the port was never taken for a frame, which would have added pauses of
  // its own.
  EXPECT_EQ(Pauses(), std::vector<DWORD>{100});
}

// A stop halts both axes of a diagonal, the lens stops halt their lens,
// and a stop after an output command does not repeat it (its parameter 0
// would switch every output off).
TEST_F(PtzKodicom, StopsReachWhatMoved) {
  Make(77);
  Table({
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {kUp, kRight}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kUpStop, kRightStop}},
      {"stop again", [](DrPTZ& p) { p.Stop(); }, {kUpStop, kRightStop}},
      {"SW pulse", [](DrPTZ& p) { p.MoveToSW(true); }, {kDown, "F5 20 00 01 03 00 14 01 2D +124", kDownStop, kLeftStop}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); },
       {"F5 20 00 01 05 00 14 01 2F +124", "F5 20 00 01 05 00 00 01 1B +24"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"F5 20 00 01 06 00 14 01 30 +24"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {"F5 20 00 01 06 00 00 01 1C +24"}},
      {"stop after a zoom: the zoom", [](DrPTZ& p) { p.Stop(); }, {"F5 20 00 01 06 00 00 01 1C +24"}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); },
       {"F5 20 00 01 08 00 14 01 32 +124", "F5 20 00 01 08 00 00 01 1E +24"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"F5 20 00 01 07 00 14 01 31 +24"}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {"F5 20 00 01 07 00 00 01 1D +24"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {kLeft}},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"F5 20 00 01 09 00 04 01 23 +24"}},
      {"stop after an output: the last move", [](DrPTZ& p) { p.Stop(); }, {kLeftStop}},
  });
}

// Each output has one bit of the parameter: wiper 01, camera 02, light 04 and aux 08. Every
// command sends the state of all four, so the rows build on each other: aux after light sends 04 +
// 08 = 0C, and light off then leaves 08.
TEST_F(PtzKodicom, Outputs) {
  Make(77);
  Table({
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, {"F5 20 00 01 09 00 04 01 23 +24"}},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, {"F5 20 00 01 09 00 0C 01 2B +24"}},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, {"F5 20 00 01 09 00 08 01 27 +24"}},
      {"wiper on", [](DrPTZ& p) { p.TurnOnWiper(); }, {"F5 20 00 01 09 00 09 01 28 +24"}},
      {"camera on", [](DrPTZ& p) { p.TurnOnCamera(); }, {"F5 20 00 01 09 00 0B 01 2A +24"}},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, {"F5 20 00 01 09 00 03 01 22 +24"}},
      {"wiper off", [](DrPTZ& p) { p.TurnOffWiper(); }, {"F5 20 00 01 09 00 02 01 21 +24"}},
      {"camera off", [](DrPTZ& p) { p.TurnOffCamera(); }, {"F5 20 00 01 09 00 00 01 1F +24"}},
  });
  Make(77, 12);
  Table({{"aux on at 12", [](DrPTZ& p) { p.TurnOnAux(); }, {"F5 20 00 12 09 00 08 01 38 +24"}}});
}

// The address byte shows its decimal digits when read as hex, so 10 is sent as 10 and not as 0A.
// The sum counts the byte as sent: for 99 it is F5 + 20 + 99 + 01 + 14 = 01C3.
TEST_F(PtzKodicom, PackedDecimalAddress) {
  struct Case {
    int address;
    const char* frame;
  } cases[] = {{9, "F5 20 00 09 01 00 14 01 33 +24"},
               {10, "F5 20 00 10 01 00 14 01 3A +24"},
               {99, "F5 20 00 99 01 00 14 01 C3 +24"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Make(77, c.address);
    Table({{"N", [](DrPTZ& p) { p.MoveToN(false); }, {c.frame}}});
  }
}

TEST_F(PtzKodicom, Factory) {
  std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(77));
  ASSERT_NE(p, nullptr);
  // The name is the mangled one used by GCC and Clang, where 13 is the length of the class name.
  // Searching with the length rules out a longer name that merely contains this one.
  EXPECT_NE(std::string(typeid(*p).name()).find("13DrPTZ_Kodicom"), std::string::npos);
  EXPECT_EQ(p->Speed(), 7);
  EXPECT_EQ(p->NumPreset(), 16);
  EXPECT_EQ(ptz_test::TrueCapabilities(*p), "Camera Wiper Light Aux");
  p->setRepeatTime();
  EXPECT_EQ(p->CommandRepeatTime(), 100u);
}

}  // namespace

}  // namespace kalatel_kodicom_test
