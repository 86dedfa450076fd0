/*
 * Drives a tool panel inside a host window to check which buttons are enabled after a series of
 * calls and which commands reach the host on a click. The fixture loads the bitmaps, selects the
 * layout and makes the host, in that order, before a test creates the panel through Make. The
 * first test replays step lists from a table on one panel object, with a new window for each row.
 * The second injects mouse input and reads what the host recorded.
 */
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/ToolPanel.h"

#include "controls_support.h"

namespace tool_panel_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

class Tools : public ControlsTest {
 protected:
  void SetUp() override {
    // The panel bitmap has the size of the rectangle in Make: 1008 - 841 = 167 and 404 - 221 =
    // 183.
    std::vector<vistrel::win32::res::Entry> skin{NamedBitmap("ToolPanel", SolidBitmap(167, 183, RGB(30, 40, 50)))};
    for (const char* b : {"BLUR", "SHARP", "EQUALIZE", "STRETCH", "UNDO", "REVERT", "SAVE", "PRINT", "POS", "TEXT"})
      skin.push_back(NamedBitmap(std::string(b) + "_U", SolidBitmap(24, 24, RGB(90, 90, 200))));
    Resources(skin);
    SelectLayout(10);
    ASSERT_TRUE(host.Make(0, 0, 1024, 768, "Vistrel"));
  }
  void TearDown() override {
    // The flag is global and would otherwise carry over into the next test.
    g_appVersion.m_bTextIn = false;
    ControlsTest::TearDown();
  }
  void Make(bool textIn) {
    g_appVersion.m_bTextIn = textIn;
    ASSERT_TRUE(panel.Create(CRect(841, 221, 1008, 404), &host, 20));
    Pump();
  }
  // SAVE, PRINT, POS, TEXT, BLUR enabled?
  std::vector<bool> States() {
    std::vector<bool> out;
    // IsWindowEnabled looks at the button's own state and not its parent's, so a disabled panel
    // shows here only if its buttons were disabled too.
    for (CORNO_Button* b : {&panel.m_btnSave, &panel.m_btnPrint, &panel.m_btnPos, &panel.m_btnText, &panel.m_btnBlur})
      out.push_back(b->IsWindowEnabled() != FALSE);
    return out;
  }
  HostWnd host;
  CToolPanel panel;
};

enum Op { AllowSave, ForbidSave, OutputOn, OutputOff, TextOn, PosOn, ToolsOff, ToolsOn, PanelOff, PanelOn };

}  // namespace

// SAVE needs the permission and then an enabling: AllowSave alone leaves it off, a following
// OutputOn turns it on, and ForbidSave turns it off at once. Without the text-in feature POS and
// TEXT stay off even when asked for.
TEST_F(Tools, EnablingFollowsThePermissionAndTheTextInFeature) {
  struct Case {
    bool textIn;
    std::vector<Op> ops;
    std::vector<bool> states;  // SAVE, PRINT, POS, TEXT, BLUR
  } cases[] = {
      {false, {}, {false, true, false, false, true}},
      {false, {TextOn, PosOn, PanelOff, PanelOn}, {false, true, false, false, true}},
      {true, {}, {false, true, true, true, true}},
      {true, {OutputOn}, {false, true, true, true, true}},       // no permission yet
      {true, {AllowSave}, {false, true, true, true, true}},      // waits for the next enabling
      {true, {AllowSave, OutputOn}, {true, true, true, true, true}},
      {true, {AllowSave, PanelOff, PanelOn}, {true, true, true, true, true}},
      {true, {AllowSave, OutputOn, ForbidSave}, {false, true, true, true, true}},
      {true, {AllowSave, OutputOn, ToolsOff}, {true, true, true, true, false}},
      {true, {OutputOff, ToolsOff, ToolsOn}, {false, false, true, true, true}},
      {true, {PanelOff}, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textIn ? "text-in" : "no text-in");
    if (panel.m_hWnd) panel.DestroyWindow();
    // The permission is kept in the panel object, not in its window, so it would survive from the
    // row before.
    panel.SetSaveAllowed(false);
    Make(c.textIn);
    for (Op op : c.ops) {
      switch (op) {
        case AllowSave: panel.SetSaveAllowed(true); break;
        case ForbidSave: panel.SetSaveAllowed(false); break;
        case OutputOn: panel.EnableOutput(true); break;
        case OutputOff: panel.EnableOutput(false); break;
        case TextOn: panel.EnableText(true); break;
        case PosOn: panel.EnablePos(true); break;
        case ToolsOff: panel.EnableImageTools(false); break;
        case ToolsOn: panel.EnableImageTools(true); break;
        case PanelOff: panel.EnableWindow(FALSE); break;
        case PanelOn: panel.EnableWindow(TRUE); break;
      }
    }
    EXPECT_EQ(States(), c.states) << c.ops.size() << " steps";
  }
  CToolPanel windowless;
  windowless.SetSaveAllowed(true);
  EXPECT_TRUE(windowless.IsSaveAllowed());
  windowless.SetSaveAllowed(false);  // no window: only the flag
  EXPECT_FALSE(windowless.IsSaveAllowed());
}

TEST_F(Tools, ClicksAreSentOnToTheMainWindow) {
  Make(true);
  CRect r;
  panel.m_btnBlur.GetWindowRect(&r);
  EXPECT_EQ(r.left, 841 + g_layoutMetrics[257]);
  Inject(InputEvent::MouseMove, r.left + 3, r.top + 3);
  Inject(InputEvent::ButtonDown, r.left + 3, r.top + 3);
  Inject(InputEvent::ButtonUp, r.left + 3, r.top + 3);
  Pump();
  auto got = host.Commands();
  ASSERT_EQ(got.size(), 1u);
  // The whole wParam is compared, so its high word, the notification code, must be zero as well.
  EXPECT_EQ(got[0].wParam, 22u);
  EXPECT_EQ(got[0].lParam, 0);
  // TEXT is a toggle: down after one click, read by the main window.
  panel.m_btnText.GetWindowRect(&r);
  // Keeps the two clicks further apart than the default double-click time of 500 ms.
  FakeTime().advance(1000);
  Inject(InputEvent::MouseMove, r.left + 3, r.top + 3);
  Inject(InputEvent::ButtonDown, r.left + 3, r.top + 3);
  Inject(InputEvent::ButtonUp, r.left + 3, r.top + 3);
  Pump();
  EXPECT_EQ(panel.m_btnText.GetCheck(), 1);
  EXPECT_EQ(host.Commands().back().wParam, 33u);
}

}  // namespace tool_panel_test
