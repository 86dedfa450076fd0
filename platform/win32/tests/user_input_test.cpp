// Mouse and keyboard input from the desktop: the window under the cursor,
// capture, focus, activation, double clicks, the wheel and characters.
#include "user_support.h"
#include "win32/controls.h"

namespace user_input_test {

using namespace vistrel::test;
using vistrel::desktop::InputEvent;

namespace {

class UserInput : public UserFixture {};

void inject(InputEvent::Kind kind, int x, int y, int button = 0, unsigned modifiers = 0) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.modifiers = modifiers;
  vistrel::desktop::desktop().inject(e);
}

void key(InputEvent::Kind kind, unsigned vk, unsigned modifiers = 0) {
  InputEvent e;
  e.kind = kind;
  e.vk = vk;
  e.modifiers = modifiers;
  vistrel::desktop::desktop().inject(e);
}

}  // namespace

TEST_F(UserInput, ClicksReachTheWindowUnderTheCursorAndCaptureKeepsThem) {
  HWND top = topWindow("input", 100, 100, 200, 200);
  HWND child = childWindow(top, 1, 50, 50, 40, 40);
  messageLog().clear();
  inject(InputEvent::ButtonDown, 160, 170);
  inject(InputEvent::ButtonUp, 160, 170);
  pump();
  auto got = messageLog().of(child, {WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP});
  EXPECT_EQ(got, (std::vector<UINT>{WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  for (auto& s : messageLog().all()) {
    if (s.hwnd == child && s.msg == WM_LBUTTONDOWN) {
      EXPECT_EQ(GET_X_LPARAM(s.lParam), 10);  // client coordinates
      EXPECT_EQ(GET_Y_LPARAM(s.lParam), 20);
      EXPECT_TRUE(s.wParam & MK_LBUTTON);
    }
  }
  EXPECT_EQ(GetActiveWindow(), top);  // the click activated the top-level window

  // With the capture, a move far outside still goes to the captured window,
  // in its client coordinates.
  EXPECT_EQ(SetCapture(child), nullptr);
  messageLog().clear();
  inject(InputEvent::MouseMove, 20, 30);
  pump();
  auto moves = messageLog().all();
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), 20 - 150);
  EXPECT_EQ(messageLog().count(child, WM_SETCURSOR), 0);
  HWND other = topWindow("other", 400, 400, 10, 10);
  SetCapture(other);
  EXPECT_EQ(messageLog().count(child, WM_CAPTURECHANGED), 1);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(messageLog().count(other, WM_CAPTURECHANGED), 1);
}

// A click that gives a window the focus and a key typed right after it,
// both still queued when the program comes to them: the key goes where the
// click put the focus.
TEST_F(UserInput, AKeyTypedAfterAClickGoesWhereTheClickPutTheFocus) {
  HWND top = topWindow("focus", 0, 0, 100, 100);
  HWND a = childWindow(top, 1, 0, 0, 10, 10);
  HWND b = childWindow(top, 2, 20, 0, 10, 10);
  answer() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_LBUTTONDOWN) SetFocus(h);
    return std::nullopt;
  };
  SetFocus(a);
  pump();
  messageLog().clear();
  inject(InputEvent::ButtonDown, 25, 5);
  inject(InputEvent::ButtonUp, 25, 5);
  key(InputEvent::KeyDown, VK_DOWN);
  key(InputEvent::KeyUp, VK_DOWN);
  pump();
  answer() = nullptr;
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(messageLog().of(b, {WM_KEYDOWN, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(messageLog().count(a, WM_KEYDOWN), 0);
}

// A key typed the moment a new window is listed visible, in a process with
// no active window, reaches the window: it is active, its focus set, before
// it is visible.
TEST_F(UserInput, AKeyTypedAsAWindowShowsReachesIt) {
  SetActiveWindow(nullptr);
  HWND top = topWindow("new", 0, 0, 100, 100, WS_POPUP);
  HWND field = childWindow(top, 1, 0, 0, 10, 10);
  bool typed = false;
  answer() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (h == top && m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE) {
      SetFocus(field);
      return 0;
    }
    // The first message the window takes once others see it visible.
    if (h == top && !typed && IsWindowVisible(top)) {
      typed = true;
      key(InputEvent::KeyDown, VK_RETURN);
      key(InputEvent::KeyUp, VK_RETURN);
    }
    return std::nullopt;
  };
  messageLog().clear();
  ShowWindow(top, SW_SHOW);
  pump();
  answer() = nullptr;
  ASSERT_TRUE(typed);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(messageLog().of(field, {WM_KEYDOWN, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(UserInput, FocusMovesWithKillAndSetFocusAndKeysFollowIt) {
  HWND top = topWindow("focus", 0, 0, 100, 100);
  HWND a = childWindow(top, 1, 0, 0, 10, 10);
  HWND b = childWindow(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  messageLog().clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  auto all = messageLog().all();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0].hwnd, a);
  EXPECT_EQ(all[0].msg, WM_KILLFOCUS);
  EXPECT_EQ(reinterpret_cast<HWND>(all[0].wParam), b);
  EXPECT_EQ(all[1].hwnd, b);
  EXPECT_EQ(all[1].msg, WM_SETFOCUS);

  messageLog().clear();
  key(InputEvent::KeyDown, 'A', InputEvent::kShift);
  key(InputEvent::KeyUp, 'A', InputEvent::kShift);
  key(InputEvent::KeyDown, VK_F4, InputEvent::kAlt);
  pump();
  EXPECT_EQ(messageLog().of(b, {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN}),
            (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN}));
  for (auto& s : messageLog().all()) {
    if (s.msg == WM_CHAR) { EXPECT_EQ(s.wParam, static_cast<WPARAM>('A')); }
  }
  EXPECT_TRUE(GetAsyncKeyState(VK_F4) & 0x8000);
  EXPECT_FALSE(GetKeyState('A') & 0x8000);
  // Alt+F4 on the default procedure closes the window.
  pump();
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(UserInput, DoubleClicksOnlyForClassesThatAskAndWithinTimeAndDistance) {
  HWND w = topWindow("dbl", 0, 0, 100, 100);  // the test class has CS_DBLCLKS
  messageLog().clear();
  inject(InputEvent::ButtonDown, 10, 10);
  inject(InputEvent::ButtonUp, 10, 10);
  inject(InputEvent::ButtonDown, 11, 10);
  inject(InputEvent::ButtonUp, 11, 10);
  inject(InputEvent::ButtonDown, 30, 10);  // too far for a third
  pump();
  EXPECT_EQ(messageLog().of(w, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
  inject(InputEvent::ButtonUp, 30, 10);

  WNDCLASSA wc{};
  wc.lpfnWndProc = recordingProc;
  wc.lpszClassName = "NoDoubleClicks";
  RegisterClassA(&wc);
  HWND plain = CreateWindowExA(0, "NoDoubleClicks", "", WS_POPUP | WS_VISIBLE, 200, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  messageLog().clear();
  for (int i = 0; i < 2; ++i) {
    inject(InputEvent::ButtonDown, 210, 10, 1);
    inject(InputEvent::ButtonUp, 210, 10, 1);
  }
  pump();
  EXPECT_EQ(messageLog().count(plain, WM_RBUTTONDOWN), 2);
  EXPECT_EQ(messageLog().count(plain, WM_RBUTTONDBLCLK), 0);
}

TEST_F(UserInput, MouseActivateCanRefuseActivationAndWheelCarriesScreenPoint) {
  HWND main = topWindow("main", 0, 0, 100, 100);
  HWND cover = topWindow("RemoconCover", 200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  SetActiveWindow(main);
  answer() = [cover](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == cover && m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return std::nullopt;
  };
  messageLog().clear();
  inject(InputEvent::ButtonDown, 250, 50);
  inject(InputEvent::ButtonUp, 250, 50);
  pump();
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(messageLog().count(cover, WM_LBUTTONDOWN), 1);  // the click itself still arrives

  SetFocus(main);
  messageLog().clear();
  InputEvent e;
  e.kind = InputEvent::Wheel;
  e.x = 40;
  e.y = 60;
  e.wheelDelta = -120;
  vistrel::desktop::desktop().inject(e);
  pump();
  bool seen = false;
  for (auto& s : messageLog().all()) {
    if (s.msg != WM_MOUSEWHEEL) continue;
    seen = true;
    EXPECT_EQ(s.hwnd, main);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(s.wParam), -120);
    EXPECT_EQ(GET_X_LPARAM(s.lParam), 40);
    EXPECT_EQ(GET_Y_LPARAM(s.lParam), 60);
  }
  EXPECT_TRUE(seen);
}

// Which window takes a click is judged when its thread takes the click
// from the queue: a program that disables its buttons while a dialog runs
// and enables them once it ended takes a click made on one in between,
// after the dialog had gone, as a click of that button (its release going
// to the button that took the capture); a click on a button disabled since
// it was made goes to the window beneath, as a click on a disabled button
// does.
TEST_F(UserInput, AClickCountsTheWindowEnabledOrNotWhenItIsTaken) {
  HWND top = topWindow("enabled", 100, 100, 200, 200);
  HWND button = CreateWindowExA(0, "BUTTON", "REMOTE", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 50, 50, 40, 40, top,
                                reinterpret_cast<HMENU>(12), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  struct Case {
    bool enabledWhenClicked, enabledWhenTaken;
  } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabledWhenClicked << " then " << c.enabledWhenTaken);
    EnableWindow(button, c.enabledWhenClicked);
    messageLog().clear();
    inject(InputEvent::ButtonDown, 160, 170);
    inject(InputEvent::ButtonUp, 160, 170);
    EnableWindow(button, c.enabledWhenTaken);
    pump();
    int clicks = 0;
    for (auto& s : messageLog().all())
      if (s.hwnd == top && s.msg == WM_COMMAND && LOWORD(s.wParam) == 12 && HIWORD(s.wParam) == BN_CLICKED) ++clicks;
    EXPECT_EQ(clicks, c.enabledWhenTaken ? 1 : 0);
    EXPECT_EQ(messageLog().count(top, WM_LBUTTONDOWN), c.enabledWhenTaken ? 0 : 1);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// Windows that answer WM_NCHITTEST with HTTRANSPARENT (statics without
// SS_NOTIFY, tool tips) let clicks and WindowFromPoint through to the window
// beneath them: a sibling below, else the parent; a transparent top-level
// window passes to the top-level window below.
TEST_F(UserInput, TransparentWindowsPassTheMouseBeneath) {
  HWND top = topWindow("under", 100, 100, 300, 200);
  HWND below = childWindow(top, 1, 10, 10, 100, 100);
  HWND label = CreateWindowExA(0, "STATIC", "label", WS_CHILD | WS_VISIBLE, 50, 50, 120, 40, top, nullptr, nullptr,
                               nullptr);
  HWND notify = CreateWindowExA(0, "STATIC", "notify", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 200, 10, 40, 40, top,
                                nullptr, nullptr, nullptr);
  HWND cover = topWindow("cover", 380, 100, 100, 100);  // over the top window's right edge
  HWND coverKid = childWindow(top, 2, 280, 10, 20, 20);
  ASSERT_TRUE(label && notify && cover && coverKid);
  answer() = [cover](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == cover && m == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  struct Case {
    POINT at;
    HWND want;
    POINT client;  // the click's place in the receiver's client area
  } cases[] = {
      {{160, 160}, below, {50, 50}},   // the label over the child: the child
      {{260, 160}, top, {160, 60}},    // the label beside the child: the parent
      {{310, 120}, notify, {10, 10}},  // a static that asks for clicks keeps them
      {{385, 115}, coverKid, {5, 5}},  // a transparent window over another
      {{450, 150}, nullptr, {0, 0}},   // nothing beneath the transparent window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    EXPECT_EQ(WindowFromPoint(c.at), c.want);
    messageLog().clear();
    inject(InputEvent::ButtonDown, c.at.x, c.at.y);
    inject(InputEvent::ButtonUp, c.at.x, c.at.y);
    pump();
    std::vector<HWND> downs;
    LPARAM where = 0;
    for (auto& s : messageLog().all())
      if (s.msg == WM_LBUTTONDOWN) {
        downs.push_back(s.hwnd);
        where = s.lParam;
      }
    if (!c.want) {
      EXPECT_TRUE(downs.empty());
      continue;
    }
    if (c.want == notify) continue;  // the static's own procedure is not logged
    ASSERT_EQ(downs, std::vector<HWND>{c.want});
    EXPECT_EQ(GET_X_LPARAM(where), c.client.x);
    EXPECT_EQ(GET_Y_LPARAM(where), c.client.y);
    EXPECT_EQ(messageLog().count(cover, WM_LBUTTONDOWN), 0);
  }
}

}  // namespace user_input_test
