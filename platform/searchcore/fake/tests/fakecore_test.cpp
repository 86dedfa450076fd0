// The fake core: calls recorded with their arguments, scripted answers posted
// with their data, failures on demand.
#include "searchcore/FakeSearchCore.h"

#include <gtest/gtest.h>

#include <cstring>

#include "posted_messages.h"

namespace fakecore_test {

using namespace searchcore;
using vistrel::test::MainWindowStandIn;

TEST(FakeCore, RecordsCallsWithArgumentsInOrder) {
  MainWindowStandIn main;
  FakeSearchCore core(main.hwnd());
  core.setVideoType(1);
  core.SetLoadDrive("C", "E");
  core.SetPlaybackMode(kModePlayFrom, 123456, 7, true);
  core.VisibleOffCam(5);
  // Checked before the getters below, because they are logged as calls too.
  EXPECT_EQ(core.callNames(), (std::vector<std::string>{"setVideoType", "SetLoadDrive", "SetPlaybackMode",
                                                         "VisibleOffCam"}));
  const FakeCall mode = core.callsTo("SetPlaybackMode").at(0);
  // The flag true is logged as 1, and the omitted last argument appears as its default, 0.
  EXPECT_EQ(mode.ints, (std::vector<long long>{kModePlayFrom, 123456, 7, 1, 0}));
  EXPECT_EQ(core.callsTo("SetLoadDrive").at(0).texts, (std::vector<std::string>{"C", "E"}));
  EXPECT_EQ(core.GetPlaybackMode(), kModePlayFrom);
  EXPECT_EQ(core.GetVisibleCam()[5], 0);
  // Camera 4 was never touched, so this shows that cameras start visible and that only camera 5
  // was switched off.
  EXPECT_EQ(core.GetVisibleCam()[4], 1);
  EXPECT_TRUE(main.take().empty());  // nothing scripted, nothing posted
}

TEST(FakeCore, ScriptedAnswersPostTheirMessagesWithTheirData) {
  MainWindowStandIn main;
  FakeSearchCore core(main.hwnd());
  BYTE staging[kAudioStagingBytes] = {};
  // Hands over the staging buffer that the Audio step below fills; 0 threads is raised to 1.
  core.BeginSearch(nullptr, staging, 0);
  EXPECT_EQ(core.decoderThreads(), 1);

  core.Script("ReqRecDates", {FakeSearchCore::Dates({86400, 3 * 86400})});
  std::vector<signed char> map(kDayMapBytes);
  // Row 5, minute 60, the same index that MarkDayMap would compute.
  map[5 * kDayMapRowBytes + 60] = 1;
  OSDData record;
  record.time = 86400 + 3600;
  record.resolution = 15;
  TransactionHeader th;
  th.present = 1;
  th.time = record.time;
  core.Script("ReqRecTimeInfo", {FakeSearchCore::Day(86400, map)});
  // A mode of its own wins over the method's answer.
  core.Script("SetPlaybackMode:12", {FakeSearchCore::Image(5, record, 0),
                                     FakeSearchCore::TextIn(5, th, {"MILK 1.20", "TOTAL 1.20"}),
                                     FakeSearchCore::Audio({9, 8, 7}, kMsgAudioBlock, 0, 1001),
                                     FakeSearchCore::Message(kMsgPlaybackEnd, 0, 1)});
  core.Script("SetPlaybackMode", {FakeSearchCore::Error(kErrNoData)});

  EXPECT_TRUE(core.ReqRecDates(kDatesLocal, 0));
  EXPECT_TRUE(core.ReqRecTimeInfo(86400 + 10));
  // The script key is plain text, so its 12 has to equal kModePlayFrom. kModePlay has no key of
  // its own and falls back to the error answer.
  core.SetPlaybackMode(kModePlayFrom, record.time, 0, false);
  core.SetPlaybackMode(kModePlay, 0, 0, false);

  const auto posted = main.take();
  // One message for the dates, one for the day, three for the first playback call and one error
  // make six; the TextIn step posts none.
  ASSERT_EQ(posted.size(), 6u);
  EXPECT_EQ(posted[0].message, kMsgDatesReady);
  EXPECT_EQ(posted[1].message, kMsgDayReady);
  EXPECT_EQ(posted[2].message, kMsgImageReady);
  EXPECT_EQ(posted[2].lParam, 5);
  EXPECT_EQ(posted[3].message, kMsgAudioBlock);
  EXPECT_EQ(posted[3].lParam, 1001);
  EXPECT_EQ(posted[4].message, kMsgPlaybackEnd);
  EXPECT_EQ(posted[5].message, kMsgError);
  EXPECT_EQ(posted[5].lParam, kErrNoData);

  ASSERT_EQ(core.m_recDates.GetCount(), 2);
  EXPECT_EQ(core.m_recDates.GetTail(), 3 * 86400);
  EXPECT_EQ(core.m_dayMap[5 * kDayMapRowBytes + 60], 1);
  EXPECT_EQ(core.m_loadedDay, 86400);
  EXPECT_EQ(core.m_nCurrentCamera, 5);
  EXPECT_EQ(staging[0], 9);
  OSDData* got = core.GetOSDData(5);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->time, record.time);
  ASSERT_TRUE(got->hasTextIn());
  Transaction t;
  got->textIn.LoadInto(t);
  // The header was given no count; the 2 comes from the number of events passed to TextIn.
  ASSERT_EQ(t.m_nEventCount, 2);
  // Event 1 is the second one. Its text has no terminator, so the length from its header is needed
  // to build the string.
  EXPECT_EQ(std::string(t.eventData(1), t.eventDataHeader(1)->length), "TOTAL 1.20");
  // Nothing filled camera 4, so there is no record to return.
  EXPECT_EQ(core.GetOSDData(4), nullptr);

