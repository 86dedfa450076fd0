// The core's contract before its readers serve a request: calls made before
// BeginSearch are accepted silently; later requests are answered with the
// error notice; records, tables and fields keep their stated shapes.
#include "searchcore/ISearchCore.h"

#include <gtest/gtest.h>

#include <cstring>

#include "posted_messages.h"

namespace searchcore_test {

using namespace searchcore;
using vistrel::test::MainWindowStandIn;

// Checks what the core does with no source open, and the shapes of its records and tables. The
// first test counts the messages posted to a hidden window: BeginSearch separates the silent calls
// from those that are answered. The other two need no window and look only at returned values and
// filled buffers.
TEST(SearchCoreContract, CallsBeforeStartAreSilentRequestsAfterItGetAnErrorNotice) {
  MainWindowStandIn main;
  ISearchCore core(main.hwnd());
  core.CancelLoading(true);
  core.SetPlaybackMode(kModeStop, 0, 0, true);
  core.ResetAgent(false);
  core.EndSaveVideo();
  core.SetLoadDrive("C", "");
  core.SetNetwork(true, "10.0.0.1", 10019, 0, 0);
  core.ClearDateList();
  EXPECT_TRUE(main.take().empty());

  BYTE* frames[kFrameTableEntries] = {};
  BYTE staging[16] = {};
  core.BeginSearch(frames, staging, 0);
  EXPECT_FALSE(core.ReqBankSpace(100, 200)) << "no source open: refused, nothing follows";
  core.SetPlaybackMode(kModeTimeLapse, 100, 0, true);  // no day loaded
  BYTE area[64] = {};
  core.ReqClipCopyScopeList(area, 1, 2, 1);
  core.ReqClipCopyCancel(area);
  // Three notices for four calls: the refused ReqBankSpace reports only through its return value,
  // while the playback, scope and cancel calls post one each, in that order.
  const auto posted = main.take();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].message, kMsgError);
  EXPECT_EQ(posted[0].lParam, kErrNotReady);
  EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(kErrNotReady));  // the number the general text shows
  EXPECT_EQ(posted[1].message, kMsgError);
  EXPECT_EQ(posted[1].lParam, kErrRemoteNoClips);  // the program then copies locally
  EXPECT_EQ(posted[2].message, kMsgRemoteEnded);
  EXPECT_EQ(core.deleteSection(area, 0, 10), 0);
  core.EndSearch();
}

TEST(SearchCoreContract, RecordsAndTables) {
  ISearchCore core(nullptr);
  // Camera 0 has no picture loaded; -1 and kMaxCameras lie just outside the range on either side.
  // All three give null.
  EXPECT_EQ(core.GetOSDData(0), nullptr);
  EXPECT_EQ(core.GetOSDData(-1), nullptr);
  EXPECT_EQ(core.GetOSDData(kMaxCameras), nullptr);
  EXPECT_NE(core.m_nSourceType, core.m_nRemoteType);

  struct Case {
    int code, w, h;
    bool known;
  } cases[] = {{0, 160, 120, true}, {15, 352, 288, true}, {17, 704, 576, true}, {128 + 2, 640, 480, true},
               {18, 1, 2, false},   {99, 1, 2, false}};
  for (const Case& c : cases) {
    // Starting values that match the unknown rows: codes 18 and 99 must leave both numbers
    // untouched.
    int w = 1, h = 2;
    EXPECT_EQ(core.getCurWidthHeight(w, h, c.code), c.known) << c.code;
    EXPECT_EQ(w, c.w) << c.code;
    EXPECT_EQ(h, c.h) << c.code;
  }
  EXPECT_TRUE(IsAcceptedPictureSize(1920, 1200));
  EXPECT_FALSE(IsAcceptedPictureSize(1920, 1202));
  EXPECT_FALSE(IsAcceptedPictureSize(351, 288));
  EXPECT_FALSE(IsAcceptedPictureSize(0, 288));
  EXPECT_FALSE(IsAcceptedPictureSize(3840, 900));

  OSDData r;
  // The expected index 21 fits 5 from the upper half of 0x50 plus 16 for the flag.
  r.camera = 0x50;
  r.flags = kOsdCameraHigh;
  r.resolution = 0x80 | 15;
  EXPECT_EQ(r.cameraIndex(), 21);
  int w = 0, h = 0;
  EXPECT_TRUE(r.pictureSize(w, h));
  EXPECT_EQ(w, 352);
  // A width and height in the record take precedence over its resolution code, which still stands
  // for 352 x 288.
  r.width = 1280;
  r.height = 720;
  EXPECT_TRUE(r.pictureSize(w, h));
  EXPECT_EQ(h, 720);
  EXPECT_FALSE(r.hasTextIn());

  char title[kTitleBytes];
  // Filled with 'x' so that an empty title proves the call wrote the terminator.
  std::memset(title, 'x', sizeof title);
  core.GetCamLocation(3, title);
  EXPECT_STREQ(title, "");
}

TEST(SearchCoreContract, TextInBlockLoadsBoundedByItsSize) {
  // Room for the two headers and five characters of text, with no terminator after them.
  BYTE block[TransactionHeader::kBytes + EventDataHeader::kBytes + 5] = {};
  TransactionHeader h;
  h.present = 1;
  h.time = 5000;
  h.eventCount = 2;  // the second event is not in the block
  h.Write(block);
  EventDataHeader e;
  e.length = 5;
  e.Write(block + TransactionHeader::kBytes);
  std::memcpy(block + TransactionHeader::kBytes + EventDataHeader::kBytes, "TOTAL", 5);
  TextInBlock view{block, sizeof block};
  Transaction t;
  view.LoadInto(t);
  EXPECT_EQ(t.time(), 5000);
  ASSERT_EQ(t.m_nEventCount, 1);
  EXPECT_EQ(std::string(t.eventData(0), 5), "TOTAL");
  // One byte short of the 40-byte header: loading it must also clear the event left from the load
  // before.
  TextInBlock shortBlock{block, 39};
  shortBlock.LoadInto(t);
  EXPECT_EQ(t.m_nEventCount, 0);
  EXPECT_EQ(t.isDisplayReady(5000), 0);
}

}  // namespace searchcore_test
