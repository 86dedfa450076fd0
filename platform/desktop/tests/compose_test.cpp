// Surfaces, composition in z-order, the overlay's colour key, display modes
// and PNG screenshots on the headless desktop.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "desktop/desktop.h"

namespace vistrel::desktop {
namespace {

// These tests compose on the headless desktop even when run by hand from a
// graphical session (the SDL back end is tested through its own program).
const bool kHeadless = ::setenv("VISTREL_DESKTOP", "headless", 1) == 0;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

std::unique_ptr<Surface> solid(int w, int h, std::uint32_t rgb) {
  auto s = std::make_unique<Surface>(w, h);
  s->fill(rgb);
  return s;
}

// Reads a PNG back as 0x00RRGGBB pixels (independently of the writer).
bool readPng(const std::string& path, int& w, int& h, std::vector<std::uint32_t>& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  pixels.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
  return true;
}

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "vistrel-desktop-XXXXXX").string();
    path_ = mkdtemp(t.data()) ? t : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Each test gets the desktop in its starting state again.
class DesktopScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kHeadless);
    ASSERT_EQ(desktop().backend(), Desktop::Backend::Headless);
    ASSERT_TRUE(desktop().setMode(1280, 1024, 32));
  }
  void TearDown() override {
    desktop().setSceneProvider(nullptr);
    desktop().setOverlay(nullptr, 0, 0, 0, 0, 0, false);
    desktop().setMode(1280, 1024, 32);
  }
  void show(std::vector<SceneItem> items) {
    desktop().setSceneProvider([items](std::vector<SceneItem>& out) { out = items; });
  }
  Surface screen;
};

TEST(DesktopSurface, ResizeKeepsTheSharedPartAndClearsTheRest) {
  Surface s(4, 3);
  s.fill(kRed);
  s.setPixel(3, 2, kBlue);
  s.resize(6, 2);
  EXPECT_EQ(s.width(), 6);
  EXPECT_EQ(s.height(), 2);
  EXPECT_EQ(s.pixel(0, 0), kRed);
  EXPECT_EQ(s.pixel(3, 1), kRed);
  EXPECT_EQ(s.pixel(4, 0), 0u);
  EXPECT_EQ(s.pixel(5, 1), 0u);
  s.resize(4, 3);
  EXPECT_EQ(s.pixel(3, 2), 0u) << "rows cut away come back cleared";
  s.resize(-5, 3);
  EXPECT_EQ(s.width(), 0);
  EXPECT_EQ(s.height(), 0);
  EXPECT_EQ(s.pixel(0, 0), 0u);
}

TEST(DesktopSurface, PixelsAreBgrxBytesAndOutOfRangeAccessIsHarmless) {
  Surface s(3, 2);
  s.setPixel(1, 1, 0x123456);
  PixelView v = s.view();
  EXPECT_EQ(v.bpp, 32);
  EXPECT_EQ(v.pitch, 12);
  const std::uint8_t* p = v.bits + v.pitch + 4;
  EXPECT_EQ(p[0], 0x56);  // B
  EXPECT_EQ(p[1], 0x34);  // G
  EXPECT_EQ(p[2], 0x12);  // R
  v.bits[v.pitch + 4 + 3] = 0xAB;  // whatever a drawer leaves in X
  EXPECT_EQ(s.pixel(1, 1), 0x123456u);
  s.setPixel(-1, 0, kRed);
  s.setPixel(3, 0, kRed);
  s.setPixel(0, 2, kRed);
  EXPECT_EQ(s.pixel(-1, 0), 0u);
  EXPECT_EQ(s.pixel(0, 2), 0u);
  // Rectangles are clipped, including sizes whose end would overflow.
  s.fillRect(2, -1, 0x7FFFFFFF, 0x7FFFFFFF, kGreen);
  EXPECT_EQ(s.pixel(2, 0), kGreen);
  EXPECT_EQ(s.pixel(2, 1), kGreen);
  EXPECT_EQ(s.pixel(1, 0), 0u);
  s.fillRect(0, 0, -3, 2, kBlue);
  EXPECT_EQ(s.pixel(0, 0), 0u);
}

