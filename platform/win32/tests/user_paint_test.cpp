// Painting: update regions merged into one WM_PAINT, the class background,
// parents before children, UpdateWindow and the window's pixels on the
// desktop.
#include "user_internal.h"
#include "user_support.h"

namespace user_paint_test {

using namespace vistrel::test;

namespace {

class UserPaint : public UserFixture {};

constexpr const char* kRedClass = "RedBackground";

HWND redWindow(const char* title, int x, int y, int w, int h) {
  static HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  WNDCLASSA wc{};
  wc.lpfnWndProc = recordingProc;
  wc.hbrBackground = red;
  wc.lpszClassName = kRedClass;
  RegisterClassA(&wc);
  return CreateWindowExA(0, kRedClass, title, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST_F(UserPaint, InvalidationsMergeIntoOnePaintOverTheirUnion) {
  HWND w = redWindow("paint", 100, 100, 120, 100);
  pump();  // the first paint
  std::vector<RECT> painted;
  std::vector<BOOL> erase;
  answer() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    painted.push_back(ps.rcPaint);
    erase.push_back(ps.fErase);
    RECT blue{0, 0, 5, 5};
    static HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &blue, b);  // outside the update rectangle: clipped away
    RECT inside{12, 12, 14, 14};
    FillRect(dc, &inside, b);
    EndPaint(h, &ps);
    return 0;
  };
  RECT a{10, 10, 20, 20}, b{50, 40, 60, 70};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, TRUE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
  messageLog().clear();
  pump();
  EXPECT_EQ(messageLog().count(w, WM_PAINT), 1);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].left, 10);
  EXPECT_EQ(painted[0].top, 10);
  EXPECT_EQ(painted[0].right, 60);
  EXPECT_EQ(painted[0].bottom, 70);
  EXPECT_FALSE(erase[0]);  // the class brush erased it
  EXPECT_EQ(messageLog().count(w, WM_ERASEBKGND), 1);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));

  auto* s = vistrel::win32::topLevelSurface(w);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pixel(30, 30), 0xFF0000u);  // erased with the class brush
  EXPECT_EQ(s->pixel(13, 13), 0x0000FFu);
  EXPECT_NE(s->pixel(2, 2), 0x0000FFu);
  vistrel::desktop::Surface screen;
  vistrel::desktop::desktop().compose(screen);
  EXPECT_EQ(screen.pixel(100 + 13, 100 + 13), 0x0000FFu);
  EXPECT_EQ(screen.pixel(100 + 30, 100 + 30), 0xFF0000u);

  // Nothing to paint: UpdateWindow sends nothing; with an update region it
  // paints at once, without the queue.
  messageLog().clear();
  UpdateWindow(w);
  EXPECT_EQ(messageLog().count(w, WM_PAINT), 0);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(messageLog().count(w, WM_PAINT), 1);
  InvalidateRect(w, nullptr, FALSE);
  ValidateRect(w, nullptr);
  EXPECT_EQ(pump(), 0);
}

TEST_F(UserPaint, ParentPaintsBeforeChildrenAndClipChildrenKeepsThemOut) {
  HWND top = redWindow("parent", 0, 0, 100, 100);
  HWND child = childWindow(top, 1, 10, 10, 30, 30);
  pump();
  messageLog().clear();
  InvalidateRect(top, nullptr, TRUE);  // no WS_CLIPCHILDREN: the child paints again too
  pump();
  auto order = messageLog().all();
  std::vector<HWND> painters;
  for (auto& s : order)
    if (s.msg == WM_PAINT) painters.push_back(s.hwnd);
  EXPECT_EQ(painters, (std::vector<HWND>{top, child}));

  SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | WS_CLIPCHILDREN);
  messageLog().clear();
  InvalidateRect(top, nullptr, TRUE);
  pump();
  EXPECT_EQ(messageLog().count(child, WM_PAINT), 0);
  // A DC of the parent does not draw over the child.
  vistrel::desktop::Surface* s = vistrel::win32::topLevelSurface(top);
  s->fill(0);
  HDC dc = GetDC(top);
  RECT all{0, 0, 100, 100};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  ReleaseDC(top, dc);
  DeleteObject(green);
  EXPECT_EQ(s->pixel(5, 5), 0x00FF00u);
  EXPECT_EQ(s->pixel(20, 20), 0u);
  // A hidden child draws nothing.
  ShowWindow(child, SW_HIDE);
  dc = GetDC(child);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT c{0, 0, 30, 30};
  FillRect(dc, &c, blue);
  ReleaseDC(child, dc);
  DeleteObject(blue);
  EXPECT_EQ(s->pixel(20, 20), 0u);
}

// A window whose update region came while it could not be painted gets its
// WM_PAINT once it can, whichever way it came to be shown; and a queue
// whose windows want no painting gives none.
TEST_F(UserPaint, AnUpdateMadeWhileHiddenIsPaintedOnceTheWindowShows) {
  struct Way {
    const char* name;
    void (*show)(HWND);
  };
  const Way ways[] = {
      {"ShowWindow", [](HWND h) { ShowWindow(h, SW_SHOWNA); }},
      {"the style", [](HWND h) { SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | WS_VISIBLE); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    HWND top = topWindow("host", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND child = childWindow(top, 1, 10, 10, 30, 30, WS_CHILD);
    pump();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    InvalidateRect(child, nullptr, FALSE);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // hidden: nothing to paint
    messageLog().clear();
    way.show(child);
    pump();
    EXPECT_EQ(messageLog().count(child, WM_PAINT), 1);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(top);
  }
}

}  // namespace user_paint_test
