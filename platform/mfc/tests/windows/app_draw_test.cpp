// The application object and entry, strings and images from the resource
// chain, message boxes, and the drawing classes.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "wnd_support.h"

namespace app_draw_test {

using namespace mfc_wnd_test;

namespace {

// The fixture adds one helper and no setup of its own, so a test that needs strings or images
// installs them with resources() before its first load.
class MfcApp : public WndTest {
 protected:
  // The bytes of a w x h bitmap file whose pixels are `colour`.
  std::vector<unsigned char> bitmapFile(int w, int h, COLORREF colour) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // The filled pixels live in a DIB section because a memory DC can paint into it once it is
    // selected. The positive biHeight makes it a bottom-up image, the usual layout of a bitmap
    // file.
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT r{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    // The bitmap has to leave the DC before either is deleted, since GDI does not delete a bitmap
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
    const std::string path = home_.path() + "/image.bmp";
    EXPECT_TRUE(vistrel::win32::saveBitmapFile(bmp, path));
    DeleteObject(bmp);
    // Binary mode keeps the bytes as they were written. In text mode on Windows a line-end pair
    // would be changed and the image data damaged.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(MfcApp, StringsComeFromTheResourceChainThenTheLibrarysOwn) {
  AfxWinInitialize();
  resources({stringEntry(2550, "Settings"), stringEntry(0xF045, "overridden")});
  struct Case {
    UINT id;
    bool found;
    const char* text;
  };
  const Case cases[] = {
      {2550, true, "Settings"},
      {0xF045, true, "overridden"},  // the resource modules come first
      {0xF044, true, "Page %u\nPages %u-%u\n"},
      {0xF046, true, "Output.pdf"},
      {0xF047, true, "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||"},
      {0xF048, true, "Print to File"},
      {4242, false, "unchanged"},
  };
  // The string starts as "unchanged" on each turn, so the case 4242 also shows that a failed load
  // leaves the caller's text alone.
  for (const Case& c : cases) {
    CString s = "unchanged";
    EXPECT_EQ(s.LoadString(c.id) != FALSE, c.found) << c.id;
    EXPECT_EQ(s, c.text) << c.id;
  }
  // The lookup by module handle answers null even for 2550, which LoadString found just above.
  // Code must not take a null handle here as proof that a string is absent.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(2550), RT_STRING), nullptr);
}

TEST_F(MfcApp, MessageBoxesCarryTheApplicationsName) {
  resources({stringEntry(2053, "Quit?")});
  CWinApp app("Vistrel ");
  int asked = 0;
  // The script answers IDNO to both boxes and counts them through a captured reference. The first
  // box offers a No button and returns that answer; the second does not.
  vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord&) {
    ++asked;
    return IDNO;
  });
  EXPECT_EQ(AfxMessageBox(2053, MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox("plain"), IDOK);  // an id the box does not offer: its default
  auto boxes = vistrel::win32::messageBoxes();
  // This stops the test when fewer than two boxes were recorded, because size() - 2 is unsigned
  // and would wrap. Counting from the end keeps earlier records out of the comparison.
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[boxes.size() - 2].text, "Quit?");
  EXPECT_EQ(boxes[boxes.size() - 2].caption, "Vistrel ");
  EXPECT_EQ(boxes.back().text, "plain");
  EXPECT_EQ(asked, 2);
}

// InitInstance returns FALSE, so no message loop runs, and the 3 from ExitInstance becomes the
// result of AfxWinMain.
class RunApp : public CWinApp {
 public:
  RunApp() : CWinApp("RunApp") {}
  CString seenCmdLine;
  bool ran = false;
  BOOL InitInstance() override {
    seenCmdLine = m_lpCmdLine;
    ran = true;
    return FALSE;  // the whole run happens here
  }
  int ExitInstance() override { return 3; }
};

TEST_F(MfcApp, WinMainRunsInitInstanceThenExitInstance) {
  RunApp app;
  // The arguments are writable arrays because argv holds char*, to which a string literal does not
  // convert.
  char a0[] = "/x/Vistrel";
  char a1[] = "a";
  char a2[] = "b c";
  char* argv[] = {a0, a1, a2};
  EXPECT_EQ(AfxWinMain(3, argv), 3);
  EXPECT_TRUE(app.ran);
  // The command line leaves out the program path and quotes an argument that holds a blank: a and
  // b c become a "b c".
  EXPECT_EQ(app.seenCmdLine, "a \"b c\"");
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_STREQ(app.m_pszAppName, "RunApp");
}

// An application with a message loop: it ends when its main window goes,
// and every message passes PreTranslateMessage first.
class LoopApp : public CWinApp {
 public:
  CWnd main;
  int preTranslated = 0;
  bool sawClose = false;
  BOOL InitInstance() override {
    if (!main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr))
      return FALSE;
    m_pMainWnd = &main;
    // The close is posted, not sent, so it waits in the queue until the loop runs. Sent directly,
    // it would destroy the window before Run began and PreTranslateMessage would not see it.
    main.PostMessage(WM_CLOSE);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    ++preTranslated;
    // The flag latches: once WM_CLOSE has passed, later messages cannot clear it.
    sawClose = sawClose || msg->message == WM_CLOSE;
    return CWinApp::PreTranslateMessage(msg);
  }
};

