// The steps before SAVE in the program's end-to-end runs: LOCAL and a
// picture shown, the text-in window and the remote-control cover put away
// from over the picture buttons.
#pragma once

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "desk_program.h"
#include "program_desk.h"

namespace program_test {

// The main window's button SAVE.
constexpr int kSaveCommand = 30;

// The desk commands a run through the program gives, by their exit codes,
// and how many shown windows carry a title.
struct DeskHands {
  vistrel::test::DeskProgram& program;
  int desk(std::vector<std::string> args) const { return program.desk(std::move(args)).code; }
  int click(int x, int y) const { return desk({"click", std::to_string(x), std::to_string(y)}); }
  std::size_t shownCount(const std::string& title) const { return shownWindows(program, title).size(); }
};

// Whether the screenshot `shot` shows a picture of the recording maker's in
// the video area of the main window at `main`: one of its cameras' colours
// at one of three points across the view, above the band where stamped
// recordings show their time in black and white cells (the bar that moves
// through a picture is narrow, and a point may meet the frame between two
// tiles). An empty view's black, the skin's dark blue where the view is not
// drawn yet and a frame's grey are none of them.
inline bool showsPicture(const std::string& shot, const int main[4]) {
  for (int x : {200, 363, 520}) {
    std::uint32_t rgb = 0;
    if (!vistrel::test::pngPixel(shot, main[0] + x, main[1] + 150, rgb)) return false;
    for (int camera = 0; camera < 32; ++camera)
      if (near(rgb, cameraRgb(camera))) return true;
  }
  return false;
}

// Waits for a picture in the video area of the main window at `main` (a
// loaded machine takes its time to open the day); empty when it came, else
// what the program showed.
inline std::string waitForPicture(vistrel::test::DeskProgram& program, const int main[4], const std::string& after) {
  const std::string shot = program.file("shot.png");
  if (vistrel::test::eventually([&] { return program.desk({"shot", shot}).code == 0 && showsPicture(shot, main); },
                                std::chrono::seconds(40)))
    return {};
  if (const std::string kept = vistrel::test::shotPath("save_desk_no_picture"); !kept.empty())
    program.desk({"shot", kept});
  return "no picture after " + after + ": " + program.desk({"windows"}).out + slurp(program.file("program.err"));
}

// The remote-control cover, where the edition has one, stands over some of
// the main window's buttons: OPEN rolls it down a line at a time, and a
// click meets whatever stands at its point when it is made, so the cover
// counts as down once it shows CLOSE, which it does when it has rolled all
// the way. Empty when it is down or there is none, else what failed.
inline std::string rollDownCover(const vistrel::test::DeskProgram& program) {
  constexpr int kOpen = 111, kClose = 112;
  int r[4];
  if (!findShown(program, "RemoconCover", r)) return {};
  const std::string cover = shownHandle(program, "RemoconCover");
  if (shownControl(program, cover, kClose)) return {};
  if (!shownControl(program, cover, kOpen)) return "the cover shows neither OPEN nor CLOSE";
  if (program.desk({"click", std::to_string(r[0] + 116 + 6), std::to_string(r[1] + 6 + 4)}).code != 0) return "OPEN";
  if (!vistrel::test::eventually([&] { return shownControl(program, cover, kClose).has_value(); }))
    return "the cover stays: " + program.desk({"controls", cover}).out;
  return {};
}

// Waits until the main window's button `id` is shown and takes clicks (a
// click on a disabled button is lost: the picture buttons come on once the
// opened day is loaded, which a busy machine does after the first picture).
// Empty when it does, else what the window listed.
inline std::string waitForEnabled(const vistrel::test::DeskProgram& program, int id, const char* name) {
  const std::string main = shownHandle(program, "Vistrel");
  std::optional<ListedControl> button;
  if (vistrel::test::eventually(
          [&] { return (button = shownControl(program, main, id)).has_value() && button->enabled; },
          std::chrono::seconds(20)))
    return {};
  return std::string(name) + (button ? " stays disabled" : " is not shown") + ": " +
         program.desk({"controls", main}).out;
}

// Where SAVE lies on the screen while the program shows a picture, the
// windows that stand over it put away; an empty answer when all went well,
// else what failed. The text-in window that a local source's first picture
// shows is waited for up to `textIn`.
inline std::string saveButton(vistrel::test::DeskProgram& program, int& saveX, int& saveY,
                              std::chrono::milliseconds textIn = std::chrono::seconds(5)) {
  int main[4];
  if (!findShown(program, "Vistrel", main)) return "the main window is not shown";
  // The editions these runs use have the POS button, which moves SAVE.
  const CAppVersion savedVersion = g_appVersion;
  g_appVersion.m_bPosButton = true;
  SelectLayout(0);
  g_appVersion = savedVersion;
  auto click = [&](int x, int y) { return program.desk({"click", std::to_string(x), std::to_string(y)}).code == 0; };

  // The text-in window stands over SAVE: TEXT puts it away.
  int r[4];
  if (vistrel::test::eventually([&] { return findShown(program, "Text-In", r); }, textIn)) {
    if (!click(main[0] + g_layoutMetrics[213] + 6, main[1] + g_layoutMetrics[214] + 6)) return "TEXT";
    if (!vistrel::test::eventually([&] { return !findShown(program, "Text-In", r); })) return "Text-In stays";
  }
  // So does the remote-control cover.
  if (std::string why = rollDownCover(program); !why.empty()) return why;
  // The dialogs SAVE opens come up where the splash may still stand.
  if (!waitForSplashToGo(program)) return "the splash stays";
  // SAVE among the main window's picture buttons.
  saveX = main[0] + g_layoutMetrics[239] + 6;
  saveY = main[1] + g_layoutMetrics[240] + 6;
  return waitForEnabled(program, kSaveCommand, "SAVE");
}

// LOCAL, a picture, and where SAVE then lies; an empty answer when all went
// well, else what failed.
inline std::string readyToSave(vistrel::test::DeskProgram& program, int& saveX, int& saveY) {
  int main[4];
  if (!program.waitForWindow("Vistrel", 20000)) return "no main window: " + slurp(program.file("program.err"));
  if (!findShown(program, "Vistrel", main)) return "the main window is not shown";
  // Nothing grants saving: the program's fresh machine is an installed one,
  // which allows saving from the local source at once.
  // LOCAL, then wait for a picture.
  if (program.desk({"click", std::to_string(main[0] + 807), std::to_string(main[1] + 361)}).code != 0) return "LOCAL";
  if (std::string why = waitForPicture(program, main, "LOCAL"); !why.empty()) return why;
  return saveButton(program, saveX, saveY);
}

}  // namespace program_test
