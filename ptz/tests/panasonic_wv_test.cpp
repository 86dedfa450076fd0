// Panasonic WV cameras: code texts in packets STX "AD" address ";GC7:" code
// ETX (18 bytes for a 7-character code and a two-digit address: +33 with
// the port release), some preceded by STX "AD" address ";RON:7" ETX (12
// bytes: +27).
#include "fixed_repeat.h"

namespace panasonic_wv_test {

namespace {

using ptz_test::CallRow;
using ptz_test::Frames;

// Tests three related cameras, protocols 17, 88 and 82, by the command codes in their packets.
// Codes reduces each recorded write to its code and pause, Check runs call rows against that, and
// WithRon turns a list of codes into the form in which 88 and 82 send it. One shared table covers
// what the three have in common; separate tables hold the codes in which they differ. The menu
// tests rely on row order, because menu mode persists in the camera between calls.
class PtzPanasonicWv : public ptz_test::DriverTable {
 protected:
  // The code of each command packet ("RON" for a RON packet) with the
  // pause that followed it.
  Frames Codes() {
    const Frames frames = line.Frames();
    const std::vector<std::string> writes = line.Writes();
    Frames out;
    for (size_t i = 0; i < writes.size(); ++i) {
      const std::string& w = writes[i];
      const std::string pause = frames[i].substr(frames[i].rfind(' '));
      // In a packet to address 01 this mark starts at offset 5, so the code begins at 10 and ends
      // before the final ETX. The length of the code is therefore the size minus 11.
      const size_t gc7 = w.find(";GC7:");
      // The address is fixed as 01, so packets to another address come out as "unexpected"; the
      // test with address 123 compares whole packets instead. The literal is split after the
      // escape because A and D are hex digits and would be taken into it.
      if (w == std::string("\x02" "AD01;RON:7\x03"))
        out.push_back("RON" + pause);
      else if (w.size() > 11 && w.compare(0, 5, "\x02" "AD01") == 0 && gc7 == 5 && w.back() == '\x03')
        out.push_back(w.substr(10, w.size() - 11) + pause);
      else
        out.push_back("unexpected " + w);
    }
    return out;
  }
  // The camera is kept from row to row, so a row that enters menu mode changes what later rows
  // send.
  void Check(const std::vector<CallRow>& rows) {
    for (const auto& r : rows) {
      SCOPED_TRACE(r.what);
      line.ClearLog();
      r.call(*camera);
      EXPECT_EQ(Codes(), r.frames);
    }
  }
  // Each code after its RON packet.
  static Frames WithRon(const Frames& codes) {
    // An empty list stays empty: a call that sends no command must not send a RON packet either.
    Frames out;
    for (const auto& c : codes) {
      out.push_back("RON +27");
      out.push_back(c);
    }
    return out;
  }
};

// What all three send alike, without RON packets.
const std::vector<CallRow> kShared = {
    {"N at 7", [](DrPTZ& p) { p.MoveToN(false); }, {"9028A77 +33"}},
    {"N pulse: 10 ms", [](DrPTZ& p) { p.MoveToN(true); }, {"9028A77 +43", "9028100 +33"}},
    {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"9028B77 +33"}},
    {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"9028C77 +33"}},
    {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"9028D77 +33"}},
    {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"9028E77 +33"}},
    {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"9028F77 +33"}},
    {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"9028877 +33"}},
    {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"9028977 +33"}},
    {"N at 15", [](DrPTZ& p) { p.SpeedyMoveToN(15, false); }, {"9028AFF +33"}},
    {"N at 16: longer text", [](DrPTZ& p) { p.SpeedyMoveToN(16, false); }, {"9028A1010 +35"}},
    {"N and zoom: the plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 2); }, {"9028A77 +33"}},
    {"stop", [](DrPTZ& p) { p.Stop(); }, {"9028100 +33"}},
    {"set preset 1", [](DrPTZ& p) { p.SetPreset(1); }, {"9030065 +33"}},
    {"goto preset 1", [](DrPTZ& p) { p.GotoPreset(1); }, {"9030001 +33"}},
    {"goto preset 256", [](DrPTZ& p) { p.GotoPreset(256); }, {"90300100 +34"}},
    {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"9030040 +33"}},
    {"stop auto-pan", [](DrPTZ& p) { p.StopAutoPan(); }, {"9030041 +33"}},
    {"menu enter", [](DrPTZ& p) { p.MenuEnter(); }, {"002194A +33"}},
    {"menu arrows do nothing", [](DrPTZ& p) { p.MenuUp(); p.MenuDown(); p.MenuLeft(); p.MenuRight(); }, {}},
};

