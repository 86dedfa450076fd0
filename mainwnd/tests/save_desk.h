// The steps before SAVE in the program's end-to-end runs: saving granted in
// the program's registry, LOCAL and a picture shown, the text-in window and
// the remote-control cover put away from over the picture buttons.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppVersion.h"
#include "controls/Layout.h"
#include "desk_program.h"
#include "program_desk.h"
#include "searchcore/IRegistry.h"
#include "win32/machine.h"

namespace program_test {

// The desk commands a run through the program gives, by their exit codes,
// and how many shown windows carry a title.
struct DeskHands {
  vistrel::test::DeskProgram& program;
  int desk(std::vector<std::string> args) const { return program.desk(std::move(args)).code; }
  int click(int x, int y) const { return desk({"click", std::to_string(x), std::to_string(y)}); }
  std::size_t shownCount(const std::string& title) const { return shownWindows(program, title).size(); }
};

// Where SAVE lies on the screen once the program shows a picture; an empty
// answer when all went well, else what failed.
inline std::string readyToSave(vistrel::test::DeskProgram& program, int& saveX, int& saveY) {
  int main[4];
  if (!program.waitForWindow("Vistrel", 20000)) return "no main window: " + slurp(program.file("program.err"));
  if (!findShown(program, "Vistrel", main)) return "the main window is not shown";
  // The editions these runs use have the POS button, which moves SAVE.
  const CAppVersion savedVersion = g_appVersion;
  g_appVersion.m_bPosButton = true;
  SelectLayout(0);
  g_appVersion = savedVersion;
  auto click = [&](int x, int y) { return program.desk({"click", std::to_string(x), std::to_string(y)}).code == 0; };

  // The recorder's own programs grant saving; here the test does, in the
  // program's registry, before LOCAL reads it.
  {
    const std::string own = std::getenv("VISTREL_HOME") ? std::getenv("VISTREL_HOME") : "";
    setenv("VISTREL_HOME", program.home().c_str(), 1);
    vistrel::win32::resetMachine();
    IRegistry registry(0, true);
    const bool opened = registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true);
    if (opened) registry.Set("ClipAuth", DWORD{1});
    registry.Close();
    setenv("VISTREL_HOME", own.c_str(), 1);
    vistrel::win32::resetMachine();
    if (!opened) return "the program's registry does not open";
  }
  // LOCAL, then wait for a picture in the video area (a loaded machine
  // takes its time to open the day), probed above the band where stamped
  // recordings show their time in black and white cells.
  if (!click(main[0] + 807, main[1] + 361)) return "LOCAL";
  const std::string shot = program.file("shot.png");
  if (!vistrel::test::eventually(
          [&] {
            std::uint32_t rgb = 0;
            return program.desk({"shot", shot}).code == 0 &&
                   vistrel::test::pngPixel(shot, main[0] + 363, main[1] + 150, rgb) && rgb != 0;
          },
          std::chrono::seconds(40))) {
    if (const std::string kept = vistrel::test::shotPath("save_desk_no_picture"); !kept.empty())
      program.desk({"shot", kept});
    return "no picture after LOCAL: " + program.desk({"windows"}).out + slurp(program.file("program.err"));
  }

  // The text-in window, which the first picture shows, stands over SAVE:
  // TEXT puts it away.
  int r[4];
  if (vistrel::test::eventually([&] { return findShown(program, "Text-In", r); }, std::chrono::seconds(5))) {
    if (!click(main[0] + g_layoutMetrics[213] + 6, main[1] + g_layoutMetrics[214] + 6)) return "TEXT";
    if (!vistrel::test::eventually([&] { return !findShown(program, "Text-In", r); })) return "Text-In stays";
  }
  // So does the remote-control cover: OPEN rolls it down.
  if (findShown(program, "RemoconCover", r)) {
    const int coverTop = r[1];
    if (!click(r[0] + 116 + 6, r[1] + 6 + 4)) return "OPEN";
    if (!vistrel::test::eventually([&] { return findShown(program, "RemoconCover", r) && r[1] > coverTop + 20; }))
      return "the cover stays";
  }
  // The dialogs SAVE opens come up where the splash may still stand.
  if (!waitForSplashToGo(program)) return "the splash stays";
  // SAVE among the main window's picture buttons.
  saveX = main[0] + g_layoutMetrics[239] + 6;
  saveY = main[1] + g_layoutMetrics[240] + 6;
  return {};
}

}  // namespace program_test
