// The settings dialog: what the pages take from and give back to the
// settings record, the dialog run by injected input, and the system tools
// its buttons start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_base/AppVersion.h"
#include "mainwnd/SetupDlg.h"
#include "program_base/Globals.h"
#include "desk_program.h"
#include "display/DirectSound.h"
#include "export/ExportLog.h"
#include "export/ExportLogDlg.h"
#include "export_support.h"
#include "program_base/Layout.h"
#include "mmsystem.h"
#include "scripted_dialog.h"
#include "resource_home.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/user.h"

namespace setup_dialog_test {

namespace {

using vistrel::test::ScriptedRun;

// The resource library for the templates, as start-up loads it.
struct ResourceHome {
    vistrel::test::TempHome home;
    vistrel::test::ResourceLibrary library;
    ResourceHome() {
        g_appVersion.m_bAudio = true;
        g_appVersion.m_bGeneralExtras = true;
        g_appVersion.m_nPlatform = 2;
    }
};

// Counts the top-level windows titled exactly `title`. The callback captures nothing, since
// EnumWindows takes a plain function pointer; its tally travels through the LPARAM instead.
int CountWindows(const char* title) {
    struct Count {
        const char* title;
        int n = 0;
    } count{title};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* c = reinterpret_cast<Count*>(p);
            // Holds at most 63 characters, so a longer window title is compared in its cut form.
            char text[64] = {};
            GetWindowTextA(w, text, sizeof text);
            if (std::string(text) == c->title) ++c->n;
            // TRUE keeps the enumeration going; FALSE would stop it at the first match and hide a
            // duplicate window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

}  // namespace

// No window is made here: the pages are plain objects filled from one record and stored into a
// fresh one. Whatever `out` holds afterwards was either written by a page or is the record's own
// default.
TEST(SetupPages, RecordToPagesAndBack) {
    // The pages consult this global, so it is put back at the end. The checks are EXPECT rather
    // than ASSERT, so a failing one still reaches that last line.
    CAppVersion saved = g_appVersion;
    struct Case {
        bool separateRestore;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        g_appVersion.m_bSeparateRestoreDrive = c.separateRestore;
        CSearchSetup s;
        // 63 sets bits 0 to 5. The page carries bits 0, 3, 4 and 5, so 1 + 8 + 16 + 32 = 57 comes
        // back into a fresh record.
        s.OSDMode = 63;
        s.PlayAllFrame = true;
        s.LocalDrive = "d";
        // Backup and restore drive differ on purpose: an "E" in the stored restore drive can only
        // have come from the backup drive.
        s.BackupDrive = "E";
        s.RestoreDrive = "R";
        s.PrintImageOnly = 1;
        s.IPAddress[3] = "10.1.1.3";
        CGeneralPage general;
        CNetworkPage network;
        general.LoadSettings(s);
        network.LoadSettings(s);
        // The page holds the opposite of PlayAllFrame: true in the record gives 0 here, and
        // storing turns it round again.
        EXPECT_EQ(general.m_nNotAllFrames, 0);
        EXPECT_EQ(general.m_nOsdBit0 + general.m_nOsdBit3 + general.m_nOsdBit4 + general.m_nOsdBit5, 4);
        CSearchSetup out;
        // Without a separate restore drive, storing also writes the backup drive "E" into
        // RestoreDrive; with one, that field is not touched.
        general.StoreSettings(out);
        network.StoreSettings(out);
        EXPECT_EQ(out.OSDMode, 57);  // bits 1 and 2 are not on the page
        EXPECT_TRUE(out.PlayAllFrame);
        EXPECT_STREQ(out.LocalDrive.GetString(), "d");
        // A separate restore drive is left as it was (empty in `out`).
        EXPECT_STREQ(out.RestoreDrive.GetString(), c.separateRestore ? "" : "E");
        EXPECT_STREQ(out.IPAddress[3].GetString(), "10.1.1.3");
        EXPECT_EQ(out.PrintImageOnly, 0);  // not on the pages: left as it was
    }
    g_appVersion = saved;
}

// The order each dialog test follows: LoadPages fills the pages from the record, the queued steps
// act while DoModal is running, and StorePages reads the pages back after it has returned. The
// steps must be queued first, because DoModal does not return until the dialog ends.
TEST(SetupDialog, OkStoresWhatWasTypedAndTicked) {
    ResourceHome res;
    g_appVersion.m_bSeparateRestoreDrive = false;
    CSearchSetup settings;
    settings.UseLAN = 1;
    settings.LocalDrive = "d";  // selects no drive: stored back as it was
    settings.IPAddress[0] = "192.0.2.1";
    ScriptedRun<CSetupDlg> dlg(nullptr);
    dlg.LoadPages(settings);
    // Ten characters more than the address keeps, so the stored text shows where it is cut. The
    // step captures the string by reference, which holds because it outlives DoModal.
    const std::string sixty(60, '7');
    dlg.steps.push_back([&](auto& d) {
        EXPECT_TRUE(d.m_generalPage.IsWindowVisible());
        EXPECT_FALSE(d.m_networkPage.IsWindowVisible());
        // Control 2520 has the inverse sense of PlayAllFrame: unticked means every frame is
        // played, so the click below must store false.
        EXPECT_EQ(d.m_generalPage.IsDlgButtonChecked(2520), 0u);  // every frame played
        vistrel::test::clickCentre(d.m_generalPage.GetDlgItem(2520)->m_hWnd);
    });
    dlg.steps.push_back([&](auto& d) {
        // The network page is not the visible one, yet its edit can be filled: setting a control's
        // text does not need the page to be shown.
        d.m_networkPage.SetDlgItemText(2605, sixty.c_str());
        vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Starts as a copy of the loaded record, so fields that no page writes keep their loaded
    // values.
    CSearchSetup out = settings;
    dlg.StorePages(out);
    EXPECT_FALSE(out.PlayAllFrame);
    EXPECT_STREQ(out.LocalDrive.GetString(), "d");
    EXPECT_EQ(std::string(out.IPAddress[0].GetString()), sixty.substr(0, 50));
}

// OK with an address the program cannot connect to keeps the dialog open
// and says why; the address alone is then taken.
TEST(SetupDialog, AnAddressThatCannotBeUsedIsRefusedWithWhy) {
    ResourceHome res;
    const struct {
        const char* address;
        const char* says;  // empty: taken
    } cases[] = {
        {"127.0.0.1:10019", "give the address alone, without a port"},
        {"recorder 2", "without spaces or other signs"},
        {"http://10.0.0.2/", "without a port"},
        {"recorder-2.lan", ""},
        {"192.168.0.10", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        CSearchSetup settings;
        settings.UseLAN = 1;
        ScriptedRun<CSetupDlg> dlg(nullptr);
        dlg.LoadPages(settings);
        vistrel::win32::clearMessageBoxes();
        // Answers each message box at once. A refusal raises one from inside the dialog's own
        // handler, where nobody is there to press OK.
        vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
        bool refused = false;
        dlg.steps.push_back([&](auto& d) {
            d.m_networkPage.SetDlgItemText(2605, c.address);
            // Sent, not posted: the OK handler has finished when this returns, so the next line
            // can tell whether the dialog stayed open.
            d.SendMessage(WM_COMMAND, IDOK, 0);
            // Still open when refused: the address alone is given.
            if (!d.m_hWnd || !d.IsWindowVisible() || d.m_nModalResult == IDOK) return;
            // Reached only when the first OK was refused. The second OK, with a plain address,
            // then ends the dialog, so DoModal returns IDOK for accepted and refused rows alike.
            refused = true;
            d.m_networkPage.SetDlgItemText(2605, "127.0.0.1");
            d.SendMessage(WM_COMMAND, IDOK, 0);
        });
        const INT_PTR result = dlg.DoModal();
        // Removed before the ASSERT below, which would leave the test and keep the script
        // installed for later ones.
        vistrel::win32::setMessageBoxScript(nullptr);
        ASSERT_EQ(result, IDOK);
        const auto boxes = vistrel::win32::messageBoxes();
        CSearchSetup out = settings;
        dlg.StorePages(out);
        if (*c.says) {
            EXPECT_TRUE(refused);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find(c.says), std::string::npos) << boxes[0].text;
            EXPECT_NE(boxes[0].text.find(c.address), std::string::npos) << boxes[0].text;
            EXPECT_EQ(std::string(out.IPAddress[0].GetString()), "127.0.0.1");
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(std::string(out.IPAddress[0].GetString()), c.address);
        }
    }
}

// The General page's drive boxes open on the drives the settings hold, and
// a drive chosen in the backup drive box is the backup drive (and the
// restore drive, which follows it) once OK is pressed.
TEST(SetupDialog, ABackupDriveChosenOnTheGeneralPageIsStored) {
    ResourceHome res;
    std::filesystem::create_directories(res.home.path() + "/stick");
    // The temporary stream closes at the end of this statement, so the drive entry is on disk
    // before resetMachine is called.
    std::ofstream(res.home.path() + "/machine.ini") << "[drives]\nF = stick, removable, label=BACKUP\n";
    vistrel::win32::resetMachine();
    g_appVersion.m_bSeparateRestoreDrive = false;
    CSearchSetup settings;
    ScriptedRun<CSetupDlg> dlg(nullptr);
    dlg.LoadPages(settings);
    dlg.steps.push_back([&](auto& d) {
        CDriveComboBox& box = d.m_generalPage.m_backupDriveCombo;
        EXPECT_EQ(box.GetCurSel(), -1);  // no backup drive yet
        // The entry is looked up by its root, since its index depends on which other drives are
        // listed.
        int stick = -1;
        for (int i = 0; i < box.GetCount(); ++i)
            if (box.GetDriveRoot(i) == "F:\\") stick = i;
        // If F: is missing, the step still goes on to press OK, so the dialog ends and the test
        // fails instead of hanging.
        EXPECT_GE(stick, 0) << "no F: in the backup drive box";
        box.SetCurSel(stick);
        vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    CSearchSetup out = settings;
    dlg.StorePages(out);
    // The box lists the root "F:\" but the record takes the letter alone. RestoreDrive follows it
    // because the separate restore drive is off.
    EXPECT_STREQ(out.BackupDrive.GetString(), "F");
    EXPECT_STREQ(out.RestoreDrive.GetString(), "F");
    EXPECT_STREQ(out.LocalDrive.GetString(), "C");
}

// Storing is a step of the caller's own, StorePages, so cancelling has only to give IDCANCEL, even
// after a control on the page was clicked.
TEST(SetupDialog, CancelEndsWithoutStoring) {
    ResourceHome res;
    CSearchSetup settings;
    ScriptedRun<CSetupDlg> dlg(nullptr);
    dlg.LoadPages(settings);
    dlg.steps.push_back([&](auto& d) {
        vistrel::test::clickCentre(d.m_generalPage.GetDlgItem(2509)->m_hWnd);
        vistrel::test::clickCentre(d.GetDlgItem(IDCANCEL)->m_hWnd);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(SetupDialog, ReadOnlyNetworkPageKeepsOnlyTheCentreAddress) {
    ResourceHome res;
    g_appVersion.m_bNetworkTexts = true;
    CSearchSetup settings;
    ScriptedRun<CSetupDlg> dlg(nullptr);
    dlg.LoadPages(settings);
    // Set before DoModal, so the flag is already there when the page's controls are created.
    dlg.m_networkPage.m_bReadOnly = true;
    dlg.steps.push_back([&](auto& d) {
        for (int id : {2601, 2605, 2602, 2606, 4962, 2607, 2603, 4955, 4956})
            EXPECT_FALSE(d.m_networkPage.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_TRUE(d.m_networkPage.GetDlgItem(4960)->IsWindowEnabled());
        // Each script must end the dialog itself, or DoModal would never return.
        d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
}

TEST(SetupDialog, SoundSwitchFollowsTheAudioPlayersDevice) {
    ResourceHome res;
    using vistrel::mmsystem::testing::WaveOutState;
    // The audio player closed (no device), open with a free, a busy and a
    // missing wave-out device.
    const struct {
        bool open;
        WaveOutState waveOut;
        // Expected state: enabled only when the player is open and a wave-out device exists. A
        // busy device counts as existing; only an absent one turns the controls off.
        bool enabled;
    } cases[] = {{false, WaveOutState::FromDesktop, false},
                 {true, WaveOutState::FromDesktop, true},
                 {true, WaveOutState::Busy, true},
                 {true, WaveOutState::Absent, false}};
    for (const auto& c : cases) {
        // The player and the device state are set before the dialog is built, and each row builds
        // a new one, so the state found at opening is what counts.
        if (c.open) {
            ASSERT_EQ(g_directSound.Open(), 0);
        } else {
            g_directSound.Close();
        }
        vistrel::mmsystem::testing::setWaveOutState(c.waveOut);
        CSearchSetup settings;
        ScriptedRun<CSetupDlg> dlg(nullptr);
        dlg.LoadPages(settings);
        dlg.steps.push_back([&](auto& d) {
            for (int id : {2512, 2513}) {
                EXPECT_TRUE(d.m_generalPage.GetDlgItem(id)->IsWindowVisible()) << id;
                // IsWindowEnabled gives a BOOL; comparing it with FALSE makes a true bool that can
                // be matched with the table.
                EXPECT_EQ(d.m_generalPage.GetDlgItem(id)->IsWindowEnabled() != FALSE, c.enabled)
                    << id << " open " << c.open << " wave-out " << static_cast<int>(c.waveOut);
            }
            d.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // The player and the device state are global, so both are returned to closed and to the
    // desktop's own for the tests that follow.
    g_directSound.Close();
    vistrel::mmsystem::testing::setWaveOutState(WaveOutState::FromDesktop);
}

TEST(SetupDialog, AddPrinterTwiceBringsTheFirstWizardForward) {
    ResourceHome res;
    std::string system32;
    ASSERT_TRUE(vistrel::win32::toHostPath("C:\\WINDOWS\\system32", system32));
    std::filesystem::create_directories(system32);
    std::filesystem::copy_file(vistrel::test::testProgram("start_probe"), system32 + "/rundll32");
    // Set before the click, because a started process inherits the environment as it is at that
    // moment.
    setenv("VISTREL_PROBE_WINDOW", "Add Printer Wizard", 1);
    g_hAddPrinterWindow = nullptr;
    CSearchSetup settings;
    ScriptedRun<CSetupDlg> dlg(nullptr);
    dlg.LoadPages(settings);
    HWND first = nullptr;
    dlg.steps.push_back([&](auto& d) {
        // Sent, so the handler has returned before the window handle is read. The second click
        // must leave that handle as it is and add no second window.
        d.m_generalPage.SendMessage(WM_COMMAND, MAKEWPARAM(2511, BN_CLICKED), 0);
        first = g_hAddPrinterWindow;
        d.m_generalPage.SendMessage(WM_COMMAND, MAKEWPARAM(2511, BN_CLICKED), 0);
        d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // Cleared before the ASSERT, which could otherwise leave the variable set for later tests.
    unsetenv("VISTREL_PROBE_WINDOW");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_hAddPrinterWindow, first);
    EXPECT_EQ(CountWindows("Add Printer Wizard"), 1);
    // The stand-in wizard ends when asked to close.
    PostMessageA(first, WM_CLOSE, 0, 0);
}

TEST(SetupDialog, VolumeButtonStartsTheMixerOnceThenRestoresIt) {
    ResourceHome res;
    std::string system32;
    ASSERT_TRUE(vistrel::win32::toHostPath("C:\\WINDOWS\\system32", system32));
    std::filesystem::create_directories(system32);
    std::filesystem::copy_file(vistrel::test::testProgram("start_probe"), system32 + "/sndvol32");
    setenv("VISTREL_PROBE_WINDOW", "Volume Control", 1);
    CSearchSetup settings;
    ScriptedRun<CSetupDlg> dlg(nullptr);
    dlg.LoadPages(settings);
    HWND mixer = nullptr;
    bool restored = false, forward = false;
    dlg.steps.push_back([&](auto& d) {
        d.m_generalPage.SendMessage(WM_COMMAND, MAKEWPARAM(2513, BN_CLICKED), 0);
        // The mixer is a separate process whose window appears some time after the click, so the
        // handle is polled for and kept by the assignment inside the condition.
        vistrel::test::eventually([&] { return (mixer = FindWindowA(nullptr, "Volume Control")) != nullptr; },
                                  std::chrono::seconds(5));
        // Ends the dialog at once when no mixer came; the ASSERT after DoModal then reports it.
        if (!mixer) return d.EndDialog(IDCANCEL);
        ShowWindow(mixer, SW_MINIMIZE);
        // The window must really be minimized before the second click. Otherwise the check for "no
        // longer iconic" would pass without anything having been restored.
        vistrel::test::eventually([&] { return IsIconic(mixer) != FALSE; }, std::chrono::seconds(2));
        d.m_generalPage.SendMessage(WM_COMMAND, MAKEWPARAM(2513, BN_CLICKED), 0);
        restored = vistrel::test::eventually([&] { return !IsIconic(mixer); }, std::chrono::seconds(2));
        forward = vistrel::test::eventually([&] { return GetForegroundWindow() == mixer; }, std::chrono::seconds(2));
        d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    unsetenv("VISTREL_PROBE_WINDOW");
    ASSERT_NE(mixer, nullptr);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(forward);
    EXPECT_EQ(CountWindows("Volume Control"), 1);
    PostMessageA(mixer, WM_CLOSE, 0, 0);
}

// The export log's viewer, opened from the general page over a log of three
// records.
TEST(SetupDialog, TheGeneralPageOpensTheExportLogViewer) {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary res;
  const int savedLayout = g_layoutId;
  g_layoutId = 13;
  HWND corvel = CreateWindowExA(0, "STATIC", "Corvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const char* const log = "C:\\PEM-Series\\extsave.slg";
  // The log has a Windows path; its host folder must exist before the first Append.
  std::filesystem::create_directories(std::filesystem::path(exporttest::host(log)).parent_path());
  for (uint32_t time = 1; time <= 3; ++time) {
    exportlog::Record record;
    record.time = time;
    ASSERT_TRUE(exportlog::Append(log, record));
  }

  CSearchSetup settings;
  vistrel::test::ScriptedRun<CSetupDlg> setup(nullptr);
  setup.LoadPages(settings);
  // -1 tells a viewer that was never read from one with an empty list.
  int rows = -1;
  bool viewerSeen = false;
  setup.steps.push_back([&](auto& d) {
    ASSERT_TRUE(d.m_generalPage.GetDlgItem(4556)->IsWindowVisible());
    // Must come before the click below: that SendMessage does not return while the viewer is open,
    // so a message posted after it would come too late to act on the viewer.
    d.PostMessage(vistrel::test::kScriptStep);  // the next step, from inside the viewer's loop
    d.m_generalPage.SendMessage(WM_COMMAND, MAKEWPARAM(4556, BN_CLICKED), 0);
  });
  setup.steps.push_back([&](auto& d) {
    if (HWND viewer = FindWindowA(nullptr, "Export Log")) {
      viewerSeen = true;
      rows = static_cast<int>(SendMessageA(GetDlgItem(viewer, SaveLogDlg::kIdList), LVM_GETITEMCOUNT, 0, 0));
      // Posted, so the viewer closes only after this step has returned to its message loop.
      PostMessageA(viewer, WM_COMMAND, IDOK, 0);
    }
    // Posted whether or not a viewer was found, so the settings dialog ends in either case.
    d.PostMessage(WM_COMMAND, IDCANCEL, 0);
  });
  setup.DoModal();
  DestroyWindow(corvel);
  g_layoutId = savedLayout;
  EXPECT_TRUE(viewerSeen);
  EXPECT_EQ(rows, 3);
}

}  // namespace setup_dialog_test
