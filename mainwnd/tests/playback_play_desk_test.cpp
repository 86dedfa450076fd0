// The program started headless on a recording the test makes, driven from
// outside as a user would: LOCAL, a minute of the record list, PLAY and the
// other play buttons, the layout button. Every picture of the recording
// carries its time as a band of bits (mkrecording --stamp on), so a
// screenshot tells which picture each tile shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "test_home.h"
#include "tools/mkrecording/content.h"
#include "xvfb.h"

namespace playback_play_desk_test {

namespace fs = std::filesystem;
using program_test::Shot;
using program_test::slurp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kDay = "2026-12-07";
constexpr std::int64_t kClipStart = 1796634000;  // 2026-12-07 09:00:00 UTC

using program_test::Area;
using program_test::kBack;
using program_test::kBackground;
using program_test::kFf;
using program_test::kMainClock;
using program_test::kNext;
using program_test::kPlay;
using program_test::kPrev;
using program_test::kRw;
using program_test::kScreenMode;
using program_test::kSkin;
using program_test::kStop;
using program_test::kTableClock;
using program_test::Moment;
using program_test::Player;
using program_test::Point;
using program_test::Recording;
using program_test::Skin;

using program_test::kLayout4x4;
using program_test::kLayout6x6;
using program_test::kSkin32;

// The 32-channel skin's panel tabs TOOLS and PLAY, and TEXT on the tool panel.
constexpr Point kToolMode{931, 206}, kPlayMode{870, 206}, kToolText{985, 297};

using program_test::cameraRgb;
using program_test::near;

using program_test::toneShare;
using program_test::wavSamples;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The share of `hz` in what the program played since the sound mark. A
// device that played nothing since holds no tone (a stopped player need not
// keep feeding it).
double playedToneShare(Player& p, const std::string& name, double hz) {
  const std::string wav = p.program().file(name);
  const vistrel::test::DeskRun r = p.program().desk({"sound", wav});
  if (r.code != 0) {
    EXPECT_NE(r.err.find("played nothing"), std::string::npos) << r.err;
    return 0;
  }
  int rate = 0;
  return toneShare(wavSamples(wav, rate), rate, hz);
}

// A tile and the camera it shows.
struct Shown {
  Area tile;
  int camera;
};

// Tiles of an n x n layout showing cameras first, first + 1, ... up to the
// last of `cameras`.
std::vector<Shown> grid(const Player& p, int n, int cameras, int first = 0) {
  std::vector<Shown> out;
  for (int i = 0; i < n * n && first + i < cameras; ++i) out.push_back({p.tile(n, i), first + i});
  return out;
}

// Every tile shows moving pictures in its camera's colour; with `osd` its
// on-screen time (which small tiles give to the minute only) moves too.
void expectTilesPlay(Player& p, const std::vector<Shown>& tiles, bool osd = true) {
  const auto moved = [&](const Moment& a, const Moment& b, const Area& t) {
    const int h = t.bottom - t.top;
    return Player::stamp(b.shot, t) > Player::stamp(a.shot, t) &&
           (!osd || b.shot.differences(a.shot, t.left, t.bottom - h / 5, t.right, t.bottom) > 0);
  };
  // A loaded machine may draw a tile late, after a layout change too: wait
  // until every tile shows a picture, and look again for a few seconds
  // before calling a tile still.
  Moment a = p.now();
  for (int look = 0; look < 10; ++look) {
    bool all = true;
    for (const Shown& s : tiles) all = all && Player::stamp(a.shot, s.tile) >= 0;
    if (all) break;
    pause(500);
    a = p.now();
  }
  Moment b = a;
  for (int look = 0; look < 5; ++look) {
    pause(1000);
    b = p.now();
    bool all = true;
    for (const Shown& s : tiles) all = all && moved(a, b, s.tile);
    if (all) break;
  }
  for (const Shown& s : tiles) {
    SCOPED_TRACE("camera " + std::to_string(s.camera + 1));
    const Area& t = s.tile;
    EXPECT_TRUE(Player::showsCamera(b.shot, t, s.camera))
        << std::hex << b.shot.at(t.left + (t.right - t.left) * 3 / 4, t.top + (t.bottom - t.top) * 3 / 8);
    const long sa = Player::stamp(a.shot, t), sb = Player::stamp(b.shot, t);
    EXPECT_GE(sa, 0);
    EXPECT_GT(sb, sa) << "the picture does not move on";
    // The tile's on-screen time lies below its band.
    const int h = t.bottom - t.top;
    if (osd) {
      EXPECT_GT(b.shot.differences(a.shot, t.left, t.bottom - h / 5, t.right, t.bottom), 0) << "the OSD time stands";
    }
  }
}

// The program on a 90-second recording of four cameras, camera 1 alone at
// a picked minute in the clip's first minute.
constexpr const char* kFourCameras = "--cameras 4 --clip 2026-12-07T09:00:00,90 --size 352x288 --fps 5 --gop 10 --audio on";

void openFirstMinute(Player& p) {
  ASSERT_TRUE(p.openLocal()) << p.err();
  // The newest day opens at its last image: camera 1's row, a minute back,
  // shows camera 1 alone in the clip's first minute.
  const long first = static_cast<long>(mkrec::StampValue(kClipStart * 1000));
  ASSERT_TRUE(p.pickMinute(0, 1)) << p.err();
  long picked = -1;
  EXPECT_TRUE(vistrel::test::eventually([&] {
    picked = Player::stamp(p.now().shot, p.tile(1, 0)) - first;
    return picked >= 0 && picked < 600;
  })) << picked;
}

}  // namespace

