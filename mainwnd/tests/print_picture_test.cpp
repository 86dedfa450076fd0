// The picture print: the record-mode and tile-camera texts, where the
// picture goes (with pictures too wide or too tall scaled to fit), the page
// the main window draws on the recording test printer and into a PDF read
// back with poppler, the print dialog's check box and how the main window
// remembers it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "desktop/desktop.h"
#include "mainwnd/VistrelDlg.h"
#include "query/PEMPrintDlg.h"
#include "print_fixtures.h"
#include "searchcore/FakeSearchCore.h"
#include "tests/support/resource_home.h"

namespace print_picture_test {

namespace {

using print_test::callsStarting;
using print_test::DialogScript;

TEST(PictureFacts, RecordModeTexts) {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary resources;
  struct Case {
    BYTE status;
    DWORD flags;
    const char* text;
  } cases[] = {{0, 0, "Normal"},
               {0xC0, 0, "Motion/Sensor"},
               {0x10, 1u << 29, "Event/Video loss"},
               {0, (1u << 24) | (1u << 21), "Intelligent video"},
               {0, 1u << 24, "Normal"},
               {0xD0, (1u << 29) | (1u << 24) | (1u << 21), "Motion/Sensor/Event/Video loss/Intelligent video"}};
  for (const Case& c : cases) {
    searchcore::OSDData record;
    record.status = c.status;
    record.flags = c.flags;
    EXPECT_EQ(PrintRecordModeText(record), c.text) << int(c.status) << " " << c.flags;
  }
}

TEST(PictureFacts, TileCameraTexts) {
  struct Case {
    int mode;
    std::vector<int> tiles;
    bool custom;
    const char* text;
  } cases[] = {
      {1, {0, 1, 2, 3}, false, "1 ~ 4"},
      {1, {2, 0, -1, -1}, true, "3, 1"},
      {1, {4, 4, 4, 4}, false, "5"},
      {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 31}, false, "1 ~ 17"},
      {4, {0, 5, 9, -1, 31}, true, "1, 6, 10"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrintTileCamerasText(c.mode, c.tiles.data(), static_cast<int>(c.tiles.size()), c.custom), c.text)
        << c.text;
}

TEST(PictureFacts, PicturePlacement) {
  const double W = 761.76, H = 1090.56;  // A4 at 600 dpi less margins, seen from a 96 dpi screen
  struct Case {
    bool alone, portrait;
    double w, h;
    int pw, ph;
    CRect expected;
  } cases[] = {
      // Up to 704 wide the fixed sizes stand: 0.9 W' x pw / 640, at 0.37 H'.
      {false, true, W, H, 352, 240, CRect(192, 403, 192 + 377, 403 + 257)},
      {false, true, W, H, 704, 480, CRect(3, 403, 3 + 754, 403 + 514)},
      // A 1920 x 1200 tile is as wide as a 704 one, its aspect kept.
      {false, true, W, H, 1920, 1200, CRect(3, 403, 3 + 754, 403 + 471)},
      // Alone: full width on portrait, full height on landscape.
      {true, true, W, H, 704, 480, CRect(0, 285, 761, 285 + 519)},
      {true, false, H, W, 640, 480, CRect(37, 0, 37 + 1015, 761)},
      // Alone and wider than a landscape page: full width instead.
      {true, false, H, W, 704, 480, CRect(0, 9, 1090, 9 + 743)},
      // Alone and taller than the page: full height instead.
      {true, true, W, H, 480, 1000, CRect(119, 0, 119 + 523, 1090)},
  };
  for (const Case& c : cases) {
    const CRect r = PrintPictureRect(c.alone, c.portrait, c.w, c.h, c.pw, c.ph);
    EXPECT_EQ(r, c.expected) << c.pw << "x" << c.ph << (c.alone ? " alone" : "");
    EXPECT_LE(r.right, static_cast<int>(c.w));
    EXPECT_LE(r.bottom, static_cast<int>(c.h));
  }
}

// A main window from the resource library over the scriptable core, with
// a captured picture of two colour halves.
class PicturePrint : public print_test::PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    resources_ = std::make_unique<vistrel::test::ResourceLibrary>();
    ASSERT_TRUE(dlg.Create(CVistrelDlg::IDD, nullptr));
    core = std::make_unique<searchcore::FakeSearchCore>(dlg.m_hWnd);
    g_pSearchCore = core.get();
    dlg.OpenPlaybackSession();
    core->SetSiteTitle("Head Office");
    core->SetCamTitle(0, kLocation);
    core->m_nCurrentCamera = 0;
    searchcore::OSDData r;
    r.time = 1700000000;
    r.status = 0xC0;
    core->SetOSD(0, r);
  }
  void TearDown() override {
    g_pSearchCore = nullptr;
    if (dlg.m_hWnd) dlg.DestroyWindow();
    core.reset();
    resources_.reset();
    PrintFixture::TearDown();
  }
  // The picture: left half red, right half blue.
  void capture(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = x < w / 2 ? 0xFF0000 : 0x0000FF;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    std::memcpy(bits, px.data(), px.size() * 4);
    dlg.m_captureBitmap.DeleteObject();
    dlg.m_captureBitmap.Attach(bmp);
  }
  // The main window, made without its host, has asked the thread to quit;
  // a modal run would end at once on that.
  static void dropQuit() {
    MSG m;
    while (::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  // One page drawn by the main window on `printer`, output to `output`.
  void printPage(const char* printer, const char* output) {
    HDC hdc = ::CreateDCA(nullptr, printer, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    CDC dc;
    dc.Attach(hdc);
    DOCINFO info{20, "Picture", output, nullptr, 0};
    ASSERT_GT(dc.StartDoc(&info), 0);
    CPrintInfo print;
    print.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    dlg.OnPrepareDC(&dc, &print);
    EXPECT_EQ(print.GetMaxPage(), 1u);
    dc.StartPage();
    dlg.PrintPage(&dc, &print);
    dc.EndPage();
    dc.EndDoc();
  }

  static constexpr const char* kLocation = "\xEC\xA0\x95\xEB\xAC\xB8 \xEC\x95\x9E";  // "front gate" in Korean
  CVistrelDlg dlg;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  std::unique_ptr<vistrel::test::ResourceLibrary> resources_;
};

TEST_F(PicturePrint, FactsIconsRulesAndPictureOnTheTestPrinter) {
  capture(352, 240);
  printPage(vistrel::win32::kTestPrinter, nullptr);
  const auto printed = jobs();
  ASSERT_EQ(printed.size(), 1u);
  ASSERT_EQ(printed[0].pages.size(), 1u);
  const auto& page = printed[0].pages[0];
  EXPECT_FLOAT_EQ(dlg.m_printScale, 6.25f);
  std::string all;
  for (const auto& c : page.calls) all += c + "\n";
  for (const std::string& s : std::vector<std::string>{"\"Digital Image  \"", "\"Site\"", "\":  Head Office\"", "\"Camera\"", "\":  1\"",
                        "\"Location\"", std::string("\":  ") + kLocation + "\"", "\"Time\"", "\"Record mode\"",
                        std::string("\":  Motion/Sensor\"")})
    EXPECT_NE(all.find(s), std::string::npos) << s << "\n" << all;
  EXPECT_NE(all.find("\"Printed on "), std::string::npos);
  // W = 4761, H = 6816 device pixels; W' = 761, H' = 1090 logical units.
  auto device = [](double logical, int dev, int log) { return static_cast<int>(std::lround(logical * dev / log)); };
  const auto images = callsStarting(page, "Image");
  // Camera icon, logo, five fact icons, the picture.
  ASSERT_EQ(images.size(), 8u) << all;
  int l, t, r, b, sw, sh;
  ASSERT_EQ(std::sscanf(images.back().c_str(), "Image %d %d %d %d %d %d", &l, &t, &r, &b, &sw, &sh), 6);
  EXPECT_NEAR(l, device(192, 4761, 761), 2);
  EXPECT_NEAR(t, device(403, 6816, 1090), 2);
  EXPECT_NEAR(r - l, device(377, 4761, 761), 2);
  EXPECT_NEAR(b - t, device(257, 6816, 1090), 2);
  EXPECT_EQ(sw, 352);
  EXPECT_EQ(sh, 240);
  // The camera icon: 32 x 32 bitmap at a third, at (0.095 W', 0.076 H').
  ASSERT_EQ(std::sscanf(images[0].c_str(), "Image %d %d %d %d", &l, &t, &r, &b), 4);
  EXPECT_NEAR(l, device(72, 4761, 761), 2);
  EXPECT_NEAR(t, device(82, 6816, 1090), 2);
  EXPECT_NEAR(r - l, device(10, 4761, 761), 2);
  // The rules: under the header from W/10 (+ icon) and above the logo.
  const auto lines = callsStarting(page, "Line");
  ASSERT_EQ(lines.size(), 2u) << all;
  int x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "Line %d %d %d %d", &x0, &y0, &x1, &y1), 4);
  EXPECT_NEAR(y0, 2 * (6816 / 20), 8);
  EXPECT_NEAR(x0, 476 + device(10, 4761, 761), 8);
  EXPECT_NEAR(x1, 4761 - 476, 8);
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "Line %d %d %d %d", &x0, &y0, &x1, &y1), 4);
  EXPECT_NEAR(y0, 6816 - 6816 / 20, 8);
  EXPECT_NEAR(x0, 476, 8);
}

