// Statics (text, pictures, frames, clicks, colours from the parent) and
// scroll bars (the control's messages and requests, window bars' state).
#include "controls_support.h"

namespace static_scroll_test {

using namespace vistrel::test::controls;

namespace {

// Both fixtures add nothing to Controls; they only let the static tests and the scroll bar tests
// report under separate suite names.
class ControlsStatic : public Controls {};
class ControlsScroll : public Controls {};

TEST_F(ControlsStatic, TextPicturesAndClicks) {
  HWND t = make("STATIC", SS_LEFT, 10, 10, 120, 20, 50, "Label");
  SetWindowTextA(t, "Changed");
  EXPECT_EQ(text(t), "Changed");
  EXPECT_EQ(SendMessageA(t, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  HWND pic = make("STATIC", SS_BITMAP, 10, 40, 5, 5, 51);
  HBITMAP bmp = CreateBitmap(24, 16, 1, 32, nullptr);
  // STM_SETIMAGE returns the picture it replaces, so the first call gives 0. The control was made
  // 5 by 5, which is why the client size read below can only come from the bitmap.
  EXPECT_EQ(SendMessageA(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(SendMessageA(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  RECT r{};
  GetClientRect(pic, &r);
  EXPECT_EQ(r.right, 24);  // sized to the picture
  EXPECT_EQ(r.bottom, 16);
  HWND notify = make("STATIC", SS_NOTIFY, 150, 10, 60, 20, 52, "click");
  click(notify, 5, 5);
  click(t, 5, 5);  // without SS_NOTIFY: nothing
  EXPECT_EQ(commands(52), std::vector<WORD>{STN_CLICKED});
  EXPECT_TRUE(commands(50).empty());
  // The control goes before its bitmap, so it never holds the handle of a deleted object.
  DestroyWindow(pic);
  DeleteObject(bmp);
}

TEST_F(ControlsStatic, ParentColoursAndFramesDraw) {
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  // Stands in for the parent's window procedure and answers one message only. The lambda captures
  // red by reference, so it must be cleared before this function returns.
  parentAnswer() = [&](UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_CTLCOLORSTATIC) return std::nullopt;
    SetTextColor(reinterpret_cast<HDC>(w), RGB(255, 255, 0));
    return reinterpret_cast<LRESULT>(red);
  };
  HWND t = make("STATIC", SS_CENTER, 10, 10, 120, 20, 60, "Coloured");
  HWND black = make("STATIC", SS_BLACKRECT, 10, 40, 30, 30, 61);
  HWND etched = make("STATIC", SS_ETCHEDFRAME, 60, 40, 30, 30, 62);
  vistrel::desktop::Surface s;
  shot("statics", s);
  // Surface pixels read 0xRRGGBB, so RGB(200, 0, 0) appears as 0xC80000. The point (1, 1) lies in
  // the corner, away from the centred text, and shows the brush alone.
  EXPECT_EQ(pixel(s, t, 1, 1), 0xC80000u);
  // Glyph shapes depend on the font, so a handful of pixels in the exact text colour is enough.
  EXPECT_GT(countColour(s, t, 0xFFFF00u), 5);
  EXPECT_FALSE(notesOf(WM_CTLCOLORSTATIC).empty());
  EXPECT_EQ(pixel(s, black, 15, 15), sys(COLOR_3DDKSHADOW));
  // The etched edge is two lines, each one pixel wide: shadow at x 0 and highlight at x 1, sampled
  // halfway down the side.
  EXPECT_EQ(pixel(s, etched, 0, 15), sys(COLOR_3DSHADOW));
  EXPECT_EQ(pixel(s, etched, 1, 15), sys(COLOR_3DHIGHLIGHT));
  parentAnswer() = nullptr;
  DeleteObject(red);
}

TEST_F(ControlsScroll, ControlMessagesAndRequestsToTheParent) {
  HWND sb = make("SCROLLBAR", SBS_VERT, 10, 10, 17, 150, 70);
  EXPECT_EQ(SendMessageA(sb, SBM_SETRANGE, 0, 50), 0);
  EXPECT_EQ(SendMessageA(sb, SBM_SETPOS, 80, TRUE), 0);
  EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 50);  // kept in range
  // SIF_RANGE is not set, so the two zeros for the range are ignored and 0 to 50 stays. With a
  // page of 11 the last reachable position is 50 - (11 - 1) = 40, and the 45 asked for is cut to
  // that.
  SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 11, 45, 0};
  EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &si, TRUE), 40);  // max - (page - 1)
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 40);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(sb, SB_CTL, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 50);
  // Position 20 is half of the reachable 40, which leaves track above the thumb for the page click
  // at y 25.
  SendMessageA(sb, SBM_SETPOS, 20, TRUE);
  click(sb, 8, 3);      // upper arrow
  click(sb, 8, 146);    // lower arrow
  click(sb, 8, 25);     // the page above the thumb
  auto req = notesOf(WM_VSCROLL);
  std::vector<WORD> codes;
  for (auto& n : req) {
    EXPECT_EQ(reinterpret_cast<HWND>(n.lParam), sb);
    codes.push_back(LOWORD(n.wParam));
  }
  // A click gives two requests: the action on the press, then SB_ENDSCROLL on the release.
  EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}));
  EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 20);  // the parent moves it, not the bar
}

