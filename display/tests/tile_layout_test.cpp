// Tile geometry of the five screen modes, camera pages and stored maps, the
// maps' registry round trip and the per-camera text colours.
#include "display/TileLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "searchcore/IRegistry.h"
#include "tests/support/test_home.h"
#include "win32/profile.h"

namespace tile_layout_test {

namespace {

// Windowed and full-screen rectangles of one computation. The -1 and false are starting values
// that a successful call has to replace.
struct Layout {
  RECT win[kMaxTiles]{};
  RECT full[kMaxTiles]{};
  int tiles = -1;
  bool ok = false;
};

Layout Lay(TileLayoutInput in) {
  Layout l;
  l.ok = ComputeTileLayout(in, l.win, l.full, &l.tiles);
  return l;
}

// Inner column boundaries of the first row, checked against the next tile's
// left edge so that columns neither overlap nor leave a gap.
std::vector<int> Columns(const RECT* row, int n) {
  // n tiles have n - 1 inner boundaries. A mismatch is reported but doesn't stop the loop, so the
  // returned list is always complete.
  std::vector<int> b;
  for (int c = 0; c < n - 1; ++c) {
    EXPECT_EQ(row[c].right, row[c + 1].left) << "column " << c;
    b.push_back(row[c].right);
  }
  return b;
}

// RECT is a plain Win32 struct without an equality operator, so the edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

TEST(TileLayout, ShiftedColumnsOfTheNineAndThirtySixTileGrids) {
  struct Case {
    int mode, width;
    bool card;
    std::vector<int> windowed, full;
  };
  // Without a capture card the inner columns are moved off the even grid: 1024 / 6 is 170, yet the
  // first boundaries are 172 and 339 rather than 170 and 340. At width 640 the step is 106 and the
  // shifts are the same: 108, 211. The full-screen columns don't depend on the view's width, as
  // the 640 and 1024 rows of mode 4 show.
  const Case cases[] = {
      {4, 1024, false, {172, 339, 511, 678, 850}, {173, 340, 511, 679, 852}},
      {4, 1024, true, {170, 341, 512, 681, 851}, {171, 342, 512, 682, 853}},
      {4, 640, false, {108, 211, 319, 422, 530}, {173, 340, 511, 679, 852}},
      {2, 640, false, {212, 424}, {340, 680}},
      {2, 640, true, {214, 429}, {342, 685}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " width " + std::to_string(c.width) + (c.card ? " card" : ""));
    TileLayoutInput in;
    in.mode = c.mode;
    in.viewWidth = c.width;
    in.viewHeight = 768;
    in.captureCard = c.card;
    const Layout l = Lay(in);
    ASSERT_TRUE(l.ok);
    // Mode 4 is the 6 x 6 grid and mode 2 the 3 x 3 one.
    const int n = c.mode == 4 ? 6 : 3;
    ASSERT_EQ(l.tiles, n * n);
    EXPECT_EQ(Columns(l.win, n), c.windowed);
    EXPECT_EQ(Columns(l.full, n), c.full);
    // Every row carries the same columns; rows are not shifted, the last
    // column and row reach the view's edge.
    for (int i = 0; i < n * n; ++i) {
      // i % n is the first-row tile of the same column and (i / n) * n the first tile of the same
      // row: with n = 6, tile 14 is compared with tiles 2 and 12.
      EXPECT_EQ(l.win[i].left, l.win[i % n].left) << i;
      EXPECT_EQ(l.win[i].right, l.win[i % n].right) << i;
      EXPECT_EQ(l.win[i].top, l.win[(i / n) * n].top) << i;
    }
    // The right and bottom edges must equal the view's size, so no strip is left uncovered by
    // rounding.
    EXPECT_EQ(l.win[n - 1].right, c.width);
    EXPECT_EQ(l.win[n * n - 1].bottom, 768);
    EXPECT_EQ(l.full[n * n - 1].right, 1024);
    EXPECT_EQ(l.full[n * n - 1].bottom, 768);
  }
}

TEST(TileLayout, PlainGridsCoverTheView) {
  TileLayoutInput in;
  in.viewWidth = 642;  // not a multiple of the columns: the last column takes the rest
  in.viewHeight = 481;
  in.mode = 1;
  Layout l = Lay(in);
  EXPECT_EQ(l.tiles, 4);
  EXPECT_EQ(Str(l.win[0]), "0,0,321,240");
  // 481 / 2 is 240, so the lower row gets the odd pixel and is 241 high.
  EXPECT_EQ(Str(l.win[3]), "321,240,642,481");
  EXPECT_EQ(Str(l.full[3]), "512,384,1024,768");
  in.mode = 3;
  l = Lay(in);
  EXPECT_EQ(l.tiles, 16);
  EXPECT_EQ(Str(l.win[5]), "160,120,320,240");
  // Columns are 642 / 4 = 160 wide and rows 481 / 4 = 120 high; the last tile takes the remainder
  // and measures 162 x 121.
  EXPECT_EQ(Str(l.win[15]), "480,360,642,481");
  EXPECT_EQ(Str(l.full[15]), "768,576,1024,768");
}

TEST(TileLayout, ThirtyThreeTilesWithTheEnlargedTileInTheMiddle) {
  TileLayoutInput in;
  in.mode = 4;
  in.viewWidth = 1024;
  in.viewHeight = 768;
  // The plain 36-tile layout of the same view serves as the reference for the positions of the
  // small tiles.
  const Layout grid = Lay(in);
  in.bigTile = true;
  const Layout big = Lay(in);
  ASSERT_EQ(big.tiles, 33);
  // Grid cell of each small tile. Cells 14, 15, 20 and 21 are missing because the enlarged tile
  // covers them, so tile 14 sits in cell 16. The final -1 stands for the enlarged tile, 32, which
  // the loop below doesn't reach.
  const int from[33] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18,
                        19, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, -1};
  for (int t = 0; t < 32; ++t) {
    EXPECT_TRUE(Same(big.win[t], grid.win[from[t]])) << t << ": " << Str(big.win[t]);
    EXPECT_TRUE(Same(big.full[t], grid.full[from[t]])) << t;
  }
  // Rows 2 and 3, columns 2 and 3.
  const RECT want{grid.win[14].left, grid.win[14].top, grid.win[21].right, grid.win[20].bottom};
  EXPECT_TRUE(Same(big.win[32], want)) << Str(big.win[32]);
  EXPECT_EQ(Str(big.full[32]), "340,256,679,512");
}

TEST(TileLayout, SingleTileFillsOrKeepsItsNativeSize) {
  struct Case {
    int w, h, viewW, viewH;
    bool fit, scaled;
    const char* windowed;
    const char* full;
  };
  // The first four cases fill the view: fitting is on, the frame size is -1, or the frame is
  // 704x480 or 640x480. The others are centred at a share of the view: 352 wide takes half, so 320
  // x 240 at 160,120 in a 640 x 480 view; 176 wide takes a quarter; 480x360 takes three quarters.
  const Case cases[] = {
      {352, 288, 640, 480, true, false, "0,0,640,480", "0,0,1024,768"},
      {-1, -1, 640, 480, false, false, "0,0,640,480", "0,0,1024,768"},
      {704, 480, 640, 480, false, false, "0,0,640,480", "0,0,1024,768"},
      {640, 480, 800, 600, false, true, "0,0,800,600", "0,0,1024,768"},
      {352, 288, 640, 480, false, false, "160,120,480,360", "256,192,768,576"},
      {352, 240, 800, 600, false, true, "200,150,600,450", "256,192,768,576"},
      {176, 144, 640, 480, false, false, "240,180,400,300", "384,288,640,480"},
      {480, 360, 640, 480, false, false, "80,60,560,420", "128,96,896,672"},
  };
  for (const Case& c : cases) {
    TileLayoutInput in;
    in.mode = 0;
    in.frameWidth = c.w;
    in.frameHeight = c.h;
    in.viewWidth = c.viewW;
    in.viewHeight = c.viewH;
    in.fitSingle = c.fit;
    in.scaledTiles = c.scaled;
    const Layout l = Lay(in);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.tiles, 1);
    EXPECT_EQ(Str(l.win[0]), c.windowed);
    EXPECT_EQ(Str(l.full[0]), c.full);
  }
}

