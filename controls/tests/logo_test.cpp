/*
 * Runs CORNO_AnimateCtrl and its helper functions on clips generated for each test. A test first
 * writes a clip to search_logo.avi in the current directory, then calls Make, which creates the
 * control on a host window and opens the clip; neither step passes a path, so the file must be
 * there first. Time comes from a fake clock that Run moves forward, so frame numbers are exact.
 * Results are read back as pixels: clip frames carry a colour for their number and the host paints
 * a colour for each position, which tells frame and parent apart.
 */
#include "controls/ORNO_AnimateCtrl.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "avi_writer.h"
#include "controls_support.h"
#include "win32/files.h"
#include "win32/paths.h"

namespace logo_test {

using namespace controls_test;
using vistrel::test::AviTestSpec;

namespace {

// Codes the position into the colour, so a pixel that shows through the control tells which parent
// pixel it came from: (25, 25) gives RGB(75, 125, 128).
COLORREF Pattern(int x, int y) { return RGB((x * 3) % 256, (y * 5) % 256, 128); }

// countingColour fills its results in the order blue, green, red; they are swapped here to build a
// COLORREF.
COLORREF Counting(int n) {
  std::uint8_t b, g, r;
  vistrel::test::countingColour(n, b, g, r);
  return RGB(r, g, b);
}

class Logo : public ControlsTest {
 protected:
  void SetUp() override {
    FakeTime();
    ASSERT_TRUE(CreateDirectoryA("C:\\logo", nullptr));
    // The position file and the clip are looked up without a path, so the current directory
    // decides which files the tests read.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\logo"));
    ASSERT_TRUE(vistrel::win32::toHostPath("C:\\logo\\search_logo.avi", avi));
    host.paint = [](HDC dc, const RECT& r) {
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) SetPixel(dc, x, y, Pattern(x, y));
    };
    ASSERT_TRUE(host.Make(40, 40, 200, 160, "Main"));
    Pump();
  }
  void TearDown() override {
    SetCurrentDirectoryA("C:\\");
    ControlsTest::TearDown();
  }
  void Write(const AviTestSpec& spec) { ASSERT_TRUE(vistrel::test::writeAviFile(avi, spec)); }
  // Creates the control at rect in host client coordinates and returns what Open gave, so that a
  // test can also expect a refusal. The key colour is set before Open, so it is in place when the
  // first frame is shown.
  BOOL Make(const CRect& rect, DWORD flags) {
    EXPECT_TRUE(logo.Create(flags | WS_CHILD | WS_VISIBLE, rect, &host, 9159));
    logo.m_crKey = RGB(0, 255, 0);
    const BOOL opened = logo.Open();
    Pump();
    return opened;
  }

  std::string avi;
  HostWnd host;
  CORNO_AnimateCtrl logo;
};

// A clip whose frames are green-keyed on the left half and almost-green on
// the right.
AviTestSpec KeyedClip() {
  AviTestSpec s;
  s.width = 80;
  s.height = 60;
  s.rate = 10;
  std::vector<std::uint8_t> frame(vistrel::test::dibRowBytes(80, 24) * 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      std::uint8_t* p = frame.data() + y * vistrel::test::dibRowBytes(80, 24) + 3 * x;
      p[0] = 0;
      // The left half matches the key RGB(0, 255, 0) exactly and the right half misses it by one
      // step of green, so a key test with any tolerance would fail.
      p[1] = x < 40 ? 255 : 254;
      p[2] = 0;
    }
  s.frames = {{frame, true}, {frame, true}};
  return s;
}

}  // namespace