TEST_F(PicturePrint, WithoutARecordOnlyTheHeaderPrints) {
  core->ClearOSD(0);
  capture(352, 240);
  printPage(vistrel::win32::kTestPrinter, nullptr);
  const auto printed = jobs();
  ASSERT_EQ(printed.size(), 1u);
  const auto& page = printed[0].pages.at(0);
  EXPECT_EQ(callsStarting(page, "Image").size(), 2u);  // camera icon and logo
  EXPECT_EQ(callsStarting(page, "TextOut").size(), 2u);  // title and print time
}

TEST_F(PicturePrint, SplitScreenAndTimeLapseLines) {
  g_appVersion.m_bOem1002 = true;
  std::memcpy(core->m_timeLapseText, "LAPSE-01", 8);
  dlg.m_timeTable.m_nTimeLapsePos = 42;
  capture(352, 240);
  printPage(vistrel::win32::kTestPrinter, nullptr);
  std::string all;
  const auto printed = jobs();
  for (const auto& c : printed.at(0).pages.at(0).calls) all += c + "\n";
  EXPECT_NE(all.find("\"\xEA\xB3\xB5\xEC\xA0\x95 - \xED\x94\x84\xEB\xA0\x88\xEC\x9E\x84\""), std::string::npos) << all;
  EXPECT_NE(all.find("\":  LAPSE-01 - 42\""), std::string::npos) << all;
  EXPECT_EQ(all.find("\"Record mode\""), std::string::npos);  // four lines in one-tile mode
}

