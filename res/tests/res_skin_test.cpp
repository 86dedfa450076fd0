// The skin bitmaps have the looks, sizes and colour keys the skinned windows
// rely on.
#include <map>

#include "res_support.h"

namespace res_skin_test {

namespace {

using vistrel::res::test::Bmp;
using vistrel::res::test::ResLibraries;

// Finds a resource and decodes it as a BMP. skip is the number of bytes before the BMP begins: 0
// for bitmaps and icons, 4 for cursors. Returns false if the resource is missing, holds no more
// than skip bytes, or is not a BMP that readBmp takes.
bool load(HMODULE m, LPCSTR name, LPCSTR type, Bmp& out, int skip = 0) {
  HRSRC r = FindResourceA(m, name, type);
  if (!r) return false;
  auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(m, r)));
  DWORD n = SizeofResource(m, r);
  // The size test must come first: with fewer than skip bytes, the unsigned n - skip would wrap to
  // a huge size and readBmp would read past the entry.
  return n > static_cast<DWORD>(skip) && vistrel::res::test::readBmp(p + skip, n - skip, out);
}

// Takes the buttons from the pack itself, so a button added later is checked without a change
// here. Each "_U" bitmap needs its "_D", "_H" and "_X" partners. Slider thumbs count too:
// "TIME_SLIDER_U" gives the base "TIME_SLIDER".
TEST_F(ResLibraries, EveryButtonLookHasTheUpLooksSize) {
  int buttons = 0;
  for (const auto& e : entries(res)) {
    std::string name(e.name);
    // Three characters is the least that leaves a base before "_U"; the length test also keeps
    // size() - 2 from wrapping on shorter names.
    if (e.type != 2 || name.size() < 3 || name.compare(name.size() - 2, 2, "_U") != 0) continue;
    std::string base = name.substr(0, name.size() - 2);
    Bmp up;
    ASSERT_TRUE(load(res, name.c_str(), RT_BITMAP, up)) << name;
    if (base == "CamItem") continue;  // row pictures, not a button
    ++buttons;
    for (const char* look : {"_D", "_H", "_X"}) {
      Bmp other;
      ASSERT_TRUE(load(res, (base + look).c_str(), RT_BITMAP, other)) << base << look;
      EXPECT_EQ(other.width, up.width) << base << look;
      EXPECT_EQ(other.height, up.height) << base << look;
      // One differing pixel is enough. readBmp drops alpha, so looks that differ in alpha alone
      // would count as the same.
      EXPECT_NE(other.px, up.px) << base << look << " looks the same as up";
    }
  }
  // Guards against an empty pass: if the pack could not be read, the loop would run zero times and
  // check nothing.
  EXPECT_GE(buttons, 70);
}

TEST_F(ResLibraries, PicturesHaveTheSizesTheWindowsAssume) {
  const std::map<std::string, std::pair<int, int>> sizes = {
      {"Background", {1024, 768}},   {"PlayPanel", {198, 82}},      {"TimeTableBG", {684, 157}},
      {"Bookmark", {216, 157}},      {"CamItem_U", {119, 20}},      {"CamItem_D", {119, 20}},
      {"TIMEMARKER", {6, 6}},        {"TIME_SLIDER_U", {12, 19}},   {"SPLASH", {480, 300}},
  };
  for (const auto& [name, size] : sizes) {
    Bmp b;
    // The splash is the one picture here that comes from the branding library.
    ASSERT_TRUE(load(name == "SPLASH" ? brand : res, name.c_str(), RT_BITMAP, b)) << name;
    EXPECT_EQ(std::make_pair(b.width, b.height), size) << name;
  }
  Bmp back, bar, strip;
  ASSERT_TRUE(load(res, "PROGRESS_BACK", RT_BITMAP, back));
  ASSERT_TRUE(load(res, "PROGRESS_BAR", RT_BITMAP, bar));
  // The two progress pictures must match each other; no fixed size is asked for.
  EXPECT_EQ(std::make_pair(back.width, back.height), std::make_pair(bar.width, bar.height));
  ASSERT_TRUE(load(res, MAKEINTRESOURCEA(1002), RT_BITMAP, strip));
  // For example, a strip 16 pixels high must be 96 wide.
  EXPECT_EQ(strip.width, 6 * strip.height) << "six square tool bar images";
}

