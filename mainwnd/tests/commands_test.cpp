// View, image-filter, text and panel commands, and the outside programs.
#include "main_window_support.h"

using namespace mainwnd_test;

namespace {

constexpr UINT U(int n) { return WM_USER + n; }

class Commands : public HostedMainWindowTest {};

TEST_F(Commands, HeldZoomAndBrightnessStepOnlyWhileHeld) {
  dlg.m_display._multiView.m_nScreenMode = 0;
  const float before = dlg.m_display._zoom;
  dlg.m_btnZoomIn.m_nRepeatCount = 0;  // the send on release
  dlg.OnZoomIn();
  EXPECT_FLOAT_EQ(dlg.m_display._zoom, before);
  dlg.m_btnZoomIn.m_nRepeatCount = 1;
  for (int i = 0; i < 30; ++i) dlg.OnZoomIn();
  EXPECT_LE(dlg.m_display._zoom, 5.0f + 1e-4f);
  EXPECT_GT(dlg.m_display._zoom, before);
}

TEST_F(Commands, OsdStepsOnlyInTheDockedEdition) {
  dlg.m_display._osdOptions = 1;
  dlg.OnOsd();
  EXPECT_EQ(dlg.m_display._osdOptions, 1) << "no OSD button elsewhere";
  g_appVersion.m_bOem2001 = true;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    dlg.OnOsd();
    seen.push_back(dlg.m_display._osdOptions);
  }
  EXPECT_EQ(seen, (std::vector<int>{9, 8, 0, 1}));
  dlg.m_display._osdOptions = 6;
  dlg.OnOsd();
  EXPECT_EQ(dlg.m_display._osdOptions, 6);
}

TEST_F(Commands, PanoramicSpringsBackWhereItCannotApply) {
  dlg.m_btnPanoramic.SetState(CORNO_Button::kDown);
  dlg.m_display._multiView.m_nScreenMode = 0;
  dlg.OnPanoramic();
  EXPECT_EQ(dlg.m_btnPanoramic.GetCheck(), CORNO_Button::kUp);
  dlg.m_btnPanoramic.SetState(CORNO_Button::kDown);
  dlg.m_display._multiView.m_nScreenMode = 1;
  dlg.m_display._currentCamera = -1;
  dlg.m_display._multiView.m_bCustomMap = false;
  dlg.OnPanoramic();
  EXPECT_EQ(dlg.m_btnPanoramic.GetCheck(), CORNO_Button::kUp);
  EXPECT_FALSE(dlg.m_bPanoramic);
}

TEST_F(Commands, SelectorAndPlacementRequests) {
  EXPECT_EQ(dlg.SendMessage(U(26), 0, 0), 1);
  EXPECT_EQ(dlg.m_btnSelector.GetCheck(), CORNO_Button::kDown);
  dlg.SendMessage(U(26), 1, 0);
  EXPECT_EQ(dlg.m_btnSelector.GetCheck(), CORNO_Button::kUp);

  CMultiView& view = dlg.m_display._multiView;
  view.m_nPlaceCamera = -1;
  EXPECT_EQ(dlg.SendMessage(U(28), 5, 0), 1);
  EXPECT_EQ(view.m_nPlaceCamera, 5);
  dlg.SendMessage(U(28), 6, 0);  // a second request while one waits clears it
  EXPECT_EQ(view.m_nPlaceCamera, -1);
  dlg.SendMessage(U(28), 40, 0);  // not one of the program's cameras
  EXPECT_EQ(view.m_nPlaceCamera, -1);
}

// An edition with text-in and the skin's TEXT toggle.
class TextCommand : public HostedMainWindowTest {
 protected:
  void Edition() override {
    g_appVersion.m_bTextIn = true;
    g_appVersion.m_bTextInButton = true;
  }
};

TEST_F(TextCommand, TellsTheHostEvenWithTheOverlay) {
  Peer host(home, "Host");
  dlg.SendMessage(U(1000), reinterpret_cast<WPARAM>(host.hwnd()), 0);
  host.waitFor(2);
  host.clear();
  ASSERT_NE(dlg.m_btnText.m_hWnd, nullptr);
  dlg.m_searchSetup.TextInOverlay = true;
  dlg.m_btnText.SetState(CORNO_Button::kDown);
  dlg.OnText();
  dlg.m_btnText.SetState(CORNO_Button::kUp);
  dlg.OnText();
  EXPECT_EQ(host.waitFor(2), (std::vector<PeerMessage>{{U(1121), 1, 0}, {U(1121), 0, 0}}));
  EXPECT_FALSE(dlg.m_display._multiView.m_bTextInOverlay);
}

TEST_F(Commands, NetworkClientKindFromTheAppPathsKeys) {
  const char* base = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  auto key = [&](const char* program, const char* value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(base) + program).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    if (value) RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(k);
  };
  EXPECT_EQ(dlg.FindNetworkClient(), 0);
  key("MXQ.exe", nullptr);  // the key without its default value
  EXPECT_EQ(dlg.FindNetworkClient(), 0);
  const std::string overlong(400, 'p');  // longer than the room: still read, cut
  key("MXQ.exe", overlong.c_str());
  EXPECT_EQ(dlg.FindNetworkClient(), 1);
  key("MXQNetCli.exe", "C:\\MXQ\\MXQNetCli.exe");
  EXPECT_EQ(dlg.FindNetworkClient(), 2);
  EXPECT_EQ(dlg.m_nNetworkClientKind, 2);

  // POS with a client registered says the control is missing.
  vistrel::win32::clearMessageBoxes();
  vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
  g_appVersion.m_bTextIn = true;
  dlg.OnPos();
  ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(vistrel::win32::messageBoxes()[0].text, "WPK related OCX is not installed properly.");
  g_appVersion.m_bTextIn = false;
  dlg.OnPos();
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
}

}  // namespace