// One camera alone plays in its hue with its tone, the clocks move; the
// four-tile layout plays all four without sound.
TEST(PlaybackPlay, OneCameraWithItsToneFourTilesWithout) {
  Recording rec(kFourCameras);
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  Player p(rec);
  openFirstMinute(p);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(p.program().desk({"sound-mark"}).code == 0);
  ASSERT_TRUE(p.click(kPlay));
  pause(500);
  {
    SCOPED_TRACE("one tile");
    const Moment a = p.now();
    expectTilesPlay(p, grid(p, 1, 1));
    const Moment b = p.now();
    const double r = Player::rate(a, b, p.tile(1, 0));
    EXPECT_GT(r, 0.6);
    EXPECT_LT(r, 1.5);
    for (const Area& clock : {kMainClock, kTableClock}) {
      const Area c = p.area(clock);
      EXPECT_GT(b.shot.differences(a.shot, c.left, c.top, c.right, c.bottom), 0) << "a clock stands";
    }
  }
  {
    SCOPED_TRACE("sound of one tile");
    pause(500);
    const std::string wav = p.program().file("one.wav");
    ASSERT_EQ(p.program().desk({"sound", wav}).code, 0);
    int rate = 0;
    const std::vector<double> pcm = wavSamples(wav, rate);
    ASSERT_GT(pcm.size(), static_cast<std::size_t>(rate));
    EXPECT_GT(toneShare(pcm, rate, mkrec::ToneHz(0)), 0.3);
    EXPECT_LT(toneShare(pcm, rate, mkrec::ToneHz(1)), 0.05);
  }
  {
    SCOPED_TRACE("four tiles");
    ASSERT_TRUE(p.layout(2)) << "SCREENMODE does not reach 2 x 2";
    ASSERT_TRUE(p.click(kPlay));
    pause(500);
    ASSERT_EQ(p.program().desk({"sound-mark"}).code, 0);
    expectTilesPlay(p, grid(p, 2, 4));
    const std::string wav = p.program().file("four.wav");
    ASSERT_EQ(p.program().desk({"sound", wav}).code, 0);
    int rate = 0;
    const std::vector<double> pcm = wavSamples(wav, rate);
    for (int c = 0; c < 4; ++c) EXPECT_LT(toneShare(pcm, rate, mkrec::ToneHz(c)), 0.05) << "camera " << c;
  }
  EXPECT_TRUE(p.program().running()) << p.err();
}