TEST_F(Logo, HundredFramesOfTenSecondsLoopAtAHundredMilliseconds) {
  Write(vistrel::test::countingAvi(80, 60, 100, 10));
  // The check by ffprobe is optional: without the tool the shell prints nothing to the pipe, fgets
  // returns null and the comparison is skipped.
  if (std::FILE* probe = popen(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames,r_frame_rate -of csv=p=0 '" + avi + "' 2>/dev/null").c_str(),
                               "r")) {
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, probe) != nullptr;
    pclose(probe);
    if (got) {
      EXPECT_EQ(std::string(line), "10/1,100\n");
    }
  }
  SIZE size{};
  GetLogoAviSize(size);
  EXPECT_EQ(size.cx, 80);
  EXPECT_EQ(size.cy, 60);

  ASSERT_TRUE(Make(CRect(20, 20, 121, 80), CORNO_AnimateCtrl::kCentre | CORNO_AnimateCtrl::kKeyed |
                                              CORNO_AnimateCtrl::kPlay));
  EXPECT_EQ(logo.GetFrameCount(), 100);
  EXPECT_EQ(logo.GetFrameTime(), 100);
  // The window is 121 - 20 = 101 wide and the frame 80, so the left margin is 21 / 2 = 10, rounded
  // down; the heights are both 60, so there is no margin above.
  EXPECT_EQ(logo.GetFrameRect(), CRect(10, 0, 90, 60));
  EXPECT_TRUE(logo.IsPlaying());
  EXPECT_FALSE(logo.Play(100));  // already playing
  EXPECT_EQ(ClientPixel(logo.m_hWnd, 15, 5), Counting(0));
  EXPECT_EQ(ClientPixel(logo.m_hWnd, 5, 5), Pattern(25, 25));  // beside the frame: the parent
  Run(100);
  EXPECT_EQ(logo.GetCurrentFrame(), 1);
  EXPECT_EQ(ClientPixel(logo.m_hWnd, 15, 5), Counting(1));
  // 100 + 9800 ms have now passed, which is frame 99, the last; the next 100 ms must wrap round to
  // frame 0.
  Run(9800);
  EXPECT_EQ(logo.GetCurrentFrame(), 99);
  EXPECT_EQ(ClientPixel(logo.m_hWnd, 50, 30), Counting(99));
  Run(100);
  EXPECT_EQ(logo.GetCurrentFrame(), 0);
  EXPECT_EQ(ClientPixel(logo.m_hWnd, 50, 30), Counting(0));
  logo.Stop();
  // Three frame times pass here, so a timer still running after Stop would show up as frame 3.
  Run(300);
  EXPECT_EQ(logo.GetCurrentFrame(), 0);
}

TEST_F(Logo, TheKeyColourShowsTheParentSnapshot) {
  Write(KeyedClip());
  ASSERT_TRUE(Make(CRect(20, 20, 121, 80), CORNO_AnimateCtrl::kCentre | CORNO_AnimateCtrl::kKeyed |
                                              CORNO_AnimateCtrl::kPlay));
  const Shot shot;
  // The frame starts at x = 10, so window columns 10 to 49 hold the keyed half. Column 49 is its
  // last and column 50, checked below, the first that must stay opaque. Adding 20 turns window
  // into parent coordinates.
  for (auto [x, y] : {std::pair{12, 3}, {49, 30}, {30, 59}})
    EXPECT_EQ(shot.At(logo.m_hWnd, x, y), Pattern(20 + x, 20 + y)) << x;
  for (auto [x, y] : {std::pair{50, 3}, {89, 59}}) EXPECT_EQ(shot.At(logo.m_hWnd, x, y), RGB(0, 254, 0)) << x;
}

TEST_F(Logo, WithoutCentringTheFrameFillsTheWindow) {
  Write(vistrel::test::countingAvi(80, 60, 3, 10));
  ASSERT_TRUE(Make(CRect(10, 10, 170, 130), CORNO_AnimateCtrl::kKeyed | CORNO_AnimateCtrl::kPlay));
  // The 80 x 60 clip is stretched to the 160 x 120 window; the two opposite corners checked next
  // prove that it reaches the edges.
  EXPECT_EQ(logo.GetFrameRect(), CRect(0, 0, 160, 120));
  EXPECT_EQ(ClientPixel(logo.m_hWnd, 159, 119), Counting(0));
  EXPECT_EQ(ClientPixel(logo.m_hWnd, 0, 0), Counting(0));
}

