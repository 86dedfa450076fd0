// Printer DCs through the recording test printer: device capabilities, the
// calls each page receives in device pixels, mapping-mode scaling, fixed
// text metrics, and the document cycle (copies, abort, abort procedures).
#include <cstring>

#include "print_support.h"

namespace print_device_test {

using namespace vistrel::test;
using vistrel::win32::kTestPrinter;
using vistrel::win32::PrintedJob;
using Calls = std::vector<std::string>;

namespace {

class PrintDevice : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    vistrel::win32::installTestPrinter();
  }
  HDC testDC(const DEVMODEA* mode = nullptr) { return CreateDCA("WINSPOOL", kTestPrinter, nullptr, mode); }
  // Runs `draw` on page one of a fresh document; returns the job.
  template <class F>
  PrintedJob printOnePage(F draw, const char* name = "Job") {
    vistrel::win32::clearTestPrinterJobs();
    HDC dc = testDC();
    DOCINFOA di{sizeof(DOCINFOA), name, nullptr, nullptr, 0};
    EXPECT_GT(StartDocA(dc, &di), 0);
    EXPECT_GT(StartPage(dc), 0);
    draw(dc);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto jobs = vistrel::win32::testPrinterJobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? PrintedJob{} : jobs[0];
  }
};

TEST_F(PrintDevice, CapabilitiesOfAnA4PageAt600Dpi) {
  HDC dc = testDC();
  ASSERT_NE(dc, nullptr);
  struct Cap {
    int index, value;
  } caps[] = {
      {TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 600},       {LOGPIXELSY, 600},         {PHYSICALWIDTH, 4961},
      {PHYSICALHEIGHT, 7016},      {PHYSICALOFFSETX, 100},  {PHYSICALOFFSETY, 100},    {HORZRES, 4761},
      {VERTRES, 6816},             {HORZSIZE, 202},         {VERTSIZE, 289},           {BITSPIXEL, 24},
  };
  for (const Cap& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB, 0);
  // The clip box is the printable page; a clip narrows it.
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 4761);
  EXPECT_EQ(box.bottom, 6816);
  IntersectClipRect(dc, 10, 20, 300, 400);
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 400);
  // Landscape Letter from a device mode.
  DEVMODEA mode = modeWith(DMPAPER_LETTER, DMORIENT_LANDSCAPE, 1);
  HDC letter = testDC(&mode);
  EXPECT_EQ(GetDeviceCaps(letter, PHYSICALWIDTH), 6600);
  EXPECT_EQ(GetDeviceCaps(letter, HORZRES), 6400);
  DeleteDC(letter);
  DeleteDC(dc);
}

TEST_F(PrintDevice, EachCallIsRecordedInDevicePixels) {
  PrintedJob job = printOnePage([](HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 10, 20, 110, 70);
    RECT fill{0, 0, 50, 50}, frame{5, 5, 25, 25};
    FillRect(dc, &fill, red);
    FrameRect(dc, &frame, blue);
    SelectObject(dc, red);
    POINT tri[] = {{0, 0}, {10, 0}, {5, 8}};
    Polygon(dc, tri, 3);
    SelectObject(dc, oldBrush);
    HPEN thick = CreatePen(PS_SOLID, 3, RGB(0, 128, 0));
    HGDIOBJ oldPen = SelectObject(dc, thick);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 30, 2);
    SetROP2(dc, R2_NOT);  // needs the paper: not printed
    LineTo(dc, 30, 40);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, oldPen);
    SetPixelV(dc, 7, 8, RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 7, 8), CLR_INVALID);  // paper cannot be read
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE bits[2 * 12] = {};
    StretchDIBits(dc, 100, 200, 200, 150, 0, 0, 4, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(thick);
  });
  ASSERT_EQ(job.pages.size(), 1u);
  EXPECT_EQ(job.pages[0].calls, (Calls{
                                    "Rectangle 10 20 110 70 1 #000000 none",
                                    "Fill 0 0 50 50 #ff0000",
                                    "Frame 5 5 25 25 #0000ff",
                                    "Polygon 3 0 0 10 0 5 8 1 #000000 #ff0000",
                                    "Line 1 2 30 2 3 #008000",
                                    "Pixel 7 8 #00ff00",
                                    "Image 100 200 300 350 4 2",
                                }));
}

