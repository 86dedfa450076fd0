// Printing to PDF: what a page of text, lines and a bitmap becomes, page
// sizes, pages and copies, where the file goes, and documents that fail or
// are aborted.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kill_runs.h"
#include "print_device.h"
#include "print_support.h"
#include "win32/machine.h"

namespace vistrel::win32::ctl {
void installPrintToFilePort();  // the dialogs' port, put back
}

using namespace vistrel::test;
using vistrel::win32::kPrintToFilePrinter;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

HDC fileDC(const DEVMODEA* mode = nullptr) { return CreateDCA("WINSPOOL", kPrintToFilePrinter, nullptr, mode); }

int startDoc(HDC dc, const char* name, const char* output) {
  DOCINFOA di{};
  di.cbSize = sizeof di;
  di.lpszDocName = name;
  di.lpszOutput = output;
  return StartDocA(dc, &di);
}

// A 24-bit bottom-up DIB: left half red, right half blue.
struct TwoColourDib {
  BITMAPINFO info{};
  std::vector<BYTE> bits;
  TwoColourDib(int w, int h) {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    int stride = (w * 3 + 3) & ~3;
    bits.assign(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* p = &bits[static_cast<size_t>(y) * stride + x * 3];
        if (x < w / 2) p[2] = 255;  // red (B, G, R order)
        else p[0] = 255;            // blue
      }
  }
};

class PrintPdf : public PrintTest {};

TEST_F(PrintPdf, PageOfTextLinesAndBitmapReadsBackOnAnA4Page) {
  VISTREL_NEED_TOOL("pdftotext");
  HDC dc = fileDC();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(startDoc(dc, "Picture", "C:\\page.pdf"), 0);
  ASSERT_GT(StartPage(dc), 0);
  int W = GetDeviceCaps(dc, HORZRES), H = GetDeviceCaps(dc, VERTRES);
  HFONT title = printerFont("Arial Bold Italic", 150, FW_BOLD, true);
  HFONT body = printerFont("Courier New", 80);
  ASSERT_TRUE(title && body);
  HGDIOBJ old = SelectObject(dc, title);
  SetBkMode(dc, TRANSPARENT);
  RECT r{W * 3 / 10, H * 6 / 100, W * 9 / 10, H / 10};
  DrawTextA(dc, "Digital Image", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
  SelectObject(dc, body);
  TextOutA(dc, W / 10, H / 5, "Camera 7: Front gate", 20);
  HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), thick = CreatePen(PS_SOLID, 3, kRed);
  HGDIOBJ oldPen = SelectObject(dc, thin);
  MoveToEx(dc, W / 10, H / 10 + 40, nullptr);
  LineTo(dc, W - W / 10, H / 10 + 40);
  SelectObject(dc, thick);
  MoveToEx(dc, W / 10, H - H / 20, nullptr);
  LineTo(dc, W - W / 10, H - H / 20);
  TwoColourDib dib(64, 48);
  SetStretchBltMode(dc, COLORONCOLOR);
  EXPECT_EQ(StretchDIBits(dc, W / 4, H / 2, W / 2, W * 3 / 8, 0, 0, 64, 48, dib.bits.data(), &dib.info,
                          DIB_RGB_COLORS, SRCCOPY),
            48);
  SelectObject(dc, oldPen);
  SelectObject(dc, old);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteObject(title);
  DeleteObject(body);
  DeleteObject(thin);
  DeleteObject(thick);

  std::string pdf = host("C:\\page.pdf");
  ASSERT_TRUE(fileExists(pdf));
  EXPECT_EQ(readFile(pdf).rfind("%PDF-", 0), 0u);
  std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Digital Image"), std::string::npos) << text;
  EXPECT_NE(text.find("Camera 7: Front gate"), std::string::npos) << text;
  EXPECT_EQ(pdfInfo(pdf, "Pages"), "1");
  EXPECT_EQ(pdfInfo(pdf, "Page size").rfind("595.276 x 841.89 pts (A4)", 0), 0u) << pdfInfo(pdf, "Page size");
  // The bitmap is an image of its own size in the PDF.
  EXPECT_NE(run("/usr/bin/pdfimages -list '" + pdf + "'").find("    64    48"), std::string::npos);

  if (!haveTool("pdftoppm")) return;
  // Rendered at 60 dpi (a tenth of the device's 600): the picture's halves
  // and the thick red rule are where they were drawn.
  Raster page = renderPage(pdf, 1, 60);
  ASSERT_NEAR(page.width, W / 10, 1);
  int pictureTop = H / 2 / 10, pictureLeft = W / 4 / 10, pictureWidth = W / 2 / 10;
  EXPECT_EQ(page.at(pictureLeft + pictureWidth / 4, pictureTop + 10), 0xFF0000u);
  EXPECT_EQ(page.at(pictureLeft + pictureWidth * 3 / 4, pictureTop + 10), 0x0000FFu);
  EXPECT_EQ(page.at(W / 200, H / 200), 0xFFFFFFu);  // paper
}

