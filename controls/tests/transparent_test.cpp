#include "program_base/AppVersion.h"
#include "controls/TextCut.h"
#include "controls/TransparentWnd.h"

#include "controls_support.h"

namespace transparent_test {

using namespace controls_test;

namespace {

COLORREF Pattern(int x, int y) { return RGB(x % 256, y % 256, (x * 7 + y * 3) % 256); }

// A main window that paints its skin background and hands it to its
// see-through children.
class SkinnedMain : public HostWnd, public CSkinBackgroundSource {
 public:
  CBitmap background;
  CBitmap* GetSkinBackground() override { return &background; }
};

class SeeThrough : public ControlsTest {
 protected:
  void SetUp() override {
    Resources({NamedBitmap("Background", BitmapFile(300, 200, Pattern))});
    ASSERT_TRUE(main.background.LoadBitmap("Background"));
    main.paint = [this](HDC dc, const RECT&) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, main.background.GetSafeHandle());
      BitBlt(dc, 0, 0, 300, 200, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    };
    ASSERT_TRUE(main.Make(50, 40, 300, 200, "Main"));
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    g_appVersion.m_bPellu32Edition = false;
    ControlsTest::TearDown();
  }
  // Yellow pixels of the label in rows [top, bottom).
  int YellowRows(CLumWindow& label, int top, int bottom) {
    int rows = 0;
    const Shot shot;
    CRect r;
    label.GetClientRect(&r);
    for (int y = top; y < bottom && y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        if (shot.At(label.m_hWnd, x, y) == RGB(255, 255, 0)) {
          ++rows;
          break;
        }
    return rows;
  }

  CWinApp app{"Controls"};
  SkinnedMain main;
};

}  // namespace

TEST_F(SeeThrough, LabelShowsTheBackgroundUnderItsCreationPlace) {
  CLumWindow label;
  ASSERT_TRUE(label.Create(CRect(100, 50, 160, 70), &main, 130));
  label.SetText("");
  Pump();
  EXPECT_EQ(label.m_rcInMain.left, 100);
  EXPECT_EQ(label.m_rcInMain.top, 50);
  for (auto [x, y] : {std::pair{0, 0}, {59, 19}, {30, 10}, {7, 13}})
    EXPECT_EQ(ClientPixel(label.m_hWnd, x, y), Pattern(100 + x, 50 + y)) << x << "," << y;
  // Moved, it keeps showing the piece of its first place.
  label.MoveWindow(10, 120, 60, 20);
  label.Invalidate(TRUE);
  Pump();
  for (auto [x, y] : {std::pair{0, 0}, {59, 19}, {30, 10}})
    EXPECT_EQ(ClientPixel(label.m_hWnd, x, y), Pattern(100 + x, 50 + y)) << x << "," << y;
  // With a text, every pixel that is not the text's is the background's.
  label.SetText("test");
  Pump();
  int text = 0;
  const Shot shot;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF c = shot.At(label.m_hWnd, x, y);
      if (c == RGB(255, 255, 0)) ++text;
      else EXPECT_EQ(c, Pattern(100 + x, 50 + y));
    }
  EXPECT_GT(text, 0);
}

TEST_F(SeeThrough, WithoutMainWindowNothingIsPainted) {
  app.m_pMainWnd = nullptr;
  CLumWindow label;
  ASSERT_TRUE(label.Create(CRect(100, 50, 160, 70), &main, 130));
  EXPECT_EQ(label.m_pBackground, nullptr);
  label.SetText("");
  Pump();  // paints without a background, and does not crash
}

TEST_F(SeeThrough, TwoLineLabelCutsAtTenCharacters) {
  EXPECT_EQ(text_cut::CharacterPrefix("abcdefghijklmn", 10), 10);
  EXPECT_EQ(text_cut::CharacterPrefix("abc", 10), 3);
  // Eleven three-byte characters: the first line keeps ten whole ones.
  const char* korean = "\xea\xb0\x80\xea\xb0\x80\xea\xb0\x80\xea\xb0\x80\xea\xb0\x80\xea\xb0\x80\xea\xb0\x80\xea\xb0\x80"
                       "\xea\xb0\x80\xea\xb0\x80\xeb\x82\x98";
  EXPECT_EQ(text_cut::CharacterPrefix(korean, 10), 30);
  EXPECT_EQ(text_cut::CharacterCount(korean), 11);

  g_appVersion.m_bPellu32Edition = true;
  CLumWindow label;
  ASSERT_TRUE(label.Create(CRect(20, 20, 220, 80), &main, 130));
  label.SetText("ABCDEFGHIJ");
  Pump();
  EXPECT_EQ(YellowRows(label, 0, 12), 0);  // one line, 12 pixels down
  const int oneLine = YellowRows(label, 12, 60);
  EXPECT_GT(oneLine, 0);
  label.SetText("ABCDEFGHIJKLMN");
  Pump();
  EXPECT_EQ(YellowRows(label, 0, 12), 0);
  EXPECT_GT(YellowRows(label, 12, 60), oneLine);  // a second line below
}

}  // namespace transparent_test
