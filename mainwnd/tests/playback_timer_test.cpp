// The main timer on a replaced clock, activation beside the companion
// program, the source change, remote keys and the LOCAL command.
#include "playback_support.h"

#include <algorithm>

#include "playback/PlaybackRules.h"
#include "searchcore/IRegistry.h"
#include "store_fixture.h"

namespace playback_timer_test {

using namespace playback_test;
using searchcore::FakeSearchCore;

namespace {

class MainTimer : public PlaybackTest {
 protected:
  void Store(const char* name, DWORD value) {
    IRegistry r(0, true);
    ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    r.Set(name, value);
    r.Close();
  }
  // Runs the clock forward in 10 ms steps, handing timer messages to the window.
  std::vector<UINT_PTR> RunTimers(int ms) {
    std::vector<UINT_PTR> fired;
    for (int t = 0; t < ms; t += 10) {
      Clock().advance(10);
      MSG m;
      while (PeekMessageA(&m, dlg->m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE)) fired.push_back(m.wParam);
    }
    return fired;
  }
};

}  // namespace

TEST_F(MainTimer, ScheduledQueryStartsAtItsSecondAndAFailedRefreshRearmsIt) {
  Clock();
  const CTime now = CTime::GetCurrentTime();
  dlg->m_playback->m_bUseAtq = true;
  dlg->m_playback->m_atqActivationTime = CTime(2000, 1, 1, now.GetHour(), now.GetMinute(), now.GetSecond()).GetTime();
  dlg->SetTimer(CVistrelDlg::kTimerAtq, 500, nullptr);
  dlg->OnTimer(CVistrelDlg::kTimerAtq);
  EXPECT_TRUE(dlg->m_playback->m_bAtqDue);
  EXPECT_TRUE(dlg->m_playback->m_bAtqPending);
  EXPECT_EQ(dlg->m_nSourceCmd, 11);  // no source yet: the local one
  auto posted = Take();
  ASSERT_EQ(CountOf(posted, WM_COMMAND), 1);
  EXPECT_EQ(CTime(dlg->m_playback->m_atqActivationTime).GetYear(), now.GetYear());
  // Killed at activation: no tick for a while, and the same second starts nothing again.
  EXPECT_TRUE(RunTimers(1000).empty());
  dlg->OnTimer(CVistrelDlg::kTimerAtq);
  EXPECT_EQ(CountOf(Take(), WM_COMMAND), 0);

  // The refresh shows no image (an error): the flags go and the timer runs again.
  dlg->OnCoreError(0, searchcore::kErrNoData);
  EXPECT_FALSE(dlg->m_playback->m_bAtqDue);
  EXPECT_FALSE(dlg->m_playback->m_bAtqPending);
  const auto fired = RunTimers(600);
  EXPECT_NE(std::find(fired.begin(), fired.end(), CVistrelDlg::kTimerAtq), fired.end());

  // So the next image the user plays is drawn, not taken for a run's start.
  searchcore::OSDData record;
  record.time = static_cast<LONG>(now.GetTime());
  core->SetOSD(1, record);
  core->m_loadedDay = record.time;
  dlg->OnImageReady(0, 1);
  EXPECT_EQ(CountOf(Take(), WM_USER + 1942), 0);
  EXPECT_TRUE(dlg->m_playback->m_bImageShown);
  // The view's mouse (pan, double click, own size, wheel zoom) answers from
  // the source's first picture on.
  EXPECT_TRUE(dlg->m_display.MultiView().m_bImageShown);
}

TEST_F(MainTimer, OtherTimers) {
  dlg->m_bClipCopyWatch = true;
  dlg->OnTimer(CVistrelDlg::kTimerClipCopyWatch);
  EXPECT_FALSE(dlg->m_bClipCopyWatch);
  dlg->m_btnEvent.SetState(0);
  dlg->OnTimer(CVistrelDlg::kTimerEventBlink);
  EXPECT_EQ(dlg->m_btnEvent.GetState(), 1);
  dlg->OnTimer(CVistrelDlg::kTimerEventBlink);
  EXPECT_EQ(dlg->m_btnEvent.GetState(), 0);
}

// Timer 99 brings POWER back once; timer 103 watches the burner program and
// stops, forgetting its id, when the program is gone.
TEST_F(MainTimer, ControlsTimerAndBurnerWatchFireOnce) {
  Clock();
  dlg->m_btnPower.EnableWindow(FALSE);
  Store("BurnerId", 0x7FFFFFF0);  // no such thread: the burner has gone
  dlg->SetTimer(CVistrelDlg::kTimerControls, 100, nullptr);
  dlg->SetTimer(CVistrelDlg::kTimerBurnerWatch, 100, nullptr);
  std::vector<UINT_PTR> fired = RunTimers(150);
  for (UINT_PTR id : fired) dlg->OnTimer(id);
  for (UINT_PTR id : {CVistrelDlg::kTimerControls, CVistrelDlg::kTimerBurnerWatch})
    EXPECT_EQ(std::count(fired.begin(), fired.end(), id), 1) << id;
  EXPECT_TRUE(dlg->m_btnPower.IsWindowEnabled());
  DWORD burner = 1;
  IRegistry r(0, true);
  ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false));
  EXPECT_TRUE(r.Query("BurnerId", &burner));
  r.Close();
  EXPECT_EQ(burner, 0u);
  // Both killed themselves: nothing fires any more.
  fired = RunTimers(300);
  for (UINT_PTR id : {CVistrelDlg::kTimerControls, CVistrelDlg::kTimerBurnerWatch})
    EXPECT_EQ(std::count(fired.begin(), fired.end(), id), 0) << id;
}