// STOP freezes the picture, NEXT and PREV move it one picture, FF runs
// faster than real time and faster again, without sound; BACK runs
// backwards and RW faster backwards.
TEST(PlaybackPlay, StopNextPrevFastAndBackward) {
  Recording rec(kFourCameras);
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  Player p(rec);
  openFirstMinute(p);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(p.click(kPlay));
  pause(500);
  {
    SCOPED_TRACE("STOP");
    ASSERT_TRUE(p.click(kStop));
    // STOP has been taken once SETUP, disabled while pictures play, is
    // enabled again; the pictures of the moment already on their way may
    // still show after that, so the picture is read once it stands. A busy
    // machine can leave the click in the queue for longer than any pause.
    ASSERT_TRUE(p.playHasEnded()) << p.err();
    const Area t = p.tile(1, 0);
    ASSERT_GE(p.standing(t), 0) << "the picture never stands after STOP";
    ASSERT_EQ(p.program().desk({"sound-mark"}).code, 0);
    const Moment a = p.now();
    pause(1000);
    const Moment b = p.now();
    EXPECT_LT(playedToneShare(p, "stop.wav", mkrec::ToneHz(0)), 0.05) << "a tone after STOP";
    EXPECT_EQ(Player::stamp(a.shot, t), Player::stamp(b.shot, t));
    EXPECT_GE(Player::stamp(b.shot, t), 0);
    const Area c = p.area(kMainClock);
    EXPECT_EQ(b.shot.differences(a.shot, c.left, c.top, c.right, c.bottom), 0);
    // NEXT and PREV move one picture: 200 ms at 5 pictures a second.
    const long stopped = Player::stamp(b.shot, t);
    ASSERT_TRUE(p.click(kNext));
    long next = -1;
    EXPECT_TRUE(vistrel::test::eventually([&] { return (next = Player::stamp(p.now().shot, t)) != stopped; }));
    EXPECT_EQ(next - stopped, 2);
    ASSERT_TRUE(p.click(kPrev));
    long prev = -1;
    EXPECT_TRUE(vistrel::test::eventually([&] { return (prev = Player::stamp(p.now().shot, t)) != next; }));
    EXPECT_EQ(prev, stopped);
  }
  {
    SCOPED_TRACE("FF, FF again, BACK, RW");
    const Area t = p.tile(1, 0);
    // Fast play shows key pictures only, one every 2 s of recording here:
    // over one second of FF a tile's stamp moves by 2 s steps, which made 4x
    // read anywhere from 2x to 6x and 8x no faster than it. Two seconds keep
    // that within one step either way. A button pressed while nothing
    // plays is measured once its play has begun: a busy machine can leave
    // the click in the queue for longer than the pause, and the picture
    // standing meanwhile would count against the pace.
    auto measure = [&](Point button, bool fromStop) {
      EXPECT_TRUE(p.click(button));
      if (fromStop) {
        EXPECT_TRUE(p.playHasBegun()) << "play never began";
      }
      pause(300);
      const Moment a = p.now();
      pause(2000);
      const Moment b = p.now();
      return Player::rate(a, b, t);
    };
    ASSERT_EQ(p.program().desk({"sound-mark"}).code, 0);
    const double ff = measure(kFf, true);
    EXPECT_GT(ff, 1.5);
    const double ff2 = measure(kFf, false);
    EXPECT_GT(ff2, ff * 1.3);
    EXPECT_LT(playedToneShare(p, "ff.wav", mkrec::ToneHz(0)), 0.05) << "a tone under FF";
    p.click(kStop);
    ASSERT_TRUE(p.playHasEnded());
    // BACK decodes each group of pictures whole to show it backwards: on a
    // machine short of processor time it runs below the recorded pace,
    // which the player's own tests hold on a clock of their own. Here it
    // must run backwards.
    const double back = measure(kBack, true);
    EXPECT_LT(back, 0.0);
    const double rw = measure(kRw, false);
    EXPECT_LT(rw, back * 1.3);
    p.click(kStop);
  }
  EXPECT_TRUE(p.program().running()) << p.err();
}