  CList<LONG, LONG> local;
  core.GetLocalRecDates(local);
  EXPECT_EQ(local.GetCount(), 2);
}

TEST(FakeCore, FailedCallsReportFailureOrPostTheirErrorCode) {
  MainWindowStandIn main;
  FakeSearchCore core(main.hwnd());
  core.Script("ReqRecDates", {FakeSearchCore::Dates({86400})});
  core.Fail("ReqRecDates");
  core.Fail("ReqClipCopyScopeList", kErrRemoteNoClips);
  core.Fail("GetOSDData");
  core.Fail("deleteSection");
  core.Fail("EndQuery", 0);  // fails silently
  // Gives camera 2 a record, so the null below can come only from the scripted failure.
  core.SetOSD(2, OSDData{});

  EXPECT_FALSE(core.ReqRecDates(kDatesLocal, 0));
  BYTE area[8] = {};
  // An area of 8 bytes is enough, as a failed call runs no steps and writes nothing into it.
  core.ReqClipCopyScopeList(area, 1, 2, 3);
  EXPECT_EQ(core.GetOSDData(2), nullptr);
  BYTE flags[kMaxCameras] = {1};
  EXPECT_EQ(core.deleteSection(flags, 0, 3600), 0);
  core.EndQuery(0);
  auto posted = main.take();
  // Five calls failed but one message is left: three report through their result, and EndQuery has
  // code 0.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, kMsgError);
  EXPECT_EQ(posted[0].lParam, kErrRemoteNoClips);
  EXPECT_EQ(core.countOf("ReqRecDates"), 1);  // failed calls are recorded too

  core.Unfail("ReqRecDates");
  // The script set at the start survived the failure and answers again once it is lifted.
  EXPECT_TRUE(core.ReqRecDates(kDatesLocal, 0));
  posted = main.take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, kMsgDatesReady);
}

TEST(FakeCore, StateQueriesAnswerWhatTheTestSet) {
  // No window is needed, because this test scripts and fails nothing and so posts nothing.
  FakeSearchCore core(nullptr);
  core.SetBusyFor(2);
  EXPECT_TRUE(core.IsBusy());
  EXPECT_TRUE(core.IsBusy());
  EXPECT_FALSE(core.IsBusy());
  core.SetCamTitle(3, std::string(60, 'T'));
  char title[kTitleBytes];
  core.GetCamLocation(3, title);
  EXPECT_EQ(std::strlen(title), kTitleBytes - 1u);  // cut to fit the buffer
  core.SetRecordingPeriod(1, 100, 200);
  // Starting at -1 shows that the call writes both values, including the zeros for camera 2, which
  // has no period.
  LONG b = -1, e = -1;
  core.GetRecordingPeriod(&b, &e, 1);
  EXPECT_EQ(b, 100);
  EXPECT_EQ(e, 200);
  core.GetRecordingPeriod(&b, &e, 2);
  EXPECT_EQ(b, 0);
  core.SetLastRecording(4, 9, 777);
  int position = 0;
  EXPECT_EQ(core.FindLastRecCam(&position), 4);
  EXPECT_EQ(position, 9);
  EXPECT_EQ(core.GetLastRecTime(), 777);
  core.SetSource(core.m_nRemoteType);
  EXPECT_EQ(core.m_nSourceType, core.m_nRemoteType);
}

}  // namespace fakecore_test