TEST_F(MainTimer, ActivationBesideTheCompanion) {
  CWnd companion;
  ASSERT_TRUE(companion.CreateEx(0, nullptr, "Wardel", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
  dlg->ShowWindow(SW_SHOW);
  dlg->m_bActivated = false;  // as after the power button: the rule holds again
  Store("Protect", 1);
  dlg->m_searchSetup.AutoLoad = 1;
  dlg->OnActivateApp(TRUE, 0);
  EXPECT_TRUE(dlg->m_bProtectHidden);
  EXPECT_TRUE(dlg->IsIconic());
  EXPECT_EQ(dlg->m_playback->m_nRequestKind, playback::kRequestOpenSource);
  EXPECT_FALSE(dlg->m_bActivated);

  Store("Protect", 0);
  dlg->m_playback->m_nRequestKind = 0;
  dlg->OnActivateApp(TRUE, 0);
  EXPECT_FALSE(dlg->m_bProtectHidden);
  EXPECT_TRUE(dlg->m_bActivated);
  Store("Protect", 1);
  dlg->OnActivateApp(TRUE, 0);  // passed once: the rule holds no more
  EXPECT_FALSE(dlg->m_bProtectHidden);
  companion.DestroyWindow();
}

TEST_F(MainTimer, SourceChangeShowsItsButton) {
  struct Row {
    int cmd;
    int local, remote, backup;
  };
  for (const Row& r : {Row{11, 1, 0, 0}, Row{12, 0, 1, 0}, Row{13, 0, 0, 1}, Row{17, 0, 0, 1}}) {
    SCOPED_TRACE(r.cmd);
    dlg->m_playback->m_bHasImage = true;
    dlg->m_display.MultiView().m_bImageShown = true;
    // A source chosen before the first paint: that paint opens no default
    // source behind it.
    dlg->m_playback->m_nRequestKind = playback::kRequestOpenSource;
    dlg->PrepareSourceChange(r.cmd);
    EXPECT_EQ(dlg->m_playback->m_nRequestKind, playback::kRequestNone);
    EXPECT_EQ(dlg->m_nSourceCmd, r.cmd);
    EXPECT_FALSE(dlg->m_playback->m_bHasImage);
    EXPECT_FALSE(dlg->m_display.MultiView().m_bImageShown);
    EXPECT_EQ(dlg->m_btnLocal.GetCheck(), r.local);
    EXPECT_EQ(dlg->m_btnRemote.GetCheck(), r.remote);
    EXPECT_EQ(dlg->m_btnBackup.GetCheck(), r.backup);
  }
}

TEST_F(MainTimer, RemoteKeysWriteOnlyValidDelays) {
  dlg->m_playback->m_bHasImage = true;
  struct Row {
    LPARAM value;
    LONG delay;
  };
  for (const Row& r : {Row{9, 0}, Row{8, 226}, Row{-8, 226}, Row{0, 2034}, Row{1, 0}, Row{10, 0}, Row{-10, 0},
                       Row{-1000, 0}}) {
    SCOPED_TRACE(r.value);
    core->m_nFrameDelay = 777;
    EXPECT_EQ(dlg->OnRemoteKey(0, r.value), 0);
    EXPECT_EQ(static_cast<LONG>(core->m_nFrameDelay), r.delay);
  }
  // Every key, even one that does nothing, leaves delay and skip at 0.
  core->clearCalls();
  core->m_nFrameDelay = 500;
  dlg->OnRemoteKey(99, 0);
  EXPECT_EQ(static_cast<LONG>(core->m_nFrameDelay), 0);
  EXPECT_EQ(core->countOf("setSkip"), 1);
  // Minimised: nothing at all.
  dlg->ShowWindow(SW_MINIMIZE);
  core->clearCalls();
  core->m_nFrameDelay = 500;
  dlg->OnRemoteKey(0, 9);
  EXPECT_EQ(static_cast<LONG>(core->m_nFrameDelay), 500);
  EXPECT_TRUE(core->calls().empty());
}

// LOCAL with the deletion of old recordings: drive C's store holds one bank
// per day, five, three and zero days back; a limit of three days deletes
// the first bank only, and the store reopened by its reader holds the other
// two days whole.
TEST_F(MainTimer, LocalDeletesTheBanksBeforeTheCutoffAndTheStoreReopensWithTheRest) {
  namespace st = searchcore::store;
  Clock();
  g_appVersion.m_bSearchTimeLimit = true;
  const __time64_t now = _time64(nullptr);
  struct tm today {};
  ASSERT_EQ(_localtime64_s(&today, &now), 0);
  constexpr int kSeconds = 3;
  std::vector<std::string> bankFiles;
  std::vector<std::int32_t> starts;
  for (int back : {5, 3, 0}) {
    const std::int32_t start = LocalTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday - back, 0, 0, 30);
    starts.push_back(start);
    const std::string site = "day" + std::to_string(back);
    ASSERT_TRUE(CreateDirectoryA(("C:\\" + site).c_str(), nullptr));
    const std::string folder = "C:\\" + site + "\\KTBANK";
    ASSERT_TRUE(storetest::SmallStore(folder, start, kSeconds));
    std::vector<std::string> files;
    ASSERT_TRUE(st::WriteBackupBankFiles(folder, 'C', site, &files));
    bankFiles.insert(bankFiles.end(), files.begin(), files.end());
  }
  ASSERT_EQ(bankFiles.size(), 3u);
  ASSERT_TRUE(st::RestoreBankFiles(bankFiles, "C:\\KTBANK"));
  const std::size_t perBank = storetest::OpenOk("C:\\KTBANK")->frames().size() / 3;

  Store("AutoDeletion", 1);
  Store("AutoDeletionPeriod", 1);
  Store("Period", 3);
  Store("AutoDeleteData", 1);
  dlg->OnLocal();
  const LONG cutoff = LocalTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday - 3) - 1;
  ASSERT_EQ(core->countOf("ReqRecDates"), 1);
  EXPECT_EQ(core->callsTo("ReqRecDates")[0].ints, (std::vector<long long>{0, cutoff}));

  std::shared_ptr<const st::BankStore> store = storetest::OpenOk("C:\\KTBANK");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->skippedBanks(), 0u);
  EXPECT_EQ(store->skippedEntries(), 0u);
  ASSERT_EQ(store->frames().size(), 2 * perBank);
  EXPECT_EQ(store->frames().front().time, starts[1]);
  EXPECT_EQ(store->frames().back().time, starts[2] + kSeconds - 1);
  st::FrameReader reader(store);
  for (const IInxData& r : store->frames()) {
    st::Frame f;
    ASSERT_EQ(reader.Read(r, &f), st::StoreError::kOk);
  }
  EXPECT_EQ(store->RecordedDays(cutoff).size(), 2u);

  // Without the deletion the same limit removes nothing.
  Store("AutoDeleteData", 0);
  dlg->OnLocal();
  EXPECT_EQ(storetest::OpenOk("C:\\KTBANK")->frames().size(), 2 * perBank);
}

TEST_F(MainTimer, RefreshReopensTheSourceAndKeepsTheCamera) {
  dlg->OnRefresh();
  EXPECT_EQ(core->countOf("ReqRecDates"), 0);  // nothing opened yet
  dlg->m_nSourceCmd = 11;
  dlg->OnRefresh();
  EXPECT_EQ(core->countOf("ReqRecDates"), 1);
  EXPECT_EQ(dlg->m_playback->m_nRefreshCamera, -1);  // the time table's selected row
}

}  // namespace playback_timer_test
