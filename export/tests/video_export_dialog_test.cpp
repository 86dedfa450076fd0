/*
 * Runs the video export dialog modally without a user: each test queues a step that works inside
 * the open dialog, copies what it reads into locals and ends the dialog, and the expectations
 * follow once DoModal has returned. The edition values are globals, so they are set before each
 * dialog is built. The first test checks the opening state and the playback request sent to the
 * main window. The second walks the disc option through the states of the burner.
 */
#include <gtest/gtest.h>

#include <string>

#include "program_base/AppVersion.h"
#include "program_base/AppHelpers.h"
#include "export/SaveVideoDlg.h"
#include "export_support.h"
#include "scripted_dialog.h"
#include "win32/paths.h"

namespace video_export_dialog_test {

using namespace exporttest;

namespace {

class ExportDialog : public ::testing::Test, public ExportFixture {};

TEST_F(ExportDialog, OpensWithCinepakAndStartsTheCamerasPlayback) {
  g_appVersion.m_nCameraCount = 16;
  g_appVersion.m_bBurnerAvailable = false;
  vistrel::test::ScriptedRun<CSaveVideoDlg> dlg;
  dlg.m_options.m_nCamera = 2;
  std::string chosen;
  int cameras = 0, cameraSel = -1;
  // Each starting value differs from the expected one, so the test fails if the step does not run.
  BOOL discEnabled = TRUE, cameraEnabledAfter = TRUE;
  dlg.steps.push_back([&](CSaveVideoDlg& d) {
    CString text;
    d.m_cbCodec.GetLBText(d.m_cbCodec.GetCurSel(), text);
    chosen = text.GetString();
    cameras = static_cast<int>(d.SendDlgItemMessage(4600, CB_GETCOUNT, 0, 0));
    cameraSel = static_cast<int>(d.SendDlgItemMessage(4600, CB_GETCURSEL, 0, 0));
    discEnabled = d.GetDlgItem(1001)->IsWindowEnabled();
    // SendMessage returns only after the click has been handled, so the next line already reads
    // the camera list's new state.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(4607, BN_CLICKED), 0);
    cameraEnabledAfter = d.GetDlgItem(4600)->IsWindowEnabled();
    // Without this DoModal would not return, as no user is there to close the dialog.
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_NE(chosen.find("Cinepak"), std::string::npos) << chosen;
  EXPECT_EQ(cameras, 16);
  EXPECT_EQ(cameraSel, 2);
  EXPECT_FALSE(discEnabled);
  EXPECT_FALSE(cameraEnabledAfter);
  drain();
  // Both pickers start equal: one second, camera 2 from the start time.
  ASSERT_FALSE(main.others.empty());
  const auto& [message, wParam, lParam] = main.others.front();
  EXPECT_EQ(message, CSaveVideoDlg::kMsgStartRequest);
  // The camera sits in the high word: camera 2 gives 2 << 16, that is 0x20000, and the low word
  // stays 0.
  EXPECT_EQ(wParam, static_cast<WPARAM>(2) << 16);
  EXPECT_EQ(static_cast<LONG>(lParam), dlg.m_options.m_nStart);
  EXPECT_EQ(dlg.m_options.m_nStart, dlg.m_options.m_nEnd);
  EXPECT_FALSE(dlg.m_bStopped);
}

// On an edition the burner runs on (this platform reports XP), the disc option
// is open exactly when the burner is configured, present and allowed.
TEST_F(ExportDialog, TheDiscOptionNeedsAConfiguredPresentAndAllowedBurner) {
  ASSERT_GE(GetWindowsVersionText().Find("XP"), 0);
  std::string kilnex;
  ASSERT_TRUE(vistrel::win32::toWindowsPath(std::string(VISTREL_BIN_DIR) + "/Kilnex", kilnex));
  struct Case {
    const char* what;
    std::string path;
    bool available;
    bool enabled;
  } cases[] = {
      {"the burner present and allowed", kilnex, true, true},
      {"the edition without a burner", kilnex, false, false},
      {"no burner configured", "", true, false},
      {"a path naming another program", "/bin/true", true, false},
      {"the burner's file missing", "C:\\Tools\\Kilnex.exe", true, false},
  };
  g_appVersion.m_nCameraCount = 4;
  for (const Case& c : cases) {
    setBurnerPath(c.path.c_str());
    g_appVersion.m_bBurnerAvailable = c.available;
    vistrel::test::ScriptedRun<CSaveVideoDlg> dlg;
    // Starts as the opposite of the expected answer, and the -1 below matches neither 0 nor 1, so
    // a step that did not run cannot pass for a result.
    BOOL enabled = !c.enabled;
    int allowed = -1;
    dlg.steps.push_back([&](CSaveVideoDlg& d) {
      enabled = d.GetDlgItem(1001)->IsWindowEnabled();
      allowed = d.m_bDiscAllowed;
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(enabled != FALSE, c.enabled) << c.what;
    EXPECT_EQ(allowed, c.enabled ? 1 : 0) << c.what;
    drain();
  }
}

}  // namespace

}  // namespace video_export_dialog_test
