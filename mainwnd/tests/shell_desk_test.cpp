// The program as the run script starts it, seen from outside through the
// desktop tool: the splash, the window's place beside a second screen, the
// skin with the first states of its buttons, and keys that change nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "program_base/Layout.h"
#include "desk_program.h"
#include "test_home.h"
#include "win32/paths.h"

namespace shell_desk_test {

namespace fs = std::filesystem;

namespace {

struct Shown {
  bool found = false, visible = false;
  RECT rect{};
};

// The top-level window of `cls` titled `title` in a "windows" listing.
Shown findWindow(const std::string& listing, const std::string& cls, const std::string& title) {
  std::istringstream lines(listing);
  std::string line;
  const std::string tail = "\"" + cls + "\" \"" + title + "\"";
  while (std::getline(lines, line)) {
    if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
    std::istringstream in(line);
    std::string handle, state;
    Shown w;
    in >> handle >> w.rect.left >> w.rect.top >> w.rect.right >> w.rect.bottom >> state;
    w.found = true;
    w.visible = state == "visible";
    return w;
  }
  return {};
}

// A start folder of its own (without the splash picture, which the program
// finds beside itself) and a machine of the test's own, whose settings leave
// the source closed at start, so the window shows its idle state.
struct StartFolder {
  vistrel::test::TempHome scratch;
  std::string machine = scratch.path() + "/machine";
  vistrel::test::StartIn in{scratch.path()};
  StartFolder() {
    const fs::path folder = fs::path(machine) / "ProgramData" / "Vistrel";
    fs::create_directories(folder);
    std::ofstream(folder / "Vistrel.ssc") << "[General]\nAutoLoad=0\n";
  }
};

// One pixel of a bitmap of the resource library, as 0x00RRGGBB.
class SkinPictures {
 public:
  SkinPictures() {
    std::string bin;
    vistrel::win32::toWindowsPath(VISTREL_BIN_DIR, bin);
    library_ = LoadLibraryA((bin + "\\VistrelRes.dll").c_str());
    dc_ = CreateCompatibleDC(nullptr);
  }
  ~SkinPictures() {
    DeleteDC(dc_);
    if (library_) FreeLibrary(library_);
  }
  bool loaded() const { return library_ != nullptr; }
  // False when the picture is missing or the point lies outside it.
  bool pixel(const char* name, int x, int y, std::uint32_t& rgb, SIZE* size = nullptr) {
    HBITMAP picture = LoadBitmapA(library_, name);
    if (!picture) return false;
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    if (size) *size = {info.bmWidth, info.bmHeight};
    bool inside = x >= 0 && y >= 0 && x < info.bmWidth && y < info.bmHeight;
    if (inside) {
      HGDIOBJ old = SelectObject(dc_, picture);
      const COLORREF c = GetPixel(dc_, x, y);
      SelectObject(dc_, old);
      rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    DeleteObject(picture);
    return inside;
  }

 private:
  HINSTANCE library_ = nullptr;
  HDC dc_ = nullptr;
};

TEST(ShellOnTheDesk, SplashThenTheSkinnedWindowBesideASecondScreen) {
  const std::string build = fs::path(VISTREL_BIN_DIR).parent_path().string();
  ASSERT_TRUE(fs::exists(build + "/demo/drive_c")) << "the demo recording is made by the build";
  StartFolder start;
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_HOME=" + start.machine, "VISTREL_SCREEN=2048x768x32",
                                      "VISTREL_DRIVE_C=" + build + "/demo/drive_c"});
  auto listing = [&] { return program.desk({"windows"}).out; };
  // The program's own windows, without the tool tips the controls make.
  auto ownWindows = [&] {
    std::istringstream lines(listing());
    std::string line, out;
    while (std::getline(lines, line))
      if (line.find("\"tooltips_class32\"") == std::string::npos) out += line + "\n";
    return out;
  };