TEST_F(Logo, DamagedClipsAreRefusedOrTheirFramesSkipped) {
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>()> bytes;
    bool opens;
  };
  // Returns a generator that builds a good five-frame clip and applies one change to it. The
  // change is captured by value because the generator runs long after this call has returned.
  auto clip = [](std::function<void(AviTestSpec&)> change) {
    return [change] {
      AviTestSpec s = vistrel::test::countingAvi(80, 60, 5, 10);
      change(s);
      return vistrel::test::aviBytes(s);
    };
  };
  const Case cases[] = {
      {"missing", nullptr, false},
      {"truncated", [] { auto b = vistrel::test::aviBytes(vistrel::test::countingAvi(80, 60, 5, 10)); b.resize(120); return b; }, false},
      {"zero rate", clip([](AviTestSpec& s) { s.rate = 0; }), false},
      {"zero scale", clip([](AviTestSpec& s) { s.scale = 0; }), false},
      {"absurd size", clip([](AviTestSpec& s) { s.width = 40000; }), false},
      {"not a clip", [] { return std::vector<std::uint8_t>(500, 'x'); }, false},
      {"frames cut short", [] { auto b = vistrel::test::aviBytes(vistrel::test::countingAvi(80, 60, 5, 10)); b.resize(b.size() - 9000); return b; }, true},
      {"undecodable frames", clip([](AviTestSpec& s) {
         s.compression = vistrel::test::fourccOf("MJPG");
         for (auto& f : s.frames) f.data.assign(300, 0x5a);
       }), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(avi.c_str());
    // The "missing" case has an empty function, so after the remove above no file exists at all.
    if (c.bytes) {
      const auto b = c.bytes();
      std::ofstream(avi, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Starts at 1 x 1 so that the zero expected for a refused clip must have been written by the
    // call.
    SIZE size{1, 1};
    GetLogoAviSize(size);
    if (!c.opens) {
      EXPECT_EQ(size.cx, 0);
    }
    // One control object serves all the cases, so the window of the previous case has to go before
    // Make creates the next.
    if (logo.m_hWnd) logo.DestroyWindow();
    EXPECT_EQ(Make(CRect(20, 20, 121, 80), CORNO_AnimateCtrl::kCentre | CORNO_AnimateCtrl::kKeyed |
                                             CORNO_AnimateCtrl::kPlay) != FALSE,
              c.opens);
    if (c.opens) {
      Run(300);  // frames that cannot be read are skipped; the clip goes on
      // 300 ms at 100 ms a frame reach frame 3 of five, whether or not the frames on the way could
      // be decoded.
      EXPECT_EQ(logo.GetCurrentFrame(), 3);
    }
    logo.Close();
  }
}

TEST_F(Logo, PositionFile) {
  struct Case {
    const char* text;
    // Two whole numbers parted by any white space, signs allowed. A number that is missing or
    // unreadable counts as 0, so "9" gives (9, 0), and a null text stands for no file.
    POINT at;
  } cases[] = {{"12 34", {12, 34}}, {"  -5\n7\n", {-5, 7}}, {"abc", {0, 0}}, {"", {0, 0}}, {"9", {9, 0}}, {nullptr, {0, 0}}};
  // This string hides the fixture's host window of the same name for the rest of the test.
  std::string host;
  ASSERT_TRUE(vistrel::win32::toHostPath("C:\\logo\\search_logo.pos", host));
  for (const Case& c : cases) {
    std::remove(host.c_str());
    if (c.text) std::ofstream(host) << c.text;
    const POINT at = ReadLogoPosition();
    EXPECT_EQ(at.x, c.at.x) << (c.text ? c.text : "missing");
    EXPECT_EQ(at.y, c.at.y) << (c.text ? c.text : "missing");
  }
}

}  // namespace logo_test
