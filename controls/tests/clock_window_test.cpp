/*
 * Checks the time bar's drawing and the search clock's click handling by reading pixels from the
 * composed screen and injecting mouse and key input. The fixture registers one-colour bitmaps,
 * loads the skin into a visible main window and clears the shared layout metrics, so a test sets
 * its metrics before it creates its control. The click test needs a thread timer to answer the
 * modal dialog, since its own code is blocked while that dialog runs.
 */
#include <cstring>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/TimeBar.h"
#include "controls_support.h"
#include "scripted_dialog.h"

namespace clock_window_test {

using namespace controls_test;

namespace {

// Two different flat colours, so one sampled pixel tells bare background from a tick.
constexpr COLORREF kSkin = RGB(10, 20, 30), kTick = RGB(250, 0, 0);

class SkinnedMain : public HostWnd, public CSkinBackgroundSource {
 public:
  CBitmap background;
  CBitmap* GetSkinBackground() override { return &background; }
};

// The time table as the time bar sees it.
class Panel : public CWnd, public ITimeTablePanel {
 public:
  CTimeScale scale;
  CRecList list;
  CTimeScale& TimeScale() override { return scale; }
  CRecList& RecList() override { return list; }
  void PlayFromCursor(int) override {}
  void SetDate(const IDateTime&) override {}
  void ShowSelectedCameraOnly() override {}
  void CycleZoom() override {}
  void ShowClockTime(const IDateTime&) override {}
  void ShowClockMarker(int) override {}
  bool HasImage() override { return false; }
  CWnd* FocusWindow() override { return this; }
};

class ClockWindows : public ControlsTest {
 protected:
  void SetUp() override {
    Resources({NamedBitmap("Background", BitmapFile(400, 200, [](int, int) { return kSkin; })),
               NamedBitmap("TIMEMARKER", BitmapFile(6, 6, [](int, int) { return kTick; }))});
    ASSERT_TRUE(main.background.LoadBitmap("Background"));
    ASSERT_TRUE(main.Make(50, 40, 400, 200, "Main"));
    app.m_pMainWnd = &main;
    std::memset(g_layoutMetrics, 0, sizeof g_layoutMetrics);
    SelectLayout(0);
    SetUiLanguage(1);
  }
  void TearDown() override {
    // Dropped before the base class destroys the windows, so the app does not keep a pointer to a
    // destroyed main window.
    app.m_pMainWnd = nullptr;
    ControlsTest::TearDown();
  }
  CWinApp app{"Controls"};
  SkinnedMain main;
};

TEST_F(ClockWindows, TimeBarTicksFollowTheOffset) {
  // At 60 pixels an hour and a slider offset of 30, the tick of hour h starts at 60h - 30: 01:00
  // at 30, 02:00 at 90, 05:00 at 270.
  g_layoutMetrics[layout::kPixelsPerMinute] = 1;
  g_layoutMetrics[layout::kPixelsPerHour] = 60;
  g_layoutMetrics[layout::kVisibleWidth] = 300;
  g_layoutMetrics[81] = 20;
  g_layoutMetrics[79] = g_layoutMetrics[80] = 100;  // texts below the bar: ticks alone show
  Panel panel;
  ASSERT_TRUE(panel.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, main.m_hWnd, nullptr));
  panel.scale.Reset(false);
  panel.scale.OnSliderPos(30);
  panel.list.m_cursorTime = IDateTime(2024, 3, 9, 12, 0, 0);
  CTimeBar bar;
  RECT r{10, 10, 310, 40};
  ASSERT_TRUE(bar.Create(r, &panel, 82));
  bar.UpdateWindow();
  Shot shot;
  for (int x : {30, 35, 90, 270}) EXPECT_EQ(shot.At(bar.m_hWnd, x, 22), kTick) << x;
  // A tick is 6 pixels wide, so 29 and 36 lie just outside the one at 30 to 35; 60 is 01:30, which
  // has none.
  for (int x : {29, 36, 60}) EXPECT_EQ(shot.At(bar.m_hWnd, x, 22), kSkin) << x;
  EXPECT_EQ(shot.At(bar.m_hWnd, 0, 22), kSkin);  // 00:00's tick lies at -30

  // No shown day: only the background.
  panel.list.m_cursorTime = IDateTime();
  bar.Invalidate(TRUE);
  bar.UpdateWindow();
  // ClientPixel composes the screen anew; shot still holds the picture from before the date was
  // cleared.
  EXPECT_EQ(ClientPixel(bar.m_hWnd, 30, 22), kSkin);
}

// Answers the format dialog once it is up: Enter (OK) or Esc.
unsigned g_answerKey = 0;
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND active = GetActiveWindow();
  if (!active || !GetDlgItem(active, IDOK)) return;
  // Ticks that come before the dialog is up return above and the timer tries again; stopping it
  // here gives each dialog one key.
  KillTimer(nullptr, id);
  vistrel::test::pressKey(g_answerKey, g_answerKey == VK_ESCAPE ? 27 : 13);
}

TEST_F(ClockWindows, ClickRunsTheFormatDialogAndOkTellsTheMainWindow) {
  main.watched = {WM_TIMEFORMAT_CHANGED};
  CSearchClock clock;
  RECT r{20, 20, 220, 80};
  ASSERT_TRUE(clock.Create(0, r, &main, 42));
  clock.SetTime(IDateTime(2024, 3, 9, 12, 34, 56));
  EXPECT_EQ(clock.m_time.GetTime(), IDateTime(2024, 3, 9, 12, 34, 56).GetTime());
  for (unsigned key : {VK_ESCAPE, VK_RETURN}) {
    main.got.clear();
    g_answerKey = key;
    SetTimer(nullptr, 0, 10, AnswerDialog);
    // Apart from the first click, so that it is no double click.
    POINT p{key == VK_ESCAPE ? 30 : 150, 30};
    ClientToScreen(clock.m_hWnd, &p);
    Inject(vistrel::desktop::InputEvent::MouseMove, p.x, p.y);
    Inject(vistrel::desktop::InputEvent::ButtonDown, p.x, p.y);
    Inject(vistrel::desktop::InputEvent::ButtonUp, p.x, p.y);
    Pump();
    Pump();
    size_t posted = 0;
    for (const auto& g : main.got) posted += g.message == WM_TIMEFORMAT_CHANGED && g.wParam == 0 && g.lParam == 0;
    EXPECT_EQ(posted, key == VK_RETURN ? 1u : 0u) << key;
  }
}

}  // namespace

}  // namespace clock_window_test
