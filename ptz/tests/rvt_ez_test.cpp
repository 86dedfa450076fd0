// RVT Ez cameras: 7-byte frames E5 .. check (sum XOR A5). 7 bytes at 9600
// baud hold RTS for 12 ms and the port for 10 ms more: +22.
#include "drivers/rvt_ez.h"
#include "fixed_repeat.h"

namespace rvt_ez_test {

namespace {

using ptz_test::Frames;

// Checks both directions of the traffic with protocols 81 and 86: the frames that calls produce,
// and how the driver acts on a camera's replies. The recorded line logs what is written, and a
// responder set on it plays the camera. The menu tests depend on a flag inside the driver: MenuOn
// sets it, and MenuOff or a reply that no menu shows clears it. The log is cleared before a
// checked call so that setup frames don't count.
class PtzRvtEz : public ptz_test::DriverTable {
 protected:
  // The camera answers the status query with byte 4 = `status`.
  void MenuStatus(unsigned char status) {
    line.SetResponder([status](const std::string&, const std::string& written) {
      // The length 7 is needed because the query holds zero bytes; built from the bare literal,
      // the string would end after 80. The frame carries address 1, so a query sent to another
      // address gets no reply. The same goes for the two zero bytes of the reply, which would
      // vanish without their length.
      if (written == std::string("\xE5\x10\x01\x80\x00\x00\xD3", 7))
        return std::string("\xE5\x10\x01\x80", 4) + static_cast<char>(status) + std::string("\x00\x00", 2);
      // Other frames are met with silence, so moves and presets run as on a camera that doesn't
      // answer.
      return std::string();
    });
  }
};

// The check covers all the bytes before it: E5 + 10 + 01 = F6, and F6 XOR A5 = 53.
const std::string kStop = "E5 10 01 00 00 00 53 +22";
const std::string kEsc = "E5 10 01 A1 00 00 32 +22";
// The status query, then the read of its reply in a bracket of its own.
const std::string kQuery = "E5 10 01 80 00 00 D3 +32";

TEST_F(PtzRvtEz, Frames) {
  Make(81);
  // The rows share one camera and run in order, so the menu rows come last: while the menu flag is
  // set, a preset or tour would send the status query first. Byte 4 is pan and byte 5 tilt, with
  // bit 80 for west and south: 1F becomes 9F. Presets go out as number + 1, and 255 wraps to 00.
  // In a title frame 0F counts the 15 bytes between itself and the check: 1B and 14 characters,
  // padded with zeros.
  Table({
      {"N at 7", [](DrPTZ& p) { p.MoveToN(false); }, {"E5 10 01 00 00 1F B0 +22"}},
      {"N pulse", [](DrPTZ& p) { p.MoveToN(true); }, {"E5 10 01 00 00 1F B0 +122", kStop}},
      {"NE", [](DrPTZ& p) { p.MoveToNE(false); }, {"E5 10 01 00 1F 1F 91 +22"}},
      {"E", [](DrPTZ& p) { p.MoveToE(false); }, {"E5 10 01 00 1F 00 B0 +22"}},
      {"SE", [](DrPTZ& p) { p.MoveToSE(false); }, {"E5 10 01 00 1F 9F 11 +22"}},
      {"S", [](DrPTZ& p) { p.MoveToS(false); }, {"E5 10 01 00 00 9F 30 +22"}},
      {"SW", [](DrPTZ& p) { p.MoveToSW(false); }, {"E5 10 01 00 9F 9F 91 +22"}},
      {"W", [](DrPTZ& p) { p.MoveToW(false); }, {"E5 10 01 00 9F 00 30 +22"}},
      {"NW", [](DrPTZ& p) { p.MoveToNW(false); }, {"E5 10 01 00 9F 1F 11 +22"}},
      {"N and zoom: the plain move", [](DrPTZ& p) { p.MoveToNZoom(false, true, 3); }, {"E5 10 01 00 00 1F B0 +22"}},
      {"stop", [](DrPTZ& p) { p.Stop(); }, {kStop}},
      {"zoom stop", [](DrPTZ& p) { p.ZoomStop(); }, {kStop}},
      {"focus stop", [](DrPTZ& p) { p.FocusStop(); }, {kStop}},
      {"iris stop: nothing", [](DrPTZ& p) { p.IrisStop(); }, {}},
      {"zoom in at 7", [](DrPTZ& p) { p.ZoomIn(false); }, {"E5 10 01 15 00 00 AE +22"}},
      {"zoom out pulse", [](DrPTZ& p) { p.ZoomOut(true); }, {"E5 10 01 1D 00 00 B6 +122", kStop}},
      {"focus far", [](DrPTZ& p) { p.FocusFar(false); }, {"E5 10 01 04 00 00 5F +22"}},
      {"focus near", [](DrPTZ& p) { p.FocusNear(false); }, {"E5 10 01 08 00 00 5B +22"}},
      {"iris open", [](DrPTZ& p) { p.IrisOpen(false); }, {"E5 10 01 01 00 00 52 +22"}},
      {"iris close pulse: no stop frame", [](DrPTZ& p) { p.IrisClose(true); }, {"E5 10 01 02 00 00 5D +122"}},
      {"goto preset 0", [](DrPTZ& p) { p.GotoPreset(0); }, {"E5 10 01 81 01 00 DD +22"}},
      {"goto preset 255", [](DrPTZ& p) { p.GotoPreset(255); }, {"E5 10 01 81 00 00 D2 +22"}},
      {"set preset 3: store, confirm", [](DrPTZ& p) { p.SetPreset(3); },
       {"E5 10 01 83 04 00 D8 +22", "E5 10 01 82 04 00 D9 +22"}},
      {"menu enter", [](DrPTZ& p) { p.MenuEnter(); }, {"E5 10 01 A2 00 00 3D +22"}},
      {"menu esc", [](DrPTZ& p) { p.MenuEsc(); }, {kEsc}},
      {"origin", [](DrPTZ& p) { p.MoveToOrigin(); }, {"E5 10 01 A0 00 00 33 +22"}},
      {"auto-pan", [](DrPTZ& p) { p.StartAutoPan(); }, {"E5 10 01 88 01 00 DA +22"}},
      {"scan 5: the auto pan", [](DrPTZ& p) { p.StartScan(5); }, {"E5 10 01 88 01 00 DA +22"}},
      {"scan without number: nothing", [](DrPTZ& p) { p.StartScan(); p.StopScan(); }, {}},
      {"tour 5", [](DrPTZ& p) { p.StartTour(5); }, {"E5 10 01 86 05 00 24 +22"}},
      {"pattern 3", [](DrPTZ& p) { p.StartPattern(3); }, {"E5 10 01 8A 03 00 26 +22"}},
      {"stops of runs: escape", [](DrPTZ& p) { p.StopAutoPan(); p.StopScan(2); p.StopTour(5); p.StopPattern(3); },
       {kEsc, kEsc, kEsc, kEsc}},
      {"reset alarm", [](DrPTZ& p) { p.ResetAlarm(); }, {"E5 10 01 AE 34 64 99 +22"}},
      {"osd item 2 on", [](DrPTZ& p) { p.onOffOSD(true, 2); }, {"E5 10 01 8C 02 00 21 +22"}},
      {"osd item 2 off", [](DrPTZ& p) { p.onOffOSD(false, 2); }, {"E5 10 01 8D 02 00 20 +22"}},
      {"title abc", [](DrPTZ& p) { p.setPtzTitle(const_cast<char*>("abc")); },
       {"E5 10 01 FF 0F 1B 61 62 63 00 00 00 00 00 00 00 00 00 00 00 E0 +36"}},
      {"title cut to 14", [](DrPTZ& p) { p.setPtzTitle(const_cast<char*>("abcdefghijklmnopq")); },
       {"E5 10 01 FF 0F 1B 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6D +36"}},
      {"empty title", [](DrPTZ& p) { p.setPtzTitle(const_cast<char*>("")); },
       {"E5 10 01 FF 0F 1B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 BA +36"}},
      {"menu on", [](DrPTZ& p) { p.MenuOn(); }, {"E5 10 01 A3 00 00 3C +22"}},
      {"menu off", [](DrPTZ& p) { p.MenuOff(); }, {kEsc}},
  });
  // None of the rows may leave a changed speed behind, since the later ones rely on the default.
  EXPECT_EQ(camera->Speed(), 7);
}

TEST_F(PtzRvtEz, SpeedsAndAddresses) {
  // A move sends 4 * speed + 3, so 5 gives 23 (17 hex) and 15 gives 63 (3F); speed 0 is the
  // exception and sends 01. Zoom has three steps only: 12 up to speed 4, 15 from 5 to 10 and 17
  // from 11. The cases sit on both sides of each border.
  struct {
    int speed;
    std::string north, zoomIn;
  } const speeds[] = {
      {0, "E5 10 01 00 00 01 52 +22", "E5 10 01 12 00 00 AD +22"},
      {4, "E5 10 01 00 00 13 AC +22", "E5 10 01 12 00 00 AD +22"},
      {5, "E5 10 01 00 00 17 A8 +22", "E5 10 01 15 00 00 AE +22"},
      {10, "E5 10 01 00 00 2B 84 +22", "E5 10 01 15 00 00 AE +22"},
      {11, "E5 10 01 00 00 2F 80 +22", "E5 10 01 17 00 00 A8 +22"},
      {15, "E5 10 01 00 00 3F 90 +22", "E5 10 01 17 00 00 A8 +22"},
  };
  Make(81);
  for (const auto& c : speeds) {
    SCOPED_TRACE(c.speed);
    line.ClearLog();
    camera->SpeedyMoveToN(c.speed, false);
    camera->SpeedyZoomIn(c.speed, false);
    EXPECT_EQ(line.Frames(), (Frames{c.north, c.zoomIn}));
  }
  // Addresses have 12 bits. The upper four share the second byte with the fixed 10, so 256 gives
  // 11 00 and 4095 gives 1F FF.
  const std::pair<int, std::string> addresses[] = {
      {255, "E5 10 FF 00 00 00 51 +22"}, {256, "E5 11 00 00 00 00 53 +22"}, {4095, "E5 1F FF 00 00 00 A6 +22"}};
  for (const auto& [address, frame] : addresses) {
    SCOPED_TRACE(address);
    // The same camera is renumbered in place, which shows that the address is read when a frame is
    // built and not only at creation.
    camera->SetID(address);
    line.ClearLog();
    camera->Stop();
    EXPECT_EQ(line.Frames(), Frames{frame});
  }
}

// The identity: asked of every camera, set from the id argument, after
// which the object talks to the new number.
TEST_F(PtzRvtEz, Identity) {
  Make(81);
  line.Feed("COM1", "stale bytes");  // thrown away before the question
  line.SetResponder([](const std::string&, const std::string& written) {
    // The question goes to 1F FF, the address 4095 with all 12 bits set. The reply repeats its
    // first six bytes and then gives the number high byte first: 00 C8 is 200.
    const bool asked = written == std::string("\xE5\x1F\xFF\xFF\x01\x09\xA9", 7);
    return asked ? std::string("\xE5\x1F\xFF\xFF\x01\x09\x00\xC8\x00", 9) : std::string();
  });
  EXPECT_EQ(camera->GetPtzId(), 200);
  EXPECT_EQ(line.Frames(), Frames{"E5 1F FF FF 01 09 A9 +32"});

  // With no responder the read finds nothing, and the result must be 0 and not the 200 of the last
  // answer.
  line.SetResponder(nullptr);
  EXPECT_EQ(camera->GetPtzId(), 0) << "a silent camera";

  line.ClearLog();
  // The order is sent to camera 1 with the new number in two bytes, 00 02. The stop that follows
  // must already go to 02.
  camera->SetPtzId(1, 2);
  camera->Stop();
  EXPECT_EQ(line.Frames(), (Frames{"E5 10 01 FF 03 0A 00 02 A1 +24", "E5 10 02 00 00 00 52 +22"}));
  EXPECT_EQ(camera->ID(), 2);
  line.ClearLog();
  // The first argument picks the receiver: the frame goes to 1 although the object now talks to 2.
  // 300 is 01 2C hex, so both number bytes are used.
  camera->SetPtzId(1, 300);
  EXPECT_EQ(line.Frames(), Frames{"E5 10 01 FF 03 0A 01 2C 8A +24"});
}

// In menu mode the numbered operations ask the camera first and send a menu
// key while its menu shows; the reply's status bit differs by class.
TEST_F(PtzRvtEz, MenuMode) {
  // Protocol 81 looks at bit 01 of the status and 86 at bit 80. Each class also gets the other's
  // bit, which it must read as no menu.
  struct {
    int protocol;
    unsigned char status;
    bool showing;
  } const cases[] = {{81, 0x01, true}, {81, 0x80, false}, {86, 0x80, true}, {86, 0x01, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.protocol << " status " << int(c.status));
    Make(c.protocol);
    MenuStatus(c.status);
    // QueryMenuState is reached through the concrete class. The reference cast throws if the
    // factory built something not derived from it, so 86 must derive from it too.
    EXPECT_EQ(dynamic_cast<DrPTZ_RVT_Ez&>(*camera).QueryMenuState(), c.showing);
    camera->MenuOn();
    // Drops the direct query and the menu-on frame, leaving only what the preset call sends.
    line.ClearLog();
    camera->SetPreset(3);
    if (c.showing) {
      EXPECT_EQ(line.Frames(), (Frames{kQuery, "E5 10 01 A5 00 00 3E +22"}));
      line.ClearLog();
      // Each of these three asks again before its key, because a reply that the menu shows leaves
      // the flag set. GotoPreset sends its normal frame without asking.
      camera->StartTour(5);
      camera->StartPattern(3);
      camera->StartScan(1);
      camera->GotoPreset(0);  // not a menu key
      // A question's draining bracket holds the port 10 ms after the frame before.
      EXPECT_EQ(line.Frames(), (Frames{kQuery, "E5 10 01 A6 00 00 39 +32", kQuery, "E5 10 01 A8 00 00 3B +32", kQuery,
                                       "E5 10 01 A7 00 00 38 +22", "E5 10 01 81 01 00 DD +22"}));
    } else {
      // The flag is cleared: the preset frames, and no further question.
      EXPECT_EQ(line.Frames(), (Frames{kQuery, "E5 10 01 83 04 00 D8 +22", "E5 10 01 82 04 00 D9 +22"}));
      // The earlier reply cleared the flag, so the tour goes out at once even though the responder
      // is still there.
      line.ClearLog();
      camera->StartTour(5);
      EXPECT_EQ(line.Frames(), Frames{"E5 10 01 86 05 00 24 +22"});
    }
  }
  // Menu off clears the flag without asking.
  Make(81);
  // The camera is primed to report an open menu, so the plain frame expected below can't be owed
  // to its answer.
  MenuStatus(0x01);
  camera->MenuOn();
  camera->MenuOff();
  line.ClearLog();
  camera->StartAutoPan();
  EXPECT_EQ(line.Frames(), Frames{"E5 10 01 88 01 00 DA +22"});
}

TEST_F(PtzRvtEz, Factory) {
  // Both protocol numbers must report the same abilities; the class names tell them apart.
  const char* caps = "AutoPan Speed Origin Scan Pattern Tour Menu";
  ptz_test::CheckFactoryFixedRepeat({{81, "DrPTZ_RVT_Ez", 7, 100, caps}, {86, "DrPTZ_RVT_Ez_Fixed", 7, 100, caps}});
}

}  // namespace

}  // namespace rvt_ez_test
