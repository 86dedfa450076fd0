// The on-screen keyboard driven like a user: key clicks, Shift, Back, Clear,
// typing on a real keyboard, OK and Cancel.
#include "CORNO_Keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "scripted_dialog.h"
#include "test_home.h"
#include "win32/user.h"

namespace keyboard_test {

using vistrel::test::clickCentre;
using vistrel::test::pressKey;
using Keyboard = vistrel::test::ScriptedRun<CORNO_Keyboard>;

namespace {

class OnScreenKeyboard : public ::testing::Test {
 protected:
  // Also clears up windows left open when a test stops at a failed ASSERT.
  void TearDown() override { vistrel::win32::destroyThreadWindows(); }
  vistrel::test::TempHome home_;
};

HWND item(CDialog& d, int id) { return ::GetDlgItem(d.m_hWnd, id); }

// Clicks the keys that type `text` (Shift pressed around shifted characters).
void clickText(CDialog& d, const std::string& text) {
  // Shift is a toggle that stays on, so it is clicked again after each shifted character. The
  // helper therefore expects Shift to be off at the start and leaves it off.
  for (char ch : text) {
    if (ch == ' ') {
      clickCentre(item(d, CORNO_Keyboard::kSpace));
      continue;
    }
    // The index works for both levels, so '!' clicks the same button as '1'.
    const int key = CORNO_Keyboard::KeyIndex(ch);
    ASSERT_GE(key, 0) << ch;
    const bool shift = CORNO_Keyboard::IsShifted(ch);
    if (shift) clickCentre(item(d, CORNO_Keyboard::kShift));
    clickCentre(item(d, CORNO_Keyboard::kFirstKey + key));
    if (shift) clickCentre(item(d, CORNO_Keyboard::kShift));
  }
}

std::string shown(CDialog& d) {
  char text[512] = {};
  ::GetWindowTextA(item(d, CORNO_Keyboard::kText), text, sizeof text);
  return text;
}

}  // namespace

TEST_F(OnScreenKeyboard, ClickedKeysGiveTheTypedText) {
  Keyboard kbd;
  kbd.m_nMaxLength = 50;
  kbd.SetString("rec");
  // Mixes both Shift levels and includes '&', the quote and the backslash-free symbols a label or
  // template must treat with care. With the space and the q added later it has 41 characters,
  // within the limit of 50.
  const std::string typed = "order-7.example.net:9763/~A_b@{Z}|\"'&%!";
  kbd.steps.push_back([&](Keyboard& d) {
    EXPECT_EQ(shown(d), "rec");
    clickText(d, "x");
  });
  kbd.steps.push_back([&](Keyboard& d) {
    EXPECT_EQ(shown(d), "recx");  // typing adds to the starting text
    // Four clicks for the four characters of "recx", which empties the box.
    clickCentre(item(d, CORNO_Keyboard::kBack));
    clickCentre(item(d, CORNO_Keyboard::kBack));
    clickCentre(item(d, CORNO_Keyboard::kBack));
    clickCentre(item(d, CORNO_Keyboard::kBack));
  });
  kbd.steps.push_back([&](Keyboard& d) {
    EXPECT_EQ(shown(d), "");
    clickText(d, typed);
    clickText(d, " ");
  });
  kbd.steps.push_back([&](Keyboard& d) {
    EXPECT_EQ(shown(d), typed + " ");
    // A real keyboard types into the text box too; Enter accepts.
    pressKey('Q', 'q');
    pressKey(VK_RETURN, 13);
  });
  ASSERT_EQ(kbd.DoModal(), IDOK);
  EXPECT_STREQ(kbd.GetString(), (typed + " q").c_str());
}

TEST_F(OnScreenKeyboard, CancelLeavesTheTextAndClearEmptiesTheBox) {
  // Esc and the Cancel button must end the same way. By then the box has been cleared and
  // refilled, so the old text can only come from m_strText.
  for (bool byKey : {false, true}) {
    Keyboard kbd;
    kbd.SetString("keep me");
    kbd.steps.push_back([&](Keyboard& d) {
      clickCentre(item(d, CORNO_Keyboard::kClear));
      clickText(d, "gone");
    });
    kbd.steps.push_back([&](Keyboard& d) {
      EXPECT_EQ(shown(d), "gone");
      if (byKey)
        pressKey(VK_ESCAPE, 27);
      else
        clickCentre(item(d, IDCANCEL));
    });
    EXPECT_EQ(kbd.DoModal(), IDCANCEL);
    EXPECT_STREQ(kbd.GetString(), "keep me");
  }
}

TEST_F(OnScreenKeyboard, HiddenInputAndTheMaximumLength) {
  Keyboard kbd;
  kbd.m_bHidden = true;
  kbd.m_nMaxLength = 4;
  // GetString cuts even before the dialog has been opened.
  kbd.SetString("abcdef");  // longer than the maximum: cut
  EXPECT_STREQ(kbd.GetString(), "abcd");
  kbd.steps.push_back([&](Keyboard& d) {
    EXPECT_TRUE(::GetWindowLongA(item(d, CORNO_Keyboard::kText), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(shown(d), "abcd");
    // Refused by Type, since 4 + 1 is more than 4.
    clickText(d, "z");  // full: refused
    clickCentre(item(d, CORNO_Keyboard::kBack));
    clickText(d, "Z");
    // A real key doesn't pass through Type, so here the limit set on the text box itself has to
    // refuse it.
    pressKey('Y', 'y');  // full again
  });
  kbd.steps.push_back([&](Keyboard& d) { clickCentre(item(d, IDOK)); });
  ASSERT_EQ(kbd.DoModal(), IDOK);
  EXPECT_STREQ(kbd.GetString(), "abcZ");
}

TEST(OnScreenKeyboardKeys, EveryPrintableCharacterHasAKey) {
  // '!' to '~' are the 94 printable ASCII characters after the space, exactly the 47 keys times
  // two levels.
  for (char ch = '!'; ch <= '~'; ++ch) EXPECT_GE(CORNO_Keyboard::KeyIndex(ch), 0) << ch;
  EXPECT_EQ(CORNO_Keyboard::KeyIndex('\t'), -1);
  EXPECT_EQ(CORNO_Keyboard::KeyIndex('\0'), -1);
  EXPECT_TRUE(CORNO_Keyboard::IsShifted('A'));
  EXPECT_FALSE(CORNO_Keyboard::IsShifted('a'));
  // Both cases of a letter share one key; only IsShifted tells them apart.
  EXPECT_EQ(CORNO_Keyboard::KeyIndex('a'), CORNO_Keyboard::KeyIndex('A'));
}

}  // namespace keyboard_test
