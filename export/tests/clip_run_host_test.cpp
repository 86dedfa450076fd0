// The clip copy's run in a window of the test's own (IClipCopyHost): what it
// asks of the window around a size request, in order, and that a notice
// arriving when no copy runs (the Save command's dialog has closed) asks
// nothing of the window or the core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/ClipCopyRun.h"
#include "searchcore/FakeSearchCore.h"
#include "win32/user.h"

namespace clip_run_host_test {

namespace {

constexpr LONG kBegin = 1700000000;
constexpr std::int32_t kCursor = 1700000300;

// Writes every call of the run as one line of `log`.
class FakeHost : public IClipCopyHost {
 public:
  CSaveReelboxDlg* ClipDialog() const override { return dialog; }
  CSaveReelbox* ClipWriter() const override { return writer; }
  void PostToMainWindow(UINT message) override { log.push_back("post WM_USER+" + std::to_string(message - WM_USER)); }
  int MainWindowMessageBox(const char* text, const char*, UINT) override {
    log.push_back(std::string("box ") + text);
    return IDNO;
  }
  INT_PTR RunExportDialog(CDialog&) override {
    log.push_back("export dialog");
    return IDCANCEL;
  }
  void WriteExportLog(BYTE kind, LONG, LONG, const BYTE*) override { log.push_back("export log " + std::to_string(kind)); }
  void ArmClipCopyWatch() override { log.push_back("arm watch"); }
  void EndClipCopyWatch() override { log.push_back("end watch"); }
  std::int32_t CursorTime() const override { return kCursor; }
  void SetReturnTime(std::int32_t time) override { log.push_back("return to " + std::to_string(time)); }
  IExportHost::SearchLimitSetting SearchLimit() const override { return {}; }
  void SetRemoteClipActive(bool active) override { log.push_back(active ? "remote active" : "remote idle"); }
  bool RemoteClipViaCore() const override { return false; }

  CSaveReelboxDlg* dialog = nullptr;
  CSaveReelbox* writer = nullptr;
  std::vector<std::string> log;
};

class ClipRunHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pSearchCore = &core;
    clip.m_dtBegin = COleDateTime(static_cast<time_t>(kBegin));
    clip.m_dtEnd = COleDateTime(static_cast<time_t>(kBegin + 600));
    vistrel::win32::setMessageBoxScript([](const auto&) { return IDOK; });
    vistrel::win32::clearMessageBoxes();
  }
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    g_pSearchCore = nullptr;
  }

  searchcore::FakeSearchCore core{nullptr};
  CSaveReelboxDlg clip{nullptr};
  CSaveReelbox writer;
  FakeHost host;
  CClipCopyRun run{host};
};

}  // namespace

TEST_F(ClipRunHostTest, TheWatchIsArmedBeforeTheCoreIsAskedAndEndedWhenItRefuses) {
  host.dialog = &clip;
  host.writer = &writer;
  // An answer the core gives at once would find the watch armed already.
  core.Script("ReqBankSpace", {{[&](searchcore::FakeSearchCore&) { host.log.push_back("the core asked"); }, 0}});
  run.Measure(1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"return to " + std::to_string(kCursor), "arm watch", "the core asked"}));
  run.Space(1);  // no frame in the range: the copy ends
  EXPECT_EQ(host.log.at(3), "end watch");

  // Refused: nothing would ever answer, so the watch ends with it.
  host.log.clear();
  vistrel::win32::clearMessageBoxes();
  core.Fail("ReqBankSpace", 0);
  run.Measure(1);
  EXPECT_EQ(core.countOf("ReqBankSpace"), 2);
  ASSERT_GE(host.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(host.log.begin(), host.log.begin() + 3),
            (std::vector<std::string>{"return to " + std::to_string(kCursor), "arm watch", "end watch"}));
  ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_NE(vistrel::win32::messageBoxes()[0].text.find("internal bank error"), std::string::npos);
}

TEST_F(ClipRunHostTest, ANoticeWithoutACopyAsksNothing) {
  // The Save command's dialog has closed: the host has no dialog or writer.
  run.Start();
  run.Measure(1);
  run.Space(1);
  run.Video(1);
  run.Video(2);
  run.Audio(1);
  run.Audio(0);
  run.TextIn(1, 0);
  run.Measured();
  run.FileReady();
  run.RemoteScope();
  run.RemoteSizeRequest();
  run.RemoteSize();
  run.RemoteData();
  EXPECT_TRUE(core.calls().empty()) << core.calls().front().method;
  // Only the watch's end and the items' reset (which leaves the remote flag
  // idle): no post, box or dialog.
  for (const std::string& line : host.log) EXPECT_TRUE(line == "end watch" || line == "remote idle") << line;
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());
}

}  // namespace clip_run_host_test
