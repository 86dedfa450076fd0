// The clip the program wrote, run as a program on a desktop of its own, as
// a user who got the file would: the program headless on the demo
// recording makes a clip of its four cameras (SAVE, the clip kind, every
// camera, audio, text-in), then the clip itself is started. Seen from
// outside only, through the desktop tool: a window titled "Reelbox" shows
// every camera's hue in its own tile, the position bar along its bottom
// grows from one screenshot to the next, and the sound it plays holds the
// first camera's tone and not the others'.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "clip_desk.h"
#include "tools/mkrecording/content.h"

using namespace clip_desk;

namespace {

// The player's window on the screen and what one screenshot shows in it.
struct PlayerShot {
  vistrel::test::Shot shot;
  std::array<int, 4> window{};  // left, top, right, bottom

  // The tile of the 2 x 2 square in column `c`, row `r` shows `rgb` over
  // most of its middle (the demo pictures carry a moving bar and, during
  // motion, a square of their own).
  bool tileShows(int c, int r, std::uint32_t rgb) const {
    const int w = window[2] - window[0], h = window[3] - window[1];
    int hits = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int x = window[0] + w * (4 * c + 1 + i) / 8, y = window[1] + h * (4 * r + 1 + j) / 8 + 10;
        if (program_test::near(shot.at(x, y), rgb)) ++hits;
      }
    return hits >= 5;
  }

  // The right end of the white part of the position bar, in pixels from
  // the window's left; -1 when no bar is seen along the bottom.
  int barEnd() const {
    for (int y = window[3] - 1; y > window[3] - 30; --y) {
      const int x0 = window[0] + 8;
      const std::uint32_t first = shot.at(x0, y);
      if (first != 0xFFFFFF && first != 0x202020) continue;
      int end = 0;
      for (int x = x0; x < window[2] - 8; ++x)
        if (shot.at(x, y) == 0xFFFFFF) end = x - window[0];
      return end;
    }
    return -1;
  }
};

}  // namespace

TEST(ClipPlayOnTheDesk, TheClipRunAsAProgramShowsEveryCameraMovesItsBarAndPlaysTheFirstCamerasTone) {
  ClipRun run;
  ClipChoice choice;
  choice.name = "played.exe";
  ASSERT_NO_FATAL_FAILURE(run.save(choice));
  // Started as the program it is, where the program wrote it.
  ASSERT_TRUE((fs::status(run.clip).permissions() & fs::perms::owner_exec) != fs::perms::none)
      << "the clip is written executable";
  vistrel::test::DeskProgram clip(run.clip);
  auto err = [&] { return clip.desk({"windows"}).out + program_test::slurp(clip.file("program.err")); };
  ASSERT_TRUE(clip.waitForWindow("Reelbox", 15000)) << err();
  ASSERT_EQ(clip.desk({"sound-mark"}).code, 0) << err();
  const auto shown = program_test::shownWindows(clip, "Reelbox");
  ASSERT_EQ(shown.size(), 1u) << err();

  auto take = [&](const std::string& name) {
    PlayerShot s;
    s.window = shown.front();
    const std::string png = clip.file(name);
    if (clip.desk({"shot", png}).code == 0) s.shot.load(png);
    return s;
  };
  // Every camera in its tile, in camera order row by row.
  PlayerShot first;
  const bool everyTile = vistrel::test::eventually(
      [&] {
        first = take("first.png");
        for (int camera = 0; camera < 4; ++camera)
          if (!first.tileShows(camera % 2, camera / 2, program_test::cameraRgb(camera))) return false;
        return true;
      },
      std::chrono::seconds(10));
  if (!everyTile)
    if (const std::string kept = vistrel::test::shotPath("clip_play_tiles"); !kept.empty()) clip.desk({"shot", kept});
  ASSERT_TRUE(everyTile) << "each camera's hue in its tile" << err();
  const int barBefore = first.barEnd();
  ASSERT_GE(barBefore, 0) << "the position bar";

  // The bar grows as the clip plays at its recorded pace: a twelve-second
  // recording is not over in a second and a half.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const PlayerShot later = take("later.png");
  const int barAfter = later.barEnd();
  EXPECT_GT(barAfter, barBefore) << "the bar moves";
  EXPECT_LT(barAfter, later.window[2] - later.window[0] - 40) << "not at its end yet";

  // What the sound device played since the window came: the first
  // camera's tone, none of the others'.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string wav = clip.file("played.wav");
  ASSERT_EQ(clip.desk({"sound", wav}).code, 0) << err();
  int rate = 0;
  const std::vector<double> pcm = program_test::wavSamples(wav, rate);
  ASSERT_GT(pcm.size(), static_cast<std::size_t>(rate)) << "over a second of sound";
  EXPECT_GT(program_test::toneShare(pcm, rate, mkrec::ToneHz(0)), 0.3);
  for (int camera = 1; camera < 4; ++camera)
    EXPECT_LT(program_test::toneShare(pcm, rate, mkrec::ToneHz(camera)), 0.05) << "camera " << camera + 1;
  EXPECT_TRUE(clip.running()) << "the player stays until its window is closed";
  EXPECT_TRUE(run.program.running());
}
