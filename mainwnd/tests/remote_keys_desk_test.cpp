// The program started headless on a stamped recording of four cameras and
// driven by a remote control: its keys reach the main window as posted
// messages (key group, value) from another program on the desktop, as the
// remote control's receiver sends them. A key of each kind does what the
// on-screen control it stands for does: a camera key shows that camera, a
// layout key changes the tiles, the play keys play, stop, step and run
// fast to the clip's end, the bookmark keys switch the bookmark panel in
// and out, the power key asks to close the program.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "desk_program.h"
#include "program_desk.h"
#include "tools/mkrecording/content.h"

namespace remote_keys_desk_test {

using program_test::Moment;
using program_test::Player;
using program_test::Recording;

namespace {

constexpr UINT kRemoteKey = WM_USER + 6321;
// Key groups.
constexpr WPARAM kShuttle = 0, kNextPicture = 4, kStop = 5, kPower = 6, kLayout = 7, kCamera = 8, kPlayStop = 9,
                 kBookmarkAndPanel = 12, kCalendar = 13, kArrow = 17;
// The main window's children: the calendar and the bookmark panel, which
// share one place.
constexpr std::int64_t kClipStart = 1796634000;  // 2026-12-07 09:00:00 UTC
constexpr int kCalendarPanel = 90, kBookmarkPanel = 100, kBookmarkList = 101;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Remote {
  Player& p;
  std::string main = program_test::shownHandle(p.program(), "Vistrel");
  bool key(WPARAM group, LPARAM value) const {
    return program_test::postToProgram(p.program(), main, kRemoteKey, group, value);
  }
  // The calendar's place, where the bookmark panel stands in its stead.
  std::array<int, 4> place = program_test::shownControl(p.program(), main, kCalendarPanel).value_or(program_test::ListedControl{}).r;
  // The panel `id` stands at that place (the video view is a child 100 too).
  bool shown(int id) const {
    for (const auto& c : program_test::listedControls(p.program(), main))
      if (c.id == id && c.visible && c.r == place) return true;
    return false;
  }
};

}  // namespace

TEST(RemoteKeysOnTheDesk, EachKindOfKeyDoesWhatItsControlDoes) {
  Recording rec("--cameras 4 --clip 2026-12-07T09:00:00,180 --size 352x288 --fps 5 --gop 10");
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  Player p(rec, program_test::kSkin, {}, {"VISTREL_DEBUG=1"});
  ASSERT_TRUE(p.openLocal()) << p.err();
  // Camera 1 alone, standing in the clip's first of three minutes.
  ASSERT_TRUE(p.pickMinute(0, 2)) << p.err();
  Remote remote{p};
  ASSERT_FALSE(remote.main.empty());
  const auto single = p.tile(1, 0);

  {
    SCOPED_TRACE("camera key: camera 3 comes up alone");
    ASSERT_TRUE(remote.key(kCamera, 2));
    EXPECT_TRUE(vistrel::test::eventually([&] { return Player::showsCamera(p.now().shot, single, 2); }));
  }
  {
    SCOPED_TRACE("layout keys: 2 x 2 shows the page of cameras 1 to 4, 1 x 1 the selected camera again");
    ASSERT_TRUE(remote.key(kLayout, 1));
    EXPECT_TRUE(vistrel::test::eventually([&] {
      const Moment m = p.now();
      if (!p.isLayout(m.shot, 2)) return false;
      for (int c = 0; c < 4; ++c)
        if (!Player::showsCamera(m.shot, p.tile(2, c), c)) return false;
      return true;
    })) << "the view is not the four cameras in 2 x 2";
    ASSERT_TRUE(remote.key(kLayout, 0));
    EXPECT_TRUE(vistrel::test::eventually([&] {
      const Moment m = p.now();
      return p.isLayout(m.shot, 1) && Player::showsCamera(m.shot, single, 2);
    })) << "1 x 1 does not come back with camera 3";
  }
  {
    SCOPED_TRACE("STOP stands, shuttle 1 plays at the recording's pace");
    // The pick of a minute plays from it.
    ASSERT_TRUE(remote.key(kStop, 0));
    const long before = p.standing(single);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(remote.key(kShuttle, 1));
    ASSERT_TRUE(vistrel::test::eventually([&] { return Player::stamp(p.now().shot, single) > before; }))
        << "PLAY does not start";
    const Moment a = p.now();
    pause(2000);
    const Moment b = p.now();
    const double rate = Player::rate(a, b, single);
    EXPECT_GT(rate, 0.6);
    EXPECT_LT(rate, 1.5);
    ASSERT_TRUE(remote.key(kStop, 0));
  }
  {
    SCOPED_TRACE("NEXT steps one picture (200 ms at 5 a second); the arrow R is NEXT");
    const long stopped = p.standing(single);
    ASSERT_GE(stopped, 0);
    for (WPARAM group : {kNextPicture, kArrow}) {
      SCOPED_TRACE(group == kArrow ? "arrow R" : "NEXT");
      const long from = Player::stamp(p.now().shot, single);
      ASSERT_TRUE(remote.key(group, 'R'));
      long next = -1;
      EXPECT_TRUE(vistrel::test::eventually([&] { return (next = Player::stamp(p.now().shot, single)) != from; }));
      EXPECT_EQ(next - from, 2);
    }
  }
  {
    SCOPED_TRACE("play/stop plays, and stops again");
    const long stopped = Player::stamp(p.now().shot, single);
    ASSERT_TRUE(remote.key(kPlayStop, 0));
    EXPECT_TRUE(vistrel::test::eventually([&] { return Player::stamp(p.now().shot, single) > stopped; }))
        << "play/stop does not play";
    ASSERT_TRUE(remote.key(kPlayStop, 0));
    EXPECT_GE(p.standing(single), 0) << "play/stop does not stop";
  }
  {
    SCOPED_TRACE("shuttle 9 runs fast forward without delay to the clip's end");
    // At least 100 s of the recording lie ahead; played at twice the pace
    // they take 50 s.
    const long first = static_cast<long>(mkrec::StampValue(kClipStart * 1000));
    auto inClip = [&] { return Player::stamp(p.now().shot, single) - first; };
    ASSERT_LT(inClip(), 800);
    ASSERT_TRUE(remote.key(kShuttle, 9));
    long at = -1;
    EXPECT_TRUE(vistrel::test::eventually([&] { return (at = inClip()) >= 1790; }, std::chrono::seconds(50)))
        << "fast forward stands at " << at << " tenths into the clip";
  }
  {
    SCOPED_TRACE("bookmark key: the bookmark panel stands in the calendar's place; the calendar key brings it back");
    ASSERT_TRUE(remote.shown(kCalendarPanel));
    ASSERT_TRUE(remote.key(kBookmarkAndPanel, 0));
    EXPECT_TRUE(vistrel::test::eventually([&] { return remote.shown(kBookmarkPanel) && !remote.shown(kCalendarPanel); }));
    // It holds the bookmark the key made, without asking: camera 3 at the
    // picture shown.
    std::optional<program_test::ListedControl> list;
    EXPECT_TRUE(vistrel::test::eventually([&] {
      return (list = program_test::shownControl(p.program(), remote.main, kBookmarkList)) && list->rows.size() == 1;
    })) << (list ? ::testing::PrintToString(list->rows) : "no list");
    if (list && list->rows.size() == 1 && !list->rows[0].empty()) {
      EXPECT_EQ(list->rows[0][0].substr(0, 4), " 3  ");
    }
    ASSERT_TRUE(remote.key(kCalendar, 0));
    EXPECT_TRUE(vistrel::test::eventually([&] { return remote.shown(kCalendarPanel) && !remote.shown(kBookmarkPanel); }));
  }
  {
    SCOPED_TRACE("power key: the program asks (the headless desktop answers Yes) and closes");
    ASSERT_TRUE(remote.key(kPower, 0));
    EXPECT_TRUE(vistrel::test::eventually([&] { return !p.program().running(); }, std::chrono::seconds(20)))
        << p.program().desk({"windows"}).out;
    EXPECT_NE(p.err().find("Do you want to quit Vistrel?"), std::string::npos) << p.err();
  }
}

}  // namespace remote_keys_desk_test