TEST_F(PrintPdf, PaperAndOrientationComeFromTheDeviceMode) {
  VISTREL_NEED_TOOL("pdfinfo");
  struct Case {
    short paper, orientation;
    int width, height;  // device pixels at 600 dpi
    const char* size;   // pdfinfo's page size
  } cases[] = {
      {DMPAPER_A4, DMORIENT_PORTRAIT, 4961, 7016, "595.276 x 841.89 pts (A4)"},
      {DMPAPER_LETTER, DMORIENT_PORTRAIT, 5100, 6600, "612 x 792 pts (letter)"},
      {DMPAPER_LETTER, DMORIENT_LANDSCAPE, 6600, 5100, "792 x 612 pts"},
  };
  for (const Case& c : cases) {
    DEVMODEA mode = modeWith(c.paper, c.orientation, 1);
    HDC dc = fileDC(&mode);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    ASSERT_GT(startDoc(dc, "Size", "C:\\size.pdf"), 0);
    StartPage(dc);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(pdfInfo(host("C:\\size.pdf"), "Page size").rfind(c.size, 0), 0u) << c.size;
  }
}

TEST_F(PrintPdf, PagesInOrderAndCopiesCollated) {
  VISTREL_NEED_TOOL("pdftotext");
  DEVMODEA mode = modeWith(DMPAPER_A4, DMORIENT_PORTRAIT, 2);
  HDC dc = fileDC(&mode);
  HFONT f = printerFont("Arial", 100);
  SelectObject(dc, f);
  ASSERT_GT(startDoc(dc, "Two", "C:\\two.pdf"), 0);
  for (const char* text : {"First page", "Second page"}) {
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 300, 300, text, static_cast<int>(std::strlen(text)));
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteObject(f);
  std::string pdf = host("C:\\two.pdf");
  EXPECT_EQ(pdfInfo(pdf, "Pages"), "4");
  std::string text = pdfText(pdf);
  size_t a = text.find("First page"), b = text.find("Second page", a), c = text.find("First page", b),
         d = text.find("Second page", c);
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos &&
              d != std::string::npos)
      << text;
}

TEST_F(PrintPdf, MaskCompositingOnPaperAndScaledMapping) {
  VISTREL_NEED_TOOL("pdftoppm");
  HDC dc = fileDC();
  ASSERT_GT(startDoc(dc, "Mask", "C:\\mask.pdf"), 0);
  StartPage(dc);
  // One logical unit = 6.25 device pixels, as a 96-dpi picture on 600 dpi.
  int W = GetDeviceCaps(dc, HORZRES), H = GetDeviceCaps(dc, VERTRES);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, W * 96 / 600, H * 96 / 600, nullptr);
  SetViewportExtEx(dc, W, H, nullptr);
  // A green square (logical 96..192) drawn through a mask: the mask's white
  // keeps the paper, its black takes the colour.
  HDC img = CreateCompatibleDC(dc), mask = CreateCompatibleDC(dc);
  HBITMAP colour = CreateCompatibleBitmap(dc, 2, 1), mono = CreateBitmap(2, 1, 1, 1, nullptr);
  SelectObject(img, colour);
  SelectObject(mask, mono);
  SetPixelV(img, 0, 0, kGreen);
  SetPixelV(img, 1, 0, RGB(0, 0, 0));
  SetPixelV(mask, 0, 0, RGB(0, 0, 0));
  SetPixelV(mask, 1, 0, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  EXPECT_TRUE(StretchBlt(dc, 96, 96, 192, 96, mask, 0, 0, 2, 1, SRCAND));
  EXPECT_TRUE(StretchBlt(dc, 96, 96, 192, 96, img, 0, 0, 2, 1, SRCPAINT));
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT box{96, 288, 192, 384};
  FillRect(dc, &box, blue);
  EndPage(dc);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteDC(img);
  DeleteDC(mask);
  DeleteObject(colour);
  DeleteObject(mono);
  DeleteObject(blue);
  // At 96 dpi a logical unit is one pixel again.
  Raster page = renderPage(host("C:\\mask.pdf"), 1, 96);
  ASSERT_GT(page.width, 400);
  EXPECT_EQ(page.at(140, 140), 0x00FF00u);  // through the mask
  EXPECT_EQ(page.at(240, 140), 0xFFFFFFu);  // masked out: paper
  EXPECT_EQ(page.at(140, 330), 0x0000FFu);  // the filled box
  EXPECT_EQ(page.at(90, 330), 0xFFFFFFu);
  EXPECT_EQ(page.at(200, 330), 0xFFFFFFu);
}

