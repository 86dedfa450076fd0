// Fonts: face mapping and failing faces, Windows heights, Korean text; text
// drawing, extents, metrics and DrawText layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gdi_support.h"
#include "win32/gdi.h"

namespace gdi_text_test {

using vistrel::test::MemSurface;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kYellow = RGB(255, 255, 0);

HFONT font(const char* face, int height, int weight = FW_NORMAL) {
  return CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                    CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// The first face of a fallback chain that can be made.
HFONT firstOf(std::initializer_list<const char*> faces, int height, std::string& chosen) {
  for (const char* f : faces) {
    if (HFONT h = font(f, height)) {
      chosen = f;
      return h;
    }
  }
  return nullptr;
}

TEST(GdiFonts, WindowsFacesMapAndMissingFacesFail) {
  for (const char* face : {"Arial", "MS Sans Serif", "Tahoma", "Courier New", "Courier New Bold", "Lucida Console",
                           "Fixedsys", "Gulim", "Dotum", "Batang", "Arial Bold Italic", "Garmond", "ORNO Black", "DejaVu Sans", "NanumGothic",
                           "\xea\xb5\xb4\xeb\xa6\xbc" /* Gulim in Korean */}) {
    HFONT f = font(face, -12);
    EXPECT_NE(f, nullptr) << face;
    DeleteObject(f);
  }
  for (const char* face : {"Garmond Black", "Garmondx", "No Such Face 42"}) EXPECT_EQ(font(face, -12), nullptr) << face;

  std::string chosen;
  HFONT f = firstOf({"Garmond Black", "Lucida Console", "Courier New"}, -13, chosen);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(chosen, "Lucida Console");
  LOGFONT lf{};
  ASSERT_EQ(GetObject(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "Lucida Console");
  EXPECT_EQ(lf.lfHeight, -13);
  DeleteObject(f);

  // The report's face stands for a serif face: it measures as "Times New
  // Roman" does, not as the sans faces.
  HDC dc = CreateCompatibleDC(nullptr);
  auto width = [dc](const char* face) {
    HFONT f = font(face, -40);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE size{};
    GetTextExtentPoint32(dc, "Transaction Report", 18, &size);
    SelectObject(dc, old);
    DeleteObject(f);
    return size.cx;
  };
  EXPECT_EQ(width("Garmond"), width("Times New Roman"));
  EXPECT_NE(width("Garmond"), width("Arial"));
  DeleteDC(dc);
}

// Dialogs and the skin were laid out for the Windows faces: each one is drawn
// by the installed face with its widths, so a text measures as it did there
// (at 11 pixels "2026-12-10" fits the day map's 60 pixels an hour in Arial's
// widths, with room for its shadow).
TEST(GdiFonts, WindowsFacesMeasureAsTheFacesTheyStandFor) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto width = [dc](const char* face, int height, const char* text) {
    HFONT f = font(face, height);
    if (!f) return -1L;
    HGDIOBJ old = SelectObject(dc, f);
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    DeleteObject(f);
    return static_cast<long>(size.cx);
  };
  EXPECT_LE(width("Arial", -11, "2026-12-10"), 58);
  const char* sample = "Skip frames to keep up with the clock";
  struct Case {
    const char* face;
    const char* family;
  };
  for (const Case& c : {Case{"Arial", "Liberation Sans"}, Case{"Helvetica", "Liberation Sans"},
                        Case{"MS Sans Serif", "Liberation Sans"}, Case{"Microsoft Sans Serif", "Liberation Sans"},
                        Case{"MS Shell Dlg", "Liberation Sans"}, Case{"Tahoma", "Liberation Sans"},
                        Case{"Verdana", "Liberation Sans"}, Case{"System", "Liberation Sans"},
                        Case{"Times New Roman", "Liberation Serif"}, Case{"Courier New", "Liberation Mono"},
                        Case{"Gulim", "NanumGothic"}, Case{"Batang", "NanumMyeongjo"}}) {
    EXPECT_EQ(width(c.face, -11, sample), width(c.family, -11, sample)) << c.face;
    EXPECT_GT(width(c.face, -11, sample), 0) << c.face;
  }
  EXPECT_LT(width("Arial", -11, sample), width("DejaVu Sans", -11, sample));
  // "MS Sans Serif" is drawn at its sizes only: 9 points at 8, 11 at 10.
  EXPECT_EQ(width("MS Sans Serif", -12, "2026-12-10"), width("MS Sans Serif", -11, "2026-12-10"));
  EXPECT_EQ(width("MS Sans Serif", -14, sample), width("MS Sans Serif", -13, sample));
  EXPECT_GT(width("MS Sans Serif", -13, sample), width("MS Sans Serif", -11, sample));
  EXPECT_GT(width("Arial", -12, "2026-12-10"), width("Arial", -11, "2026-12-10"));
  DeleteDC(dc);
}

TEST(GdiFonts, HeightsFollowTheWindowsRule) {
  MemSurface s(10, 10);
  // Negative: character height; the cell adds the internal leading.
  HFONT em = font("Arial", -20);
  HGDIOBJ old = SelectObject(s.dc, em);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(s.dc, &tm));
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  EXPECT_GT(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  // Positive: cell height.
  HFONT cell = font("Arial", 20);
  SelectObject(s.dc, cell);
  ASSERT_TRUE(GetTextMetrics(s.dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  EXPECT_LT(tm.tmHeight - tm.tmInternalLeading, 20);
  // 10 points at 96 dpi = -MulDiv(10, 96, 72) = -13.
  HFONT points = font("MS Sans Serif", -MulDiv(10, GetDeviceCaps(s.dc, LOGPIXELSY), 72));
  SelectObject(s.dc, points);
  ASSERT_TRUE(GetTextMetrics(s.dc, &tm));
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
  SelectObject(s.dc, old);
  DeleteObject(em);
  DeleteObject(cell);
  DeleteObject(points);
}

// Text in two fonts: different sizes and widths, both drawn.
TEST(GdiText, TwoFontsDrawDifferentlySizedText) {
  HFONT small = font("Arial", -12), big = font("Courier New", -24, FW_BOLD);
  ASSERT_TRUE(small && big);
  MemSurface a(200, 40), b(200, 40);
  SIZE sa, sb;
  for (auto [surface, f, size] : {std::tuple{&a, small, &sa}, std::tuple{&b, big, &sb}}) {
    SelectObject(surface->dc, f);
    SetBkMode(surface->dc, TRANSPARENT);
    SetTextColor(surface->dc, kBlack);
    ASSERT_TRUE(GetTextExtentPoint32(surface->dc, "TEST 000000", 11, size));
    ASSERT_TRUE(TextOut(surface->dc, 2, 2, "TEST 000000", 11));
  }
  EXPECT_GT(sb.cx, sa.cx);
  EXPECT_GT(sb.cy, sa.cy);
  RECT ia = a.inkBox(kWhite), ib = b.inkBox(kWhite);
  ASSERT_LT(ia.left, ia.right);
  ASSERT_LT(ib.left, ib.right);
  EXPECT_GT(ib.bottom - ib.top, ia.bottom - ia.top);
  EXPECT_GT(ib.right - ib.left, ia.right - ia.left);
  // Ink stays within the measured extent.
  EXPECT_LE(ia.right, 2 + sa.cx + 1);
  EXPECT_LE(ia.bottom, 2 + sa.cy);
  // Only the text colour and the background: no blended edges.
  EXPECT_EQ(a.count(kBlack) + a.count(kWhite), 200 * 40);
  SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(small);
  DeleteObject(big);
}

TEST(GdiText, KoreanTextRendersWithNanumAndThroughFallback) {
  const char* text = "\xec\xb9\xb4\xeb\xa9\x94\xeb\x9d\xbc 1";  // "카메라 1"
  for (const char* face : {"Gulim", "Arial"}) {
    HFONT f = font(face, -16);
    ASSERT_NE(f, nullptr) << face;
    MemSurface s(120, 30);
    SelectObject(s.dc, f);
    SetBkMode(s.dc, TRANSPARENT);
    ASSERT_TRUE(TextOut(s.dc, 0, 0, text, static_cast<int>(std::strlen(text))));
    RECT ink = s.inkBox(kWhite);
    EXPECT_GT(ink.right - ink.left, 30) << face;
    EXPECT_GT(s.count(kBlack), 40) << face;
    SIZE size;
    GetTextExtentPoint32(s.dc, text, static_cast<int>(std::strlen(text)), &size);
    EXPECT_GT(size.cx, 3 * 12) << face;
    SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST(GdiText, BackgroundModesAndExtTextOutOptions) {
  HFONT f = font("Arial", -14);
  MemSurface s(100, 30);
  SelectObject(s.dc, f);
  SetBkColor(s.dc, kYellow);
  SetTextColor(s.dc, kRed);
  SIZE size;
  GetTextExtentPoint32(s.dc, "Hi", 2, &size);
  SetBkMode(s.dc, OPAQUE);
  TextOut(s.dc, 0, 0, "Hi", 2);
  EXPECT_EQ(s.count(kYellow) + s.count(kRed), size.cx * size.cy);
  EXPECT_GT(s.count(kRed), 0);

  s.fill(kWhite);
  SetBkMode(s.dc, TRANSPARENT);
  TextOut(s.dc, 0, 0, "Hi", 2);
  EXPECT_EQ(s.count(kYellow), 0);
  EXPECT_GT(s.count(kRed), 0);

  // The solid-fill idiom: an opaque rectangle and no text.
  s.fill(kWhite);
  RECT r{10, 5, 30, 15};
  ASSERT_TRUE(ExtTextOut(s.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
  EXPECT_EQ(s.count(kYellow), 200);

  // Clipped text stays inside its rectangle.
  s.fill(kWhite);
  RECT clip{0, 0, 6, 30};
  ExtTextOut(s.dc, 0, 0, ETO_CLIPPED, &clip, "WWWW", 4, nullptr);
  RECT ink = s.inkBox(kWhite);
  EXPECT_GT(ink.right, 0);
  EXPECT_LE(ink.right, 6);

  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, DrawTextLaysOutAndMeasures) {
  HFONT f = font("Arial", -12);
  MemSurface s(200, 100);
  SelectObject(s.dc, f);
  SetBkMode(s.dc, TRANSPARENT);
  TEXTMETRIC tm;
  GetTextMetrics(s.dc, &tm);
  SIZE size;
  GetTextExtentPoint32(s.dc, "TEST", 4, &size);

  RECT calc{0, 0, 0, 0};
  EXPECT_EQ(DrawText(s.dc, "TEST", -1, &calc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(calc.right, size.cx);
  EXPECT_EQ(calc.bottom, tm.tmHeight);
  EXPECT_EQ(s.count(kBlack), 0);  // measuring draws nothing

  RECT box{0, 0, 200, 100};
  DrawText(s.dc, "TEST", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  RECT ink = s.inkBox(kWhite);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 4);

  s.fill(kWhite);
  DrawText(s.dc, "TEST", -1, &box, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  ink = s.inkBox(kWhite);
  EXPECT_GT(ink.right, 195);
  EXPECT_GT(ink.bottom, 90);

  // Word breaks make more lines; a narrow box with an ellipsis stays inside.
  RECT narrow{0, 0, 60, 0};
  int h = DrawText(s.dc, "one two three four five", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(h, 2 * tm.tmHeight);
  EXPECT_LE(narrow.right, 60);
  s.fill(kWhite);
  RECT cut{0, 0, 40, 20};
  DrawText(s.dc, "a long line of text", -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS);
  ink = s.inkBox(kWhite);
  EXPECT_GT(ink.right, 20);
  EXPECT_LE(ink.right, 40);

  // Prefixes: "&&" shows one ampersand and "&x" shows x, unless DT_NOPREFIX.
  RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
  DrawText(s.dc, "&File", -1, &a, DT_SINGLELINE | DT_CALCRECT);
  DrawText(s.dc, "&File", -1, &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  SIZE plain;
  GetTextExtentPoint32(s.dc, "File", 4, &plain);
  EXPECT_EQ(a.right, plain.cx);
  EXPECT_GT(b.right, a.right);
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, TextFollowsTheMappingMode) {
  HFONT f = font("Arial", -10);
  MemSurface s(200, 100);
  SelectObject(s.dc, f);
  SIZE unscaled;
  GetTextExtentPoint32(s.dc, "TEST", 4, &unscaled);
  SetBkMode(s.dc, TRANSPARENT);
  TextOut(s.dc, 0, 0, "TEST", 4);
  RECT small = s.inkBox(kWhite);
  s.fill(kWhite);
  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowExtEx(s.dc, 1, 1, nullptr);
  SetViewportExtEx(s.dc, 3, 3, nullptr);
  TextOut(s.dc, 0, 0, "TEST", 4);
  RECT big = s.inkBox(kWhite);
  EXPECT_NEAR(big.bottom - big.top, 3 * (small.bottom - small.top), 4);
  SIZE scaled;
  GetTextExtentPoint32(s.dc, "TEST", 4, &scaled);  // logical units again
  EXPECT_NEAR(scaled.cx, unscaled.cx, 2);
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// Threads draw text and blit between their own DCs at the same time; each
// result is what one thread alone would draw.
TEST(GdiText, ThreadsDrawAtTheSameTime) {
  HFONT f = font("Arial", -14);
  MemSurface reference(80, 20);
  SelectObject(reference.dc, f);
  TextOut(reference.dc, 0, 0, "12:34", 5);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      MemSurface mine(80, 20), copy(80, 20);
      SelectObject(mine.dc, f);
      for (int i = 0; i < 40; ++i) {
        mine.fill(kWhite);
        TextOut(mine.dc, 0, 0, "12:34", 5);
        BitBlt(copy.dc, 0, 0, 80, 20, mine.dc, 0, 0, SRCCOPY);
        for (int k = 0; k < 80 * 20; ++k) mismatches[t] += copy.bits[k] != reference.bits[k];
      }
      SelectObject(mine.dc, GetStockObject(SYSTEM_FONT));
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << t;
  SelectObject(reference.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace

}  // namespace gdi_text_test
