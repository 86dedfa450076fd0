// The clip the program wrote, run as a program on a desktop of its own, as
// a user who got the file would: the program headless on the demo
// recording makes a clip of its four cameras (SAVE, the clip kind, every
// camera, audio, text-in), then the clip itself is started. Seen from
// outside only, through the desktop tool: a window titled "Reelbox" shows
// every camera's hue in its own tile, the position bar along its bottom
// grows from one screenshot to the next, and the sound it plays holds the
// first camera's tone and not the others'. Copies of that clip damaged in
// each way a file can come apart are refused by the player with the reason,
// both listed and run as the clip itself (then in a message window that ends
// the player when it is closed).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "clip_desk.h"
#include "orno/clip_identity.h"
#include "orno/records.h"
#include "tools/mkrecording/content.h"

namespace clip_play_desk_test {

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

namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
void PutU32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Where the parts of a clip lie: the storage behind the player at its
// 1 MiB boundary, the ten part sizes in storageInfo.dat at 0x40, bank n's
// record at 0x68 + 64 n (its record type first, index and data bytes used
// at 26 and 30).
struct ClipLayout {
  std::size_t base = 0;  // bankInfo.info: the storage info record, then the identity block
  std::size_t info = 0;  // storageInfo.dat
  std::size_t part[10] = {};
  std::uint32_t size[10] = {};
  explicit ClipLayout(const std::string& clip, std::size_t playerSize) {
    base = (playerSize + 1048575) / 1048576 * 1048576;
    info = base + 1048576;
    std::size_t at = 0;
    for (int i = 0; i < 10; ++i) {
      size[i] = U32(clip, info + 0x40 + 4 * i);
      part[i] = at;
      at += size[i];
    }
  }
  // The record of the bank of that record type.
  std::size_t bank(int type, const std::string& clip) const {
    for (int n = 0; n < 5; ++n)
      if (static_cast<std::uint8_t>(clip[info + 0x68 + 64 * n]) == type) return info + 0x68 + 64 * n;
    return 0;
  }
};

}  // namespace

TEST(ClipPlayOnTheDesk, DamagedCopiesOfTheClipAreRefusedWithTheirReasonListedOrPlayed) {
  ClipRun run;
  ClipChoice choice;
  choice.name = "whole.exe";
  ASSERT_NO_FATAL_FAILURE(run.save(choice));
  const std::string whole = slurp(run.clip);
  const std::string player = slurp(std::string(VISTREL_BIN_DIR) + "/Reelbox.exe");
  const ClipLayout at(whole, player.size());
  ASSERT_EQ(at.size[0], at.base) << "the player's part";
  const std::size_t frames = at.bank(5, whole), texts = at.bank(4, whole);
  ASSERT_TRUE(frames && texts) << "the frame and text-in banks";
  ASSERT_GT(U32(whole, frames + 26), 0u) << "frames to damage";
  ASSERT_GT(U32(whole, texts + 26), 0u) << "text-in lines to damage";

  const std::string truncated = "the clip is truncated", behind = "the file holds no clip behind the player",
                    identity = "the clip was not made by this system", untiled = "the clip's parts do not lay out the file",
                    indexes = "the clip's indexes run past their parts", records = "the clip's records are damaged";
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    std::string reason;
  } cases[] = {
      {"cut inside a block", [](std::string& b) { b.resize(b.size() - 1000); }, truncated},
      {"cut at a block", [](std::string& b) { b.resize(b.size() - 65536); }, truncated},
      {"the player alone, padded", [&](std::string& b) { b.resize(at.base); }, behind},
      {"a block added", [](std::string& b) { b.append(65536, '\0'); }, untiled},
      {"stored sizes that do not start behind the player",
       [&](std::string& b) { PutU32(b, at.info + 0x40, at.size[0] + 1048576); }, untiled},
      {"another system's identity",
       [&](std::string& b) { b[at.base + Orno::StorageInfo::storedSize + 5] ^= 0x5A; }, identity},
      {"frame index past frame.idx",
       [&](std::string& b) { PutU32(b, frames + 26, at.size[5] + 32); }, indexes},
      {"frame data past frame.dat",
       [&](std::string& b) { PutU32(b, frames + 30, at.size[6] + 1); }, indexes},
      {"text-in index not whole entries",
       [&](std::string& b) { PutU32(b, texts + 26, U32(b, texts + 26) - 1); }, indexes},
      {"text-in data past textIn.dat",
       [&](std::string& b) { PutU32(b, texts + 30, at.size[9] + 1); }, indexes},
      // The last frame's record ends a byte past the data used.
      {"a frame record past the data used",
       [&](std::string& b) { PutU32(b, frames + 30, U32(b, frames + 30) - 1); }, records},
      // The last line's text runs past the data used, entry and record alike.
      {"a text-in line past the data used",
       [&](std::string& b) {
         const std::size_t entry = at.part[8] + U32(b, texts + 26) - 32;
         const std::size_t record = at.part[9] + U32(b, entry + 15);
         const std::uint32_t longer = U32(b, texts + 30) - U32(b, entry + 15) - 32 + 1;
         PutU32(b, entry + 19, longer);
         PutU32(b, record + 19, longer);
       },
       records},
      // Index entry and record differ: the first frame's record names another camera.
      {"a frame record unlike its index entry",
       [&](std::string& b) { b[at.part[6] + U32(b, at.part[5] + 14) + 1] ^= 0x07; }, records},
  };
  const std::string folder = run.program.home();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = whole;
    c.damage(bytes);
    const std::string path = folder + "/damaged.exe";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
    const CommandRun listed =
        RunCommand("timeout 10 '" + std::string(VISTREL_BIN_DIR) + "/Reelbox.exe' --list '" + path + "'", folder);
    EXPECT_EQ(listed.code, 2);
    EXPECT_NE(listed.err.find(c.reason), std::string::npos) << listed.err;
    EXPECT_EQ(listed.out, "") << "nothing listed";
    // Run as the program it is, it reads its own file and tells the reason
    // in a message window; it ends with 2 once that window is closed.
    vistrel::test::DeskProgram played(path);
    auto seen = [&] { return played.desk({"windows"}).out + slurp(played.file("program.err")); };
    ASSERT_TRUE(played.waitForWindow("Reelbox")) << seen();
    const std::string windows = played.desk({"windows"}).out;
    EXPECT_NE(windows.find("visible \"#32770\" \"Reelbox\""), std::string::npos) << "a message window: " << windows;
    EXPECT_EQ(windows.find("visible \"Reelbox\" \"Reelbox\""), std::string::npos) << "nothing plays: " << windows;
    EXPECT_NE(slurp(played.file("program.err")).find(c.reason), std::string::npos) << seen();
    EXPECT_TRUE(played.running()) << "the window waits to be closed";
    ASSERT_EQ(played.desk({"key", "Enter"}).code, 0);
    EXPECT_TRUE(vistrel::test::eventually([&] { return !played.running(); })) << "closed, it ends: " << seen();
    EXPECT_EQ(played.exitCode(), 2);
  }
  const CommandRun missing =
      RunCommand("'" + std::string(VISTREL_BIN_DIR) + "/Reelbox.exe' --list '" + folder + "/none.exe'", folder);
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("the file cannot be read"), std::string::npos) << missing.err;
}

}  // namespace clip_play_desk_test
