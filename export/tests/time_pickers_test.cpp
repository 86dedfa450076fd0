// The time pickers of the video export and of the section deletion show
// times in the user's style: 24-hour, or 12-hour with the half of the day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ITime.h"
#include "program_base/AppVersion.h"
#include "export/SaveVideoDlg.h"
#include "export/SectionDeleteDlg.h"
#include "export_support.h"
#include "local_time.h"
#include "scripted_dialog.h"

namespace time_pickers_test {

using namespace exporttest;

namespace {

// Both dialogs' pickers: start and end, from and to.
constexpr int kPickers[] = {4105, 4108};

const struct {
  int style;
  const char* shown;
} kStyles[] = {{0, "14:05:09"}, {1, "02:05:09 PM"}};

class TimePickers : public ::testing::Test, public ExportFixture {
 protected:
  void SetUp() override {
    saved_ = g_appVersion;
    g_appVersion.m_nCameraCount = 4;
    g_appVersion.m_bBurnerAvailable = false;
    // Both dialogs open on the time of the picture on screen.
    searchcore::OSDData picture;
    picture.time = vistrel::test::LocalTime(2009, 3, 15, 14, 5, 9);
    core->SetOSD(1, picture);
    core->m_nCurrentCamera = 1;
  }
  void TearDown() override {
    ITime::SetFormats(0, 0);
    g_appVersion = saved_;
  }
  // What the dialog's two pickers show when it opens under the time style.
  template <class Dialog>
  std::vector<std::string> Shown(int style) {
    EXPECT_TRUE(ITime::SetFormats(0, style));
    vistrel::test::ScriptedRun<Dialog> dlg;
    std::vector<std::string> texts;
    dlg.steps.push_back([&](Dialog& d) {
      for (int id : kPickers) {
        CString text;
        d.GetDlgItemText(id, text);
        texts.emplace_back(text.GetString());
      }
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    drain();
    return texts;
  }

 private:
  CAppVersion saved_;
};

TEST_F(TimePickers, TheVideoExportFollowsTheUsersTimeStyle) {
  for (const auto& s : kStyles)
    EXPECT_EQ(Shown<CSaveVideoDlg>(s.style), (std::vector<std::string>{s.shown, s.shown})) << s.style;
}

TEST_F(TimePickers, TheSectionDeletionFollowsTheUsersTimeStyle) {
  for (const auto& s : kStyles)
    EXPECT_EQ(Shown<CSectionDeletionDlg>(s.style), (std::vector<std::string>{s.shown, s.shown})) << s.style;
}

}  // namespace

}  // namespace time_pickers_test
