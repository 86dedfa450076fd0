// Edits: typing, caret and selection keys, limits, number-only, password,
// read-only, multi-line lines and scrolling, notifications and UTF-8.
#include "controls_support.h"

namespace edit_test {

using namespace vistrel::test::controls;
using vistrel::desktop::InputEvent;

namespace {

// Fixture for the edit tests: edit() hands out a focused control with an empty record, so type()
// and key() reach it straight away, and sel() reads the selection back as a pair of byte offsets.
class ControlsEdit : public Controls {
 protected:
  // The focus is set before the record is cleared, so EN_SETFOCUS never shows up in a test's
  // counts. Each edit made here gets id 30; a second control that must be told apart in commands()
  // needs make() with its own id.
  HWND edit(DWORD style = ES_AUTOHSCROLL, int w = 150, int h = 22) {
    HWND e = make("EDIT", style | WS_BORDER | WS_TABSTOP, 10, 10, w, h, 30);
    SetFocus(e);
    pump();
    notes().clear();
    return e;
  }
  // Reads the selection through the two pointers, which take full 32-bit offsets; the packed
  // return value has only 16 bits for each. Equal values mean a bare caret.
  static std::pair<DWORD, DWORD> sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
};

TEST_F(ControlsEdit, TypingEditingKeysAndNotifications) {
  HWND e = edit();
  type(U"hello");
  EXPECT_EQ(text(e), "hello");
  // Five letters give ten codes in pairs, EN_UPDATE first, so index 1 is the EN_CHANGE of the
  // first letter.
  EXPECT_EQ(commands(30).size(), 10u);  // EN_UPDATE + EN_CHANGE per character
  EXPECT_EQ(commands(30)[1], EN_CHANGE);
  key(VK_HOME);
  key(VK_RIGHT);
  key(VK_RIGHT, InputEvent::kShift);
  key(VK_RIGHT, InputEvent::kShift);
  // Home puts the caret at 0 and Right at 1; the two shifted steps then extend the selection to 3,
  // over "el".
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{1, 3}));
  type(U"X");  // replaces the selection
  EXPECT_EQ(text(e), "hXlo");
  // The caret stands after the X at 2. Backspace removes the X before it, then Delete removes the
  // "l" after it.
  key(VK_BACK);
  EXPECT_EQ(text(e), "hlo");
  key(VK_DELETE);
  EXPECT_EQ(text(e), "ho");
  key(VK_END);
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{2, 2}));
  // Messages: EM_SETSEL, EM_REPLACESEL, WM_SETTEXT.
  SendMessageA(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{0, 2}));
  SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("new text"));
  EXPECT_EQ(text(e), "new text");
  // With null pointers the answer comes packed in the return value; both words are 8, the caret
  // behind the eight inserted characters.
  EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(8, 8));
  SetWindowTextA(e, "set");
  EXPECT_EQ(GetWindowTextLengthA(e), 3);
  // Setting the text from the program clears the modified flag that the earlier typing and
  // replacing had set.
  EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
}

TEST_F(ControlsEdit, KoreanTextStaysWholeCharacters) {
  HWND e = edit();
  // Each of these syllables takes three bytes in UTF-8, so the text is nine bytes long and the
  // caret ends at 9.
  type(U"카메라");
  EXPECT_EQ(text(e), "카메라");
  key(VK_LEFT);
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{6, 6}));  // one character back: 3 bytes
  // Backspace at offset 6 removes all three bytes of the middle syllable, leaving six.
  type(U"\b");
  EXPECT_EQ(text(e), "카라");
  // A selection set inside a character snaps to its start.
  SendMessageA(e, EM_SETSEL, 1, 4);
  // Offset 1 lies inside the first syllable and goes back to 0; offset 4 lies inside the second
  // and goes back to 3.
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{0, 3}));
  // A limit that would cut a character keeps it out whole.
  SendMessageA(e, EM_LIMITTEXT, 7, 0);
  SendMessageA(e, EM_SETSEL, 6, 6);
  // Six bytes are in use and the limit is seven. The new syllable needs three, so it is refused as
  // a whole and reported with EN_MAXTEXT.
  type(U"가");
  EXPECT_EQ(text(e), "카라");
  EXPECT_EQ(commands(30).back(), EN_MAXTEXT);
}