TEST_F(PtzPanasonicWv, SharedCodes) {
  for (int protocol : {17, 88, 82}) {
    SCOPED_TRACE(protocol);
    Make(protocol);
    // A copy, since the loop below rewrites the expected frames for two of the protocols. No
    // shared row turns the menu on, which would change the codes of the moves after it.
    std::vector<CallRow> rows = kShared;
    // Protocol 17 sends the bare codes; the other two put a RON packet before every code, also
    // before the stop that ends a pulse.
    if (protocol != 17)
      for (auto& r : rows) r.frames = WithRon(r.frames);
    Check(rows);
  }
}

TEST_F(PtzPanasonicWv, PacketBytes) {
  Make(17);
  camera->MoveToN(false);
  EXPECT_EQ(line.Writes(), std::vector<std::string>{"\x02" "AD01;GC7:9028A77\x03"});
  // A three-digit address is sent in full and makes both packets one byte longer.
  Make(88, 123);
  line.ClearLog();
  camera->ZoomStop();
  EXPECT_EQ(line.Writes(), (std::vector<std::string>{"\x02" "AD123;RON:7\x03", "\x02" "AD123;GC7:9028000\x03"}));
  // 19 bytes take 24 ms with the 5 ms of extra hold, and the port release makes 34.
  EXPECT_EQ(line.Frames()[1].substr(line.Frames()[1].rfind(' ')), " +34");
}

TEST_F(PtzPanasonicWv, WvLensAndTour) {
  Make(17);
  // Zoom, focus and iris each have their own stop code here. A pulse adds 10 ms to the first code,
  // 33 + 10 = 43, and its stop follows in a separate packet. The tour number has no influence on
  // the code.
  Check({
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"9023000 +43", "9028000 +33"}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"9027000 +33"}},
      {"focus far pulse", [](DrPTZ& p) { p.FocusFar(true); }, {"9034007 +43", "9034008 +33"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"9034003 +33"}},
      {"iris open pulse", [](DrPTZ& p) { p.IrisOpen(true); }, {"90300A8 +43", "90300A7 +33"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"90300A9 +33"}},
      {"tour 0 and 7 alike", [](DrPTZ& p) { p.StartTour(0); p.StartTour(7); }, {"90300C7 +33", "90300C7 +33"}},
      {"stop tour", [](DrPTZ& p) { p.StopTour(1); }, {"9030046 +33"}},
      {"no pattern", [](DrPTZ& p) { p.StartPattern(1); p.MoveToOrigin(); }, {}},
  });
}

TEST_F(PtzPanasonicWv, Cw970AndOemCodes) {
  Make(88);
  // Zoom and focus use the codes of protocol 17, while iris and tour have others. Escape outside
  // menu mode sends nothing at all, not even the RON packet.
  Check({
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, WithRon({"9023000 +33"})},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, WithRon({"9034008 +33"})},
      {"iris open pulse", [](DrPTZ& p) { p.IrisOpen(true); }, WithRon({"0021002 +43", "0021004 +33"})},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, WithRon({"0021003 +33"})},
      {"tour", [](DrPTZ& p) { p.StartTour(3); p.StopTour(3); }, WithRon({"2021437 +33", "2021431 +33"})},
      {"esc without menu: nothing", [](DrPTZ& p) { p.MenuEsc(); }, {}},
  });
  Make(82);
  // Zoom and focus share one stop code on this protocol. Its pattern codes, 2021437 and 2021431,
  // are the ones protocol 88 uses for its tour, so the codes cannot be exchanged between the
  // classes by function.
  Check({
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, WithRon({"2021228 +43", "2021224 +33"})},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, WithRon({"202122C +33"})},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, WithRon({"202122A +33"})},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, WithRon({"202122E +43", "2021224 +33"})},
      {"zoom and focus stop alike", [](DrPTZ& p) { p.ZoomStop(); p.FocusStop(); },
       WithRon({"2021224 +33", "2021224 +33"})},
      {"iris", [](DrPTZ& p) { p.IrisOpen(false); p.IrisClose(false); p.IrisStop(); },
       WithRon({"0021002 +33", "0021003 +33", "0021004 +33"})},
      {"tour", [](DrPTZ& p) { p.StartTour(1); p.StopTour(1); }, WithRon({"2021490 +33", "2021491 +33"})},
      {"pattern", [](DrPTZ& p) { p.StartPattern(1); p.StopPattern(1); }, WithRon({"2021437 +33", "2021431 +33"})},
      {"menu keys",
       [](DrPTZ& p) { p.SpecialMenuEnter(); p.MenuReturn(); p.CameraAllReset(); },
       WithRon({"002194C +33", "002194B +33", "002194D +33"})},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, WithRon({"2021410 +33"})},
      {"aux", [](DrPTZ& p) { p.TurnOnAux(); p.TurnOffAux(); p.TurnOnAux2(); p.TurnOffAux2(); },
       WithRon({"2021160 +33", "2021161 +33", "2021162 +33", "2021163 +33"})},
  });
}

