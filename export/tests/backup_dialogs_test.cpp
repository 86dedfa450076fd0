/*
 * Exercises the dialogs that list banks on backup media, choose one of several hosts or jobs, and
 * restore banks to a target drive. A dialog test writes bank files on the mapped E:, sets the
 * dialog's input members, queues lambdas as steps and then calls DoModal, which blocks while the
 * steps click controls from inside. What a step sees is copied into locals, and the expectations
 * after DoModal compare these with the result members, the recorded message boxes and the files on
 * D:. Drive mappings, the worker's pause and the message box record are shared state, so the
 * fixture or the test resets them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bank_files.h"
#include "export/BackupDialogs.h"
#include "export_support.h"
#include "scripted_dialog.h"
#include "win32/user.h"

namespace backup_dialogs_test {

using namespace exporttest;
using namespace banktest;

namespace {

// Expected messages are loaded by resource id, so a test checks which message appeared without
// repeating its wording.
CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Keeps the recorded order. Comparing the whole vector therefore checks the number of boxes as
// well as their text, and an empty vector means nothing was shown.
std::vector<std::string> boxTexts() {
  std::vector<std::string> out;
  for (const auto& b : vistrel::win32::messageBoxes()) out.push_back(b.text);
  return out;
}

// Matches the full text of a box but accepts other boxes beside it, so it is a weaker check than
// comparing boxTexts() as a whole.
bool shown(UINT id) {
  const auto texts = boxTexts();
  return std::find(texts.begin(), texts.end(), std::string(Text(id).GetString())) != texts.end();
}

// SendMessage returns only after the handler has run, so the next line of a step can already check
// its effect. The message goes to the dialog and not to the button, so a disabled button would not
// stop it.
void click(CWnd& dlg, int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Gives the date control and the time control the same full moment, so the two halves of a bound
// cannot disagree.
void setPickers(CWnd& dlg, int dateId, int timeId, int t) {
  const CTime when(static_cast<__time64_t>(t));
  for (int id : {dateId, timeId}) static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(id))->SetTime(&when);
}

// Row indexes count from 0 and come out ascending, whatever order the rows were selected in.
std::vector<int> selectedRows(CListCtrl& list) {
  std::vector<int> rows;
  for (int i = 0; i < list.GetItemCount(); ++i)
    if (list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(i);
  return rows;
}

// Clears every row first, so the selection ends up exactly as given; an empty list leaves nothing
// selected.
void selectRows(CListCtrl& list, const std::vector<int>& rows) {
  for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, 0, LVIS_SELECTED);
  for (int r : rows) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
}

// A step that waits (bounded) until `done` holds, handling what arrives.
template <class Dialog, class Done>
void waitUntil(Dialog& d, Done done) {
  // The steady clock keeps the limit at 60 seconds even if the system time changes. Running out of
  // time is not reported here, so a caller must check its condition again afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // The wait runs on the dialog's own thread, so messages have to be pumped here or the dialog
    // could not react to its worker.
    PumpMessages();
    ::Sleep(2);
    // Handling a message may have closed the dialog. Returning here keeps `done` from being
    // evaluated against a window that is gone.
    if (!d.m_hWnd) return;
  }
}

// Drive E: is the backup media, D: the target.
class BackupDialogs : public ::testing::Test, public ExportFixture {
 protected:
  void SetUp() override {
    // The pause is a static of the worker class and is dropped to keep runs short. Tests that must
    // catch a run midway set it to 50 again in their own body, which runs after SetUp.
    CBackupRestoreThread::s_pauseMs = 0;
    ::CreateDirectoryA("C:\\diskE", nullptr);
    // Maps E: to a folder on the host and marks it removable. The variable belongs to the process,
    // so TearDown has to unset it.
    setenv("VISTREL_DRIVE_E", (host("C:\\diskE") + ", removable").c_str(), 1);
    // Gives D: 1 TiB of free space, so room is no limit unless a test calls driveD again with
    // less.
    driveD(1ull << 40);
  }
  void TearDown() override {
    // Static and environment settings outlive the fixture object, so they are put back for
    // whatever test runs next in this process.
    CBackupRestoreThread::s_pauseMs = 50;
    unsetenv("VISTREL_DRIVE_E");
    clearDriveD();
  }
  // A bank of `site` on E: whose name gives that span and kind.
  std::string mediaBank(const std::string& site, int start, int end, int kind, int seq, const BankSpec& spec = {}) {
    // Banks of one site share a folder. A second call finds it there already, and the failed
    // CreateDirectoryA is ignored.
    const std::string folder = hostFolder(site, 'E');
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\" + bankName(site, start, end, kind, seq);
    // The bank is written through the host path, while the caller gets the Windows path back.
    writeBank(host(path), spec);
    return path;
  }
};

// Base moment in seconds; the tests express spans as offsets from it, so kT0 + 3600 is one hour
// later.
constexpr int kT0 = 1500000000;

// Answers the host dialog, the window with the host list, once it is up.
int s_hostAnswer = 0;
// Stays -1 until the callback has met the host dialog, which tells "never appeared" apart from
// "appeared with no rows".
int s_hostRows = -1;
// Runs as a timer callback because the host dialog's modal loop blocks the test code. The window
// is recognised by its list control 0x1269. The lambda must capture nothing to serve as a plain
// callback, hence the file-level variables.
void CALLBACK answerHostDialog(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND w, LPARAM) -> BOOL {
    HWND list = ::GetDlgItem(w, 0x1269);
    // TRUE moves on to the next window. Once s_hostAnswer is 0, no window qualifies any more.
    if (!list || !s_hostAnswer || !::IsWindowVisible(w)) return TRUE;
    // The count is taken before the answer is posted, since the list goes away with the dialog.
    s_hostRows = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    ::PostMessageA(w, WM_COMMAND, static_cast<WPARAM>(s_hostAnswer), 0);
    // The timer keeps firing until it is killed, so clearing the answer makes sure the button is
    // pressed once only.
    s_hostAnswer = 0;
    return FALSE;
  }, 0);
}

// The banks cover hours 0-1, 1-2 and 2-3 after kT0. The whole range selects rows 0 to 2; a lower
// bound one second past the first bank's end leaves rows 1 and 2, and those are restored.
TEST_F(BackupDialogs, RestoreListsTheBanksSelectsARangeAndRestoresIt) {
  mediaBank("SITEA", kT0, kT0 + 3600, 16, 1);
  mediaBank("SITEA", kT0 + 3600, kT0 + 7200, 17, 2);
  mediaBank("SITEA", kT0 + 7200, kT0 + 10800, 3, 3);
  vistrel::test::ScriptedRun<CBackupRestoreDlg> dlg;
  // The source letter is given in lower case on purpose: the rows are still expected to read
  // "E:00001".
  dlg.m_strSource = "e";
  dlg.m_strTarget = "D";
  std::vector<std::string> col0, col1, col2;
  std::string summary;
  std::vector<int> allRange, lateRange;
  int fit = -1;
  dlg.steps.push_back([&](CBackupRestoreDlg& d) {
    for (int i = 0; i < d.m_bankListCtrl.GetItemCount(); ++i) {
      col0.emplace_back(d.m_bankListCtrl.GetItemText(i, 0).GetString());
      col1.emplace_back(d.m_bankListCtrl.GetItemText(i, 1).GetString());
      col2.emplace_back(d.m_bankListCtrl.GetItemText(i, 2).GetString());
    }
    CString s;
    d.GetDlgItemText(0x1263, s);
    summary = s.GetString();
    fit = d.m_nBanksThatFit;
    click(d, 4712);
    allRange = selectedRows(d.m_bankListCtrl);
    // A lower bound at the first bank's end still takes it; a second later
    // does not.
    d.CheckDlgButton(0x1008, BST_UNCHECKED);
    // 4104 is 0x1008, the box just unchecked. CheckDlgButton changes the state without a
    // notification, so the click is sent separately to run the dialog's handler.
    click(d, 4104);
    setPickers(d, 0x125E, 0x1009, kT0 + 3600);
    click(d, 4712);
    EXPECT_EQ(selectedRows(d.m_bankListCtrl), (std::vector<int>{0, 1, 2}));
    setPickers(d, 0x125E, 0x1009, kT0 + 3601);
    click(d, 4712);
    lateRange = selectedRows(d.m_bankListCtrl);
    click(d, 4705);
    // Cancel is locked while a restore runs; the next step expects it back once the worker has
    // ended.
    EXPECT_FALSE(d.GetDlgItem(IDCANCEL)->IsWindowEnabled());
  });
  dlg.steps.push_back([&](CBackupRestoreDlg& d) {
    waitUntil(d, [&] { return !d.m_worker.IsRunning(); });
    EXPECT_TRUE(d.GetDlgItem(IDCANCEL)->IsWindowEnabled());
    click(d, IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(col0, (std::vector<std::string>{"E:00001", "E:00002", "E:00003"}));
  EXPECT_EQ(col2, (std::vector<std::string>{"PRE16", "NORM", "PRE03"}));
  for (const auto& c : col1) EXPECT_NE(c.find(" -- "), std::string::npos) << c;
  EXPECT_NE(summary.find("E : [SITEA]"), std::string::npos) << summary;
  EXPECT_GT(fit, 3);
  EXPECT_EQ(allRange, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(lateRange, (std::vector<int>{1, 2}));
  EXPECT_TRUE(shown(0x12A0));
  EXPECT_FALSE(dlg.m_bStopped);
  EXPECT_TRUE(dlg.m_bRestored);  // the opener loads the drive
  EXPECT_STREQ(dlg.GetPathText(), "D");
  // The two later banks, in row order.
  EXPECT_EQ(readHost(host("D:\\KUBANK\\diskinfo")).size(), 300u);
  // Restored banks are numbered from 00000 in the store and do not keep their media number. Media
  // banks 2 and 3 become 00000 and 00001, so a 00002 would mean that a third bank was copied.
  EXPECT_TRUE(existsWin("D:\\KUBANK\\00001.idt"));
  EXPECT_FALSE(existsWin("D:\\KUBANK\\00002.idt"));
}

// In each case the bank list must stay empty. A single site is read without asking, while two
// sites bring up the host dialog, which the timer then answers. Cancelling that dialog is the
// user's choice and shows no message.
TEST_F(BackupDialogs, RestoreReadingFailuresSayWhy) {
  const struct {
    const char* what;
    std::vector<std::string> sites;
    int hostAnswer;  // the host dialog's button, 0 for none
    const char* source;
    UINT message;      // 0: no message
  } cases[] = {
      {"no media drive", {}, 0, "Q", 0x129C},
      {"a host folder without banks", {"EMPTY"}, 0, "E", 0x12A6},
      {"host dialog confirmed without a row", {"ONE", "TWO"}, IDOK, "E", 0x129D},
      {"host dialog cancelled", {"ONE", "TWO"}, IDCANCEL, "E", 0},
  };
  for (const auto& c : cases) {
    // Starts each case with an empty medium, since sites left from an earlier case would change
    // how many hosts are offered.
    std::filesystem::remove_all(host("C:\\diskE"));
    std::filesystem::create_directories(host("C:\\diskE"));
    for (const auto& s : c.sites)
      if (s == "EMPTY")
        ::CreateDirectoryA(hostFolder(s, 'E').c_str(), nullptr);
      else
        mediaBank(s, kT0, kT0 + 60, 17, 1, BankSpec{.bytes = 16});
    vistrel::win32::clearMessageBoxes();
    vistrel::test::ScriptedRun<CBackupRestoreDlg> dlg;
    dlg.m_strSource = c.source;
    s_hostAnswer = c.hostAnswer;
    s_hostRows = -1;
    // Has to be armed before DoModal, which does not return until the dialog has closed. Cases
    // without a host dialog need no timer.
    const UINT_PTR timer = c.hostAnswer ? ::SetTimer(nullptr, 0, 10, answerHostDialog) : 0;
    int rows = -1;
    dlg.steps.push_back([&](CBackupRestoreDlg& d) {
      rows = d.m_bankListCtrl.GetItemCount();
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    if (timer) ::KillTimer(nullptr, timer);
    // Comparing with 0 also proves that the step ran, because rows starts at -1.
    EXPECT_EQ(rows, 0) << c.what;
    if (c.hostAnswer) {
      EXPECT_EQ(s_hostRows, 2) << c.what;
    }
    const auto texts = boxTexts();
    if (c.message)
      EXPECT_EQ(texts, (std::vector<std::string>{Text(c.message).GetString()})) << c.what;
    else
      EXPECT_TRUE(texts.empty()) << c.what;
  }
}

TEST_F(BackupDialogs, RestoreStartRefusals) {
  mediaBank("SITEA", kT0, kT0 + 60, 17, 1, BankSpec{.bytes = 16});
  mediaBank("SITEA", kT0 + 60, kT0 + 120, 17, 2, BankSpec{.bytes = 16});
  // 131 MiB holds one of the two banks, which is what the third case's message counts. The first
  // two cases are refused for other reasons.
  driveD(131ull << 20);
  const struct {
    const char* what;
    const char* target;
    std::vector<int> rows;
    std::string message;
  } cases[] = {
      {"no target", "", {0}, Text(0x12A5).GetString()},
      {"no row", "D", {}, Text(0x129F).GetString()},
      {"more than fit", "D", {0, 1}, "Only 1 of the 2 chosen banks fit on the target drive.\n\n" +
                                          std::string(Text(0x122D).GetString())},
  };
  for (const auto& c : cases) {
    vistrel::win32::clearMessageBoxes();
    vistrel::test::ScriptedRun<CBackupRestoreDlg> dlg;
    dlg.m_strSource = "E";
    dlg.m_strTarget = c.target;
    // Starts as true so that a step that never ran fails the check below.
    bool running = true;
    dlg.steps.push_back([&](CBackupRestoreDlg& d) {
      selectRows(d.m_bankListCtrl, c.rows);
      click(d, 4705);
      running = d.m_worker.IsRunning();
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_FALSE(running) << c.what;
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{c.message})) << c.what;
    // A refused start leaves the target as it was entered, unlike a stopped run, which hands back
    // an empty path.
    EXPECT_STREQ(dlg.GetPathText(), c.target) << c.what;
  }
}

// Stops a restore once its first file is in the staging folder, then checks that neither the store
// nor the staging folder keeps anything of it, and that no message box appears.
TEST_F(BackupDialogs, AStoppedRestoreRemovesTheStoreAndIgnoresLateMessages) {
  CBackupRestoreThread::s_pauseMs = 50;  // slow enough to be stopped
  mediaBank("SITEA", kT0, kT0 + 60, 17, 1);
  vistrel::test::ScriptedRun<CBackupRestoreDlg> dlg;
  dlg.m_strSource = "E";
  dlg.m_strTarget = "D";
  bool stoppedRunning = true;
  dlg.steps.push_back([&](CBackupRestoreDlg& d) {
    selectRows(d.m_bankListCtrl, {0});
    click(d, 4705);
    ASSERT_TRUE(d.m_worker.IsRunning());
    // The new store is written beside the store until whole.
    waitUntil(d, [&] { return existsWin(backupstore::StagingFolder('D') + "\\00000.iix"); });
    ASSERT_TRUE(existsWin(backupstore::StagingFolder('D') + "\\00000.iix")) << "the run's first bank file";
    // The same button starts and stops: with a worker running, this second click ends it, and the
    // worker is expected to be gone when the click returns.
    click(d, 4705);
    stoppedRunning = d.m_worker.IsRunning();
    // Messages of no run, as a late worker's would be, change nothing.
    d.PostMessage(WM_RESTORE_BEGIN, 66, 0);
    d.PostMessage(WM_RESTORE_END, 1, 0);
  });
  // Posting only queues the two messages, so the dialog is ended in a step of its own and not
  // right behind them.
  dlg.steps.push_back([&](CBackupRestoreDlg& d) { d.EndDialog(IDCANCEL); });
  dlg.m_strTarget = "D";
  dlg.DoModal();
  EXPECT_FALSE(stoppedRunning);
  EXPECT_TRUE(dlg.m_bStopped);
  EXPECT_FALSE(dlg.m_bRestored);
  EXPECT_STREQ(dlg.GetPathText(), "");
  EXPECT_FALSE(existsWin("D:\\KUBANK\\00000.iix"));
  EXPECT_FALSE(existsWin("D:\\KUBANK\\sysinfo"));
  EXPECT_FALSE(existsWin(backupstore::StagingFolder('D'))) << "what the stopped run wrote is freed";
  EXPECT_TRUE(boxTexts().empty());
}

// The 5000-byte bank in row 1 is the one that fails. Failure differs from a stop: m_bRestored is
// still set and the path still names D, yet not even the good first bank reaches the store.
TEST_F(BackupDialogs, AFailedBankIsReportedAndTheTargetStillHandedOver) {
  mediaBank("SITEA", kT0, kT0 + 60, 17, 1);
  mediaBank("SITEA", kT0 + 60, kT0 + 120, 17, 2, BankSpec{.bytes = 5000});
  vistrel::test::ScriptedRun<CBackupRestoreDlg> dlg;
  dlg.m_strSource = "E";
  dlg.m_strTarget = "D";
  dlg.steps.push_back([&](CBackupRestoreDlg& d) {
    selectRows(d.m_bankListCtrl, {0, 1});
    click(d, 4705);
    waitUntil(d, [&] { return !d.m_worker.IsRunning(); });
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(shown(0x12A8));
  EXPECT_FALSE(shown(0x12A0));
  EXPECT_TRUE(dlg.m_bRestored);
  EXPECT_STREQ(dlg.GetPathText(), "D");
  EXPECT_FALSE(existsWin("D:\\KUBANK\\00000.idt")) << "a failed run leaves the earlier store: none here";
}

// Room is the free space plus the size of the old store, in whole MiB rounded down. In the third
// case the sum is 12 GiB + 6 MiB - 1 byte, giving 12293. In the fourth, 4095 + 2 = 4097 MiB passes
// 4 GiB, where a 32-bit sum would wrap to 1.
TEST_F(BackupDialogs, StoreRoomCountsTheOldStoreInSixtyFourBits) {
  const struct {
    unsigned long long available;
    unsigned long long existing;
    unsigned long long megabytes;
  } cases[] = {
      {131ull << 20, 0, 131},
      {100ull << 20, 32ull << 20, 132},
      {(3ull << 32) + (5ull << 20) - 1, 1ull << 20, (3ull << 12) + 5},
      {(1ull << 32) - (1ull << 20), 2ull << 20, 4097},
  };
  for (const auto& c : cases) {
    driveD(c.available);
    // Removes the previous case's store, so a case with existing 0 really has no folder on D:.
    std::filesystem::remove_all(host("D:\\KUBANK"));
    if (c.existing) {
      std::filesystem::create_directories(host("D:\\KUBANK"));
      { std::ofstream(host("D:\\KUBANK\\00000.idt")); }
      // Sets the file's length without writing that many bytes from the test.
      std::filesystem::resize_file(host("D:\\KUBANK\\00000.idt"), c.existing);
    }
    ULONGLONG mb = 0;
    ASSERT_TRUE(backupdlg::StoreRoomMegabytes("D:\\", mb));
    EXPECT_EQ(mb, c.megabytes) << c.available << " " << c.existing;
  }
  ULONGLONG mb = 0;
  // A drive that is not there is reported by the return value, not as zero megabytes.
  EXPECT_FALSE(backupdlg::StoreRoomMegabytes("Q:\\", mb));
}

TEST_F(BackupDialogs, SourceChoiceAndDriveBox) {
  const struct {
    const char* what;
    int radio;
    const char* drive;  // preselection
    bool closes;
    int source;
    const char* result;
  } cases[] = {
      {"media", 0x126B, "D", true, 0, "D"},
      {"store on D", 0x126C, "D", true, 1, "D"},
      {"store without a drive", 0x126C, "", false, 0, ""},
      {"lower-case preselection matches nothing", 0x126C, "d", false, 0, "d"},
  };
  for (const auto& c : cases) {
    vistrel::win32::clearMessageBoxes();
    vistrel::test::ScriptedRun<CBackupSelectDlg> dlg;
    dlg.m_strDrive = c.drive;
    bool open = false, boxEnabled = true;
    dlg.steps.push_back([&](CBackupSelectDlg& d) {
      boxEnabled = d.GetDlgItem(0x1260)->IsWindowEnabled();
      d.CheckRadioButton(0x126B, 0x126C, c.radio);
      // 4715 and 4716 are the radio buttons 0x126B and 0x126C in decimal. CheckRadioButton sends
      // no click, so the handler is triggered here.
      click(d, c.radio == 0x126B ? 4715 : 4716);
      click(d, IDOK);
      // An accepted OK leaves the dialog hidden or gone, while a refused one leaves it visible and
      // the step must end it, or DoModal would not return.
      open = d.m_hWnd && d.IsWindowVisible();
      if (open) d.EndDialog(IDCANCEL);
    });
    const auto result = dlg.DoModal();
    EXPECT_FALSE(boxEnabled) << c.what;
    EXPECT_EQ(open, !c.closes) << c.what;
    if (c.closes) {
      EXPECT_EQ(result, IDOK) << c.what;
      EXPECT_EQ(dlg.m_nSource, c.source) << c.what;
    } else {
      EXPECT_EQ(boxTexts(), (std::vector<std::string>{Text(0x12A5).GetString()})) << c.what;
    }
    EXPECT_STREQ(dlg.GetSelection(), c.result) << c.what;
  }

  // The drive box: filled once; a lower-case letter removes its drive.
  vistrel::test::ScriptedRun<CBackupSelectDlg> dlg;
  int again = 0;
  bool hadE = false;
  std::vector<std::string> roots;
  dlg.steps.push_back([&](CBackupSelectDlg& d) {
    const int before = d.m_drives.GetCount();
    // The box was filled when the dialog opened. A second fill must return -1 and add no
    // duplicates.
    again = d.m_drives.FillDrives();
    EXPECT_EQ(d.m_drives.GetCount(), before);
    // Noted before the removal; otherwise E: missing afterwards could just mean it had never been
    // listed.
    for (int i = 0; i < d.m_drives.GetCount(); ++i) hadE = hadE || d.m_drives.GetDriveRoot(i) == "E:\\";
    d.m_drives.RemoveDrive('e');
    // Zero names no drive, so this call must leave D: in the box.
    d.m_drives.RemoveDrive(0);
    for (int i = 0; i < d.m_drives.GetCount(); ++i) roots.emplace_back(d.m_drives.GetDriveRoot(i).GetString());
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(again, -1);
  EXPECT_TRUE(hadE);
  EXPECT_EQ(std::count(roots.begin(), roots.end(), "E:\\"), 0);
  EXPECT_EQ(std::count(roots.begin(), roots.end(), "D:\\"), 1);
}

// Row 1 of the list is BETA. Without a list the box has no rows, so selecting row 1 has no effect,
// and OK still closes the dialog but with an empty selection.
TEST_F(BackupDialogs, HostChoiceOffersTheListAndReturnsTheRow) {
  for (const bool withHosts : {true, false}) {
    CStringList hosts;
    hosts.AddTail("ALPHA");
    hosts.AddTail("BETA");
    vistrel::test::ScriptedRun<CBackupHostDlg> dlg;
    dlg.m_pHosts = withHosts ? &hosts : nullptr;
    int rows = -1;
    dlg.steps.push_back([&](CBackupHostDlg& d) {
      rows = static_cast<int>(d.SendDlgItemMessage(0x1269, LB_GETCOUNT, 0, 0));
      d.SendDlgItemMessage(0x1269, LB_SETCURSEL, 1, 0);
      click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rows, withHosts ? 2 : 0);
    EXPECT_STREQ(dlg.m_strSelection, withHosts ? "BETA" : "");
  }
}

// Cartridge media: jobs in one folder of E:.
class JobList : public BackupDialogs {
 protected:
  // All jobs share one folder, so the dialog can tell them apart only by what the bank files
  // carry, such as the job in the name.
  std::string jobBank(const std::string& job, int start, int seq, const BankSpec& spec = {}) {
    ::CreateDirectoryA("E:\\CART000001", nullptr);
    const std::string path = "E:\\CART000001\\" + jobBankName(job, start, seq);
    writeBank(host(path), spec);
    return path;
  }
  // Pads to five digits, so job(1) is "JOB00001" and names sort in number order.
  static std::string job(int i) {
    char n[16];
    std::snprintf(n, sizeof n, "JOB%05d", i);
    return n;
  }
};

// With 250 jobs the last page starts at row 200 and holds 50; with 200 it starts at 100 and is
// full, so no empty page follows. The first rows seen are 0, 200, 100, 0, 100 for 250 jobs and 0,
// 100, 0, 0, 100 for 200.
TEST_F(JobList, PagesOfAHundred) {
  const struct {
    int jobs;
    int lastPage;
  } cases[] = {{250, 200}, {200, 100}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(host("C:\\diskE"));
    std::filesystem::create_directories(host("C:\\diskE"));
    for (int i = 0; i < c.jobs; ++i) jobBank(job(i), kT0 + i, 1, BankSpec{.bytes = 16});
    vistrel::test::ScriptedRun<CJobListDlg> dlg;
    dlg.m_strSource = "E";
    dlg.m_strTarget = "D";
    struct Page {
      int first, rows;
      bool firstOn, prevOn, nextOn, lastOn;
    };
    std::vector<Page> pages;
    std::string prompt, date;
    auto note = [&](CJobListDlg& d) {
      // IsWindowEnabled returns an integer BOOL; the double negation makes it a bool, which the
      // braced initialiser needs to avoid a narrowing conversion.
      pages.push_back({d.m_nFirstRow, d.m_jobListCtrl.GetItemCount(), !!d.GetDlgItem(5000)->IsWindowEnabled(),
                       !!d.GetDlgItem(5001)->IsWindowEnabled(), !!d.GetDlgItem(5002)->IsWindowEnabled(),
                       !!d.GetDlgItem(5003)->IsWindowEnabled()});
    };
    dlg.steps.push_back([&](CJobListDlg& d) {
      CString s;
      d.GetDlgItemText(0x126A, s);
      prompt = s.GetString();
      date = d.m_jobListCtrl.GetItemText(0, 1).GetString();
      note(d);
      // Last, previous, previous, next. With 200 jobs the second "previous" is sent while already
      // on the first page and must stay at row 0.
      for (int id : {5003, 5001, 5001, 5002}) {
        click(d, id);
        note(d);
      }
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    char want[64];
    // The prompt gives the total of all jobs, not the rows of the current page.
    std::snprintf(want, sizeof want, "(전체 : %d 개)", c.jobs);
    EXPECT_NE(prompt.find(want), std::string::npos) << prompt;
    EXPECT_FALSE(date.empty());
    // Stops the test here if a note is missing, since the lines below index all five: the opening
    // page and one per click.
    ASSERT_EQ(pages.size(), 5u);
    const int lastRows = c.jobs - c.lastPage;
    EXPECT_EQ(pages[0].first, 0);
    EXPECT_EQ(pages[0].rows, 100);
    EXPECT_FALSE(pages[0].firstOn || pages[0].prevOn);
    EXPECT_TRUE(pages[0].nextOn && pages[0].lastOn);
    EXPECT_EQ(pages[1].first, c.lastPage);
    EXPECT_EQ(pages[1].rows, lastRows);
    EXPECT_FALSE(pages[1].nextOn || pages[1].lastOn);
    EXPECT_TRUE(pages[1].firstOn && pages[1].prevOn);
    EXPECT_EQ(pages[2].first, c.lastPage - 100);
    EXPECT_EQ(pages[3].first, std::max(0, c.lastPage - 200));
    EXPECT_EQ(pages[4].first, pages[3].first + 100);
    EXPECT_TRUE(dlg.GetSelectionText().IsEmpty());
  }
}

// Rows 0 to 2 are jobs 1 to 3. Selecting {2, 0} must take job 1, the topmost row, whatever the
// order of selection. Its two banks need 132 MB and D: offers 131, so it is refused.
TEST_F(JobList, StartTakesTheTopRowChecksRoomAndClosesAfterTheRestore) {
  jobBank(job(1), kT0, 1);
  jobBank(job(1), kT0 + 60, 2);
  jobBank(job(2), kT0 + 120, 1);
  jobBank(job(3), kT0 + 180, 1, BankSpec{.bytes = 5000});
  driveD(131ull << 20);
  const struct {
    const char* what;
    std::vector<int> rows;
    std::string job;
    std::string box;  // the one message shown
    const char* path;
  } cases[] = {
      {"not enough room", {2, 0}, job(1),
       "복원에 필요한 공간 : 132 MB\n디스크에 남은 공간 : 131 MB\n\n\n" + std::string(Text(0x122D).GetString()),
       "D"},
      {"no row", {}, "", "공정을 선택하지 않았습니다", "D"},
      {"restored", {1}, job(2), Text(0x12A0).GetString(), "D"},
      {"a failed bank", {2}, job(3), Text(0x12A8).GetString(), "D"},
  };
  for (const auto& c : cases) {
    vistrel::win32::clearMessageBoxes();
    vistrel::test::ScriptedRun<CJobListDlg> dlg;
    dlg.m_strSource = "E";
    dlg.m_strTarget = "D";
    bool stayed = false;
    dlg.steps.push_back([&](CJobListDlg& d) {
      selectRows(d.m_jobListCtrl, c.rows);
      click(d, 4705);
      // Returns at once if the start was refused, because no worker is running then.
      waitUntil(d, [&] { return !d.m_worker.IsRunning(); });
      // The dialog closes itself after a restore, even one with a failed bank. If it is still
      // visible, the start was refused and the step has to end it.
      if (d.m_hWnd && d.IsWindowVisible()) {
        stayed = true;
        d.EndDialog(IDCANCEL);
      }
    });
    dlg.DoModal();
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{c.box})) << c.what;
    EXPECT_STREQ(dlg.GetSelectionText(), c.job.c_str()) << c.what;
    EXPECT_STREQ(dlg.GetPathText(), c.path) << c.what;
    // Staying open is expected in two cases only: the room message, recognised by its "MB", and no
    // selected row, which leaves the job name empty.
    EXPECT_EQ(stayed, c.box.find("MB") != std::string::npos || c.job.empty()) << c.what;
    // The cases depend on their order: the first needs the small drive, and the later ones need
    // room to get past the check.
    if (std::string(c.what) == "not enough room") driveD(1ull << 40);
  }
}

// Unlike a finished restore, a stopped one leaves the dialog open for another choice, shows no
// message and hands back an empty path.
TEST_F(JobList, AStopKeepsTheDialogOpenAndHandsNoTarget) {
  CBackupRestoreThread::s_pauseMs = 50;
  jobBank(job(1), kT0, 1);
  vistrel::test::ScriptedRun<CJobListDlg> dlg;
  dlg.m_strSource = "E";
  dlg.m_strTarget = "D";
  bool open = false;
  dlg.steps.push_back([&](CJobListDlg& d) {
    selectRows(d.m_jobListCtrl, {0});
    click(d, 4705);
    // The new store is written beside the store until whole.
    waitUntil(d, [&] { return existsWin(backupstore::StagingFolder('D') + "\\00000.iix"); });
    ASSERT_TRUE(existsWin(backupstore::StagingFolder('D') + "\\00000.iix")) << "the run's first bank file";
    // Second click on the start button, now acting as stop. Whether the dialog survived it is
    // checked in the next step.
    click(d, 4705);
  });
  dlg.steps.push_back([&](CJobListDlg& d) {
    open = d.IsWindowVisible();
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(open);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_FALSE(dlg.m_bRestored);
  EXPECT_STREQ(dlg.GetPathText(), "");
  // A stopped restore leaves the earlier store, here none, and frees its
  // staging folder.
  EXPECT_FALSE(existsWin("D:\\KUBANK\\00000.iix"));
  EXPECT_FALSE(existsWin(backupstore::StagingFolder('D') + "\\00000.iix"));
}

}  // namespace

}  // namespace backup_dialogs_test