TEST_F(PrintDevice, AnisotropicMappingScalesScreenUnitsToPaper) {
  // One logical unit is one 96-dpi screen pixel on the 600-dpi page.
  PrintedJob job = printOnePage([](HDC dc) {
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 96, 96, nullptr);
    SetViewportExtEx(dc, 600, 600, nullptr);
    POINT p[2] = {{600, 1200}, {0, 0}};
    DPtoLP(dc, p, 1);
    EXPECT_EQ(p[0].x, 96);
    EXPECT_EQ(p[0].y, 192);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 16, 16, nullptr);
    LineTo(dc, 160, 16);
    SelectObject(dc, oldPen);
    HFONT font = printerFont("Arial", 40);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TextOutA(dc, 32, 48, "TEST", 4);
    SIZE ext{};
    GetTextExtentPoint32A(dc, "TEST", 4, &ext);
    EXPECT_EQ(ext.cx, 80);  // 4 x 125 device pixels / 6.25
    EXPECT_EQ(ext.cy, 40);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 40);
    EXPECT_EQ(tm.tmAscent, 32);
    EXPECT_EQ(tm.tmAveCharWidth, 20);
    RECT right{0, 0, 160, 40};
    DrawTextA(dc, "AB", -1, &right, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    RECT centre{0, 0, 160, 96};
    DrawTextA(dc, "AB", -1, &centre, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(pen);
    RestoreDC(dc, saved);
    TextOutA(dc, 5, 6, "raw", 3);  // MM_TEXT and opaque cells again
  });
  ASSERT_EQ(job.pages.size(), 1u);
  EXPECT_EQ(job.pages[0].calls, (Calls{
                                    "Line 100 100 1000 100 19 #000000",
                                    "TextOut 200 300 \"TEST\"",
                                    "TextOut 750 0 \"AB\"",
                                    "TextOut 375 175 \"AB\"",
                                    "Fill 5 6 29 22 #ffffff",
                                    "TextOut 5 6 \"raw\"",
                                }));
}

TEST_F(PrintDevice, FixedTextMetricsUnderMmText) {
  HDC dc = testDC();
  struct Case {
    int height;
    LONG cellHeight, ascent, extentOfTest;
  } cases[] = {{-40, 40, 32, 80}, {40, 40, 32, 80}, {0, 16, 12, 32}, {-7, 7, 5, 12}};
  for (const Case& c : cases) {
    HFONT f = printerFont("Courier New", c.height);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    SIZE ext{};
    GetTextExtentPoint32A(dc, "TEST", 4, &ext);
    EXPECT_EQ(tm.tmHeight, c.cellHeight) << c.height;
    EXPECT_EQ(tm.tmAscent, c.ascent) << c.height;
    EXPECT_EQ(ext.cx, c.extentOfTest) << c.height;
    SelectObject(dc, old);
    DeleteObject(f);
  }
  DeleteDC(dc);
}

TEST_F(PrintDevice, DocumentsPagesCopiesAndAborts) {
  DEVMODEA mode = modeWith(DMPAPER_A4, DMORIENT_PORTRAIT, 2);
  HDC dc = testDC(&mode);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 0, 0, "before", 6);  // no document: nowhere
  DOCINFOA di{sizeof(DOCINFOA), "Report", "C:\\report.pdf", nullptr, 0};
  int id = StartDocA(dc, &di);
  ASSERT_GT(id, 0);
  TextOutA(dc, 0, 0, "between", 7);  // no page: nowhere
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);  // already started
    TextOutA(dc, 0, page, "p", 1);
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  StartPage(dc);  // EndDoc finishes an open page
  ASSERT_GT(EndDoc(dc), 0);
  DOCINFOA di2{sizeof(DOCINFOA), nullptr, nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di2), id);
  StartPage(dc);
  EXPECT_GT(AbortDoc(dc), 0);
  DeleteDC(dc);

  auto jobs = vistrel::win32::testPrinterJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].jobId, id);
  EXPECT_EQ(jobs[0].document, "Report");
  EXPECT_EQ(jobs[0].output, "C:\\report.pdf");
  EXPECT_EQ(jobs[0].copies, 2);
  ASSERT_EQ(jobs[0].pages.size(), 3u);
  EXPECT_EQ(jobs[0].pages[1].calls, Calls{"TextOut 0 1 \"p\""});
  EXPECT_TRUE(jobs[0].pages[2].calls.empty());
  EXPECT_TRUE(jobs[0].ended);
  EXPECT_FALSE(jobs[0].aborted);
  EXPECT_EQ(jobs[1].document, "Document");
  EXPECT_TRUE(jobs[1].aborted);
  EXPECT_FALSE(jobs[1].ended);
}

int g_abortCalls = 0;
BOOL abortAtSecondCall(HDC, int) { return ++g_abortCalls < 2; }

TEST_F(PrintDevice, AnAbortProcedureThatSaysStopAbortsTheDocument) {
  g_abortCalls = 0;
  HDC dc = testDC();
  EXPECT_GT(SetAbortProc(dc, abortAtSecondCall), 0);
  DOCINFOA di{sizeof(DOCINFOA), "Stopped", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
  auto jobs = vistrel::win32::testPrinterJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].aborted);
}

}  // namespace

}  // namespace print_device_test