  // The splash shows the picture beside the program, centred and on top,
  // while the main window starts. It can only go once the main window's
  // loop runs, by its two-second timer or a click, whichever comes first.
  Shown splash;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return (splash = findWindow(listing(), "#32770", "")).visible; }, std::chrono::seconds(10)));
  EXPECT_EQ(splash.rect.right - splash.rect.left, 480);
  EXPECT_EQ(splash.rect.bottom - splash.rect.top, 300);
  EXPECT_EQ(splash.rect.left, (2048 - 480) / 2);
  EXPECT_EQ(splash.rect.top, (768 - 300) / 2);
  EXPECT_EQ(program.desk({"click", std::to_string(splash.rect.left + 4), std::to_string(splash.rect.top + 4)}).code,
            0);
  ASSERT_TRUE(program.waitForWindow("Vistrel"));
  EXPECT_TRUE(vistrel::test::eventually([&] { return !findWindow(listing(), "#32770", "").visible; },
                                        std::chrono::seconds(10)));

  // The right-hand of two 1024 x 768 screens.
  const Shown main = findWindow(listing(), "#32770", "Vistrel");
  ASSERT_TRUE(main.visible);
  EXPECT_EQ(main.rect.left, 1024);
  EXPECT_EQ(main.rect.top, 0);
  EXPECT_EQ(main.rect.right, 2048);
  EXPECT_EQ(main.rect.bottom, 768);

  // What is on the screen against the skin's own pictures: the background
  // where no control sits, the source buttons up and REFRESH and GOTO
  // greyed until a source is open.
  SelectLayout(0);
  SkinPictures skin;
  ASSERT_TRUE(skin.loaded());
  const std::string shot = program.file("window.png");
  // The window paints once it is shown; give it a moment.
  std::uint32_t want = 0, got = 0;
  struct Probe {
    const char* picture;
    int entry;  // the layout entry of the control's corner, -1 the background
    int x, y;   // inside the picture
  } probes[] = {
      {"Background", -1, 8, 760},   {"Background", -1, 1010, 740}, {"Background", -1, 520, 560},
      {"POWER_U", 181, 0, 0},       {"LOCAL_U", 183, 0, 0},        {"REMOTE_U", 185, 0, 0},
      {"BACKUP_U", 187, 0, 0},      {"SETUP_U", 191, 0, 0},        {"REFRESH_X", 189, 0, 0},
      {"GOTO_X", 193, 0, 0},
  };
  auto matches = [&](const Probe& p, int dx, int dy) {
    SIZE size{};
    if (!skin.pixel(p.picture, 0, 0, want, &size)) return false;
    const int px = p.entry < 0 ? p.x : size.cx * dx / 4, py = p.entry < 0 ? p.y : size.cy * dy / 4;
    if (!skin.pixel(p.picture, px, py, want)) return false;
    const int cx = p.entry < 0 ? px : g_layoutMetrics[p.entry] + px;
    const int cy = p.entry < 0 ? py : g_layoutMetrics[p.entry + 1] + py;
    return vistrel::test::pngPixel(shot, main.rect.left + cx, main.rect.top + cy, got) && got == want;
  };
  auto allMatch = [&] {
    if (program.desk({"shot", shot}).code != 0) return false;
    for (const Probe& p : probes)
      for (int d : {1, 2, 3})
        if (!matches(p, d, d)) return false;
    return true;
  };
  if (!vistrel::test::eventually(allMatch)) {
    for (const Probe& p : probes)
      for (int d : {1, 2, 3})
        EXPECT_TRUE(matches(p, d, d)) << p.picture << " at step " << d << ": screen " << std::hex << got
                                      << ", picture " << want;
  }

  // Alt+F4 and other keys neither close the window nor open anything.
  const std::string before = ownWindows();
  for (const char* key : {"Alt+F4", "Escape", "Enter", "F5", "A"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(program.desk({"key", key}).code, 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(program.running());
  EXPECT_EQ(ownWindows(), before);
}

}  // namespace

}  // namespace shell_desk_test