// Sixteen tiles play the four cameras, each in its hue; play that runs to
// the day's end returns the panel to STOP: PLAY and FF look again as they
// did before PLAY.
TEST(PlaybackPlay, SixteenTilesPlayToTheDaysEnd) {
  Recording rec("--cameras 4 --clip 2026-12-07T09:00:00,40 --size 352x288 --fps 5 --gop 10");
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  Player p(rec);
  ASSERT_TRUE(p.openLocal()) << p.err();
  ASSERT_TRUE(p.pickMinute(0, 0)) << p.err();
  ASSERT_TRUE(p.layout(4)) << "SCREENMODE does not reach 4 x 4";
  const long first = static_cast<long>(mkrec::StampValue(kClipStart * 1000));
  long shown = -1;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    const long s = Player::stamp(p.now().shot, p.tile(4, 0));
    shown = s < 0 ? s : s - first;
    return shown >= 0 && shown < 200;
  })) << "camera 1 comes up in the first tile at the picked minute; it shows " << shown
      << " tenths after the clip's start (-1: no stamped picture)";
  const Area controls[] = {{907, 236, 941, 270}, {946, 236, 980, 270}};
  const Moment stopped = p.now();
  ASSERT_TRUE(p.click(kPlay));
  const Area play = p.area(controls[0]);
  EXPECT_TRUE(vistrel::test::eventually(
      [&] { return p.now().shot.differences(stopped.shot, play.left, play.top, play.right, play.bottom) > 0; }))
      << "PLAY is not shown down";
  expectTilesPlay(p, grid(p, 4, 4));
  for (int i = 4; i < 16; ++i) EXPECT_EQ(Player::stamp(p.now().shot, p.tile(4, i)), -1) << "tile " << i;
  // Twice FF runs to the end of the clip, the day's last recording.
  p.click(kFf);
  p.click(kFf);
  p.click(kBackground);
  const bool back = vistrel::test::eventually(
      [&] {
        const Moment m = p.now();
        for (const Area& a : controls) {
          const Area c = p.area(a);
          if (m.shot.differences(stopped.shot, c.left, c.top, c.right, c.bottom) != 0) return false;
        }
        return true;
      },
      std::chrono::seconds(15));
  EXPECT_TRUE(back) << "the panel does not return to STOP";
  const long last = Player::stamp(p.now().shot, p.tile(4, 0)) - first;
  EXPECT_GE(last, 380) << "the last picture is not the clip's end";
  EXPECT_TRUE(p.program().running()) << p.err();
}

// The 32-channel edition on a 32-camera recording: 16 tiles play the page
// of the selected camera, 36 tiles all 32 cameras, each in its hue.
TEST(PlaybackPlay, SixteenAndThirtySixTilesOfThirtyTwoCameras) {
  Recording rec("--cameras 32 --clip 2026-12-07T09:00:30,40 --size 176x144 --fps 4 --gop 8");
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  Player p(rec, kSkin32, "ORNO32CH");
  ASSERT_TRUE(p.openLocal()) << p.err();
  // The text-in window stands over the view's right part: TEXT on the tool
  // panel hides it, then the play panel comes back.
  ASSERT_TRUE(p.click(kToolMode));
  pause(300);
  ASSERT_TRUE(p.click(kToolText));
  pause(300);
  ASSERT_TRUE(p.click(kPlayMode));
  pause(300);
  // The last camera is selected: its row is the fourth the list shows.
  ASSERT_TRUE(p.pickMinute(3, 1, 31)) << p.err();
  const long first = static_cast<long>(mkrec::StampValue((kClipStart + 30) * 1000));
  long picked = -1;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    picked = Player::stamp(p.now().shot, p.tile(1, 0)) - first;
    return picked >= 0 && picked < 200;
  }, std::chrono::seconds(15))) << "the picked minute is not the clip's start: " << picked;
  ASSERT_TRUE(p.layout(4, kLayout4x4));
  const long shown = Player::stamp(p.now().shot, p.tile(4, 0));
  ASSERT_TRUE(p.click(kSkin32.play));
  EXPECT_TRUE(vistrel::test::eventually([&] { return Player::stamp(p.now().shot, p.tile(4, 0)) != shown; }))
      << "PLAY does not start";
  {
    SCOPED_TRACE("16 tiles: cameras 17 to 32");
    expectTilesPlay(p, grid(p, 4, 32, 16));
  }
  {
    SCOPED_TRACE("36 tiles");
    ASSERT_TRUE(p.layout(6, kLayout6x6));
    pause(500);
    // The selected camera fills the four middle cells; the other 32 cells
    // show the cameras in order, to the minute.
    std::vector<Shown> cells;
    for (int i = 0, camera = 0; i < 36; ++i)
      if (i / 6 < 2 || i / 6 > 3 || i % 6 < 2 || i % 6 > 3) cells.push_back({p.tile(6, i), camera++});
    expectTilesPlay(p, cells, false);
    const Area corner = p.tile(6, 14), opposite = p.tile(6, 21);
    expectTilesPlay(p, {{{corner.left, corner.top, opposite.right, opposite.bottom}, 31}});
  }
  EXPECT_TRUE(p.program().running()) << p.err();
}