// Buttons of the main window at their places of the first layout: all inside
// the 1024 x 768 window, none covering another or the video area.
TEST_F(ResLibraries, MainWindowButtonsFitTheirPlaces) {
  struct Place {
    const char* base;
    int x, y;
  } places[] = {
      {"POWER", 943, 28},   {"LOCAL", 791, 345},       {"REMOTE", 826, 345},   {"BACKUP", 861, 345},
      {"REFRESH", 913, 345}, {"SETUP", 953, 345},      {"GOTO", 719, 719},     {"SELECTOR", 765, 562},
      {"SCREENMODE", 697, 65}, {"PANORAMIC", 697, 92}, {"FULLSCR", 697, 119},  {"TEXT", 697, 146},
      {"ZOOMIN", 697, 184}, {"ZOOMOUT", 697, 215},     {"BRIGHT", 697, 252},   {"DARK", 697, 296},
      {"DEFBRIGHT", 697, 279}, {"INTERPOLATE", 799, 408}, {"BLUR", 834, 408},  {"SHARP", 869, 408},
      {"UNDO", 909, 408},   {"REVERT", 945, 408},      {"SAVE", 846, 452},     {"PRINT", 905, 452},
  };
  // Right and bottom are exclusive, so the video area is 640 x 480 pixels starting at (44, 46).
  const RECT video = {44, 46, 684, 526};
  std::vector<RECT> rects;
  for (const auto& p : places) {
    Bmp b;
    ASSERT_TRUE(load(res, (std::string(p.base) + "_U").c_str(), RT_BITMAP, b)) << p.base;
    // The place is the top left corner and the size comes from the up look. POWER at x 943 may
    // thus be at most 81 pixels wide, as 943 + 81 = 1024.
    RECT r = {p.x, p.y, p.x + b.width, p.y + b.height};
    EXPECT_LE(r.right, 1024) << p.base;
    EXPECT_LE(r.bottom, 768) << p.base;
    EXPECT_TRUE(r.left >= video.right || r.top >= video.bottom) << p.base;
    // Compares with the earlier buttons only, which still covers each pair once. rects[i] belongs
    // to places[i], because each pass either adds its rectangle or ends the test.
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const RECT& o = rects[i];
      // Edges may touch but not overlap. DEFBRIGHT at y 279 and DARK at y 296 share the same x, so
      // DEFBRIGHT may be at most 17 pixels high.
      bool apart = r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top;
      EXPECT_TRUE(apart) << p.base << " covers " << places[i].base;
    }
    rects.push_back(r);
  }
}

TEST_F(ResLibraries, SliderThumbsStandOnPureRed) {
  for (const char* base : {"TIME", "DELAY", "SKIP"})
    for (const char* look : {"_SLIDER_U", "_SLIDER_D", "_SLIDER_H", "_SLIDER_X"}) {
      Bmp b;
      std::string name = std::string(base) + look;
      ASSERT_TRUE(load(res, name.c_str(), RT_BITMAP, b)) << name;
      // Pure red is the colour key around the thumb, so all four corners must have exactly this
      // value; a slightly different red would fail.
      for (auto [x, y] : {std::pair{0, 0}, {b.width - 1, 0}, {0, b.height - 1}, {b.width - 1, b.height - 1}})
        EXPECT_EQ(b.at(x, y), 0xFF0000u) << name << " corner " << x << "," << y;
      // A picture filled with the key colour would pass the corner checks, so the middle pixel
      // must differ. For a 12 x 19 thumb that is (6, 9).
      EXPECT_NE(b.at(b.width / 2, b.height / 2), 0xFF0000u) << name << " has no thumb";
    }
}

TEST_F(ResLibraries, IconsAndCursorsHaveAlphaAndTheirSizes) {
  const std::map<UINT, std::pair<int, int>> icons = {{1000, {32, 32}}, {1003, {35, 20}}, {1008, {16, 16}}};
  for (const auto& [id, size] : icons) {
    Bmp b;
    ASSERT_TRUE(load(res, MAKEINTRESOURCEA(id), RT_ICON, b)) << id;
    // Checks the depth that leaves room for alpha; the alpha values themselves are not looked at.
    EXPECT_EQ(b.bits, 32) << id;
    EXPECT_EQ(std::make_pair(b.width, b.height), size) << id;
  }
  for (UINT id : {1004u, 1005u, 1006u, 1007u, 1011u}) {
    HRSRC r = FindResourceA(res, MAKEINTRESOURCEA(id), RT_CURSOR);
    ASSERT_NE(r, nullptr) << id;
    auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(res, r)));
    Bmp b;
    // A cursor entry has four bytes before its BMP. This load succeeds only if the entry is longer
    // than that, so it must come before p[0] to p[3] are read.
    ASSERT_TRUE(load(res, MAKEINTRESOURCEA(id), RT_CURSOR, b, 4)) << id;
    // The hot spot is two little-endian 16-bit numbers, x then y: the bytes 5, 0, 7, 0 mean (5,
    // 7). It must lie inside the picture.
    int hx = p[0] | p[1] << 8, hy = p[2] | p[3] << 8;
    EXPECT_LT(hx, b.width) << id;
    EXPECT_LT(hy, b.height) << id;
    EXPECT_EQ(b.bits, 32) << id;
  }
}

}  // namespace

}  // namespace res_skin_test