TEST_F(PrintPdf, TextMeasuresAtThePrintersResolution) {
  // Scaled so that a logical unit is a 96-dpi pixel, text measures as on
  // the screen (give or take rounding at the finer resolution).
  HDC screen = CreateCompatibleDC(nullptr), dc = fileDC();
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 96, 96, nullptr);
  SetViewportExtEx(dc, 600, 600, nullptr);
  for (int height : {12, 16, 40}) {
    HFONT f = printerFont("Arial", height);
    HGDIOBJ a = SelectObject(screen, f), b = SelectObject(dc, f);
    SIZE onScreen{}, onPaper{};
    GetTextExtentPoint32A(screen, "000000", 6, &onScreen);
    GetTextExtentPoint32A(dc, "000000", 6, &onPaper);
    EXPECT_NEAR(onPaper.cx, onScreen.cx, 1 + onScreen.cx / 10) << height;
    EXPECT_NEAR(onPaper.cy, height, 1) << height;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_NEAR(tm.tmHeight, height, 1) << height;
    SelectObject(screen, a);
    SelectObject(dc, b);
    DeleteObject(f);
  }
  DeleteDC(dc);
  DeleteDC(screen);
}

// Without an output name the port asks where the document goes and, once
// it is written, says where; a cancelled question starts no document.
TEST_F(PrintPdf, WithoutAnOutputNameThePortAsksAndTellsWhereItWrote) {
  std::vector<std::string> asked, told;
  std::string answer;
  vistrel::win32::gdi::setPrintToFilePort({[&](const std::string& document, std::string& path) {
                                             asked.push_back(document);
                                             path = answer;
                                             return !answer.empty();
                                           },
                                           [&](const std::string& path) { told.push_back(path); }});
  answer = "C:\\chosen.pdf";
  HDC dc = fileDC();
  ASSERT_GT(startDoc(dc, "Report/1", nullptr), 0);
  StartPage(dc);
  EndPage(dc);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_TRUE(fileExists(host("C:\\chosen.pdf")));
  EXPECT_EQ(asked, std::vector<std::string>{"Report/1"});
  EXPECT_EQ(told, std::vector<std::string>{"C:\\chosen.pdf"});

  answer.clear();  // the user cancels
  dc = fileDC();
  SetLastError(0);
  EXPECT_EQ(startDoc(dc, "Report/1", nullptr), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  DeleteDC(dc);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_FALSE(fileExists(host("C:\\Printed")));

  // The output given to CreateDC is used when the document names none.
  HDC given = CreateDCA(nullptr, kPrintToFilePrinter, "C:\\given.pdf", nullptr);
  ASSERT_GT(startDoc(given, "Given", nullptr), 0);
  ASSERT_GT(EndDoc(given), 0);
  DeleteDC(given);
  EXPECT_TRUE(fileExists(host("C:\\given.pdf")));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(told.back(), "C:\\given.pdf");
  vistrel::win32::ctl::installPrintToFilePort();
}

TEST_F(PrintPdf, AbortedOrDeletedDocumentsLeaveNoFile) {
  std::string folder = host("C:\\");
  auto entries = [&] { return run("ls -A '" + folder + "'"); };
  std::string before = entries();
  {
    HDC dc = fileDC();
    ASSERT_GT(startDoc(dc, "Gone", "C:\\gone.pdf"), 0);
    StartPage(dc);
    TextOutA(dc, 10, 10, "x", 1);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);  // nothing left to end
    DeleteDC(dc);
  }
  {
    HDC dc = fileDC();
    ASSERT_GT(startDoc(dc, "Dropped", "C:\\dropped.pdf"), 0);
    StartPage(dc);
    DeleteDC(dc);  // never ended
  }
  EXPECT_FALSE(fileExists(host("C:\\gone.pdf")));
  EXPECT_FALSE(fileExists(host("C:\\dropped.pdf")));
  EXPECT_EQ(entries(), before);  // no temporary file either
}