TEST_F(DesktopScreen, ComposesBottomToTopWithClippingAndHiddenItems) {
  auto bottom = solid(300, 200, kRed);
  auto middle = solid(300, 200, kGreen);
  auto hidden = solid(1280, 1024, kWhite);
  auto top = solid(100, 100, kBlue);
  auto offLeft = solid(50, 50, kWhite);
  auto offRight = solid(100, 100, kGreen);
  show({{bottom.get(), 100, 100, true},
        {middle.get(), 250, 200, true},
        {hidden.get(), 0, 0, false},
        {top.get(), 350, 250, true},
        {offLeft.get(), -25, -25, true},
        {offRight.get(), 1230, 974, true}});
  desktop().compose(screen);
  ASSERT_EQ(screen.width(), 1280);
  ASSERT_EQ(screen.height(), 1024);
  struct Probe {
    int x, y;
    std::uint32_t want;
  } probes[] = {
      {99, 99, Desktop::kBackground},  {100, 100, kRed},    {249, 250, kRed},     {250, 200, kGreen},
      {349, 260, kGreen},              {350, 250, kBlue},   {449, 349, kBlue},    {450, 350, kGreen},
      {549, 399, kGreen},              {550, 399, Desktop::kBackground},          {0, 0, kWhite},
      {24, 24, kWhite},                {25, 25, Desktop::kBackground},            {1279, 1023, kGreen},
      {1229, 973, Desktop::kBackground},
  };
  for (const Probe& p : probes) EXPECT_EQ(screen.pixel(p.x, p.y), p.want) << "at " << p.x << "," << p.y;
}

TEST_F(DesktopScreen, FullScreenWindowHidesWhatIsBelowIt) {
  auto below = solid(100, 100, kRed);
  auto full = solid(1300, 1100, kGreen);  // larger than the screen, shifted
  auto hiddenFull = solid(1280, 1024, kWhite);
  auto above = solid(100, 100, kBlue);
  show({{below.get(), 0, 0, true}, {full.get(), -10, -10, true}, {hiddenFull.get(), 0, 0, false},
        {above.get(), 500, 500, true}});
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(5, 5), kGreen);
  EXPECT_EQ(screen.pixel(1279, 1023), kGreen);
  EXPECT_EQ(screen.pixel(550, 550), kBlue);
  // Shifted so that it no longer covers the screen: what is below shows again.
  show({{below.get(), 0, 0, true}, {full.get(), 10, 0, true}});
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(5, 5), kRed);
  EXPECT_EQ(screen.pixel(5, 500), Desktop::kBackground);
  EXPECT_EQ(screen.pixel(10, 500), kGreen);
}

TEST_F(DesktopScreen, SurfaceDestroyedAfterTheSceneWasTakenIsNotShown) {
  auto window = solid(100, 100, kRed);
  const Surface* gone = window.get();
  auto stays = solid(10, 10, kGreen);
  desktop().setSceneProvider([&](std::vector<SceneItem>& out) {
    out = {{gone, 0, 0, true}, {stays.get(), 50, 50, true}};
    window.reset();  // destroyed between the provider and the composition
  });
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(5, 5), Desktop::kBackground);
  EXPECT_EQ(screen.pixel(55, 55), kGreen);
}