TEST(TileLayout, ModeOutsideTheFiveComputesNothing) {
  // Valid modes are 0 to 4, so -1 and 5 are the nearest values outside. The preset rectangle and
  // count show that a refused mode leaves the outputs alone.
  for (int mode : {-1, 5, 9}) {
    Layout l;
    l.win[0] = RECT{1, 2, 3, 4};
    l.tiles = 7;
    EXPECT_FALSE(ComputeTileLayout(TileLayoutInput{mode}, l.win, l.full, &l.tiles));
    EXPECT_EQ(l.tiles, 7);
    EXPECT_EQ(Str(l.win[0]), "1,2,3,4");
  }
}

TEST(TileCameras, PagesSequenceAndStoredMaps) {
  // Tile to camera, with -1 for an empty tile. Just tiles 0 and 2 are given cameras.
  int map[36];
  for (int i = 0; i < 36; ++i) map[i] = -1;
  map[0] = 5;
  map[2] = 7;
  struct Case {
    const char* what;
    CameraAssignInput in;
    std::vector<int> want;
  };
  // Cameras 0 to 31 fill 32 of the 36 tiles, and the last four repeat camera 3, which the case
  // passes as the enlarged tile's camera.
  const std::vector<int> pageOf36 = [] {
    std::vector<int> v;
    for (int i = 0; i < 32; ++i) v.push_back(i);
    for (int i = 0; i < 4; ++i) v.push_back(3);
    return v;
  }();
  // A page starts at the camera rounded down to a multiple of the tile count: camera 12 with 9
  // tiles starts at 9. Tiles past the camera count get the last field of the input, -1 where it is
  // left out. In a sequence, the tiles all show the current camera. With a single tile the stored
  // map is not used: camera 9 is shown, not the map's 5.
  const Case cases[] = {
      {"16 cameras, 9 tiles, camera 12", {12, 16, 9, 2}, {9, 10, 11, 12, 13, 14, 15, -1, -1}},
      {"16 cameras, 9 tiles, camera 3", {3, 16, 9, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"past the count: the enlarged tile's camera", {0, 32, 36, 4, false, false, nullptr, 3}, pageOf36},
      {"4 tiles, 6 cameras, page 2", {5, 6, 4, 1, false, false, nullptr, 2}, {4, 5, 2, 2}},
      {"camera -1", {-1, 16, 4, 1}, {-1, -1, -1, -1}},
      {"camera past the last page", {16, 16, 4, 1}, {-1, -1, -1, -1}},
      {"no cameras", {0, 0, 4, 1}, {-1, -1, -1, -1}},
      {"sequence", {6, 16, 4, 1, true}, {6, 6, 6, 6}},
      {"stored map", {1, 16, 4, 1, false, true, map}, {5, -1, 7, -1}},
      {"stored map, single tile", {9, 16, 1, 0, false, true, map}, {9}},
      {"stored map ignored: 16 cameras in 16 tiles",
       {1, 16, 16, 3, false, true, map},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    int cams[36];
    // 99 is neither a camera of these cases nor the empty mark, so an entry that was not written
    // stands out.
    for (int& v : cams) v = 99;
    AssignTileCameras(c.in, cams);
    EXPECT_EQ(std::vector<int>(cams, cams + c.want.size()), c.want) << c.what;
    // With 36 expected tiles there is no entry after the last one to look at.
    if (c.want.size() < 36) {
      EXPECT_EQ(cams[c.want.size()], 99) << c.what << ": tiles past T untouched";
    }
  }
  // The 33-tile layout ignores a stored map; tile 32 gets the enlarged
  // tile's camera from the page.
  int cams[36];
  AssignTileCameras({0, 32, 33, 4, false, true, map, 8}, cams);
  EXPECT_EQ(cams[0], 0);
  EXPECT_EQ(cams[31], 31);
  EXPECT_EQ(cams[32], 8);
  // The arguments are the camera count and the tile count. A map is refused for the 33-tile layout
  // and for 16 cameras in 16 tiles, but admitted with 32 cameras in those 16 tiles.
  EXPECT_FALSE(TileMapAdmitted(32, 33));
  EXPECT_FALSE(TileMapAdmitted(16, 16));
  EXPECT_TRUE(TileMapAdmitted(32, 16));
  EXPECT_TRUE(TileMapAdmitted(16, 36));
}

TEST(TileMaps, TextsAndTheirEntries) {
  int map[36];
  // Each character stands for one tile and its code minus that of '0' is the camera. '_' gives 47,
  // beyond camera 31, and so reads as empty.
  ParseTileMap("31_0________________________________", map);
  EXPECT_EQ(map[0], 3);
  EXPECT_EQ(map[1], 1);
  EXPECT_EQ(map[2], -1);
  EXPECT_EQ(map[3], 0);
  // 36 characters and the terminator.
  char text[37];
  FormatTileMap(map, text);
  EXPECT_STREQ(text, "31_0________________________________");

  // ':' is camera 10, '<' 12, 'O' 31; characters giving no camera 0..31 and
  // the tiles past a short text are empty.
  ParseTileMap(":</O Pa\x7f", map);
  // '/' lies just below '0' and gives -1, while 'P' lies just above 'O' and gives 32: the two
  // limits of the range.
  const int want[9] = {10, 12, -1, 31, -1, -1, -1, -1, -1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(map[i], want[i]) << i;
  EXPECT_EQ(map[35], -1);
  // A null text is allowed and empties the whole map.
  ParseTileMap(nullptr, map);
  for (int v : map) EXPECT_EQ(v, -1);

  // Cameras run backwards, so tile 0 holds 31 and is written as 'O'. Tile 4 is then overwritten
  // with a negative number to cover the other side of the range.
  for (int i = 0; i < 36; ++i) map[i] = i < 32 ? 31 - i : i;  // 32..35 are no cameras
  map[4] = -7;
  FormatTileMap(map, text);
  EXPECT_EQ(std::string(text), "ONML_JIHGFEDCBA@?>=<;:9876543210____");
  int back[36];
  ParseTileMap(text, back);
  // Writing loses invalid numbers: whatever was no camera comes back as -1, not as its old value.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(back[i], (i == 4 || i >= 32) ? -1 : map[i]) << i;
}

TEST(TileMaps, RegistryRoundTripKeepsTheLastTile) {
  vistrel::test::TempHome home;
  int maps[kTileMapCount][kTileMapChars];
  // 42 is a valid-looking leftover; loading without a key must replace each entry rather than
  // leave the array as it is.
  for (auto& m : maps)
    for (int& v : m) v = 42;
  LoadTileMaps(maps);  // no key yet
  for (auto& m : maps)
    for (int v : m) ASSERT_EQ(v, -1);

  maps[1][0] = 3;
  maps[1][1] = 1;
  maps[1][3] = 0;
  // The last tile of a map, which would be lost if 35 characters were stored or read.
  maps[4][35] = 10;
  maps[9][17] = 31;
  SaveTileMaps(maps);
  {
    // Reads the stored texts directly, so that an error made alike by saving and loading can't
    // cancel out. The value's name is the map's index.
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO\\PEM\\CamView", false));
    char text[64] = {};
    ASSERT_TRUE(reg.Query("1", text, sizeof text));
    EXPECT_STREQ(text, "31_0________________________________");
    ASSERT_TRUE(reg.Query("4", text, sizeof text));
    EXPECT_STREQ(text, "___________________________________:");
    // A map without cameras is stored as well, as 36 underscores.
    ASSERT_TRUE(reg.Query("0", text, sizeof text));
    EXPECT_EQ(std::string(text), std::string(36, '_'));
  }
  int again[kTileMapCount][kTileMapChars];
  LoadTileMaps(again);
  for (int m = 0; m < kTileMapCount; ++m)
    for (int i = 0; i < kTileMapChars; ++i) EXPECT_EQ(again[m][i], maps[m][i]) << m << "/" << i;
}

TEST(TileMaps, BadStoredValuesReadAsEmptyTiles) {
  vistrel::test::TempHome home;
  {
    // The scope ends the registry object before the maps are loaded.
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO\\PEM\\CamView", true));
    ASSERT_TRUE(reg.Set("0", DWORD{5}));  // a number, not a text
    ASSERT_TRUE(reg.Set("1", "12"));       // short
    // 41 characters: the '9' is the 36th and belongs to tile 35; the rest must be ignored and not
    // spill into the next map.
    ASSERT_TRUE(reg.Set("2", (std::string(35, '_') + "9EXTRA").c_str()));  // long
    // '~' gives 78, '!' gives -15 and 'a' gives 49, none of them within 0 to 31.
    ASSERT_TRUE(reg.Set("3", "~!a"));      // no cameras
  }
  int maps[kTileMapCount][kTileMapChars];
  LoadTileMaps(maps);
  for (int v : maps[0]) EXPECT_EQ(v, -1);
  EXPECT_EQ(maps[1][0], 1);
  EXPECT_EQ(maps[1][1], 2);
  // The tiles after a short text are emptied, not left with what the array held.
  for (int i = 2; i < 36; ++i) EXPECT_EQ(maps[1][i], -1);
  EXPECT_EQ(maps[2][35], 9);
  for (int v : maps[3]) EXPECT_EQ(v, -1);
}

TEST(CameraTextColors, FromRecordIniWithWhiteDefaults) {
  vistrel::test::TempHome home;
  COLORREF colors[kMaxCameras];
  LoadCameraTextColors(4, colors);
  // The whole array is set to white, beyond the four cameras asked for.
  for (COLORREF c : colors) EXPECT_EQ(c, RGB(255, 255, 255));

  // Keys count cameras from 1 and the array from 0, so colorR_1 goes to colors[0].
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorR_1", "0", "C:\\record.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorG_1", "128", "C:\\record.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorB_1", "300", "C:\\record.ini"));  // low 8 bits: 44
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorR_3", "-1", "C:\\record.ini"));   // 255
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorG_3", "red", "C:\\record.ini"));  // no number: 0
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorB_5", "0", "C:\\record.ini"));    // past the count
  ASSERT_TRUE(WritePrivateProfileStringA("CamTextColor", "colorR_32", "1", "C:\\record.ini"));
  LoadCameraTextColors(4, colors);
  EXPECT_EQ(colors[0], RGB(0, 128, 44));
  EXPECT_EQ(colors[1], RGB(255, 255, 255));
  // Each channel falls back on its own: the missing blue is 255, while a green that is present but
  // not a number is 0.
  EXPECT_EQ(colors[2], RGB(255, 0, 255));
  // Camera 5 has a stored blue, but a count of 4 stops before it, so it stays white.
  EXPECT_EQ(colors[4], RGB(255, 255, 255));
  // A count above the 32 cameras reads the 32 there are.
  LoadCameraTextColors(40, colors);
  // The same stored blue now counts, since camera 5 is within the 32 read, and takes white to
  // yellow.
  EXPECT_EQ(colors[4], RGB(255, 255, 0));
  EXPECT_EQ(colors[31], RGB(1, 255, 255));
  EXPECT_EQ(ClampCameraCount(40), 32);
  // The lower limit is one camera, so zero and negative counts still give a usable number.
  EXPECT_EQ(ClampCameraCount(0), 1);
  EXPECT_EQ(ClampCameraCount(-3), 1);
}

}  // namespace tile_layout_test
