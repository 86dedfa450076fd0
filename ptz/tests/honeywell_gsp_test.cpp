// The GRU1604A receivers (two one-byte writes per message, the address
// with mark parity and the command with space parity) and the GZEC-7448
// cameras (8-byte frames: +23).
#include "driver_table.h"

namespace honeywell_gsp_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;
using Event = ptz::testing::CommRecorder::Event;

// Checks two drivers: one whose two-byte messages depend on a parity switch between the bytes, and
// one that sends framed key presses. Plain frames do not show parity, so Wire walks the recorded
// events and pairs each written byte with the latest port state before it. The tables check bytes
// and pauses, while the parity and threading tests compare Wire's text. Calls that must do nothing
// are checked against the raw events, because a wait without a write would not show up as a frame.
class PtzHoneywellGRU : public ptz_test::DriverTable {
 protected:
  // Each written byte with the parity the line had for it.
  std::string Wire() {
    std::string out;
    // No parity is known until a state event turns up, so a byte written before the first one is
    // marked "?". Parities other than mark and space get the same sign.
    int parity = -1;
    for (const Event& e : line.Events()) {
      if (e.kind == Event::state) parity = e.dcb.Parity;
      if (e.kind != Event::write) continue;
      char text[16];
      for (unsigned char c : e.bytes) {
        // Each byte becomes three characters with a space between bytes, so a message is seven
        // characters long, such as "01m 03s". MessageHoldsThePort cuts the text by that width.
        std::snprintf(text, sizeof text, "%s%02X%s", out.empty() ? "" : " ", c,
                      parity == MARKPARITY ? "m" : parity == SPACEPARITY ? "s" : "?");
        out += text;
      }
    }
    return out;
  }
};

// A message's address byte waits 10 ms for the parity change before it and
// holds RTS 6 ms; the command byte holds RTS 6 ms and the port 10 ms.
Frames Messages(std::initializer_list<const char*> commands, int address = 1) {
  // Every command gets its own address byte in front: {"02", "00"} gives "01 +16", "02 +26", "01
  // +16", "00 +16".
  Frames out;
  char text[32];
  size_t i = 0;
  for (const char* c : commands) {
    // The address is printed without being cut to a byte, so it must stay within 255 to match a
    // frame. The rows below all use the default 1.
    std::snprintf(text, sizeof text, "%02X +16", address);
    out.push_back(text);
    // A command with another message behind it also waits out the 10 ms parity change of the next
    // address, so 16 becomes 26. The last command has no such wait.
    out.push_back(std::string(c) + (++i == commands.size() ? " +16" : " +26"));
  }
  return out;
}

// A diagonal is two messages, vertical then horizontal, and stop is four, 04 to 07, whatever was
// moving. Zoom and focus share the one stop command 10. The pulse rows are written out in full
// because Messages cannot express their pause: 26 ms between messages plus the 100 ms pulse gives
// +126.
TEST_F(PtzHoneywellGRU, Messages) {
  Make(18);
  Table({
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, Messages({"00"})},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, Messages({"01"})},
      {"N", [](DrPTZ& p) { p.MoveToN(false); }, Messages({"02"})},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, Messages({"03"})},
      {"NE: vertical first", [](DrPTZ& p) { p.MoveToNE(false); }, Messages({"02", "00"})},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, Messages({"02", "01"})},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, Messages({"03", "00"})},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, Messages({"03", "01"})},
      {"speed is not sent", [](DrPTZ& p) { p.SpeedyMoveToN(15, false); }, Messages({"02"})},
      {"stop", [](DrPTZ& p) { p.Stop(); }, Messages({"04", "05", "06", "07"})},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, Messages({"0A"})},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, Messages({"0B"})},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, Messages({"10"})},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, Messages({"10"})},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, Messages({"0D"})},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, Messages({"0C"})},
      {"light on", [](DrPTZ& p) { p.TurnOnLight(); }, Messages({"12"})},
      {"light off", [](DrPTZ& p) { p.TurnOffLight(); }, Messages({"13"})},
      {"aux on", [](DrPTZ& p) { p.TurnOnAux(); }, Messages({"14"})},
      {"aux off", [](DrPTZ& p) { p.TurnOffAux(); }, Messages({"15"})},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"01 +16", "0A +126", "01 +16", "10 +16"}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {"01 +16", "00 +126", "01 +16", "04 +26", "01 +16", "05 +26",
                                                      "01 +16", "06 +26", "01 +16", "07 +16"}},
      {"set preset", [](DrPTZ& p) { p.SetPreset(5); }, {}},
      {"goto preset", [](DrPTZ& p) { p.GotoPreset(5); }, {}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {}},
  });
  // Both calls ask for a pulse, so an empty event list shows that the pulse wait is skipped along
  // with the command.
  line.ClearLog();
  camera->IrisOpen(true);
  camera->IrisClose(true);
  EXPECT_TRUE(line.Events().empty());
}