// A window draws on its own thread, without a lock, while another thread
// composes the screen: a composition may see half a drawing, the next one
// shows it whole. Under ThreadSanitizer this is the window layer's drawing
// against the composition: the composing thread takes many locks after its
// read, as the screen's thread does, so the tool no longer knows where that
// read was when the drawing comes, and no suppression by name could match;
// the run must show no report of it.
TEST_F(DesktopScreen, AWindowDrawnWhileAnotherThreadComposesIsShownWholeByTheNextComposition) {
  auto window = solid(300, 200, kRed);
  show({{window.get(), 100, 100, true}});
  // (relaxed: nothing orders the drawing after the composition's read)
  std::atomic<bool> composed{false};
  std::thread screenThread([&] {
    Surface out;
    desktop().compose(out);
    EXPECT_EQ(out.pixel(150, 150), kRed);
    std::mutex own;
    for (int i = 0; i < 100000; ++i) std::lock_guard<std::mutex> hold(own);
    composed.store(true, std::memory_order_relaxed);
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!composed.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  window->fillRect(0, 0, 300, 100, kBlue);  // the window's thread draws
  screenThread.join();
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(150, 150), kBlue);
  EXPECT_EQ(screen.pixel(150, 250), kRed);
}

TEST_F(DesktopScreen, SurfacesComeAndGoWhileAnotherThreadComposes) {
  // The windows layer hands out pointers under its own lock and frees
  // surfaces without it; a composition must never read a freed or
  // half-resized surface.
  std::mutex lock;
  std::vector<std::shared_ptr<Surface>> windows;
  desktop().setSceneProvider([&](std::vector<SceneItem>& out) {
    std::lock_guard<std::mutex> hold(lock);
    for (std::size_t i = 0; i < windows.size(); ++i)
      out.push_back({windows[i].get(), static_cast<int>(i) * 40, static_cast<int>(i) * 30, true});
  });
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int round = 0; !stop; ++round) {
      std::vector<std::shared_ptr<Surface>> freed;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (windows.size() > 6) {
          freed.push_back(windows.front());
          windows.erase(windows.begin());
        }
        windows.push_back(std::make_shared<Surface>(200 + round % 50, 150));
        windows.back()->fill(kGreen);
        if (windows.size() > 2) windows[1]->resize(100 + round % 300, 80 + round % 200);  // drawn into later
      }
      freed.clear();  // destroyed without the scene's lock, as the windows layer does
    }
  });
  Surface out;
  int frames = 0;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
       std::chrono::steady_clock::now() < end; ++frames)
    desktop().compose(out);
  stop = true;
  churn.join();
  EXPECT_GT(frames, 0);
}

TEST_F(DesktopScreen, OverlayShowsOnlyWhereTheKeyColourIsAndScalesToItsRectangle) {
  constexpr std::uint32_t kKey = 0x000100;
  // A window whose left half is the key colour; one key pixel has a stray X byte.
  auto window = solid(400, 300, kWhite);
  window->fillRect(0, 0, 200, 300, kKey);
  window->bits()[(10 * 400 + 10) * 4 + 3] = 0x7F;
  // The overlay: 100x75, left half red, right half blue, shown at 2x.
  auto overlay = std::make_unique<Surface>(100, 75);
  overlay->fillRect(0, 0, 50, 75, kRed);
  overlay->fillRect(50, 0, 50, 75, kBlue);
  show({{window.get(), 100, 100, true}});
  desktop().setOverlay(overlay.get(), 100, 100, 200, 150, kKey, true);
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(110, 110), kRed) << "key pixel inside the overlay, stray X byte";
  EXPECT_EQ(screen.pixel(199, 249), kRed);
  EXPECT_EQ(screen.pixel(200, 100), kBlue) << "overlay column 50 lands at 2x";
  EXPECT_EQ(screen.pixel(299, 249), kBlue);
  EXPECT_EQ(screen.pixel(300, 120), kWhite) << "inside the overlay but not key coloured";
  EXPECT_EQ(screen.pixel(150, 250), kKey) << "key colour below the overlay's rectangle stays";
  EXPECT_EQ(screen.pixel(50, 50), Desktop::kBackground) << "desktop background is not keyed";

  desktop().setOverlay(overlay.get(), 100, 100, 200, 150, kKey, false);
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(110, 110), kKey) << "hidden overlay";

  // An overlay hanging off the screen's edge is clipped, and its surface going
  // away hides it.
  auto edge = solid(1280, 1024, kKey);
  show({{edge.get(), 0, 0, true}});
  desktop().setOverlay(overlay.get(), 1180, -75, 200, 150, kKey, true);
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(1180, 0), kRed);
  EXPECT_EQ(screen.pixel(1279, 74), kRed) << "the blue half is off the screen";
  EXPECT_EQ(screen.pixel(1179, 0), kKey);
  EXPECT_EQ(screen.pixel(1180, 75), kKey);
  overlay.reset();
  desktop().compose(screen);
  EXPECT_EQ(screen.pixel(1180, 0), kKey);
}

