// Every id and name that the program loads from the resource library and the
// branding library resolves there, and a missing one fails the way the
// program's callers expect.
#include <cstring>
#include <set>

#include "res_support.h"
#include "win32/dialog.h"
#include "win32/gdi.h"

namespace res_ids_test {

namespace {

using vistrel::res::test::ResLibraries;

// String ids, by the area of the program that loads them.
const UINT kStrings[] = {
    // app/
    0x468, 0x7D8, 0x7D9, 0x834, 0x9F6, 0x9F7, 0x9F8, 0x9F9, 0x9FA, 0x9FB, 0x9FC, 0x9FD, 0x9FE, 0x9FF, 0xA00,
    0xA01, 0xA02, 0xA03, 0xA04, 0xA05, 0xA06, 0xA07, 0xA08, 0xA09, 0xE42, 0xE43, 0xE44, 0xE45, 0xE46, 0xE47,
    0xE48, 0xEA6, 0x11CA, 0x1356, 0x135E, 0x1361, 0x17D7, 0x17D9, 0x17DA, 0x2328, 0x2329, 0x232B, 0x232C,
    0x238C, 0x238D, 0x273F,
    // mainwnd/
    0x7D0, 0x7D1, 0x7D2, 0x7D3, 0x7D5, 0x7DB, 0x7E6, 0x7E8, 0x802, 0x803, 0x804, 0x805, 0x835, 0x836, 0x837,
    0x838, 0x839, 0x83A, 0x83B, 0x83C, 0x83D, 0x83E, 0x83F, 0x840, 0x841, 0x842, 0x843, 0x844, 0x845, 0x846,
    0x847, 0x848, 0x849, 0x84A, 0x84B, 0x898, 0x899, 0x89A, 0x89B, 0x89D, 0x89E, 0x89F, 0x8A0, 0x1037, 0x10FE,
    0x11C8, 0x12A6, 0x12A7, 0x1774, 0x1775, 0x1776, 0x1777, 0x1778, 0x177A, 0x177B, 0x177C, 0x177D, 0x177E,
    0x1788, 0x178A, 0x178F, 0x1790, 0x1792, 0x1793, 0x1794, 0x1795, 0x1796, 0x1797, 0x1798, 0x1799, 0x179A,
    0x179B, 0x179C, 0x179D, 0x179E, 0x179F, 0x17A0, 0x17A1, 0x17A2, 0x17C0, 0x17C1, 0x17C2, 0x17DB, 0x232D,
    0x232E, 0x2722, 0x2723,
    // controls/
    0x7DF, 0xF6E, 0xF6F, 0x1130, 0x1131, 0x1132, 0x1770, 0x1771, 0x177F, 0x1780, 0x1781, 0x1782, 0x1783,
    0x1784, 0x1785, 0x1786, 0x1787, 0x1789, 0x17A3, 0x17A4, 0x17AC, 0x17AD, 0x17AE, 0x17AF, 0x17B0, 0x17B1,
    0x17B2, 0x17B3,
    // query/
    0x7D7, 0x7DE, 0x7E7, 0x8A1, 0x8B9, 0x8BA, 0x8BB, 0x8BE, 0x8BF, 0x8C0, 0x8CF, 0x8D0, 0x8D1, 0x8D2, 0x8D3,
    0x8D5, 0x8D8, 0x8D9, 0x8DB, 0x960, 0x961, 0x962, 0x963, 0x964, 0x965, 0x966, 0x967, 0x968, 0x96A, 0x96B,
    0x96C, 0x1036, 0x1038, 0x1039, 0x103B, 0x103D, 0x103E, 0x103F, 0x1040, 0x1041, 0x1042, 0x1043, 0x1044,
    0x1068, 0x1069, 0x106A, 0x106B, 0x106C, 0x106D, 0x10FF, 0x1100, 0x1101, 0x1102, 0x1103, 0x1231, 0x1357,
    0x1358, 0x1359, 0x135A, 0x135B, 0x1366, 0x1367, 0x1368, 0x1B59, 0x1B63, 0x1B67, 0x1B69, 0x1B6B, 0x1B6D,
    0x1B6E, 0x1B6F, 0x1B70, 0x1B94, 0x1B95, 0x1B96, 0x1B98, 0x1F41, 0x1F43, 0x1F44, 0x1FAC, 0x1FAF, 0x1FB1,
    0x1FB3, 0x1FB6, 0x1FBA, 0x1FBC, 0x232A, 0xF044, 0xF045, 0xF046, 0xF047, 0xF048,
    // export/
    0x7D6, 0x7DD, 0x7E0, 0x7E1, 0x7E2, 0x7E3, 0x7E4, 0x7E5, 0x92E, 0x92F, 0x930, 0x931, 0x932, 0xA34, 0x11C6,
    0x11C7, 0x122A, 0x122C, 0x122D, 0x1230, 0x1232, 0x1233, 0x1234, 0x1235, 0x128E, 0x128F, 0x1290, 0x1295,
    0x1296, 0x1299, 0x129B, 0x129C, 0x129D, 0x129E, 0x129F, 0x12A0, 0x12A1, 0x12A2, 0x12A3, 0x12A4, 0x12A5,
    0x12A8, 0x1365, 0x1455, 0x1456, 0x1459, 0x145C, 0x1779, 0x2711, 0x2712, 0x2713, 0x2714, 0x2715, 0x2716,
    0x2719, 0x271B, 0x271D, 0x271E, 0x2724, 0x2727, 0x272C, 0x272D, 0x272E, 0x272F, 0x2730, 0x2731, 0x2732,
    0x2733, 0x2734, 0x2735, 0x2736, 0x2737, 0x2738, 0x2739, 0x273A, 0x2761,
    // sites/
    0x12F2, 0x12F3, 0x12F4, 0x12F5, 0x12F6, 0x12F7, 0x12F8, 0x200D, 0x200E, 0x200F,
};

// Dialog template ids, grouped like the strings. They are looked up by number under RT_DIALOG, so
// the order in the list has no meaning and an id needs to stand here just once.
const UINT kDialogs[] = {
    1127, 1104, 1105, 6100,                                  // app/
    1109,                                                    // display/
    1100, 1102,                                              // mainwnd/
    1107, 1108, 1121, 1122, 1101, 1106,                      // controls/
    1110, 1111, 1118, 1123, 1124, 1125, 7000, 7050, 8000, 8002, 8004,  // query/
    1112, 1120, 5207, 1129, 1113, 1126, 1130, 1103, 1114, 1115, 1116, 1119,  // export/
    1117, 8200,                                              // sites/
};

// Skin button bases: every one has its up look; the others fall back to it.
const char* const kButtons[] = {
    "POWER", "LOCAL", "REMOTE", "BACKUP", "REFRESH", "SETUP", "GOTO", "SELECTOR", "SCREENMODE", "SCREENMODE1x1",
    "SCREENMODE2x2", "SCREENMODE3x3", "SCREENMODE4x4", "SCREENMODE6x6", "PANORAMIC", "FULLSCR", "TEXT", "ZOOMIN",
    "ZOOMOUT", "BRIGHT", "DARK", "DEFBRIGHT", "EQUALIZE", "STRETCH", "INTERPOLATE", "BLUR", "SHARP", "UNDO",
    "REVERT", "SAVE", "PRINT", "POS", "PLAYMODE", "TOOLMODE", "PANORAMICMODE", "EVENT", "OSD",
    "UP", "DOWN", "LEFT", "RIGHT", "GOTOCAM01", "GOTOCAM05", "GOTOCAM09", "GOTOCAM13", "GOTOCAM17", "GOTOCAM21",
    "GOTOCAM25", "GOTOCAM29", "PREVMONTH", "NEXTMONTH", "ADD", "DEL", "BOOKMARK_UP", "BOOKMARK_DOWN", "RW",
    "BACK", "STOP", "PLAY", "FF", "FIRST", "PREV", "NEXT", "LAST", "QUERY", "OPEN", "CLOSE",
};

// Whole bitmaps by name.
const char* const kBitmaps[] = {
    "Background", "TimeTableBG", "TIMEMARKER", "CamItem_U", "CamItem_D", "Bookmark", "BookmarkListbox",
    "PlayPanel", "PanoramicPanel", "ToolPanel", "COVER", "PROGRESS_BACK", "PROGRESS_BAR",
    "TIME_SLIDER_U", "DELAY_SLIDER_U", "SKIP_SLIDER_U",
    "PRINT_LOGO", "PRINT_TIME", "PRINT_CAM", "PRINT_SITE", "PRINT_CAMNUM", "PRINT_LOCATION", "PRINT_RECMODE",
};

// Only checks that each id and name can be found. The checks are EXPECTs, so one run lists all the
// missing resources instead of stopping at the first.
TEST_F(ResLibraries, EveryIdAndNameOfTheProgramResolves) {
  for (UINT id : kStrings) {
    char buf[512];
    // LoadStringA returns the number of characters copied, so an empty string fails here just like
    // a missing one. A text longer than the buffer is cut to 511 characters and still passes.
    EXPECT_GT(LoadStringA(res, id, buf, sizeof buf), 0) << "string 0x" << std::hex << id;
  }
  // FindResourceA finds the entry without reading the template, so a dialog with broken contents
  // would still pass this line.
  for (UINT id : kDialogs) EXPECT_NE(FindResourceA(res, MAKEINTRESOURCEA(id), RT_DIALOG), nullptr) << "dialog " << id;
  // Appends the look to the base, so "POWER" is looked up as "POWER_U". The temporary string lives
  // until the call returns, which keeps its c_str() valid.
  for (const char* base : kButtons)
    EXPECT_NE(FindResourceA(res, (std::string(base) + "_U").c_str(), RT_BITMAP), nullptr) << base << "_U";
  for (const char* name : kBitmaps) EXPECT_NE(FindResourceA(res, name, RT_BITMAP), nullptr) << name;
  // This bitmap goes by a number, not a name, so it cannot stand in kBitmaps.
  EXPECT_NE(FindResourceA(res, MAKEINTRESOURCEA(1002), RT_BITMAP), nullptr) << "tool bar bitmap 1002";
  // Icons and cursors also go by number, and each is asked for under its own type: an id stored
  // under the other type would not count.
  for (UINT id : {1000u, 1003u, 1008u}) EXPECT_NE(FindResourceA(res, MAKEINTRESOURCEA(id), RT_ICON), nullptr) << id;
  for (UINT id : {1004u, 1005u, 1006u, 1007u, 1011u})
    EXPECT_NE(FindResourceA(res, MAKEINTRESOURCEA(id), RT_CURSOR), nullptr) << id;
}

// The program's own loaders (by name through the resource module) take every
// picture, icon and cursor.
TEST_F(ResLibraries, TheImageLoadersTakeEveryPicture) {
  // Goes further than the lookup above: each picture must also turn into a bitmap handle.
  for (const char* base : kButtons) {
    HBITMAP b = LoadBitmapA(res, (std::string(base) + "_U").c_str());
    EXPECT_NE(b, nullptr) << base;
    // LoadBitmapA hands the caller a new GDI object, so each one is deleted here. The null check
    // is needed because a failed EXPECT does not leave the loop.
    if (b) DeleteObject(b);
  }
  HBITMAP back = LoadBitmapA(res, "Background");
  // An ASSERT, because the size checks below need a real handle.
  ASSERT_NE(back, nullptr);
  BITMAP info{};
  // GetObjectA returns the number of bytes it wrote, or 0 on failure. Stopping on 0 keeps the next
  // lines from comparing the zeros that info starts with.
  ASSERT_NE(GetObjectA(back, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 1024);
  EXPECT_EQ(info.bmHeight, 768);
  DeleteObject(back);
  // The splash is loaded from the branding library; the resource library must not have it, as the
  // missing resource test checks.
  HBITMAP splash = LoadBitmapA(brand, "SPLASH");
  EXPECT_NE(splash, nullptr);
  if (splash) DeleteObject(splash);
  // The sizes asked for are the ones the icons are stored in (35 x 20 and 16 x 16, checked in the
  // skin test), so no scaling is called for.
  EXPECT_NE(LoadImageA(res, MAKEINTRESOURCEA(1003), IMAGE_ICON, 35, 20, 0), nullptr);
  EXPECT_NE(LoadImageA(res, MAKEINTRESOURCEA(1008), IMAGE_ICON, 16, 16, 0), nullptr);
  EXPECT_NE(LoadIconA(res, MAKEINTRESOURCEA(1000)), nullptr);
  for (UINT id : {1004u, 1005u, 1006u, 1007u, 1011u}) EXPECT_NE(LoadCursorA(res, MAKEINTRESOURCEA(id)), nullptr) << id;
  // An unknown name or number must give null and not some default picture. Cursor 1009 lies
  // between the ids in use, 1007 and 1011.
  EXPECT_EQ(LoadBitmapA(res, "NOSUCHBUTTON_U"), nullptr);
  EXPECT_EQ(LoadCursorA(res, MAKEINTRESOURCEA(1009)), nullptr);
}

// Tells two kinds of failure apart: the module has entries of the type but not this name, or it
// has none of that type at all. The branding library holds a single bitmap, so asking it for
// "Background" is a name error, while asking it for a dialog is a type error.
TEST_F(ResLibraries, MissingResourcesFailWithTheResourceError) {
  // One failing lookup with the error it must leave. The module is a pointer to a fixture member,
  // so a row says which library it means. Messages print what, since name may be a number packed
  // into a pointer that must not be read as text.
  struct Case {
    const char* what;
    HMODULE ResLibraries::*module;
    LPCSTR name;
    LPCSTR type;
    DWORD error;
  } cases[] = {
      {"unknown dialog", &ResLibraries::res, MAKEINTRESOURCEA(4242), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"unknown skin look", &ResLibraries::res, "NOSUCHBUTTON_U", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"splash is branding only", &ResLibraries::res, "SPLASH", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"bitmap by a number it lacks", &ResLibraries::res, MAKEINTRESOURCEA(1003), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"branding has no skin", &ResLibraries::brand, "Background", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"branding has no dialogs", &ResLibraries::brand, MAKEINTRESOURCEA(1100), RT_DIALOG, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Clears the code left by the case before. Without this, a lookup that failed but set no error
    // could pass on the old value.
    SetLastError(0);
    EXPECT_EQ(FindResourceA(this->*c.module, c.name, c.type), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Starts with text in the buffer, so that the empty string below proves that the failed call
  // wrote a terminator.
  char buf[16] = "x";
  EXPECT_EQ(LoadStringA(res, 4242, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // The last case of the table ends with the type error, so the name error seen here was set by
  // the failed string load.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The edition string 9101 belongs to the resource library (the edition test reads it there), so
  // the branding library must not answer for it.
  EXPECT_EQ(LoadStringA(brand, 9101, buf, sizeof buf), 0);
}

// Walks the whole pack instead of asking for known names, so an extra entry of whatever type or
// name is noticed.
TEST_F(ResLibraries, BranduxHoldsTheSplashAndNothingElse) {
  auto all = entries(brand);
  // entries() returns an empty list when the pack has no entry function or cannot be read, so this
  // stops on those failures too, before all[0] is used.
  ASSERT_EQ(all.size(), 1u);
  // 2 is the numeric value of RT_BITMAP; packs store types as numbers.
  EXPECT_EQ(all[0].type, 2u);
  EXPECT_EQ(all[0].name, "SPLASH");
  vistrel::res::test::Bmp bmp;
  // readBmp takes only uncompressed BMPs of 24 or 32 bits whose pixel rows fit in the entry, so
  // this also catches a cut-off picture.
  EXPECT_TRUE(vistrel::res::test::readBmp(all[0].data, all[0].size, bmp));
}

// String 9101 names the edition and 9003 the language. The match is exact, including case. text()
// gives an empty string for a missing id, and since neither set holds one, a missing string fails
// as well.
TEST_F(ResLibraries, EditionAndLanguageAreOnesTheProgramKnows) {
  const std::set<std::string> editions = {"ORNO", "ORNO32CH", "VENTRA32CH", "Q7", "Q7_LT",
                                          "PELLU", "PELLU32CH", "KDR", "CORRAT", "Q7_ID"};
  const std::set<std::string> languages = {"Kor", "Enu", "Chs", "Jpn", "Esp", "Frn", "Ger", "Dutch"};
  EXPECT_TRUE(editions.count(text(9101))) << text(9101);
  EXPECT_TRUE(languages.count(text(9003))) << text(9003);
}

// The pack is reached through a single exported function, the way entries() does it. The two
// symbols that mark the pack's ends must stay internal; one is tried in each library.
TEST_F(ResLibraries, OnlyThePackEntryIsExported) {
  EXPECT_NE(GetProcAddress(res, "VistrelResourcePack"), nullptr);
  EXPECT_EQ(GetProcAddress(res, "vistrel_pack_begin"), nullptr);
  EXPECT_EQ(GetProcAddress(brand, "vistrel_pack_end"), nullptr);
}

// A plain TEST with its own TempHome, so the fixture does not load the libraries from build/bin
// first.
TEST(ResLibraryFolder, AnotherFolderHasNoResourceLibrary) {
  vistrel::test::TempHome home;
  // The file name is right but the folder is not. A loader that went by the name alone would find
  // the library and fail this check.
  EXPECT_EQ(LoadLibraryA("C:\\VistrelRes.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace

}  // namespace res_ids_test
