// The Samsung zoom module: A0 frames at least 500 ms apart and no pause of
// their own. A 9-byte frame holds RTS for 14 ms and the port for 10 ms
// more; the wait that spaces a row's first frame from the row before comes
// before it and is not shown.
#include "driver_table.h"

namespace samsung_zoom_test {

namespace {

class PtzSamsungZoom : public ptz_test::DriverTable {};

const std::string kZoomStop = "A0 01 01 01 00 00 20 20 BC +24";

TEST_F(PtzSamsungZoom, Frames) {
  Make(16);
  Table({
      {"N: menu key 2, no pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"A0 01 01 03 03 FF FF FF FA +24"}},
      {"E: key 6", [](DrPTZ& p) { p.MoveToE(false); }, {"A0 01 01 03 07 FF FF FF F6 +24"}},
      {"S: key 8", [](DrPTZ& p) { p.MoveToS(false); }, {"A0 01 01 03 09 FF FF FF F4 +24"}},
      {"W: key 4", [](DrPTZ& p) { p.MoveToW(false); }, {"A0 01 01 03 05 FF FF FF F8 +24"}},
      {"no diagonals, no stop",
       [](DrPTZ& p) {
         p.MoveToNE(true);
         p.MoveToSE(false);
         p.MoveToSW(false);
         p.MoveToNW(false);
         p.Stop();
       },
       {}},
      {"zoom in", [](DrPTZ& p) { p.ZoomIn(false); }, {"A0 01 01 01 20 00 20 20 9C +24"}},
      // The stop waits out the rest of the 500 ms after the 40 ms pulse.
      {"zoom in pulse", [](DrPTZ& p) { p.ZoomIn(true); }, {"A0 01 01 01 20 00 20 20 9C +500", kZoomStop}},
      {"zoom out", [](DrPTZ& p) { p.ZoomOut(false); }, {"A0 01 01 01 40 00 20 20 7C +24"}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kZoomStop}},
      {"zoom at 0", [](DrPTZ& p) { p.SpeedyZoomIn(0, false); }, {"A0 01 01 01 20 00 04 04 D4 +24"}},
      {"zoom at 15", [](DrPTZ& p) { p.SpeedyZoomIn(15, false); }, {"A0 01 01 01 20 00 40 40 5C +24"}},
      {"zoom at 63: 256 is 00", [](DrPTZ& p) { p.SpeedyZoomIn(63, false); }, {"A0 01 01 01 20 00 00 00 DC +24"}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"A0 01 01 01 01 00 20 20 BB +24"}},
      {"focus near pulse", [](DrPTZ& p) { p.FocusNear(true); }, {"A0 01 01 01 02 00 20 20 BA +500", kZoomStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kZoomStop}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"A0 01 01 01 08 00 20 20 B4 +24"}},
      {"iris close", [](DrPTZ& p) { p.IrisClose(false); }, {"A0 01 01 01 10 00 20 20 AC +24"}},
      {"iris stop", [](DrPTZ& p) { p.IrisStop(); }, {kZoomStop}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"A0 01 01 03 19 01 FF FF E2 +24"}},
      {"set preset 2", [](DrPTZ& p) { p.SetPreset(2); }, {"A0 01 01 03 50 03 FF FF A9 +24"}},
      {"delete preset 2", [](DrPTZ& p) { p.DelPreset(2); }, {"A0 01 01 03 51 03 FF FF A8 +24"}},
      {"menu enter", [](DrPTZ& p) { p.MenuEnter(); }, {"A0 01 01 03 18 FF FF FF E5 +24"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"A0 01 01 03 17 01 FF FF E4 +24"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {"A0 01 01 03 17 00 FF FF E5 +24"}},
      {"key 12: none", [](DrPTZ& p) { p.OnNumberKey(12); }, {}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"A0 01 01 03 1A 01 FF FF E1 +24"}},
      {"auto-pan off", [](DrPTZ& p) { p.StopAutoPan(); }, {"A0 01 01 03 1A 00 FF FF E2 +24"}},
      {"scan", [](DrPTZ& p) { p.StartScan(); }, {"A0 01 01 03 13 01 FF FF E8 +24"}},
      {"scan off", [](DrPTZ& p) { p.StopScan(); }, {"A0 01 01 03 13 00 FF FF E9 +24"}},
      {"pattern 0 is 01", [](DrPTZ& p) { p.StartPattern(0); }, {"A0 01 01 03 1B 01 01 FF DE +24"}},
      {"pattern 3 off", [](DrPTZ& p) { p.StopPattern(3); }, {"A0 01 01 03 1B 04 00 FF DC +24"}},
      {"pump", [](DrPTZ& p) { p.TurnOffPump(); }, {"A0 01 01 03 0D FF FF FF F0 +24"}},
      {"wiper", [](DrPTZ& p) { p.TurnOnWiper(); }, {"A0 01 01 03 0E FF FF FF EF +24"}},
      {"light", [](DrPTZ& p) { p.TurnOffLight(); }, {"A0 01 01 03 0F FF FF FF EE +24"}},
      {"aux", [](DrPTZ& p) { p.TurnOnAux(); }, {"A0 01 01 03 10 FF FF FF ED +24"}},
      {"reset", [](DrPTZ& p) { bool running = true; p.Reset(&running); }, {"A0 01 01 03 1E FF FF FF DF +24"}},
  });
}

// A frame waits what is left of 500 ms since the last frame went out.
TEST_F(PtzSamsungZoom, Spacing) {
  struct {
    DWORD idle;  // after the first frame's 24 ms
    std::vector<DWORD> pauses;
  } const cases[] = {
      {0, {476, 14, 10}},  // straight after: the whole rest
      {76, {76, 400, 14, 10}},
      {475, {475, 1, 14, 10}},
      {476, {476, 14, 10}},  // 500 ms since: no wait
      {2000, {2000, 14, 10}},
  };
  Make(16);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idle);
    camera->ZoomStop();
    line.ClearLog();
    if (c.idle) line.Sleep(c.idle);
    camera->ZoomStop();
    EXPECT_EQ(Pauses(), c.pauses);
    // The next case starts well clear of this frame.
    line.Sleep(1000);
  }
}

TEST_F(PtzSamsungZoom, FirstFrameNotDelayed) {
  Make(16);
  line.ClearLog();
  camera->ZoomIn(false);
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{14, 10}));
}

TEST_F(PtzSamsungZoom, Factory) {
  ptz_test::CheckFactory({{16, "DrPTZ_SamsungZoom", 7, 0,
                           "AutoPan Speed Pump Wiper Light Aux Scan Pattern Menu MenuEnter PresetDelete"}});
  std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(16));
  EXPECT_TRUE(p->NeedMenuCommandWhenMenuOn());
}

}  // namespace

}  // namespace samsung_zoom_test
