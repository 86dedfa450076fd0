// The text-in step of each drawn image, writing into a stand-in window: the
// ready transaction written once, a new receipt written even when it shares
// its time or its key with the last, the last shown one written again after
// a camera switch, the window emptied when nothing is ready, and lines cut
// to the line buffer.
#include "playback/TextInStep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/Views.h"
#include "program_base/AppVersion.h"
#include "searchcore/FakeSearchCore.h"

namespace text_in_step_test {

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

// The floating window as the step sees it: shown or hidden and its lines.
class FakeTextInWindow : public playback::ITextInWindow {
 public:
  void ShowTextIn() override { shown = true; }
  void ClearTextIn() override { lines.clear(); }
  void AddTextInLine(const char* line) override { lines.emplace_back(line); }

  bool shown = false;
  std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

class TextInStep : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int c = 0; c < kTextInCameras; ++c) {
      g_textInTransactions[c].clear();
      g_shownTransactions[c].clear();
    }
  }

  FakeTextInWindow window;
  playback::TextInStep step{window};
};

}  // namespace

TEST_F(TextInStep, AReadyTransactionIsWrittenOnceAndTheWindowShown) {
  g_textInTransactions[3] = Receipt(1000, 0, {"MILK 1.20", "TOTAL 1.20"});
  // The very first transaction, key 0 at start, is written.
  step.ShowReady(3, 1005);
  EXPECT_TRUE(window.shown);
  EXPECT_EQ(window.lines, (Lines{"MILK 1.20", "TOTAL 1.20"}));
  EXPECT_EQ(g_shownTransactions[3].time(), 1000);

  window.lines.push_back("mark");  // survives while the same transaction stays ready
  window.shown = false;
  for (LONG t = 1006; t < 1030; ++t) step.ShowReady(3, t);
  EXPECT_EQ(window.lines.size(), 3u);
  EXPECT_TRUE(window.shown);

  // Asked again, the window is filled anew.
  step.ShowReadyAgain(3, 1029);
  EXPECT_EQ(window.lines, (Lines{"MILK 1.20", "TOTAL 1.20"}));
}

TEST_F(TextInStep, ANewReceiptSharingTimeOrKeyIsWrittenAllTheSame) {
  g_textInTransactions[3] = Receipt(1000, 7, {"first"});
  step.ShowReady(3, 1001);
  g_textInTransactions[3] = Receipt(1000, 8, {"same second"});
  step.ShowReady(3, 1002);
  EXPECT_EQ(window.lines, (Lines{"same second"}));
  g_textInTransactions[3] = Receipt(1001, 8, {"same key"});
  step.ShowReady(3, 1003);
  EXPECT_EQ(window.lines, (Lines{"same key"}));
  // The same time and key on another camera is another transaction.
  g_textInTransactions[5] = Receipt(1001, 8, {"camera 6"});
  step.ShowReady(5, 1003);
  EXPECT_EQ(window.lines, (Lines{"camera 6"}));
}

TEST_F(TextInStep, TheLastShownIsWrittenAgainAndNothingReadyEmptiesTheWindow) {
  g_textInTransactions[3] = Receipt(1000, 1, {"cam 4"});
  g_textInTransactions[5] = Receipt(1000, 2, {"cam 6"});
  step.ShowReady(3, 1001);
  step.ShowReady(5, 1001);
  g_textInTransactions[3].clear();  // camera 3's current one is gone
  step.ShowReady(3, 1002);
  EXPECT_EQ(window.lines, (Lines{"cam 4"}));

  // Nothing ready: emptied, still shown; the next ready one is written even
  // when it is the one written before.
  step.ShowReady(3, 2000);
  EXPECT_TRUE(window.lines.empty());
  EXPECT_TRUE(window.shown);
  EXPECT_FALSE(step.WrittenLast().IsSet());
  g_textInTransactions[3] = Receipt(1990, 1, {"again"});
  step.ShowReady(3, 2000);
  EXPECT_EQ(window.lines, (Lines{"again"}));
  step.ShowReady(3, 5000);
  step.ShowReady(3, 2000);  // the shown copy is still ready for 2000
  EXPECT_EQ(window.lines, (Lines{"again"}));
}

TEST_F(TextInStep, LinesAreCutAndCamerasOutsideTheArraysIgnored) {
  const std::string longText(5000, 'x');
  std::string withNul = "ab";
  withNul += '\0';
  withNul += "cd";
  g_textInTransactions[31] = Receipt(1000, 1, {longText, withNul, ""});
  step.ShowReady(31, 1000);
  EXPECT_EQ(window.lines, (Lines{std::string(1023, 'x'), "ab", ""}));

  // An empty transaction empties the window and is remembered.
  g_textInTransactions[0] = Receipt(1000, 2, {});
  step.ShowReady(0, 1000);
  EXPECT_TRUE(window.lines.empty());
  EXPECT_TRUE(step.WrittenLast().Matches(0, 1000, 2));

  window.lines.push_back("kept");
  step.ShowReady(32, 1000);
  step.ShowReady(-1, 1000);
  EXPECT_EQ(window.lines, (Lines{"kept"}));
}

TEST_F(TextInStep, ASourceChangeEmptiesTheTextInDataOfATextInEdition) {
  const CAppVersion saved = g_appVersion;
  searchcore::FakeSearchCore core(nullptr);
  g_appVersion.m_nCameraCount = 4;
  struct Case {
    bool textIn;
    bool queryDue;
    int textInQuery;
    bool cleared;
  };
  for (const Case c : {Case{true, false, 1, true}, Case{true, true, 0, true}, Case{false, false, 0, false}}) {
    g_appVersion.m_bTextIn = c.textIn;
    g_textInTransactions[3] = Receipt(1000, 1, {"till"});
    g_shownTransactions[3] = g_textInTransactions[3];
    g_textInTransactions[4] = Receipt(1000, 1, {"beyond the edition"});
    core.m_textInArea[0] = 9;
    playback::TextInStep::ResetForSource(core, c.queryDue);
    EXPECT_EQ(core.m_bTextInQuery, c.textInQuery);
    EXPECT_EQ(core.m_textInArea[0] == 0, c.cleared);
    EXPECT_EQ(!g_textInTransactions[3].isDisplayReady(1000), c.cleared);
    EXPECT_EQ(!g_shownTransactions[3].isDisplayReady(1000), c.cleared);
    EXPECT_TRUE(g_textInTransactions[4].isDisplayReady(1000));
  }
  g_appVersion = saved;
}

}  // namespace text_in_step_test