TEST_F(MfcApp, RunPumpsUntilTheMainWindowGoes) {
  LoopApp app;
  char a0[] = "loop";
  char* argv[] = {a0};
  EXPECT_EQ(AfxWinMain(1, argv), 0);
  EXPECT_TRUE(app.sawClose);
  EXPECT_EQ(app.main.m_hWnd, nullptr);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(MfcApp, BitmapsLoadByNameFromTheResourceChain) {
  auto bmp = bitmapFile(6, 4, RGB(0, 255, 0));
  resources({{2, 0, "PRINT_LOGO", bmp}, {2, 1002, "", bmp}});
  // The bitmaps are declared before the memory DC, so they outlive it when the test ends.
  CBitmap byName, byId, missing;
  ASSERT_TRUE(byName.LoadBitmap("print_logo"));  // names compare without case
  ASSERT_TRUE(byId.LoadBitmap(1002));
  EXPECT_FALSE(missing.LoadBitmap("NOPE"));
  BITMAP info{};
  ASSERT_NE(byName.GetBitmap(&info), 0);
  EXPECT_EQ(info.bmWidth, 6);
  EXPECT_EQ(info.bmHeight, 4);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  mem.SelectObject(&byName);
  EXPECT_EQ(mem.GetPixel(1, 1), RGB(0, 255, 0));
  // SelectObject returns the object it replaces, here the bitmap loaded by name. The handles are
  // compared, so the test does not depend on which wrapper object comes back.
  EXPECT_EQ(mem.SelectObject(&byId)->m_hObject, byName.m_hObject);
}

TEST_F(MfcApp, PointFontsFollowTheScreenResolutionAndMissingFacesFail) {
  CFont font, absent;
  // The size is given in tenths of a point: 80 is 8 points, and 8 * 96 / 72 = 10.67 rounds to 11.
  // The negative sign of lfHeight means character height, not cell height.
  ASSERT_TRUE(font.CreatePointFont(80, "MS Sans Serif"));
  LOGFONT lf{};
  ASSERT_NE(font.GetLogFont(&lf), 0);
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi
  EXPECT_FALSE(absent.CreatePointFont(100, "No Such Face Anywhere"));
  EXPECT_EQ(absent.m_hObject, nullptr);
}

TEST_F(MfcApp, DeviceContextsDrawSelectAndGiveTheirHandlesBack) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "dc", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr));
  {
    // The inner scope ends the client DC while its window still exists.
    CClientDC dc(&wnd);
    ASSERT_NE(dc.m_hDC, nullptr);
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC), CDC::FromHandle(dc.m_hDC));
    dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(0, 20);
    dc.LineTo(30, 20);
    EXPECT_EQ(dc.GetPixel(10, 20), RGB(0, 0, 255));
    // LineTo moves the current position to its end point, although the line itself stops one pixel
    // before it. The pixel test therefore uses x = 10, well inside the line.
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(30, 20));
    // The old pen goes back in before the scope ends, because pen is declared after dc and is
    // destroyed first.
    EXPECT_EQ(dc.SelectObject(old)->m_hObject, pen.m_hObject);
    EXPECT_FALSE(dc.IsPrinting());
  }
  CDC attached;
  HDC mem = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(attached.Attach(mem));
  // Detach gives up ownership, so the destructor of attached leaves the handle alone and the
  // DeleteDC below is the one that frees it.
  EXPECT_EQ(attached.Detach(), mem);
  EXPECT_TRUE(DeleteDC(mem));
}

TEST_F(MfcApp, APrinterDcPrintsPages) {
  vistrel::win32::installTestPrinter();
  // Old jobs are cleared so that the test can expect exactly one job afterwards.
  vistrel::win32::clearTestPrinterJobs();
  CDC dc;
  ASSERT_TRUE(dc.CreateDC("WINSPOOL", vistrel::win32::kTestPrinter, nullptr, nullptr));
  EXPECT_TRUE(dc.IsPrinting());
  EXPECT_GT(dc.StartDoc("Report"), 0);
  EXPECT_GT(dc.StartPage(), 0);
  dc.TextOut(100, 200, CString("Page: 1"));
  EXPECT_GT(dc.EndPage(), 0);
  EXPECT_GT(dc.EndDoc(), 0);
  auto jobs = vistrel::win32::testPrinterJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, "Report");
  ASSERT_EQ(jobs[0].pages.size(), 1u);
  const auto& calls = jobs[0].pages[0].calls;
  // The search accepts a recorded call that starts with TextOut and contains the quoted text. The
  // coordinates are not compared, and a failure prints the first recorded call.
  EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                         [](const std::string& c) { return c.find("TextOut") == 0 && c.find("\"Page: 1\"") != std::string::npos; }),
            calls.end())
      << (calls.empty() ? std::string("no calls") : calls[0]);
  vistrel::win32::installTestPrinter(false);
}

}  // namespace

}  // namespace app_draw_test
