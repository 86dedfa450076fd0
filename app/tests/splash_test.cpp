// The splash window: sized to its picture, centred and topmost, gone at the
// timer or a click, and still there (and still going away) without one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "skin_bitmaps.h"
#include "program_base/AppVersion.h"
#include "app/SplashDlg.h"
#include "test_home.h"
#include "win32/paths.h"

namespace {

// Puts each test in a throwaway home with the resource library as the resource source and a
// default version record. The member initialisers run before the constructor body, so previous and
// saved hold the global state from before the test, and the destructor puts it back.
struct SplashHome {
  vistrel::test::TempHome home;
  HINSTANCE previous = AfxGetResourceHandle();
  HINSTANCE library = nullptr;
  CAppVersion saved = g_appVersion;
  SplashHome() {
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    library = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    AfxSetResourceHandle(library);
    // The root of C: is the folder Picture writes into, so a lookup relative to the current
    // directory finds the same splash.bmp.
    SetCurrentDirectoryA("C:\\");
    g_appVersion = CAppVersion();
  }
  ~SplashHome() {
    g_appVersion = saved;
    // The earlier handle goes back before FreeLibrary, so the resource handle never refers to an
    // unloaded module.
    AfxSetResourceHandle(previous);
    if (library) FreeLibrary(library);
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // return. Call it before Create.
  void Picture(const std::vector<unsigned char>& bytes) {
    std::ofstream(home.path() + "/drive_c/splash.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace

TEST(Splash, SizedToItsPictureCentredAndOnTop) {
  SplashHome home;
  home.Picture(controls_test::BitmapFile(400, 300, [](int, int) { return RGB(200, 10, 10); }));
  CSplashDlg splash;
  splash.m_bAutoClose = true;
  ASSERT_TRUE(splash.Create(CSplashDlg::IDD, nullptr));
  CRect r;
  splash.GetWindowRect(&r);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Right and bottom are built from the rounded left and top, so the size stays exact on odd
  // screen sizes. On a 1024 by 768 screen the rectangle is 312, 234, 712, 534.
  EXPECT_EQ(r, CRect((sw - 400) / 2, (sh - 300) / 2, (sw - 400) / 2 + 400, (sh - 300) / 2 + 300));
  EXPECT_TRUE(GetWindowLongA(splash.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(splash.IsWindowVisible());
}

TEST(Splash, GoesAtTheTimerOrAClick) {
  SplashHome home;
  home.Picture(controls_test::BitmapFile(40, 30, [](int, int) { return RGB(1, 2, 3); }));
  // Each message gets a new dialog, because the one before it is already hidden.
  for (UINT message : {UINT(WM_TIMER), UINT(WM_LBUTTONUP), UINT(WM_RBUTTONUP)}) {
    CSplashDlg splash;
    splash.m_bAutoClose = true;
    ASSERT_TRUE(splash.Create(CSplashDlg::IDD, nullptr));
    splash.ShowWindow(SW_SHOW);
    // SendMessage runs the handler before it returns, so no message loop or waiting is needed
    // here.
    splash.SendMessage(message, message == WM_TIMER ? CSplashDlg::kCloseTimer : 0, 0);
    EXPECT_FALSE(splash.IsWindowVisible()) << message;
    splash.SendMessage(WM_TIMER, CSplashDlg::kCloseTimer, 0);  // a later tick changes nothing
    EXPECT_FALSE(splash.IsWindowVisible()) << message;
  }
}

TEST(Splash, UnreadablePictureKeepsTheTemplateAndStillGoes) {
  SplashHome home;
  // Null stands for no file at all; the text has a bitmap's first two letters but no valid header
  // behind them.
  for (const char* content : {static_cast<const char*>(nullptr), "BM not really a bitmap"}) {
    DeleteFileA("C:\\splash.bmp");
    if (content) std::ofstream(home.home.path() + "/drive_c/splash.bmp") << content;
    CSplashDlg splash;
    splash.m_bAutoClose = true;
    ASSERT_TRUE(splash.Create(CSplashDlg::IDD, nullptr));
    splash.ShowWindow(SW_SHOW);
    EXPECT_FALSE(GetWindowLongA(splash.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    splash.SendMessage(WM_TIMER, CSplashDlg::kCloseTimer, 0);
    EXPECT_FALSE(splash.IsWindowVisible());
  }
}

TEST(Splash, BrandEditionsIgnoreTheFile) {
  SplashHome home;
  home.Picture(controls_test::BitmapFile(400, 300, [](int, int) { return RGB(1, 2, 3); }));
  // Set after the fixture has reset the record, and undone by its destructor.
  g_appVersion.m_bBrandLibrary = true;  // the branding library is not loaded here
  CSplashDlg splash;
  ASSERT_TRUE(splash.Create(CSplashDlg::IDD, nullptr));
  CRect r;
  splash.GetWindowRect(&r);
  EXPECT_NE(r.Size(), CSize(400, 300));
}

TEST(Splash, TheTimerEndsItAfterTwoSecondsOfTheClock) {
  SplashHome home;
  home.Picture(controls_test::BitmapFile(40, 30, [](int, int) { return RGB(1, 2, 3); }));
  vistrel::win32::FakeClock clock(1000);
  vistrel::win32::setClock(&clock);
  // PeekMessageA returns at once when nothing is queued, so the pump also ends when no timer is
  // due, where GetMessageA would wait.
  auto pump = [] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  };
  struct Case {
    bool autoClose;
    bool goneAfterTwoSeconds;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    CSplashDlg splash;
    splash.m_bAutoClose = c.autoClose;
    ASSERT_TRUE(splash.Create(CSplashDlg::IDD, nullptr));
    splash.ShowWindow(SW_SHOW);
    // 1999 ms and then 1 ms more pin the limit to exactly 2000 ms. The clock isn't set back
    // between cases: the first runs from 1000 to 3000, the second from 3000 to 5000.
    clock.advance(1999);
    pump();
    EXPECT_TRUE(splash.IsWindowVisible()) << c.autoClose;
    clock.advance(1);
    pump();
    EXPECT_EQ(!splash.IsWindowVisible(), c.goneAfterTwoSeconds) << c.autoClose;
  }
  vistrel::win32::setClock(nullptr);
}