TEST_F(ControlsEdit, LimitsAndFilteredInput) {
  struct Case {
    DWORD style;
    std::u32string typed;
    const char* result;
  } cases[] = {
      {ES_NUMBER, U"12a3-4", "1234"},
      {ES_UPPERCASE, U"abc1", "ABC1"},
      {ES_LOWERCASE, U"AbC", "abc"},
      {ES_READONLY, U"abc", ""},
  };
  // Each edit is destroyed before the next is made, as they share their place and id.
  for (auto& c : cases) {
    HWND e = edit(c.style | ES_AUTOHSCROLL);
    type(c.typed);
    EXPECT_EQ(text(e), c.result) << c.style;
    DestroyWindow(e);
  }
  HWND e = edit();
  EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 30000);
  SendMessageA(e, EM_LIMITTEXT, 15, 0);
  type(U"0123456789abcdefgh");
  EXPECT_EQ(text(e), "0123456789abcde");
  auto codes = commands(30);
  // Eighteen characters are typed and fifteen fit, up to "e"; each of the three refused ones
  // reports EN_MAXTEXT.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 3);
  // Read-only by message: typing is refused, the program may still set text.
  SendMessageA(e, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLongA(e, GWL_STYLE) & ES_READONLY);
  type(U"z");
  EXPECT_EQ(text(e), "0123456789abcde");
  SetWindowTextA(e, "ok");
  EXPECT_EQ(text(e), "ok");
}

TEST_F(ControlsEdit, PasswordShowsStarsAndKeepsTheText) {
  HWND e = edit(ES_PASSWORD | ES_AUTOHSCROLL, 150, 24);
  EXPECT_EQ(SendMessageA(e, EM_GETPASSWORDCHAR, 0, 0), '*');
  type(U"secret");
  // Only the drawing is masked: reading the text still gives what was typed.
  EXPECT_EQ(text(e), "secret");
  vistrel::desktop::Surface s;
  shot("edit_password", s);
  int starsDark = countColour(s, e, sys(COLOR_WINDOWTEXT));
  EXPECT_GT(starsDark, 6);
  // Without the password character the same text draws differently.
  SendMessageA(e, EM_SETPASSWORDCHAR, 0, 0);
  // Taking the password character away also clears the style bit, so style and display agree.
  EXPECT_FALSE(GetWindowLongA(e, GWL_STYLE) & ES_PASSWORD);
  shot("edit_plain", s);
  EXPECT_NE(countColour(s, e, sys(COLOR_WINDOWTEXT)), starsDark);
}