TEST_F(DesktopScreen, ModeChangeResizesTheScreenAndRunsListenersAfterwards) {
  int calls = 0, seenWidth = 0, seenBpp = 0;
  const int id = desktop().onModeChange([&] {
    ++calls;
    seenWidth = desktop().width();
    seenBpp = desktop().bitsPerPixel();
  });
  ASSERT_TRUE(desktop().setMode(800, 600, 16));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenWidth, 800);
  EXPECT_EQ(seenBpp, 16);
  EXPECT_EQ(desktop().height(), 600);
  desktop().compose(screen);
  EXPECT_EQ(screen.width(), 800);
  EXPECT_EQ(screen.height(), 600);

  for (auto [w, h, b] : {std::tuple{0, 600, 32}, {800, -1, 32}, {800, 600, 12}, {800, 600, 0}})
    EXPECT_FALSE(desktop().setMode(w, h, b)) << w << "x" << h << "x" << b;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(desktop().width(), 800);

  desktop().removeModeListener(id);
  ASSERT_TRUE(desktop().setMode(1024, 768, 24));
  EXPECT_EQ(calls, 1);
}

TEST(DesktopScreenMode, ParsesWidthHeightAndDepth) {
  struct Case {
    const char* text;
    bool ok;
    int w, h, b;
  } cases[] = {
      {"1280x1024x32", true, 1280, 1024, 32}, {"1024x768x24", true, 1024, 768, 24}, {"800X600", true, 800, 600, 32},
      {"640x480x16", true, 640, 480, 16},     {"1280x1024x", false, 0, 0, 0},       {"1280", false, 0, 0, 0},
      {"x1024x32", false, 0, 0, 0},           {"1280x1024x33", false, 0, 0, 0},     {"0x1024", false, 0, 0, 0},
      {"1280x1024x32x1", false, 0, 0, 0},     {"99999999x2", false, 0, 0, 0},       {" 1280x1024", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int w = -1, h = -1, b = -1;
    EXPECT_EQ(parseScreenMode(c.text, w, h, b), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::tuple(w, h, b), std::tuple(c.w, c.h, c.b)) << c.text;
    }
  }
}

TEST_F(DesktopScreen, ScreenshotIsAPngOfTheComposedScreen) {
  TempDir dir;
  ASSERT_TRUE(desktop().setMode(64, 48, 32));
  auto window = solid(20, 10, 0x123456);
  window->setPixel(0, 0, 0xFEDCBA);
  show({{window.get(), 30, 20, true}});
  const std::string path = dir.file("screen.png");
  ASSERT_TRUE(desktop().saveScreenPng(path));
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(readPng(path, w, h, px));
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  EXPECT_EQ(px[0], Desktop::kBackground);
  EXPECT_EQ(px[20 * 64 + 30], 0xFEDCBAu);
  EXPECT_EQ(px[29 * 64 + 49], 0x123456u);
  EXPECT_EQ(px[30 * 64 + 49], Desktop::kBackground);
  // Only the finished file is left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1);
}

TEST(DesktopPng, WritesTwentyFourBitViewsWithPaddedRowsAndRefusesBadOnes) {
  TempDir dir;
  // 3x2 pixels, B,G,R bytes, rows padded to 12 bytes.
  std::vector<std::uint8_t> bits(24, 0xEE);
  const std::uint8_t rows[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
  std::memcpy(bits.data(), rows[0], 9);
  std::memcpy(bits.data() + 12, rows[1], 9);
  PixelView view{bits.data(), 3, 2, 12, 24};
  const std::string path = dir.file("rgb.png");
  ASSERT_TRUE(Desktop::savePng(view, path));
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(readPng(path, w, h, px));
  ASSERT_EQ(px.size(), 6u);
  EXPECT_EQ(px[0], 0x030201u);
  EXPECT_EQ(px[2], 0x090807u);
  EXPECT_EQ(px[5], 0x121110u);

  const PixelView bad[] = {{nullptr, 3, 2, 12, 24}, {bits.data(), 0, 2, 12, 24}, {bits.data(), 3, 2, 8, 24},
                           {bits.data(), 3, 2, 12, 16}, {bits.data(), 3, -1, 12, 24}};
  for (const PixelView& v : bad) EXPECT_FALSE(Desktop::savePng(v, dir.file("bad.png")));
  EXPECT_FALSE(Desktop::savePng(view, dir.file("no/such/folder/x.png")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("bad.png")));
}

}  // namespace
}  // namespace vistrel::desktop