// Menu mode: the straight moves are arrows, the diagonals nothing, the
// stop the menu stop; the iris keys differ by class.
TEST_F(PtzPanasonicWv, MenuScripts) {
  Make(17);
  // These rows form one sequence: the first turns menu mode on and the last turns it off. A move
  // to E after iris close or escape proves that the mode is still on, because it sends the arrow
  // 0021943 and not the move 9028C77.
  Check({
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"0021940 +33"}},
      {"NE pulse: nothing, no wait", [](DrPTZ& p) { p.MoveToNE(true); }, {}},
      {"N pulse: arrow, menu stop", [](DrPTZ& p) { p.MoveToN(true); }, {"0021942 +43", "002194F +33"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"0021943 +33"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"0021944 +33"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"0021945 +33"}},
      {"iris open: enter", [](DrPTZ& p) { p.IrisOpen(false); }, {"002194A +33"}},
      {"iris close: menu off key, menu stays", [](DrPTZ& p) { p.IrisClose(false); p.MoveToE(false); },
       {"0021941 +33", "0021943 +33"}},
      {"esc: menu stays", [](DrPTZ& p) { p.MenuEsc(); p.MoveToE(false); }, {"0021941 +33", "0021943 +33"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); p.MoveToN(false); }, {"0021941 +33", "9028A77 +33"}},
  });
  // The last row above left menu mode, so it is entered again, and the log is cleared to leave
  // only the diagonal move.
  camera->MenuOn();
  line.ClearLog();
  camera->MoveToSW(true);
  // Check compares written packets only and would miss a bare wait; the event log must be empty as
  // well.
  EXPECT_TRUE(line.Events().empty()) << "a menu-mode diagonal neither sends nor waits";

  Make(88);
  // Unlike protocol 17, iris close and escape do end menu mode here: the next move to N sends
  // 9028A77 again. The iris keys ignore the pulse argument, so there is neither the extra 10 ms
  // nor a stop code.
  Check({
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, WithRon({"0021940 +33"})},
      {"iris open pulse: enter only", [](DrPTZ& p) { p.IrisOpen(true); }, WithRon({"002194A +33"})},
      {"iris close pulse: menu off only", [](DrPTZ& p) { p.IrisClose(true); }, WithRon({"0021941 +33"})},
      {"menu has gone", [](DrPTZ& p) { p.MoveToN(false); }, WithRon({"9028A77 +33"})},
      {"esc with menu: off", [](DrPTZ& p) { p.MenuOn(); p.MenuEsc(); p.MoveToN(false); },
       WithRon({"0021940 +33", "0021941 +33", "9028A77 +33"})},
  });

  Make(82);
  // The iris keeps its normal code in menu mode on this protocol. Escape sends the menu off code
  // but the mode remains, as the arrow sent for W shows.
  Check({
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, WithRon({"0021940 +33"})},
      {"stop", [](DrPTZ& p) { p.Stop(); }, WithRon({"002194F +33"})},
      {"iris as ever", [](DrPTZ& p) { p.IrisOpen(false); }, WithRon({"0021002 +33"})},
      {"esc: menu stays", [](DrPTZ& p) { p.MenuEsc(); p.MoveToW(false); }, WithRon({"0021941 +33", "0021945 +33"})},
  });
}

TEST_F(PtzPanasonicWv, Factory) {
  ptz_test::CheckFactory({{17, "DrPTZ_PanasonicWV", 7, 300, "AutoPan Speed Esc Tour Menu MenuEnter"},
                          {88, "DrPTZ_PanasonicWV_CW970", 7, 600, "AutoPan Speed Tour Menu MenuEnter"}});
  // Protocol 82 goes through the fixed-repeat check, the other two through the plain one; a row
  // moved to the other call would be tested by different rules.
  ptz_test::CheckFactoryFixedRepeat(
      {{82, "DrPTZ_PanasonicWV_Panasonic_OEM", 7, 500, "AutoPan Speed Origin Aux Pattern Tour Menu"}});
}

}  // namespace

}  // namespace panasonic_wv_test