TEST_F(PrintPdf, StartDocFailuresSayWhy) {
  ASSERT_EQ(::mkdir(host("C:\\folder").c_str(), 0755), 0);
  struct Case {
    const char* output;
    DWORD error;
  } cases[] = {
      {"C:\\missing\\out.pdf", ERROR_PATH_NOT_FOUND},
      {"C:\\folder", ERROR_ACCESS_DENIED},  // a folder, not a file
      {"Q:\\out.pdf", ERROR_PATH_NOT_FOUND},  // no such drive
  };
  for (const Case& c : cases) {
    HDC dc = fileDC();
    SetLastError(0);
    EXPECT_EQ(startDoc(dc, "Fail", c.output), SP_ERROR) << c.output;
    EXPECT_EQ(GetLastError(), c.error) << c.output;
    EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document open
    DeleteDC(dc);
  }
  if (::geteuid() != 0) {
    ASSERT_EQ(::mkdir(host("C:\\locked").c_str(), 0555), 0);
    HDC dc = fileDC();
    EXPECT_EQ(startDoc(dc, "Fail", "C:\\locked\\out.pdf"), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DeleteDC(dc);
  }
  // Not a printer; an information context; a second document on one DC.
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(startDoc(mem, "Fail", "C:\\x.pdf"), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DeleteDC(mem);
  HDC ic = CreateICA(nullptr, kPrintToFilePrinter, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 600);
  EXPECT_EQ(startDoc(ic, "Fail", "C:\\x.pdf"), SP_ERROR);
  DeleteDC(ic);
  HDC dc = fileDC();
  int first = startDoc(dc, "One", "C:\\one.pdf");
  EXPECT_GT(first, 0);
  EXPECT_EQ(startDoc(dc, "Two", "C:\\two.pdf"), SP_ERROR);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_GT(startDoc(dc, "Three", "C:\\three.pdf"), first);  // job ids go up
  AbortDoc(dc);
  DeleteDC(dc);
}

}  // namespace

// ---- kills -------------------------------------------------------------------------------

namespace {

constexpr int kKillPages = 40;

}  // namespace

TEST_F(PrintPdf, KillChildPrintsADocument) {
  if (!KillRuns::isChild()) GTEST_SKIP() << "the child of KilledPrintsLeaveNoFileOrAWholeOne";
  HDC dc = fileDC();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(startDoc(dc, "Pages", "D:\\print.pdf"), 0);
  HFONT body = printerFont("Courier New", 80);
  HGDIOBJ old = SelectObject(dc, body);
  TwoColourDib dib(320, 240);
  for (int p = 0; p < kKillPages; ++p) {
    ASSERT_GT(StartPage(dc), 0);
    const std::string line = "Page " + std::to_string(p + 1);
    TextOutA(dc, 200, 200, line.c_str(), static_cast<int>(line.size()));
    StretchDIBits(dc, 200, 400, 3200, 2400, 0, 0, 320, 240, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  SelectObject(dc, old);
  DeleteObject(body);
  DeleteDC(dc);
}

// Prints to a file killed at 20 random moments: D:\print.pdf is absent or a
// whole document of every page, as pdfinfo reads it, and what they left
// beside it goes at the next print.
TEST_F(PrintPdf, KilledPrintsLeaveNoFileOrAWholeOne) {
  VISTREL_NEED_TOOL("pdfinfo");
  const std::string scratch = host("C:\\") + "/kill", disk = scratch + "/disk";
  std::filesystem::create_directories(disk);
  setenv("VISTREL_DRIVE_D", (disk + ", fixed").c_str(), 1);
  vistrel::win32::resetMachine();
  KillRuns runs("PrintPdf.KillChildPrintsADocument", scratch);
  ASSERT_EQ(runs.runWhole(), 0);
  ASSERT_EQ(pdfInfo(disk + "/print.pdf", "Pages"), std::to_string(kKillPages));
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    if (i < 10) std::filesystem::remove(disk + "/print.pdf");  // the first ten start with no file, the rest over a whole one
    landed += runs.runAndKill();
    if (fileExists(disk + "/print.pdf")) {
      EXPECT_EQ(pdfInfo(disk + "/print.pdf", "Pages"), std::to_string(kKillPages))
          << "kill " << i << " after " << runs.lastDelay().count() << " us";
    }
  }
  EXPECT_GT(landed, 0) << "kills land while the document prints";
  RecordProperty("kills_landed", landed);
  // The next print removes what killed prints left beside the file, and
  // keeps what a running process (this one) is writing there.
  const std::string ended = ".vistrel-print-" + std::to_string(KillRuns::endedProcess()) + "-ended";
  const std::string running = ".vistrel-print-" + std::to_string(getpid()) + "-running";
  for (const std::string& name : {ended, running}) std::ofstream(disk + "/" + name) << "%PDF-1.5";
  ASSERT_EQ(runs.runWhole(), 0);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(disk))
    if (e.path().filename().string().starts_with(".vistrel-print-")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{running});
  unsetenv("VISTREL_DRIVE_D");
  vistrel::win32::resetMachine();
}
