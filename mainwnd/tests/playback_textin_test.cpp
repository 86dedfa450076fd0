// The text-in step of each drawn image: the ready transaction written once,
// a new receipt written even when it shares its time or its key with the
// last, the last shown one written again after a camera switch, the window
// emptied when nothing is ready, and lines cut to the line buffer.
#include "mainwnd/PlaybackTextIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/TextInFloatingDlg.h"
#include "tests/support/test_home.h"
#include "win32/resource.h"
#include "win32/user.h"

namespace playback_textin_test {

namespace {

// A transaction of `events` at `time` with key `key`.
Transaction Receipt(LONG time, int key, const std::vector<std::string>& events) {
  std::vector<char> bytes;
  for (const std::string& e : events) {
    EventDataHeader h;
    h.length = static_cast<DWORD>(e.size());
    h.time = time;
    BYTE raw[EventDataHeader::kBytes];
    h.Write(raw);
    bytes.insert(bytes.end(), raw, raw + sizeof raw);
    bytes.insert(bytes.end(), e.begin(), e.end());
  }
  Transaction t;
  TransactionHeader header;
  header.present = 1;
  header.time = time;
  header.key = key;
  header.eventCount = static_cast<LONG>(events.size());
  t.setHeader(&header);
  t.setTransaction(1, time, key, 0, 0, static_cast<int>(events.size()), bytes.data(), bytes.size());
  return t;
}

class TextInStep : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tmpl =
        "dialog 0x465\n  style WS_POPUP|WS_CAPTION\n  size 160 120\n"
        "  control EDIT 2210 \"\" 3 3 154 94 ES_MULTILINE|ES_READONLY|WS_VSCROLL\n"
        "  control BUTTON IDCANCEL \"Close\" 104 102 52 14\nend\n";
    pack_ = vistrel::win32::res::writePack({{5, 0x465, "", {tmpl.begin(), tmpl.end()}}});
    vistrel::win32::res::registerProgramResources(pack_.data(), pack_.size());
    ASSERT_TRUE(window.Create(CTextInFloatingDlg::IDD, nullptr));
    for (int c = 0; c < kTextInCameras; ++c) {
      g_textInTransactions[c].clear();
      g_shownTransactions[c].clear();
    }
    g_shownTextInMark.Forget();
  }
  void TearDown() override {
    window.DestroyWindow();
    vistrel::win32::res::registerProgramResources(nullptr, 0);
  }

  vistrel::test::TempHome home_;
  std::vector<unsigned char> pack_;
  CTextInFloatingDlg window;
};

}  // namespace

TEST_F(TextInStep, AReadyTransactionIsWrittenOnceAndTheWindowShown) {
  g_textInTransactions[3] = Receipt(1000, 0, {"MILK 1.20", "TOTAL 1.20"});
  EXPECT_FALSE(window.IsWindowVisible());
  // The very first transaction, key 0 at start, is written.
  ShowReadyTransaction(window, 3, 1005);
  EXPECT_TRUE(window.IsWindowVisible());
  EXPECT_EQ(window.GetText(), "MILK 1.20\r\nTOTAL 1.20\r\n");
  EXPECT_EQ(g_shownTransactions[3].time(), 1000);

  window.AddLine("mark");  // survives while the same transaction stays ready
  window.ShowWindow(SW_HIDE);
  for (LONG t = 1006; t < 1030; ++t) ShowReadyTransaction(window, 3, t);
  EXPECT_EQ(window.GetLineCount(), 3);
  EXPECT_TRUE(window.IsWindowVisible());
}

TEST_F(TextInStep, ANewReceiptSharingTimeOrKeyIsWrittenAllTheSame) {
  g_textInTransactions[3] = Receipt(1000, 7, {"first"});
  ShowReadyTransaction(window, 3, 1001);
  g_textInTransactions[3] = Receipt(1000, 8, {"same second"});
  ShowReadyTransaction(window, 3, 1002);
  EXPECT_EQ(window.GetText(), "same second\r\n");
  g_textInTransactions[3] = Receipt(1001, 8, {"same key"});
  ShowReadyTransaction(window, 3, 1003);
  EXPECT_EQ(window.GetText(), "same key\r\n");
  // The same time and key on another camera is another transaction.
  g_textInTransactions[5] = Receipt(1001, 8, {"camera 6"});
  ShowReadyTransaction(window, 5, 1003);
  EXPECT_EQ(window.GetText(), "camera 6\r\n");
}

TEST_F(TextInStep, TheLastShownIsWrittenAgainAndNothingReadyEmptiesTheWindow) {
  g_textInTransactions[3] = Receipt(1000, 1, {"cam 4"});
  g_textInTransactions[5] = Receipt(1000, 2, {"cam 6"});
  ShowReadyTransaction(window, 3, 1001);
  ShowReadyTransaction(window, 5, 1001);
  g_textInTransactions[3].clear();  // camera 3's current one is gone
  ShowReadyTransaction(window, 3, 1002);
  EXPECT_EQ(window.GetText(), "cam 4\r\n");

  // Nothing ready: emptied, still shown; the next ready one is written even
  // when it is the one written before.
  ShowReadyTransaction(window, 3, 2000);
  EXPECT_TRUE(window.IsEmpty());
  EXPECT_TRUE(window.IsWindowVisible());
  g_textInTransactions[3] = Receipt(1990, 1, {"again"});
  ShowReadyTransaction(window, 3, 2000);
  EXPECT_EQ(window.GetText(), "again\r\n");
  ShowReadyTransaction(window, 3, 5000);
  ShowReadyTransaction(window, 3, 2000);  // the shown copy is still ready for 2000
  EXPECT_EQ(window.GetText(), "again\r\n");
}

TEST_F(TextInStep, LinesAreCutAndCamerasOutsideTheArraysIgnored) {
  const std::string longText(5000, 'x');
  std::string withNul = "ab";
  withNul += '\0';
  withNul += "cd";
  g_textInTransactions[31] = Receipt(1000, 1, {longText, withNul, ""});
  ShowReadyTransaction(window, 31, 1000);
  EXPECT_EQ(window.GetText(), CString(std::string(1023, 'x').c_str()) + "\r\nab\r\r\n");  // an empty line keeps only its CR
  EXPECT_EQ(window.GetLineCount(), 3);

  // An empty transaction empties the window and is remembered.
  g_textInTransactions[0] = Receipt(1000, 2, {});
  ShowReadyTransaction(window, 0, 1000);
  EXPECT_TRUE(window.IsEmpty());
  EXPECT_TRUE(g_shownTextInMark.Matches(0, 1000, 2));

  window.AddLine("kept");
  ShowReadyTransaction(window, 32, 1000);
  ShowReadyTransaction(window, -1, 1000);
  EXPECT_EQ(window.GetText(), "kept\r\n");
}

}  // namespace playback_textin_test