TEST_F(PicturePrint, PdfPageHoldsTheFactsAndThePicture) {
  PRINT_NEED_TOOL("pdftoppm");
  capture(352, 240);
  printPage(vistrel::win32::kPrintToFilePrinter, "C:\\picture.pdf");
  const std::string pdf = host("C:\\picture.pdf");
  ASSERT_TRUE(print_test::fileExists(pdf));
  EXPECT_EQ(print_test::pdfInfo(pdf, "Pages"), "1");
  EXPECT_EQ(print_test::pdfInfo(pdf, "Page size").rfind("595", 0), 0u);  // A4
  const std::string text = print_test::pdfText(pdf);
  for (const char* s : {"Digital Image", "Site", "Head Office", "Camera", "Location", kLocation, "Time",
                        "Record mode", "Motion/Sensor", "Printed on"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  // At 96 dpi one logical unit is one pixel: W' = 793, H' = 1122.
  const std::string ppm = print_test::run("/usr/bin/pdftoppm -r 96 '" + pdf + "'");
  std::istringstream in(ppm);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  ASSERT_EQ(magic, "P6");
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    return (px[i] << 16) | (px[i + 1] << 8) | px[i + 2];
  };
  const int pw = static_cast<int>(0.9 * 793.76 * 352 / 640);
  const int x = static_cast<int>((793.76 - 0.9 * 793.76 * 352 / 640) / 2), y = static_cast<int>(0.37 * 1122.5);
  EXPECT_EQ(at(x + 10, y + 10), 0xFF0000);
  EXPECT_EQ(at(x + pw - 10, y + 10), 0x0000FF);
  EXPECT_EQ(at(x - 10, y + 10), 0xFFFFFF);
  EXPECT_EQ(at(x + pw + 10, y + 10), 0xFFFFFF);
  EXPECT_EQ(at(10, h / 2), 0xFFFFFF);
}

TEST_F(PicturePrint, TitlesFillingTheirFieldsPrintWhole) {
  // 39 bytes, the most a title holds: ASCII, and 13 Korean characters.
  const std::string site(39, 'S');
  std::string location;
  for (int i = 0; i < 13; ++i) location += "\xEC\xA0\x95";
  core->SetSiteTitle(site);
  core->SetCamTitle(0, location);
  capture(352, 240);
  printPage(vistrel::win32::kTestPrinter, nullptr);
  std::string all;
  const auto printed = jobs();
  for (const auto& c : printed.at(0).pages.at(0).calls) all += c + "\n";
  EXPECT_NE(all.find("\":  " + site + "\""), std::string::npos) << all;
  EXPECT_NE(all.find("\":  " + location + "\""), std::string::npos) << all;
}

// "Print to File" asks where the document goes (the save dialog opens in the
// machine's documents folder with the program's name proposed), writes it
// there and says where it wrote; nothing lands on a drive unasked.
TEST_F(PicturePrint, PrintToFileAsksWhereWritesThereAndSaysSo) {
  vistrel::win32::clearMessageBoxes();
  vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
  std::string proposed, folder;
  DialogScript::instance().start({[](HWND d) {
                                    print_test::choosePrinter(d, vistrel::win32::kPrintToFilePrinter);
                                    print_test::press(d, IDOK);
                                  },
                                  [&](HWND d) {
                                    char text[MAX_PATH] = {};
                                    ::GetDlgItemTextA(d, cmb13, text, MAX_PATH);
                                    proposed = text;
                                    ::SendMessageA(d, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
                                    folder = text;
                                    print_test::saveAs(d, "C:\\picture.pdf");
                                  }});
  capture(352, 240);
  dropQuit();
  dlg.PrintCapturedPicture();
  vistrel::win32::setMessageBoxScript(nullptr);
  EXPECT_EQ(proposed, "Vistrel.pdf");
  std::string documents;
  ASSERT_TRUE(vistrel::win32::toWindowsPath(home_.path() + "/Documents", documents));
  EXPECT_EQ(folder, documents);
  EXPECT_TRUE(std::filesystem::is_regular_file(host("C:\\picture.pdf")));
  EXPECT_FALSE(std::filesystem::exists(host("C:\\Printed")));
  const auto boxes = vistrel::win32::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Print to File");
  EXPECT_NE(boxes[0].text.find("C:\\picture.pdf"), std::string::npos) << boxes[0].text;
}

TEST_F(PicturePrint, CancellingThePrintToFileQuestionShowsTheMessageAndLeavesNoFile) {
  vistrel::win32::clearMessageBoxes();
  vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
  DialogScript::instance().start({[](HWND d) {
                                    print_test::choosePrinter(d, vistrel::win32::kPrintToFilePrinter);
                                    print_test::press(d, IDOK);
                                  },
                                  [](HWND d) { print_test::press(d, IDCANCEL); }});
  capture(352, 240);
  dropQuit();
  dlg.PrintCapturedPicture();
  vistrel::win32::setMessageBoxScript(nullptr);
  CString expected;
  expected.LoadString(0x7E7);
  const auto boxes = vistrel::win32::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string(expected.GetString()));
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_TRUE(jobs().empty());
  EXPECT_TRUE(std::filesystem::is_empty(home_.path() + "/Documents"));
  EXPECT_FALSE(std::filesystem::exists(host("C:\\Printed")));
}

TEST_F(PicturePrint, CheckBoxSitsLeftOfOkAndIsRememberedOnlyAfterOk) {
  struct Seen {
    CRect box, ok;
    bool checked = false;
  } seen;
  auto look = [&seen](HWND d) {
    HWND box = ::GetDlgItem(d, CPEMPrintDlg::kIdPictureOnly), ok = ::GetDlgItem(d, IDOK);
    ::GetWindowRect(box, &seen.box);
    ::GetWindowRect(ok, &seen.ok);
    ::MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&seen.box), 2);
    ::MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&seen.ok), 2);
    seen.checked = ::IsDlgButtonChecked(d, CPEMPrintDlg::kIdPictureOnly) == BST_CHECKED;
    const std::string shot = vistrel::test::shotPath("picture_print_dialog");
    if (!shot.empty()) vistrel::desktop::desktop().saveScreenPng(shot);
  };
  // Ticked and cancelled: the remembered state stays.
  dlg.m_bPrintPictureOnly = false;
  DialogScript::instance().start({[&](HWND d) {
    look(d);
    ::SendDlgItemMessageA(d, CPEMPrintDlg::kIdPictureOnly, BM_CLICK, 0, 0);
    print_test::press(d, IDCANCEL);
  }});
  capture(352, 240);
  dropQuit();
  dlg.PrintCapturedPicture();
  ASSERT_EQ(DialogScript::instance().seen(), 1);
  EXPECT_FALSE(dlg.m_bPrintPictureOnly);
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(seen.box.left, 15);
  EXPECT_EQ(seen.box.right, seen.ok.left - 20);
  EXPECT_EQ(seen.box.top, seen.ok.top);
  EXPECT_EQ(seen.box.Height(), seen.ok.Height());
  EXPECT_FALSE(seen.checked);

  // Ticked and OK: remembered, and the page holds the picture alone.
  DialogScript::instance().start({[&](HWND d) {
    ::SendDlgItemMessageA(d, CPEMPrintDlg::kIdPictureOnly, BM_CLICK, 0, 0);
    print_test::press(d, IDOK);
  }});
  dropQuit();
  dlg.PrintCapturedPicture();
  EXPECT_TRUE(dlg.m_bPrintPictureOnly);
  const auto printed = jobs();
  ASSERT_EQ(printed.size(), 1u);
  const auto& page = printed[0].pages.at(0);
  EXPECT_EQ(callsStarting(page, "Image").size(), 1u);
  EXPECT_TRUE(callsStarting(page, "TextOut").empty());

  // The next print starts with the box ticked.
  DialogScript::instance().start({[&](HWND d) {
    look(d);
    print_test::press(d, IDCANCEL);
  }});
  dropQuit();
  dlg.PrintCapturedPicture();
  EXPECT_TRUE(seen.checked);
}

}  // namespace

}  // namespace print_picture_test