TEST_F(ControlsScroll, DraggingTheThumbTracksAndEnds) {
  HWND sb = make("SCROLLBAR", SBS_HORZ, 10, 10, 200, 17, 71);
  SetScrollRange(sb, SB_CTL, 0, 100, TRUE);
  // The position is still 0, so the thumb rests against the left arrow and x 25 falls on it.
  mouse(Kind::MouseMove, sb, 25, 8);
  mouse(Kind::ButtonDown, sb, 25, 8);
  mouse(Kind::MouseMove, sb, 100, 8);
  mouse(Kind::ButtonUp, sb, 100, 8);
  auto req = notesOf(WM_HSCROLL);
  // Guards the index size() - 2 below, which would wrap around on a shorter list.
  ASSERT_GE(req.size(), 3u);
  EXPECT_EQ(LOWORD(req[0].wParam), SB_THUMBTRACK);
  EXPECT_GT(HIWORD(req[0].wParam), 30);
  EXPECT_EQ(LOWORD(req[req.size() - 2].wParam), SB_THUMBPOSITION);
  // The button is released where the last move ended, so the final position must equal the tracked
  // one.
  EXPECT_EQ(HIWORD(req[req.size() - 2].wParam), HIWORD(req[0].wParam));
  EXPECT_EQ(LOWORD(req.back().wParam), SB_ENDSCROLL);
}

TEST_F(ControlsScroll, WindowBarsKeepStateAndShowWithTheStyle) {
  HWND w = make("STATIC", 0, 10, 10, 100, 100, 72);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
  // The position was 0, below the new minimum, so setting the range pulls it up to 10. That is the
  // previous value the next call returns, while its 99 is cut to 20.
  EXPECT_TRUE(SetScrollRange(w, SB_VERT, 10, 20, FALSE));
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 99, FALSE), 10);  // returns the previous position
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 20);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_TRUE(GetScrollInfo(w, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 10);
  EXPECT_EQ(si.nMax, 20);
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), 0);  // the bars are apart
  // The bars had state before either style bit was set; showing and hiding only changes WS_VSCROLL
  // and WS_HSCROLL, one bit for each bar.
  EXPECT_TRUE(ShowScrollBar(w, SB_BOTH, TRUE));
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), static_cast<LONG>(WS_VSCROLL | WS_HSCROLL));
  EXPECT_TRUE(ShowScrollBar(w, SB_HORZ, FALSE));
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), static_cast<LONG>(WS_VSCROLL));
  EXPECT_FALSE(ShowScrollBar(reinterpret_cast<HWND>(0x10), SB_VERT, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // The position is 20 here, so the 0 marks the refusal of a null record and is not the current
  // position.
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, nullptr, TRUE), 0);
}

}  // namespace

}  // namespace static_scroll_test