TEST_F(ControlsEdit, MultiLineLinesScrollingAndDialogCodes) {
  HWND e = edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 150, 60);
  SetWindowTextA(e, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven");
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 7);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 10, 0), 5);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 11, 0), 2);
  // EM_GETLINE reads the buffer size from the first word of the buffer, so it has to be stored
  // there before the call. The line comes back without a terminating zero, which is why the check
  // passes the length 4.
  char line[16] = {};
  *reinterpret_cast<WORD*>(line) = sizeof line;
  EXPECT_EQ(SendMessageA(e, EM_GETLINE, 3, reinterpret_cast<LPARAM>(line)), 4);
  EXPECT_EQ(std::string(line, 4), "four");
  EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0, 2));
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  PostMessageA(e, WM_VSCROLL, SB_LINEUP, 0);
  // The scroll message was posted, so it takes effect only when the queue is pumped.
  pump();
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 1);
  // Enter makes a line break; Down keeps the column.
  SendMessageA(e, EM_SETSEL, 3, 3);
  key(VK_RETURN);
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 8);
  // The caret was at 3, before the existing break, so Enter puts a second break there and an empty
  // line appears after "one".
  EXPECT_EQ(text(e).substr(0, 7), "one\r\n\r\n");
  MSG tab{e, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  MSG down{e, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  // The control looks at the message passed along: it leaves Tab to the dialog for moving the
  // focus but claims Down for itself.
  EXPECT_FALSE(SendMessageA(e, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTALLKEYS);
  EXPECT_TRUE(SendMessageA(e, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&down)) & DLGC_WANTALLKEYS);
  HWND single = edit();
  EXPECT_EQ(SendMessageA(single, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  SetWindowTextA(single, "a\r\nb");
  EXPECT_EQ(text(single), "ab");  // a single line keeps no line breaks
}

TEST_F(ControlsEdit, ReadOnlyMultiLineWithShownScrollBar) {
  HWND e = make("EDIT", ES_MULTILINE | ES_READONLY | WS_BORDER, 10, 10, 160, 70, 31);
  EXPECT_FALSE(GetWindowLongA(e, GWL_STYLE) & WS_VSCROLL);
  ShowScrollBar(e, SB_VERT, TRUE);
  EXPECT_TRUE(GetWindowLongA(e, GWL_STYLE) & WS_VSCROLL);
  std::string many;
  // Thirty lines are far more than a box 70 pixels high can show, so there is something to scroll.
  for (int i = 0; i < 30; ++i) many += "line " + std::to_string(i) + "\r\n";
  SetWindowTextA(e, many.c_str());
  vistrel::desktop::Surface s;
  shot("edit_readonly", s);
  RECT cr{};
  GetClientRect(e, &cr);
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  // Read-only: face background; the bar at the right edge with its arrows.
  EXPECT_EQ(pixel(s, e, cr.right - bar - 4, 2), sys(COLOR_3DFACE));
  // The bar lies inside the client rectangle here, so its leftmost column is the right edge less
  // the bar width.
  EXPECT_EQ(pixel(s, e, cr.right - bar, 0), sys(COLOR_3DHIGHLIGHT));
  EXPECT_GT(countColour(s, e, sys(COLOR_WINDOWTEXT)), 20);  // the text
  // Clicking the bar's lower arrow scrolls one line.
  click(e, cr.right - bar / 2, cr.bottom - 3);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
}

TEST_F(ControlsEdit, MultiLineWithoutHorizontalScrollWrapsWords) {
  HWND e = edit(ES_MULTILINE, 80, 100);
  SetWindowTextA(e, "one two three four five six seven eight");
  LRESULT lines = SendMessageA(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 2);
  // Lines break after a blank, and together they hold the whole text.
  for (LRESULT i = 1; i < lines; ++i) {
    LRESULT start = SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    EXPECT_EQ(text(e)[static_cast<size_t>(start) - 1], ' ') << i;
  }
  EXPECT_EQ(text(e), "one two three four five six seven eight");  // soft breaks add nothing
  HWND wide = edit(ES_MULTILINE | ES_AUTOHSCROLL, 80, 100);
  SetWindowTextA(wide, "one two three four five six seven eight");
  // ES_AUTOHSCROLL turns wrapping off, so the same text in the same width is one line.
  EXPECT_EQ(SendMessageA(wide, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(ControlsEdit, FocusNotificationsAndParentColours) {
  HWND a = edit();
  HWND b = make("EDIT", WS_BORDER, 10, 50, 100, 22, 32);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 160));
  // Answers the colour request of the second edit alone; for other messages the empty result lets
  // the parent's usual handling run. The function captures locals by reference and is stored in a
  // static, so it must be reset before this test returns.
  parentAnswer() = [&](UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLOREDIT && reinterpret_cast<HWND>(l) == b) return reinterpret_cast<LRESULT>(blue);
    return std::nullopt;
  };
  SetFocus(b);
  pump();
  EXPECT_EQ(commands(30), std::vector<WORD>{EN_KILLFOCUS});
  EXPECT_EQ(commands(32), std::vector<WORD>{EN_SETFOCUS});
  vistrel::desktop::Surface s;
  shot("edit_colours", s);
  // RGB(0, 0, 160) keeps blue in its high byte, while screen pixels keep it in the low one: 160 is
  // 0xA0.
  EXPECT_EQ(pixel(s, b, 50, 2), 0x0000A0u);
  EXPECT_EQ(pixel(s, a, 50, 2), sys(COLOR_WINDOW));
  // Reset before the brush is deleted, so no later paint can be given a deleted brush.
  parentAnswer() = nullptr;
  DeleteObject(blue);
}

TEST_F(ControlsEdit, MouseSetsTheCaretAndSelects) {
  HWND e = edit();
  SetWindowTextA(e, "abcdef");
  mouse(Kind::MouseMove, e, 1, 8);
  mouse(Kind::ButtonDown, e, 1, 8);
  mouse(Kind::MouseMove, e, 140, 8);
  mouse(Kind::ButtonUp, e, 140, 8);
  // The press at the left edge anchors the selection at 0, and the drag ends well to the right of
  // the six letters, so it reaches 6.
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{0, 6}));
  // The mouse capture held for dragging must be gone once the button is up.
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace

}  // namespace edit_test
