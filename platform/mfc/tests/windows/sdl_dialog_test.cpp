// A dialog on the SDL desktop under a private X server, used with the mouse
// and the keyboard: the test runs itself again as a second process with the
// SDL back end (the desktop of a process is chosen once) and reads what the
// dialog saw, one fact a line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "wnd_support.h"
#include "xvfb.h"

namespace sdl_dialog_test {

using namespace mfc_wnd_test;

namespace {

constexpr const char* kChildVariable = "VISTREL_MFC_SDL_CHILD";

const char* kForm = R"(dialog 800
  caption "Login"
  at 40 40
  size 180 90
  style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control STATIC -1 "User" 5 8 30 10
  control EDIT 801 "" 40 6 100 12 WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control BUTTON 802 "Remember me" 40 24 100 12 BS_AUTOCHECKBOX|WS_TABSTOP
  control BUTTON IDOK "OK" 60 70 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP
  control BUTTON IDCANCEL "Cancel" 120 70 50 14 WS_TABSTOP
end
)";

class LoginDlg : public ScriptedDialog {
 public:
  LoginDlg() : ScriptedDialog(800) {}
  CString user;
  int remember = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 801, user);
    DDX_Check(pDX, 802, remember);
  }
};

// Lower-case letters as key presses (their characters come from
// TranslateMessage, as for a real keyboard).
void typeText(const char* text) {
  for (const char* p = text; *p; ++p) key(static_cast<unsigned>(*p - 'a' + 'A'));
}

// The second process: runs the dialog on the SDL desktop and prints facts.
void runChild(const std::vector<unsigned char>& pack, const std::string& shot) {
  auto& desk = vistrel::desktop::desktop();
  std::printf("backend %s\n", desk.backend() == vistrel::desktop::Desktop::Backend::Sdl ? "sdl" : "other");
  vistrel::win32::res::registerProgramResources(pack.data(), pack.size());
  LoginDlg dlg;
  int focusAfterTab = 0;
  dlg.steps.push_back([&](ScriptedDialog& d) {
    std::printf("presented %d\n", desk.waitPresented(10000) ? 1 : 0);
    click(d.GetDlgItem(801)->m_hWnd);
  });
  dlg.steps.push_back([](ScriptedDialog&) { typeText("ada"); });
  dlg.steps.push_back([](ScriptedDialog& d) { click(d.GetDlgItem(802)->m_hWnd); });
  dlg.steps.push_back([&](ScriptedDialog& d) {
    d.GetDlgItem(801)->SetFocus();
    key(VK_TAB);
  });
  dlg.steps.push_back([&](ScriptedDialog& d) {
    focusAfterTab = GetDlgCtrlID(GetFocus());
    d.UpdateWindow();
    desk.waitPresented(5000);
    std::printf("screenshot %d\n", desk.saveScreenPng(shot) ? 1 : 0);
    key(VK_RETURN);
  });
  const INT_PTR r = dlg.DoModal();
  std::printf("result %d\n", static_cast<int>(r));
  std::printf("user %s\n", dlg.user.GetString());
  std::printf("remember %d\n", dlg.remember);
  std::printf("tab %d\n", focusAfterTab);
  std::fflush(stdout);
}

using vistrel::test::runLines;

class MfcSdl : public WndTest {};

TEST_F(MfcSdl, ADialogIsUsedWithMouseAndKeyboard) {
  const std::string text = kForm;
  const std::vector<unsigned char> pack =
      vistrel::win32::res::writePack({dialogEntry(800, text)});
  if (const char* shot = std::getenv(kChildVariable)) {
    runChild(pack, shot);
    return;
  }
  if (!vistrel::test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  vistrel::test::Xvfb x;
  std::string why;
  ASSERT_TRUE(x.start(1024, 768, why)) << why;
  const std::string shot = home_.path() + "/sdl_dialog.png";
  const std::string command = "DISPLAY=" + x.display() + " VISTREL_DESKTOP=sdl VISTREL_SCREEN=1024x768x32" +
                              " SDL_AUDIODRIVER=dummy " + kChildVariable + "=" + shot +
                              " /proc/" + std::to_string(::getpid()) +
                              "/exe --gtest_filter=MfcSdl.ADialogIsUsedWithMouseAndKeyboard 2>&1";
  std::vector<std::string> lines = runLines(command);
  std::vector<std::string> facts;
  std::string all;
  for (const auto& l : lines) {
    all += l + "\n";
    for (const char* k : {"backend ", "presented ", "screenshot ", "result ", "user ", "remember ", "tab "})
      if (l.rfind(k, 0) == 0) facts.push_back(l);
  }
  const std::vector<std::string> expected = {"backend sdl", "presented 1", "screenshot 1", "result 1",
                                             "user ada",    "remember 1",  "tab 802"};
  EXPECT_EQ(facts, expected) << all;
  std::ifstream png(shot, std::ios::binary);
  char head[4] = {};
  png.read(head, 4);
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
}

}  // namespace

}  // namespace sdl_dialog_test
