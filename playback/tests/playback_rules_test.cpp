// The playback rules that are plain data: request kinds and the refresh rule,
// core error texts, single-image sizes, the audio rate, remote keys, event
// titles, the text-in mark, and the search-limit cutoff the local source
// asks its dates with.
#include "playback/PlaybackRules.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "search_limit.h"

#include "searchcore/FakeSearchCore.h"
#include "tests/support/local_time.h"
#include "tests/support/test_home.h"
#include "win32/kernel.h"
#include "win32/resource.h"

namespace playback_rules_test {

using namespace playback;
using searchcore::FakeSearchCore;

namespace {

using vistrel::test::LocalTime64;

// Pins the process's time zone for one test.
class ZonePin {
 public:
  // Remembers whether TZ was set at all, since an unset variable has to be removed again and not
  // left behind as an empty one. tzset makes the C library take up the new zone at once.
  explicit ZonePin(const char* zone) {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    // Copied into a string because the setenv call below may overwrite the storage getenv points
    // to.
    if (had_) previous_ = tz;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZonePin() {
    if (had_) setenv("TZ", previous_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string previous_;
};

}  // namespace

// Pins each field of the rule RuleOf returns. Kinds 0, 1, 5, 9 and 12 and the out-of-range -3 and
// 65535 share one answer: close, with play mode -1. Kind 6 closes too but carries mode 12, so the
// action alone does not tell the mode.
TEST(PlaybackRules, RequestKindTable) {
  struct Row {
    int kind;
    bool calendar, layout;
    DayAction action;
    int mode;
    bool oneTile, queryButtons;
  };
  const Row rows[] = {
      {0, false, false, DayAction::Close, -1, false, false},
      {1, false, false, DayAction::Close, -1, false, false},
      {2, false, false, DayAction::PlayLastOfDay, 9, false, false},
      {3, true, true, DayAction::Bookmark, 12, true, true},
      {4, true, false, DayAction::ExplicitTime, 12, false, false},
      {5, false, false, DayAction::Close, -1, false, false},
      {6, false, false, DayAction::Close, 12, false, false},
      {7, false, false, DayAction::SourceRemoved, 9, false, false},
      {8, true, true, DayAction::QueryResult, 12, false, false},
      {9, false, false, DayAction::Close, -1, false, false},
      {10, true, true, DayAction::Retry, 10, true, true},
      {11, false, false, DayAction::TextInResult, 22, false, false},
      {12, false, false, DayAction::Close, -1, false, false},
      {-3, false, false, DayAction::Close, -1, false, false},
      {65535, false, false, DayAction::Close, -1, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const RequestKindRule& rule = RuleOf(r.kind);
    EXPECT_EQ(rule.selectsCalendarDay, r.calendar);
    EXPECT_EQ(rule.showsSingleLayout, r.layout);
    EXPECT_EQ(rule.onDayReady, r.action);
    EXPECT_EQ(rule.playMode, r.mode);
    EXPECT_EQ(rule.oneTile, r.oneTile);
    EXPECT_EQ(rule.updatesQueryButtons, r.queryButtons);
  }
  EXPECT_EQ(ExplicitTimePlayMode(0), 12);
  // Argument 1 changes the mode to 17; 0 and -1 keep the 12 that kind 4 has in the table.
  EXPECT_EQ(ExplicitTimePlayMode(1), 17);
  EXPECT_EQ(ExplicitTimePlayMode(-1), 12);
}

TEST(PlaybackRules, SameDayAndRefreshRule) {
  const LONG newest = static_cast<LONG>(LocalTime64(2023, 5, 1));
  // The last second of the newest day: the comparison has to go by calendar day, not by equal
  // times.
  const IDateTime sameDayLater(static_cast<LONG>(LocalTime64(2023, 5, 1, 23, 59, 59)));
  const IDateTime nextDay(static_cast<LONG>(LocalTime64(2023, 5, 2)));
  const IDateTime invalid(static_cast<LONG>(-5));
  EXPECT_TRUE(IsSameDay(IDateTime(newest), sameDayLater));
  EXPECT_FALSE(IsSameDay(IDateTime(newest), nextDay));
  // The values -5 and -1 differ, yet two unreadable times count as one day. A match is therefore
  // no proof that either time is valid.
  EXPECT_TRUE(IsSameDay(invalid, IDateTime(static_cast<LONG>(-1))));  // both unreadable
  EXPECT_FALSE(IsSameDay(invalid, nextDay));

  CList<LONG, LONG> days;
  // An empty list gives 0, so a caller can tell that there is no recorded day.
  EXPECT_EQ(NewestRecordedDay(days), 0);
  days.AddTail(newest);
  days.AddTail(newest - 3 * 86400);
  days.AddTail(-40);
  EXPECT_EQ(NewestRecordedDay(days), newest);

  // Only a plain calendar click on the newest day after a day was requested.
  EXPECT_TRUE(RefreshRuleApplies(2, sameDayLater, newest, true));
  EXPECT_FALSE(RefreshRuleApplies(2, sameDayLater, newest, false));
  // The argument is 65538: kind 2 in the low 16 bits and one more bit above them. That bit alone
  // turns the rule off, so the whole value counts and not just the kind.
  EXPECT_FALSE(RefreshRuleApplies(2 | (1 << 16), sameDayLater, newest, true));
  EXPECT_FALSE(RefreshRuleApplies(3, sameDayLater, newest, true));
  EXPECT_FALSE(RefreshRuleApplies(2, nextDay, newest, true));
}

// The fake clock lets the sleeps advance the tick count exactly, so the waits are compared for
// equality and a ten-second limit costs no real time.
TEST(PlaybackRules, BusyWaitGivesUpAfterItsLimitOnTheLayersClock) {
  vistrel::win32::FakeClock clock;
  // The clock belongs to the whole process; the previous one is kept and put back at the end so
  // that later tests do not run on a destroyed object.
  vistrel::win32::Clock* previous = vistrel::win32::setClock(&clock);
  FakeSearchCore core(nullptr);

  core.SetBusyFor(5);
  const DWORD start = GetTickCount();
  EXPECT_TRUE(WaitForIdleCore(core));
  // Five polls find the core busy, each followed by a sleep of 1 ms, and the sixth finds it idle.
  EXPECT_EQ(GetTickCount() - start, 5u);

  // Drops the polls of the first wait, which would otherwise be added to the count checked below.
  core.clearCalls();
  core.SetBusyFor(1 << 30);
  const DWORD before = GetTickCount();
  EXPECT_FALSE(WaitForIdleCore(core));
  EXPECT_EQ(GetTickCount() - before, 10001u);          // 10,001 sleeps of 1 ms
  EXPECT_EQ(core.countOf("IsBusy"), 10002);          // and one more poll

  // The boundary of the case above: the 10,002nd poll, made after the last sleep, still decides.
  // Without it a core that became idle during that sleep would be reported as busy.
  core.SetBusyFor(10001);  // idle at the last poll
  EXPECT_TRUE(WaitForIdleCore(core));
  vistrel::win32::setClock(previous);
}

TEST(PlaybackRules, CoreErrorTexts) {
  struct Row {
    LONG code;
    UINT id;
    const char* suffix;
    bool format;
  };
  // Codes -12, -11 and -10 share one string and differ only in the suffix. Codes 24 and 32 have
  // strings of their own but still take the number. The gaps 14, 26 and 33 and the neighbours -13,
  // -9 and 38 show that the general text also covers codes between and just outside the known
  // ones.
  const Row rows[] = {
      {-12, 0x7d0, " (Diskinfo)", false}, {-11, 0x7d0, " (Sysinfo)", false}, {-10, 0x7d0, "", false},
      {5, 0x12a7, "", false},   {10, 0x837, "", false},  {13, 0x835, "", false},   {15, 0x83e, "", false},
      {23, 0x846, "", false},   {24, 0x847, "", true},   {25, 0x849, "", false},   {30, 0x83a, "", false},
      {32, 0x83c, "", true},    {35, 0x84a, "", false},  {36, 0x12a6, "", false},  {37, 0x84b, "", false},
      // Everything else is the general text with the number.
      {-13, 0x7db, "", true},   {-9, 0x7db, "", true},   {0, 0x7db, "", true},     {14, 0x7db, "", true},
      {26, 0x7db, "", true},    {33, 0x7db, "", true},   {38, 0x7db, "", true},    {0x7fffffff, 0x7db, "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    const CoreErrorText text = CoreErrorTextFor(r.code);
    EXPECT_EQ(text.stringId, r.id);
    EXPECT_STREQ(text.suffix, r.suffix);
    EXPECT_EQ(text.formatsNumber, r.format);
  }
}

namespace {

// A core that reports a size of its own for every code.
class SizingCore : public FakeSearchCore {
 public:
  SizingCore() : FakeSearchCore(nullptr) {}
  // A width of 0 means no size is set, and the fake's own answer is used.
  int reportWidth = 0, reportHeight = 0;
  // The size the caller passed in, recorded before the answer overwrites it. This is how the test
  // sees the starting size that was chosen for a code.
  int seenWidth = 0, seenHeight = 0;
  bool getCurWidthHeight(int& width, int& height, int code) override {
    seenWidth = width;
    seenHeight = height;
    if (reportWidth != 0) {
      width = reportWidth;
      height = reportHeight;
      return true;
    }
    return FakeSearchCore::getCurWidthHeight(width, height, code);
  }
};

}  // namespace

TEST(PlaybackRules, SingleImageSizes) {
  SizingCore core;
  int w = 0, h = 0;
  // 0x8B without its top bit is 0x0B, code 11, whose starting size is 352 x 240.
  EXPECT_TRUE(SingleImageSize(core, 0x8B, w, h));  // top bit is not part of the code
  EXPECT_EQ(core.seenWidth, 352);
  EXPECT_EQ(core.seenHeight, 240);
  EXPECT_EQ(w, 352);
  EXPECT_EQ(h, 240);

  // A code without an entry starts at 640 x 480 (not whatever the caller held).
  for (int code : {18, 99, 127}) {
    // Set again for each code, so that the 640 x 480 left by the previous round cannot pass for a
    // default.
    w = h = 12345;
    EXPECT_TRUE(SingleImageSize(core, code, w, h)) << code;
    EXPECT_EQ(core.seenWidth, 640);
    EXPECT_EQ(core.seenHeight, 480);
  }
  // What the core reports is the size; one past the frame buffer is refused.
  core.reportWidth = 1280;
  core.reportHeight = 720;
  EXPECT_TRUE(SingleImageSize(core, 2, w, h));
  EXPECT_EQ(w, 1280);
  core.reportWidth = 4096;
  core.reportHeight = 4096;
  EXPECT_FALSE(SingleImageSize(core, 2, w, h));
  // The product of -640 and 480 is negative and would pass a check against an upper limit alone,
  // so the sign has to be refused on its own.
  core.reportWidth = -640;
  core.reportHeight = 480;
  EXPECT_FALSE(SingleImageSize(core, 2, w, h));
}

TEST(PlaybackRules, AudioRateOfABlock) {
  const BYTE tagged[12] = {0x15, 0x1d, 0xff, 0xff, 1, 2, 3, 4, 'P', 'E', 'M', 'B'};
  BYTE otherTag[12];
  // Each altered copy differs from the good block in a single byte, one at the end and one near
  // the start. Both have to lose the higher rate, which shows that a match on one part is not
  // enough.
  std::memcpy(otherTag, tagged, 12);
  otherTag[11] = 'X';
  BYTE otherWords[12];
  std::memcpy(otherWords, tagged, 12);
  otherWords[2] = 0xfe;
  struct Row {
    BYTE kind;
    const BYTE* data;
    DWORD size;
    int mode;
  };
  // 0x2D is 45, whose low four bits give 13, so that row gets mode 1 without any data. Kind 2
  // reaches mode 1 only through the complete 12-byte block; with 11 bytes or a null pointer it
  // falls back to 0.
  const Row rows[] = {
      {13, nullptr, 0, 1},            // kind 13 without the tag
      {0x2D, nullptr, 0, 1},          // kind is the low 4 bits
      {2, tagged, 12, 1},             // a tagged block of another kind
      {2, otherTag, 12, 0},
      {2, otherWords, 12, 0},
      {2, tagged, 11, 0},             // shorter than the tag: not read past its end
      {2, nullptr, 12, 0},
  };
  for (const Row& r : rows) {
    ISearchCore::ReaderFrame frame;
    frame.kind = r.kind;
    frame.data = r.data;
    frame.size = r.size;
    EXPECT_EQ(AudioRateModeOf(&frame), r.mode) << int(r.kind) << " " << r.size;
  }
  EXPECT_EQ(AudioRateModeOf(nullptr), 0);

  // In both modes the chunk and the block are twice the sample rate in bytes: 8000 gives 16000,
  // and 16000 gives 32000. A change to one of the three numbers has to keep the others in step.
  EXPECT_EQ(AudioSettingsFor(0).sampleRate, 8000);
  EXPECT_EQ(AudioSettingsFor(0).chunkBytes, 16000);
  EXPECT_EQ(AudioSettingsFor(0).blockBytes, 16000);
  EXPECT_EQ(AudioSettingsFor(1).sampleRate, 16000);
  EXPECT_EQ(AudioSettingsFor(1).chunkBytes, 32000);
  EXPECT_EQ(AudioSettingsFor(1).blockBytes, 32000);
  EXPECT_FALSE(AudioBlockRestarts(1000));
  EXPECT_TRUE(AudioBlockRestarts(1001));
  // LPARAM is signed, and the value has to stay so: read as unsigned, -5 would be far above 1000
  // and would restart the block.
  EXPECT_FALSE(AudioBlockRestarts(static_cast<LPARAM>(-5)));
}

TEST(PlaybackRules, RemoteKeysShuttle) {
  const RemoteKeyContext ctx{false, false, 16, 3};
  struct Row {
    LONG value;
    RemoteAction action;
    int command;
    int delay;
  };
  // The delay is 226 for each step short of 9: value 5 gives (9 - 5) * 226 = 904, and 0 gives 9 *
  // 226 = 2034. By the same rule 10 would give -226. Values 1 and -1 leave the rule and are plain
  // presses without a delay.
  const Row rows[] = {
      {-9, RemoteAction::SpeedPress, kIdRW, 0},    {-8, RemoteAction::SpeedPress, kIdRW, 226},
      {-2, RemoteAction::SpeedPress, kIdRW, 1582}, {-1, RemoteAction::Press, kIdBack, 0},
      {0, RemoteAction::SpeedPress, kIdFF, 2034},  {1, RemoteAction::Press, kIdPlay, 0},
      {2, RemoteAction::SpeedPress, kIdFF, 1582},  {5, RemoteAction::SpeedPress, kIdFF, 904},
      {9, RemoteAction::SpeedPress, kIdFF, 0},
      // Beyond -9..9: nothing (a negative delay would reach the core).
      {10, RemoteAction::None, 0, 0},                  {-10, RemoteAction::None, 0, 0},
      {0x7fffffff, RemoteAction::None, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    const RemoteKey key = DecodeRemoteKey(0, r.value, ctx);
    EXPECT_EQ(key.action, r.action);
    EXPECT_EQ(key.command, r.command);
    EXPECT_EQ(key.delay, r.delay);
    EXPECT_GE(key.delay, 0);
  }
}

TEST(PlaybackRules, RemoteKeysGroups) {
  // 16 and 3 are the upper bounds for groups 8 and 10: camera 15 and row 2 are the last ones
  // accepted, 16 and 3 the first refused.
  RemoteKeyContext ctx{false, false, 16, 3};
  struct Row {
    DWORD group;
    LONG value;
    bool zoom, full;
    RemoteAction action;
    bool needsVideo;
    int command;
    DWORD redispatch;
  };
  // In group 14 value 0 switches full screen on, 1 switches it off and 2 toggles it. Asking for
  // the state the window already has gives None, so the same key sent twice does nothing the
  // second time.
  const Row rows[] = {
      {1, 7, false, false, RemoteAction::Press, true, kIdFirst, 0},
      {2, 0, false, false, RemoteAction::Press, true, kIdLast, 0},
      {3, 0, false, false, RemoteAction::Press, true, kIdPrev, 0},
      {4, 0, false, false, RemoteAction::Press, true, kIdNext, 0},
      {5, 0, false, false, RemoteAction::Press, true, kIdStop, 0},
      {6, 0, false, false, RemoteAction::Power, false, 0, 0},
      {7, -1, false, false, RemoteAction::NextLayout, true, 0, 0},
      {7, 4, false, false, RemoteAction::Layout, true, 0, 0},
      {7, 5, false, false, RemoteAction::None, true, 0, 0},
      {8, 15, false, false, RemoteAction::SelectCamera, true, 0, 0},
      {8, 16, false, false, RemoteAction::None, true, 0, 0},  // no such camera
      {8, -1, false, false, RemoteAction::None, true, 0, 0},
      {9, 0, false, false, RemoteAction::PlayOrStop, true, 0, 0},
      {10, 2, false, false, RemoteAction::SelectBookmark, true, 0, 0},
      {10, 3, false, false, RemoteAction::None, true, 0, 0},  // no such row
      {10, -1, false, false, RemoteAction::None, true, 0, 0},
      {11, 5, false, false, RemoteAction::Zoom, true, 0, 0},
      {12, 0, false, false, RemoteAction::BookmarkAndShow, true, 0, 0},
      {13, 0, false, false, RemoteAction::ShowCalendar, true, 0, 0},
      {14, 0, false, false, RemoteAction::FullScreenOn, false, 0, 0},
      {14, 0, false, true, RemoteAction::None, false, 0, 0},
      {14, 1, false, true, RemoteAction::FullScreenOff, false, 0, 0},
      {14, 1, false, false, RemoteAction::None, false, 0, 0},
      {14, 2, false, false, RemoteAction::FullScreenOn, false, 0, 0},
      {14, 2, false, true, RemoteAction::FullScreenOff, false, 0, 0},
      {14, 3, false, false, RemoteAction::None, false, 0, 0},
      {15, 1, false, false, RemoteAction::Page, false, 0, 0},
      {16, 0, false, false, RemoteAction::None, false, 0, 0},
      {17, 'L', false, false, RemoteAction::Redispatch, false, 0, 3},
      {17, 'R', false, false, RemoteAction::Redispatch, false, 0, 4},
      {17, 'L', true, false, RemoteAction::Redispatch, false, 0, 11},
      {17, 'X', false, false, RemoteAction::None, false, 0, 0},
      {18, 0, false, false, RemoteAction::None, false, 0, 0},
      {0xffffffffu, 0, false, false, RemoteAction::None, false, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.group) + "/" + std::to_string(r.value));
    // Both flags are set for each row because the context is shared by the loop; a flag left from
    // the row before would change the answers of groups 14 and 17.
    ctx.remoteZoom = r.zoom;
    ctx.fullScreen = r.full;
    const RemoteKey key = DecodeRemoteKey(r.group, r.value, ctx);
    EXPECT_EQ(key.action, r.action);
    // A key that does nothing has no use for the flag, so its value is left open for those rows.
    if (r.action != RemoteAction::None) {
      EXPECT_EQ(key.needsVideo, r.needsVideo);
    }
    EXPECT_EQ(key.command, r.command);
    if (r.action == RemoteAction::Redispatch) {
      EXPECT_EQ(key.group, r.redispatch);
    }
  }
  // Arrow keys re-dispatch PREV / NEXT with value 0, zoom keeps the value.
  EXPECT_EQ(DecodeRemoteKey(17, 'L', {false, false, 16, 0}).value, 0);
  // With zoom on, 'L' goes to group 11, where DecodeZoom reads that very letter as a step out.
  // Replaced by 0 it would set the factor to 1.0 instead.
  EXPECT_EQ(DecodeRemoteKey(17, 'L', {true, false, 16, 0}).value, 'L');
}

TEST(PlaybackRules, RemoteZoomAndPages) {
  struct ZoomRow {
    LONG value;
    bool before;
    ZoomAction::Kind kind;
    float factor;
    bool after;
  };
  // A set factor is 1 plus 0.2 for each unit: 5 gives 2.0, 30 gives 7.0 and -2 gives 0.6. Values 0
  // and 1 also flip the zoom flag, and when 1 switches it off the factor returns to 1.0 instead of
  // 1.2. The other values leave the flag as it was.
  const ZoomRow zooms[] = {
      {0, false, ZoomAction::Set, 1.0f, true},    {0, true, ZoomAction::Set, 1.0f, false},
      {1, false, ZoomAction::Set, 1.2f, true},    {1, true, ZoomAction::Set, 1.0f, false},
      {'+', false, ZoomAction::StepIn, 1.0f, false}, {'R', true, ZoomAction::StepIn, 1.0f, true},
      {'-', true, ZoomAction::StepOut, 1.0f, true},  {'L', false, ZoomAction::StepOut, 1.0f, false},
      {5, false, ZoomAction::Set, 2.0f, false},   {30, true, ZoomAction::Set, 7.0f, true},
      {-2, false, ZoomAction::Set, 0.6f, false},
  };
  for (const ZoomRow& z : zooms) {
    SCOPED_TRACE(z.value);
    const ZoomAction a = DecodeZoom(z.value, z.before);
    EXPECT_EQ(a.kind, z.kind);
    // The step actions carry no factor of interest; the 1.0 in their rows only fills the column.
    if (a.kind == ZoomAction::Set) {
      EXPECT_FLOAT_EQ(a.factor, z.factor);
    }
    EXPECT_EQ(a.remoteZoom, z.after);
  }

  struct PageRow {
    LONG value;
    int selected, tiles, cameras, first;
  };
  // Page n starts at camera n * tiles, and -1 means the page after the selected camera's. With
  // camera 15 selected and 9 tiles, the current page is 15 / 9 = 1, the next would start at 18,
  // and with 16 cameras that wraps to 0. A page asked for by number does not wrap but gives -1.
  // The row with 0x7fffffff would overflow 32 bits when multiplied by 36, and the one with 0 tiles
  // must not divide.
  const PageRow pages[] = {
      {1, 0, 16, 32, 16},   {2, 0, 16, 32, -1},   {0, 20, 16, 32, 0},
      {-1, 3, 16, 32, 16},  {-1, 20, 16, 32, 0},  // the last page wraps to the first
      {-1, -1, 4, 16, 4},   {-1, 15, 9, 16, 0},   {-1, 5, 33, 32, 0},
      {-2, 0, 4, 16, -1},   {0x7fffffff, 0, 36, 32, -1}, {0, 0, 0, 16, -1},
  };
  for (const PageRow& p : pages) {
    SCOPED_TRACE(std::to_string(p.value) + "/" + std::to_string(p.selected));
    EXPECT_EQ(PageFirstCamera(p.value, p.selected, p.tiles, p.cameras), p.first);
  }
}

TEST(PlaybackRules, EventTitleTable) {
  struct Row {
    long kind;
    EventTitleRule::Bracket bracket;
    UINT bracketId, messageId, messageId2;
    bool literal, sensor;
  };
  const Row rows[] = {
      {0, EventTitleRule::Plain, 0x232d, 0x898, 0, false, false},
      {1, EventTitleRule::Plain, 0x232d, 0x899, 0, false, false},
      {2, EventTitleRule::Plain, 0x232d, 0x232e, 0x89a, false, false},
      {3, EventTitleRule::Numbered, 0x1037, 0x89d, 0, false, false},
      {4, EventTitleRule::Numbered, 0x89b, 0, 0, false, true},
      {5, EventTitleRule::Numbered, 0x1037, 0x10fe, 0, false, false},
      {6, EventTitleRule::Plain, 0x232d, 0x89e, 0, false, false},
      {7, EventTitleRule::Plain, 0x232d, 0x89f, 0, false, false},
      {14, EventTitleRule::DeviceLiteral, 0, 0, 0, true, false},
      {18, EventTitleRule::Numbered, 0x1037, 0, 0, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const EventTitleRule* rule = EventTitleRuleFor(r.kind);
    // Fatal, unlike the checks after it, because they read through the pointer.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->bracket, r.bracket);
    EXPECT_EQ(rule->bracketId, r.bracketId);
    EXPECT_EQ(rule->messageId, r.messageId);
    EXPECT_EQ(rule->messageId2, r.messageId2);
    // The table records only whether there is a literal; the texts themselves are compared further
    // down.
    EXPECT_EQ(rule->literal != nullptr, r.literal);
    EXPECT_EQ(rule->sensorLocation, r.sensor);
  }
  // Kinds between and beyond the known ones have no rule and give null, so a caller has to test
  // the pointer before using it.
  for (long kind : {8L, 13L, 15L, 17L, 19L, -1L, 1000L}) EXPECT_EQ(EventTitleRuleFor(kind), nullptr) << kind;
  // These texts come from the code and not from the resources. They are compared byte by byte, so
  // this file and the rules have to be compiled with the same character encoding.
  EXPECT_STREQ(EventTitleRuleFor(18)->literal, "물체감지");
  EXPECT_STREQ(EventTitleRuleFor(14)->literal, "텍스트 정보 입력");
  EXPECT_STREQ(kDeviceNumberFormat, "장치 #%d");

  EXPECT_EQ(EventColorsFor(3).title, RGB(200, 200, 200));
  EXPECT_EQ(EventColorsFor(3).time, RGB(140, 200, 255));
  EXPECT_EQ(EventColorsFor(0).title, RGB(0, 0, 0));
  EXPECT_EQ(EventColorsFor(7).time, RGB(70, 98, 126));
}

TEST(PlaybackRules, TextInWrittenOnlyWhenCameraTimeAndKeyMatch) {
  ShownTextInMark mark;
  // Nothing matches at start, not even a first transaction of key 0 at time 0.
  EXPECT_FALSE(mark.Matches(0, 0, 0));
  // Camera -1 has to fail as well: an empty mark must not match a caller that has no camera.
  EXPECT_FALSE(mark.Matches(-1, 0, 0));
  // Each of the three checks after the match changes one part only, so dropping any part from the
  // comparison would fail here.
  mark.Remember(3, 1000, 7);
  EXPECT_TRUE(mark.Matches(3, 1000, 7));
  EXPECT_FALSE(mark.Matches(3, 1000, 8));  // a new receipt at the same second
  EXPECT_FALSE(mark.Matches(3, 1001, 7));  // another time, same key
  EXPECT_FALSE(mark.Matches(5, 1000, 7));  // another camera
  mark.Forget();
  EXPECT_FALSE(mark.Matches(3, 1000, 7));
}

TEST(PlaybackRules, SearchCutoffByDaysAndByDate) {
  // Berlin changes its clocks on 31 March and 27 October 2024, between the current time and the
  // cutoff of two rows below. In a zone without such changes those rows would prove nothing.
  ZonePin zone("Europe/Berlin");
  struct Row {
    bool byDays;
    int days;
    std::int32_t from;
    __time64_t now;
    // Kept in 64 bits, so that an expected time past January 2038 could not wrap and match a
    // wrapped result.
    __time64_t cutoff;  // 0: no limit
  };
  // The cutoff is the last second before the first permitted day. On 10 May with 3 days, that day
  // is 7 May and the cutoff 6 May 23:59:59. The impossible 30 February counts as 1 March, which
  // gives 29 February 23:59:59. A date of 0 still gives a limit, in 1970, and not the 0 that means
  // none.
  const Row rows[] = {
      {true, 3, 0, LocalTime64(2024, 5, 10, 14, 20, 5), LocalTime64(2024, 5, 6, 23, 59, 59)},
      // Across the spring change: still local midnight, not an hour off.
      {true, 1, 0, LocalTime64(2024, 4, 1, 12, 0, 0), LocalTime64(2024, 3, 30, 23, 59, 59)},
      {true, 2, 0, LocalTime64(2024, 10, 28, 0, 30, 0), LocalTime64(2024, 10, 25, 23, 59, 59)},
      {true, 0, 0, LocalTime64(2024, 5, 10, 14, 0, 0), LocalTime64(2024, 5, 9, 23, 59, 59)},
      {false, 0, 20240230, 0, LocalTime64(2024, 2, 29, 23, 59, 59)},
      {false, 0, 20240101, 0, LocalTime64(2023, 12, 31, 23, 59, 59)},
      {false, 0, 20371231, 0, LocalTime64(2037, 12, 30, 23, 59, 59)},
      // Past January 2038 the cutoff is no limit, never a wrapped time.
      {false, 0, 20380201, 0, 0},
      {false, 0, 99991399, 0, 0},
      {true, 1, 0, LocalTime64(2040, 1, 1), 0},
      {false, 0, 0, 0, LocalTime64(1970, 11, 30, 23, 59, 59)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + "/" + std::to_string(r.days));
    EXPECT_EQ(SearchLimitCutoff(r.byDays, r.days, r.from, r.now), r.cutoff);
  }
}

namespace {

// The program's resource strings for one test, loaded through an application
// object's string loader as in the program.
class ResourceTexts {
 public:
  explicit ResourceTexts(const std::vector<std::pair<int, std::string>>& texts) {
    std::vector<vistrel::win32::res::Entry> entries;
    for (const auto& [id, text] : texts)
      entries.push_back({6, static_cast<std::uint32_t>(id), "", {text.begin(), text.end()}});
    pack_ = vistrel::win32::res::writePack(entries);
    // The registration gets a pointer to the bytes, so they live in a member and not in a local
    // that would end with the constructor.
    vistrel::win32::res::registerProgramResources(pack_.data(), pack_.size());
  }
  // Runs before the members are destroyed, so the registration is gone before its bytes are.
  ~ResourceTexts() { vistrel::win32::res::registerProgramResources(nullptr, 0); }

 private:
  CWinApp app_;
  std::vector<unsigned char> pack_;
};

}  // namespace

TEST(PlaybackRules, ErrorAndStatusTexts) {
  vistrel::test::TempHome home;
  ResourceTexts texts({{0x7d0, "Disk unreadable"}, {0x7db, "Search failed (%d)"}, {0x83c, "Port %d busy"},
                       {0x849, "Twenty-five"}});
  // The string has no place for a number, so the 4 is dropped and only the suffix is added.
  EXPECT_EQ(CoreErrorMessage(-12, 4), "Disk unreadable (Diskinfo)");
  EXPECT_EQ(CoreErrorMessage(-10, 4), "Disk unreadable");
  EXPECT_EQ(CoreErrorMessage(32, 9763), "Port 9763 busy");
  EXPECT_EQ(CoreErrorMessage(25, 1), "Twenty-five");
  EXPECT_EQ(CoreErrorMessage(0, 0), "Search failed (0)");
  // The number shown is the second argument, not the error code: -13 selects the general text and
  // 26 fills it.
  EXPECT_EQ(CoreErrorMessage(-13, 26), "Search failed (26)");

  struct Row {
    WPARAM status;
    bool remote;
    UINT id;
  };
  // The remote flag changes the text for status 0 here. A status without a text gives 0, and -1
  // becomes a very large unsigned value that must not be used as an index.
  const Row rows[] = {{0, false, 0x802}, {0, true, 0x834}, {1, true, 0x803}, {2, false, 0x804},
                      {3, false, 0x836}, {4, false, 0x83d}, {5, false, 0},    {static_cast<WPARAM>(-1), true, 0}};
  for (const Row& r : rows) EXPECT_EQ(CoreStatusTextId(r.status, r.remote), r.id) << r.status;
}

TEST(PlaybackRules, EventTitleLines) {
  vistrel::test::TempHome home;
  ResourceTexts texts({{0x232d, "System"}, {0x232e, "Disk "}, {0x89a, "full"}, {0x1037, "Camera"},
                       {0x89d, "video loss"}, {0x89b, "Sensor"}});
  FakeSearchCore core(nullptr);
  // Set for index 2, the one the kind 4 line below asks for; that title takes its message from the
  // core instead of a resource string.
  core.SetSensorTitle(2, "Back door");
  CString title;
  EXPECT_TRUE(FormatEventTitle(2, 0, &core, title));
  // The two messages are joined without a separator, so the space comes from the end of the first
  // string.
  EXPECT_EQ(title, "[System] Disk full");
  EXPECT_TRUE(FormatEventTitle(3, 0, &core, title));
  // Numbers are shown from 1 while the arguments count from 0: camera 0 reads #1, and sensor 2
  // reads #3.
  EXPECT_EQ(title, "[Camera #1] video loss");
  EXPECT_TRUE(FormatEventTitle(4, 2, &core, title));
  EXPECT_EQ(title, "[Sensor #3] Back door");
  EXPECT_TRUE(FormatEventTitle(14, 4, &core, title));
  EXPECT_EQ(title, "[장치 #5] 텍스트 정보 입력");
  EXPECT_TRUE(FormatEventTitle(18, 6, &core, title));
  EXPECT_EQ(title, "[Camera #7] 물체감지");
  title = "untouched";
  EXPECT_FALSE(FormatEventTitle(9, 0, &core, title));
  // A kind without a rule leaves the caller's string alone, so old text stays in it and the return
  // value has to be checked.
  EXPECT_EQ(title, "untouched");
}

TEST(PlaybackRules, ScheduledQueryActivationByTimeOfDay) {
  // The date in 2000 plays no part: the activation matches on a day in 2024 by hour, minute and
  // second.
  const CTime activation(2000, 1, 1, 14, 30, 15);
  EXPECT_TRUE(AtqActivationReached(activation, CTime(2024, 5, 10, 14, 30, 15)));
  // One second late no longer counts as reached, so a caller whose checks skip the exact second
  // misses the activation for that day.
  EXPECT_FALSE(AtqActivationReached(activation, CTime(2024, 5, 10, 14, 30, 16)));
  EXPECT_FALSE(AtqActivationReached(activation, CTime(2024, 5, 10, 14, 31, 15)));
  EXPECT_FALSE(AtqActivationReached(activation, CTime(2024, 5, 10, 15, 30, 15)));
  // Gives the activation the current date, so that the year 2000 becomes 2024 while the time of
  // day stays 14:30:15.
  const CTime today = AtqActivationToday(activation, CTime(2024, 5, 10, 14, 30, 15));
  EXPECT_EQ(today.GetYear(), 2024);
  EXPECT_EQ(today.GetDay(), 10);
  EXPECT_EQ(today.GetHour(), 14);
  EXPECT_EQ(today.GetSecond(), 15);
}

}  // namespace playback_rules_test