// Address 300 is hex 12C, and its low byte 2C is what goes out. The diagonal repeats the address,
// so mark and space must alternate across all four bytes.
TEST_F(PtzHoneywellGRU, ParityOfEachByte) {
  Make(18, 300);
  line.ClearLog();
  camera->MoveToSW(false);
  EXPECT_EQ(Wire(), "2Cm 03s 2Cm 01s");
  // The port stays at space parity; the next message sets both anew.
  EXPECT_EQ(line.Port().Settings().parity, 4);
  // Wire knows nothing of the parity left from before the log was cleared. A message that relied
  // on it would show "?" here.
  line.ClearLog();
  camera->TurnOnLight();
  EXPECT_EQ(Wire(), "2Cm 12s");
}

// Another camera on the same port cannot come between address and command.
TEST_F(PtzHoneywellGRU, MessageHoldsThePort) {
  // Two cameras at addresses 1 and 2 send from two threads over one line. If the port were given
  // up between the two bytes, a pair such as "01m 02m" could appear.
  Make(18);
  std::unique_ptr<DrPTZ> other(DrPTZ::NewPTZ(18));
  PTZ_INFO128 info = ptz_test::Record(18, 0, 2);
  other->SetInfo(info);
  line.ClearLog();
  std::thread t([&] {
    for (int i = 0; i < 20; ++i) other->MoveToN(false);
  });
  for (int i = 0; i < 20; ++i) camera->MoveToS(false);
  // The other thread has to finish before the log is read, and before its camera goes away.
  t.join();
  const std::string wire = Wire();
  // Steps by eight characters, one message and the space after it.
  for (size_t at = 0; at + 7 < wire.size(); at += 8) {
    const std::string pair = wire.substr(at, 7);
    EXPECT_TRUE(pair == "01m 03s" || pair == "02m 02s") << pair;
  }
}

class PtzGZEC7448 : public ptz_test::DriverTable {};

// The last byte is the low byte of the sum of bytes 1 to 5, counted from 0: 03+01+01+06+00 = 0B.
// A5 and 5A are left out of it.
const std::string kKeyStop = "A5 03 01 01 06 00 5A 0B +23";

// Moves borrow the lens keys: north and south are zoom in and out, east and west focus far and
// near. Byte 3 is 01 for a key and 02 for a preset. Presets run from 0 to 5: recall sends the
// number plus 1, and storing sends it plus hex 0B, so storing 5 gives 10. Numbers outside that
// range send nothing.
TEST_F(PtzGZEC7448, Frames) {
  Make(34);
  Table({
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"A5 03 01 01 03 00 5A 08 +23"}},
      {"N: zoom in key", [](DrPTZ& p) { p.MoveToN(false); }, {"A5 03 01 01 03 00 5A 08 +23"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"A5 03 01 01 02 00 5A 07 +23"}},
      {"S: zoom out key", [](DrPTZ& p) { p.MoveToS(false); }, {"A5 03 01 01 02 00 5A 07 +23"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"A5 03 01 01 05 00 5A 0A +23"}},
      {"E pulse", [](DrPTZ& p) { p.MoveToE(true); }, {"A5 03 01 01 05 00 5A 0A +123", kKeyStop}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"A5 03 01 01 04 00 5A 09 +23"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"A5 03 01 01 04 00 5A 09 +23"}},
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"A5 03 01 01 03 00 5A 08 +123", kKeyStop}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kKeyStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kKeyStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kKeyStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"A5 03 01 01 01 00 5A 06 +23"}},
      {"menu on: the iris-open key", [](DrPTZ& p) { p.MenuOn(); }, {"A5 03 01 01 01 00 5A 06 +23"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"A5 03 01 02 01 00 5A 07 +23"}},
      {"goto preset 5", [](DrPTZ& p) { p.GotoPreset(5); }, {"A5 03 01 02 06 00 5A 0C +23"}},
      {"goto preset 6", [](DrPTZ& p) { p.GotoPreset(6); }, {}},
      {"set preset 0", [](DrPTZ& p) { p.SetPreset(0); }, {"A5 03 01 02 0B 00 5A 11 +23"}},
      {"set preset 5", [](DrPTZ& p) { p.SetPreset(5); }, {"A5 03 01 02 10 00 5A 16 +23"}},
      {"set preset -1", [](DrPTZ& p) { p.SetPreset(-1); }, {}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {}},
  });
  // No iris-close key and no diagonals: not even the pulse wait.
  line.ClearLog();
  // All five calls ask for a pulse, so a leftover wait would be recorded even without a frame.
  camera->IrisClose(true);
  camera->MoveToNW(true);
  camera->MoveToNE(true);
  camera->MoveToSE(true);
  camera->MoveToSW(true);
  EXPECT_TRUE(line.Events().empty());
}

// The check wraps at a byte: 03+FF+01+06 is hex 109, sent as 09.
TEST_F(PtzGZEC7448, Address255) {
  Make(34, 255);
  Table({{"stop", [](DrPTZ& p) { p.Stop(); }, {"A5 03 FF 01 06 00 5A 09 +23"}}});
}

TEST_F(PtzGZEC7448, Factory) {
  ptz_test::CheckFactory({{34, "DrPTZ_GSP_GZEC7448N", 7, 0, "Menu"}});
}

// The two capabilities named here are the ones whose on and off commands, 12 to 15, the Messages
// test covers.
TEST_F(PtzHoneywellGRU, Factory) {
  ptz_test::CheckFactory({{18, "DrPTZ_Honeywell", 7, 0, "Light Aux"}});
}

}  // namespace

}  // namespace honeywell_gsp_test
