// Go-to requests and the day information on the fake core: what each asks
// of the core and the kind left pending, the busy wait's one error report,
// the refresh rule, and requests whose selection is gone.
#include <algorithm>

#include "playback_support.h"

#include "playback/PlaybackRules.h"

namespace playback_goto_test {

using namespace playback_test;
using searchcore::FakeSearchCore;

namespace {

class GotoRequests : public PlaybackTest {};

}  // namespace

TEST_F(GotoRequests, BusyCoreGivesOneErrorAndLeavesTheRequestAlone) {
  Clock();
  dlg->m_playback->m_nRequestKind = 4;
  dlg->m_playback->m_nRequestArg = 9;
  core->SetBusyFor(1 << 30);
  EXPECT_EQ(dlg->OnGotoTime(2, LocalTime(2024, 5, 10)), 1);
  const auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, searchcore::kMsgError);
  EXPECT_EQ(posted[0].wParam, 0u);
  EXPECT_EQ(posted[0].lParam, 0);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 4);
  EXPECT_EQ(dlg->m_playback->m_nRequestArg, 9);
  EXPECT_EQ(core->countOf("ReqRecTimeInfo"), 0);
}

TEST_F(GotoRequests, WhatEachRequestAsksOfTheCore) {
  const LONG day = LocalTime(2024, 5, 10, 9);
  core->SetRecDates({LocalTime(2024, 5, 9), LocalTime(2024, 5, 10)});

  // Another day: the core is asked for it, the kind waits.
  EXPECT_EQ(dlg->OnGotoTime(2, day), 1);
  ASSERT_EQ(core->countOf("ReqRecTimeInfo"), 1);
  EXPECT_EQ(core->callsTo("ReqRecTimeInfo")[0].ints.at(0), day);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 2);
  EXPECT_TRUE(dlg->m_playback->m_bDayRequested);
  EXPECT_TRUE(Take().empty());

  // The loaded day (the time table shows it): +102 at once, the core not asked.
  dlg->m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(day)));
  core->clearCalls();
  dlg->OnGotoTime(4 | (1 << 16), day + 3600);
  auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, searchcore::kMsgDayReady);
  EXPECT_EQ(core->countOf("ReqRecTimeInfo"), 0);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 4);
  EXPECT_EQ(dlg->m_playback->m_nRequestArg, 1);
  // lParam 0 is always the loaded day.
  dlg->OnGotoTime(8, 0);
  EXPECT_EQ(Take().at(0).message, searchcore::kMsgDayReady);

  // Refused: no request pending, the day still counts as requested.
  dlg->m_timeTable.Reset();
  core->Fail("ReqRecTimeInfo");
  dlg->OnGotoTime(3, LocalTime(2024, 5, 9));
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);
  EXPECT_TRUE(dlg->m_playback->m_bDayRequested);
}

TEST_F(GotoRequests, RefreshRuleReopensTheSourceOnceForTheNewestDay) {
  const LONG newest = LocalTime(2024, 5, 10);
  core->SetRecDates({LocalTime(2024, 5, 8), newest});
  dlg->OnGotoTime(2, newest);  // right after opening: asked of the core
  EXPECT_EQ(core->countOf("ReqRecTimeInfo"), 1);
  Take();
  dlg->m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(LocalTime(2024, 5, 8))));

  dlg->OnGotoTime(2, newest);  // again, after a day was loaded: REFRESH
  auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(posted[0].wParam, 14u);
  EXPECT_EQ(core->countOf("ReqRecTimeInfo"), 1);
  EXPECT_FALSE(dlg->m_playback->m_bDayRequested);

  dlg->OnGotoTime(2, newest);  // the request after the refresh goes to the core
  EXPECT_EQ(core->countOf("ReqRecTimeInfo"), 2);
  // A calendar request with an argument never takes the rule.
  dlg->m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(LocalTime(2024, 5, 8))));
  dlg->OnGotoTime(2 | (1 << 16), newest);
  EXPECT_EQ(core->countOf("ReqRecTimeInfo"), 3);
}

TEST_F(GotoRequests, DayInformationCarriesTheKindOut) {
  core->SetLastRecording(5, 0, LocalTime(2024, 5, 10, 20));
  core->SetCamTitle(0, "Till");
  struct Row {
    int kind;
    int kindAfter;
    std::vector<long long> modes;
  };
  const std::vector<Row> rows = {
      {2, 5, {9}},   // the day's last image of the camera that recorded last
      {7, 7, {9}},
      {0, 0, {}},    {1, 1, {}}, {6, 6, {}}, {9, 9, {}}, {12, 12, {}},
      // Bookmark and query selections that are gone by now play nothing.
      {3, 0, {}},    {8, 0, {}}, {11, 0, {}},
  };
  // An image has been shown: a paint on the way (the working window appears)
  // does not take the start-up kind 1 as its own request to open the source.
  dlg->m_playback->m_bHasImage = true;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    core->clearCalls();
    dlg->m_playback->m_nRequestKind = r.kind;
    EXPECT_EQ(dlg->OnRecTimeInfoReady(0, 0), 1);
    EXPECT_EQ(dlg->m_playback->m_nRequestKind, r.kindAfter);
    EXPECT_EQ(ModesSet(), r.modes);
    EXPECT_EQ(core->countOf("GetCamLocation"), 16);
  }

  // A kept camera wins over the one that recorded last, and the core is
  // told to deliver it.
  core->clearCalls();
  dlg->m_playback->m_nRefreshCamera = 3;
  dlg->m_playback->m_nRequestKind = 2;
  dlg->OnRecTimeInfoReady(0, 0);
  EXPECT_EQ(core->countOf("FindLastRecCam"), 0);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 5);
  std::vector<long long> shown;
  for (const auto& c : core->callsTo("VisibleOnCam")) shown.push_back(c.ints.at(0));
  EXPECT_NE(std::find(shown.begin(), shown.end(), 3), shown.end());

  // A day without recording: kind 0, nothing played.
  core->SetLastRecording(-1, 0, 0);
  dlg->m_playback->m_nRefreshCamera = -1;
  dlg->m_playback->m_nRequestKind = 2;
  core->clearCalls();
  dlg->OnRecTimeInfoReady(0, 0);
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, 0);
  EXPECT_TRUE(ModesSet().empty());

  // Explicit time: camera -1 becomes 0, the argument is kept for the play.
  dlg->m_playback->m_nRequestKind = 4;
  dlg->m_playback->m_nGotoCamera = -1;
  dlg->m_playback->m_nRequestArg = 1;
  dlg->OnRecTimeInfoReady(0, 0);
  EXPECT_EQ(dlg->m_playback->m_nGotoCamera, 0);
  EXPECT_EQ(dlg->m_timeTable.m_nPlayArgument, 1);
}

TEST_F(GotoRequests, EmptyDateListIsReportedAndANonEmptyOneSelectsNothingItself) {
  core->SetRecDates({});
  dlg->OnRecDatesReady(0, 0);
  ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  core->SetRecDates({LocalTime(2024, 5, 10)});
  dlg->m_nConnected = 1;
  dlg->OnRecDatesReady(0, 0);
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(dlg->m_nConnected, 2);
}

}  // namespace playback_goto_test