// The same program on an X server through SDL: the X server's screenshots
// show camera 1 alone moving in its hue, and SDL's disk audio driver
// writes its tone.
TEST(PlaybackPlay, OneCameraUnderXWithSdl) {
  if (!vistrel::test::onPath("xvfb-run") || !vistrel::test::onPath("Xvfb") || !vistrel::test::onPath("import"))
    GTEST_SKIP() << "xvfb-run, Xvfb or import is not installed";
  vistrel::test::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(1280, 1024, why)) << why;
  Recording rec("--cameras 4 --clip 2026-12-07T09:00:00,90 --size 352x288 --fps 5 --gop 10 --audio on");
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  const std::string pcm = rec.scratch.path() + "/sound.raw";
  Player p(rec, kSkin, {},
           {"DISPLAY=" + x.display(), "VISTREL_DESKTOP=sdl", "VISTREL_SCREEN=1280x1024x32", "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=" + pcm});
  p.shootX(x.display());
  ASSERT_TRUE(p.openLocal()) << p.err();
  ASSERT_TRUE(p.pickMinute(0, 1)) << p.err();
  const long first = static_cast<long>(mkrec::StampValue(kClipStart * 1000));
  ASSERT_TRUE(vistrel::test::eventually([&] {
    const long s = Player::stamp(p.now().shot, p.tile(1, 0)) - first;
    return s >= 0 && s < 600;
  }));
  // The sound device's format, from what the program's desktop kept.
  ASSERT_EQ(p.program().desk({"sound-mark"}).code, 0);
  const std::uintmax_t before = fs::exists(pcm) ? fs::file_size(pcm) : 0;
  ASSERT_TRUE(p.click(kPlay));
  pause(500);
  expectTilesPlay(p, grid(p, 1, 1));
  pause(500);
  const std::string wav = p.program().file("x.wav");
  ASSERT_EQ(p.program().desk({"sound", wav}).code, 0);
  int rate = 0;
  ASSERT_FALSE(wavSamples(wav, rate).empty());
  const int channels = [&] {
    std::ifstream in(wav, std::ios::binary);
    char head[24] = {};
    in.read(head, sizeof head);
    return static_cast<unsigned char>(head[22]) | static_cast<unsigned char>(head[23]) << 8;
  }();
  // What the disk driver wrote since PLAY: 16-bit samples, channels interleaved.
  std::ifstream in(pcm, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> samples;
  for (std::size_t i = before; i + 2 * channels <= bytes.size(); i += 2 * channels)
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
  ASSERT_GT(samples.size(), static_cast<std::size_t>(rate));
  EXPECT_GT(toneShare(samples, rate, mkrec::ToneHz(0)), 0.3);
  EXPECT_TRUE(p.program().running()) << p.err();
}

}  // namespace playback_play_desk_test
