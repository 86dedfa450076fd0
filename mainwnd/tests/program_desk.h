// What the end-to-end tests of the program share: screenshots held in
// memory, the program's start folder and where its main window lies.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "screen_shot.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "tools/mkrecording/content.h"
#include "win32/machine.h"
#include "win32/user.h"

namespace program_test {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using vistrel::test::Shot;

// A start folder of the test's own: the folder the file dialog opens in and
// where the files the program keeps in its current directory land. The
// program finds its libraries beside itself, whatever folder it starts in.
struct StartFolder {
  vistrel::test::TempHome scratch;
  std::filesystem::path folder = std::filesystem::path(scratch.path()) / "start";
  bool made = std::filesystem::create_directories(folder);
  vistrel::test::StartIn in{folder.string()};
};

// The settings file "Vistrel.ssc" of a machine home, where the program keeps
// it (the program's folder of the machine's program data); the folder is
// made, so a test can write the file before the program starts.
inline std::filesystem::path settingsFile(const std::string& home) {
  const auto folder = std::filesystem::path(home) / "ProgramData" / "Vistrel";
  std::filesystem::create_directories(folder);
  return folder / "Vistrel.ssc";
}

// While it lives, this process works on the machine at `home`: its
// registry, its desktop bus.
class OnMachine {
 public:
  explicit OnMachine(const std::string& home) {
    const char* own = std::getenv("VISTREL_HOME");
    had_ = own != nullptr;
    if (own) saved_ = own;
    setenv("VISTREL_HOME", home.c_str(), 1);
    vistrel::win32::resetMachine();
  }
  ~OnMachine() {
    if (had_)
      setenv("VISTREL_HOME", saved_.c_str(), 1);
    else
      unsetenv("VISTREL_HOME");
    vistrel::win32::resetMachine();
  }
  OnMachine(const OnMachine&) = delete;
  OnMachine& operator=(const OnMachine&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// Runs `write` on the registry key `key` of HKEY_LOCAL_MACHINE of the
// machine at `home` (made when missing), e.g. to set the machine up before a
// program starts on it: a machine without a registry is installed first, as
// the program would find it. False when the key could not be opened.
inline bool writeMachineRegistry(const std::string& home, const char* key, const std::function<void(IRegistry&)>& write) {
  OnMachine on(home);
  IRegistry registry(0, true);
  if (!registry.Open(HKEY_LOCAL_MACHINE, key, true)) return false;
  write(registry);
  registry.Close();
  return true;
}

// Posts a window message to the program's window `handle` (as a `windows`
// listing gives it), as another program on its desktop does: a remote
// control's receiver, a host program. This process joins the program's
// desktop bus for the post. False when the post did not go.
inline bool postToProgram(const vistrel::test::DeskProgram& program, const std::string& handle, UINT msg,
                          WPARAM wParam, LPARAM lParam) {
  std::string home = program.home();
  for (const std::string& e : program.environment())
    if (e.rfind("VISTREL_HOME=", 0) == 0) home = e.substr(13);
  OnMachine on(home);
  const auto hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(handle.c_str(), nullptr, 16)));
  return hwnd && PostMessageA(hwnd, msg, wParam, lParam);
}

// The program installed with another edition's resource library: a folder of
// its own holding the program (a link to the build's, or to `from` when
// given, else a copy) and the edition's files beside it, as the program
// finds its libraries beside itself first.
struct EditionProgram {
  std::filesystem::path folder;
  std::string program;
  explicit EditionProgram(const std::string& edition, const std::string& from = {}) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "vistrel-edition-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    folder = tmpl;
    const fs::path bin(VISTREL_BIN_DIR);
    for (const auto& entry : fs::directory_iterator(bin.parent_path() / "editions" / edition))
      fs::create_symlink(entry.path(), folder / entry.path().filename());
    program = (folder / "Vistrel").string();
    std::error_code linked;
    const fs::path original = from.empty() ? bin / "Vistrel" : fs::path(from);
    fs::create_hard_link(original, program, linked);
    if (linked) fs::copy_file(original, program);
  }
  ~EditionProgram() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  EditionProgram(const EditionProgram&) = delete;
  EditionProgram& operator=(const EditionProgram&) = delete;
};

// Where the main window lies on the screen: LEFT TOP of its `windows` line.
inline bool mainWindowOrigin(const vistrel::test::DeskProgram& program, int& left, int& top) {
  std::istringstream lines(program.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("visible \"#32770\" \"Vistrel\"") == std::string::npos) continue;
    std::string handle;
    std::istringstream fields(line);
    return static_cast<bool>(fields >> handle >> left >> top);
  }
  return false;
}

// The visible top-level windows titled `title`: their rectangles (left,
// top, right, bottom), in the order the desk lists them.
inline std::vector<std::array<int, 4>> shownWindows(const vistrel::test::DeskProgram& program,
                                                    const std::string& title) {
  std::vector<std::array<int, 4>> out;
  std::istringstream lines(program.desk({"windows"}).out);
  const std::string tail = "\"" + title + "\"";
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" visible ") == std::string::npos) continue;
    if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
    std::string handle;
    std::array<int, 4> r{};
    std::istringstream fields(line);
    if (fields >> handle >> r[0] >> r[1] >> r[2] >> r[3]) out.push_back(r);
  }
  return out;
}

// The splash has gone: for its first seconds it stands on top of every
// window, and a click there only closes it. Its closing timer's message
// comes only when the interface thread's queue is empty, and on a busy
// machine the main window's start keeps that queue full for many seconds.
inline bool splashGone(const vistrel::test::DeskProgram& program) {
  return program.desk({"windows"}).out.find(" visible \"#32770\" \"\"") == std::string::npos;
}
inline bool waitForSplashToGo(const vistrel::test::DeskProgram& program) {
  return vistrel::test::eventually([&] { return splashGone(program); }, std::chrono::seconds(30));
}

// The program's wait window ("Please wait") stands while the core reads the
// recording's information or looks for a picture, and the main window's
// buttons are locked meanwhile; a loaded machine reads for as long as it
// takes. True once none is shown.
constexpr const char* kWorkingTitle = "Please wait";
inline bool waitForWorkingWindowToGo(const vistrel::test::DeskProgram& program,
                                     std::chrono::milliseconds limit = std::chrono::seconds(120)) {
  return vistrel::test::eventually([&] { return shownWindows(program, kWorkingTitle).empty(); }, limit);
}

// The first visible top-level window titled `title`: its rectangle.
inline bool findShown(const vistrel::test::DeskProgram& program, const std::string& title, int r[4]) {
  const auto shown = shownWindows(program, title);
  if (shown.empty()) return false;
  for (int i = 0; i < 4; ++i) r[i] = shown.front()[static_cast<std::size_t>(i)];
  return true;
}

// One child window of a `controls` listing: its id, screen rectangle
// (left, top, right, bottom), state, class and text.
struct ListedControl {
  int id = 0;
  std::array<int, 4> r{};
  bool visible = false, enabled = false;
  std::string cls, text;
  std::vector<std::array<int, 4>> tabs;  // a tab control's tabs, a header's items
  std::vector<std::vector<std::string>> rows;  // a list's rows, column by column
  int selected = -1;  // a list's selected row, -1 when none
};

// The child windows of top-level window `handle`, nested ones included;
// of the lines that describe a control's contents a tab control's tabs, a
// header's items and a list's rows are kept.
inline std::vector<ListedControl> listedControls(const vistrel::test::DeskProgram& program, const std::string& handle) {
  std::vector<ListedControl> out;
  std::istringstream lines(program.desk({"controls", handle}).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    if (line.rfind("  ", 0) == 0) {
      std::string what;
      int n = 0;
      std::array<int, 4> r{};
      if (out.empty() || !(f >> what >> n)) continue;
      if ((what == "tab" || what == "item") && f >> r[0] >> r[1] >> r[2] >> r[3]) out.back().tabs.push_back(r);
      if (what == "selected") out.back().selected = n;
      if (what != "row") continue;
      std::vector<std::string> row;
      for (std::string cell; f >> std::quoted(cell);) row.push_back(cell);
      out.back().rows.push_back(row);
      continue;
    }
    std::string child, shown, enabled;
    ListedControl c;
    if (!(f >> child >> c.id >> c.r[0] >> c.r[1] >> c.r[2] >> c.r[3] >> shown >> enabled)) continue;
    c.visible = shown == "visible";
    c.enabled = enabled == "enabled";
    f >> std::quoted(c.cls) >> std::quoted(c.text);
    out.push_back(c);
  }
  return out;
}

// The visible child window `id` of top-level window `handle`, if it has one.
inline std::optional<ListedControl> shownControl(const vistrel::test::DeskProgram& program, const std::string& handle,
                                                 int id) {
  for (const auto& c : listedControls(program, handle))
    if (c.id == id && c.visible) return c;
  return std::nullopt;
}

// A click in the middle of a screen rectangle; true when the desk took it.
inline bool clickMiddle(const vistrel::test::DeskProgram& program, const std::array<int, 4>& r) {
  return program.desk({"click", std::to_string((r[0] + r[2]) / 2), std::to_string((r[1] + r[3]) / 2)}).code == 0;
}

// The handle of the first visible top-level window titled `title`.
inline std::string shownHandle(const vistrel::test::DeskProgram& program, const std::string& title) {
  std::istringstream lines(program.desk({"windows"}).out);
  const std::string tail = " visible \"#32770\" \"" + title + "\"";
  for (std::string line; std::getline(lines, line);)
    if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      return line.substr(0, line.find(' '));
  return {};
}

// Waits for the main window and for the splash to go; the main window's
// handle in `main`. False, with what was seen in `why`, when it did not come.
inline bool waitForMainWindow(vistrel::test::DeskProgram& program, std::string& main, std::string& why) {
  if (!program.waitForWindow("Vistrel", 20000) || !waitForSplashToGo(program)) {
    why = "no main window:\n" + program.desk({"windows"}).out + slurp(program.file("program.err"));
    return false;
  }
  main = shownHandle(program, "Vistrel");
  return !main.empty();
}

// What the program shows now; an empty shot when none came.
inline Shot screenOf(const vistrel::test::DeskProgram& program) {
  Shot s;
  if (program.desk({"shot", program.file("shot.png")}).code == 0) s.load(program.file("shot.png"));
  return s;
}

// Pixels of the rectangle dark enough to be a control's text or mark.
inline int inkIn(const Shot& s, const std::array<int, 4>& r) {
  int n = 0;
  for (std::uint32_t p : s.area(r[0], r[1], r[2], r[3]))
    if (((p >> 16) & 255) < 64 && ((p >> 8) & 255) < 64 && (p & 255) < 64) ++n;
  return n;
}

// The main window's buttons SETUP and BACKUP, and the tab control of the
// Settings dialog SETUP opens.
constexpr int kBackupCommand = 13, kSetupCommand = 15, kSettingsTabs = 5100;

// Each of the three tabs of the Settings dialog `settings`, clicked, shows
// its page with a control of the page drawn inside the tab's display area:
// the General page's automatic loading box, the Network page's LAN box and
// the Version page's product name. Empty when all did, else what the pages
// showed (a page drawn blank is kept as a screenshot for a developer who
// asks for them); the last page stays shown.
inline std::string settingsPagesShown(const vistrel::test::DeskProgram& program, const std::string& settings) {
  const auto tabs = shownControl(program, settings, kSettingsTabs);
  if (!tabs || tabs->tabs.size() != 3) return "the Settings dialog has not its three tabs";
  const struct {
    const char* page;
    int control;
  } pages[] = {{"General", 2509}, {"Network", 2607}, {"Version", 3751}};
  std::string why;
  for (std::size_t i = 0; i < std::size(pages); ++i) {
    const std::string page = pages[i].page, control = std::to_string(pages[i].control);
    if (!clickMiddle(program, tabs->tabs[i])) return page + ": its tab takes no click";
    std::optional<ListedControl> probe;
    if (!vistrel::test::eventually([&] { return (probe = shownControl(program, settings, pages[i].control)).has_value(); })) {
      why += page + ": control " + control + " is not shown\n";
      continue;
    }
    int ink = 0;
    if (!vistrel::test::eventually([&] { return (ink = inkIn(screenOf(program), probe->r)) >= 10; })) {
      why += page + ": control " + control + " \"" + probe->text + "\" at " + std::to_string(probe->r[0]) + "," +
             std::to_string(probe->r[1]) + " shows " + std::to_string(ink) + " dark pixels\n";
      program.desk({"shot", vistrel::test::shotPath("settings_" + page)});
    }
  }
  return why;
}

// BACKUP on the main window `main`, then Enter on the chooser it opens,
// which takes its checked choice, the backup media on this computer (with
// no remote site set). Empty once the chooser has gone, else what failed.
inline std::string backupByEnter(const vistrel::test::DeskProgram& program, const std::string& main) {
  const auto button = shownControl(program, main, kBackupCommand);
  if (!button || !clickMiddle(program, button->r)) return "no BACKUP to press";
  std::string chooser;
  if (!vistrel::test::eventually([&] { return !(chooser = shownHandle(program, "")).empty(); }))
    return "no chooser:\n" + program.desk({"windows"}).out;
  if (!shownControl(program, chooser, 8201)) return "the chooser shows no first choice";
  if (program.desk({"key", "Return"}).code != 0) return "Enter";
  if (!vistrel::test::eventually([&] { return shownHandle(program, "").empty(); })) return "the chooser stays open";
  return {};
}

// The first file of that name below the folders; empty when none is.
inline std::string findFile(const std::vector<std::string>& roots, const std::string& name) {
  namespace fs = std::filesystem;
  for (const auto& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && it->path().filename() == name) return it->path().string();
    }
  }
  return {};
}

// The colour of camera `camera`'s pictures as mkrecording draws them, from
// its Y, U, V.
inline std::uint32_t cameraRgb(int camera) {
  std::uint8_t y, u, v;
  mkrec::CameraColour(camera, &y, &u, &v);
  auto clamp = [](double d) { return static_cast<std::uint32_t>(std::lround(std::fmin(255, std::fmax(0, d)))); };
  const double c = 1.164 * (y - 16);
  return clamp(c + 1.596 * (v - 128)) << 16 | clamp(c - 0.392 * (u - 128) - 0.813 * (v - 128)) << 8 |
         clamp(c + 2.017 * (u - 128));
}

// Two colours within `tolerance` in each component.
inline bool near(std::uint32_t a, std::uint32_t b, int tolerance = 40) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance) return false;
  return true;
}

inline bool bright(std::uint32_t p) { return ((p >> 16) * 299 + ((p >> 8) & 255) * 587 + (p & 255) * 114) / 1000 > 128; }

// The time a stamped picture (mkrecording --stamp on) shown in that
// rectangle carries, in tenths of a second modulo 2^20; -1 when it shows
// no stamped picture.
inline long pictureStamp(const Shot& s, int left, int top, int right, int bottom) {
  const int w = right - left, h = bottom - top, y = top + h * 5 / 8;
  auto cell = [&](int i) { return bright(s.at(left + (2 * i + 1) * w / (2 * mkrec::kStampCells), y)); };
  if (!cell(0) || cell(mkrec::kStampCells - 1)) return -1;
  long value = 0;
  for (int i = 1; i <= mkrec::kStampBits; ++i) value = value << 1 | (cell(i) ? 1 : 0);
  return value;
}

// The share of `hz` in the samples' power, measured by Goertzel over windows
// of 40 ms and summed by power. The sound device plays silence before the
// first block and wherever the player falls behind, and a late block starts
// the tone at another phase: short windows keep the jumps from cancelling the
// tone where it plays, and silent windows weigh nothing. Every camera's tone
// (300 Hz and up in 50 Hz steps) makes whole cycles in 40 ms, so in a window
// without a jump one camera's tone leaks nothing into another's.
inline double toneShare(const std::vector<double>& samples, int rate, double hz) {
  if (samples.empty() || rate <= 0) return 0;
  const std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(rate) / 25);
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double tone = 0, total = 0;
  for (std::size_t at = 0; at < samples.size(); at += window) {
    const std::size_t n = std::min(window, samples.size() - at);
    double s1 = 0, s2 = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      const double s = samples[i] + k * s1 - s2;
      s2 = s1, s1 = s;
      total += samples[i] * samples[i];
    }
    tone += 2 * (s1 * s1 + s2 * s2 - k * s1 * s2) / n;
  }
  return total > 0 ? tone / total : 0;
}

// The first channel of a 16-bit WAV file as samples; the rate in `rate`.
inline std::vector<double> wavSamples(const std::string& path, int& rate) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> out;
  if (b.size() < 44) return out;
  auto u16 = [&](std::size_t at) { return b[at] | (b[at + 1] << 8); };
  const int channels = u16(22);
  rate = u16(24) | (u16(26) << 16);
  if (u16(34) != 16 || channels < 1) return out;
  for (std::size_t i = 44; i + 2 * channels <= b.size(); i += 2 * channels)
    out.push_back(static_cast<std::int16_t>(u16(i)));
  return out;
}

// ---- The program on a recording of the test's own -------------------------------------

// Points of the main window's skin, relative to its top-left corner.
struct Point {
  int x, y;
};
constexpr Point kLocal{807, 361}, kScreenMode{713, 81};
constexpr Point kRw{807, 253}, kBack{846, 253}, kStop{885, 253}, kPlay{924, 253}, kFf{963, 253};
constexpr Point kPrev{846, 292}, kNext{924, 292};
// A point of the window's own ground, where a click does nothing.
constexpr Point kBackground{20, 300};
struct Area {
  int left, top, right, bottom;
};
constexpr Area kMainClock{800, 190, 960, 224}, kTableClock{60, 597, 160, 621};
constexpr int kRowHeight = 20;

// What the tests find in a skin: the default one's below.
struct Skin {
  Point local;
  Area mainClock, view;
  Area recList;  // one 20-pixel row per camera
  int camList;   // the camera list's column left of the record list
  Point play;
};
constexpr Skin kSkin{kLocal, kMainClock, {44, 46, 684, 526}, {171, 632, 719, 712}, 110, kPlay};
// The same places in the 32-channel skin, and its layout buttons 4 x 4 and
// 6 x 6.
constexpr Skin kSkin32{{846, 116}, {830, 150, 1010, 190}, {12, 11, 812, 611}, {201, 663, 752, 743}, 150, {960, 243}};
constexpr Point kLayout4x4{925, 31}, kLayout6x6{953, 31};
// A recording of the test's own on drive C:, made by mkrecording.
struct Recording {
  vistrel::test::TempHome scratch;
  std::string drive = scratch.path() + "/drive_c";
  std::string error;
  explicit Recording(const std::string& arguments) {
    std::filesystem::create_directories(drive);
    const std::string command = "env VISTREL_DRIVE_C='" + drive + "' TZ=UTC '" + VISTREL_BIN_DIR +
                                "/mkrecording' --drive C --stamp on " + arguments + " >'" + scratch.path() +
                                "/mk.txt' 2>&1";
    if (std::system(command.c_str()) != 0) error = slurp(scratch.path() + "/mk.txt");
  }
};

// One screenshot and when it was taken.
struct Moment {
  Shot shot;
  std::chrono::steady_clock::time_point at;
};

// The program on a recording, its main window found and LOCAL pressed.
class Player {
 public:
  // `edition`: another edition's resource library beside the program; empty
  // for the build's own.
  Player(const Recording& recording, const Skin& skin = kSkin, const std::string& edition = {},
         std::vector<std::string> env = {})
      : skin_(skin) {
    std::string program = std::string(VISTREL_BIN_DIR) + "/Vistrel";
    if (!edition.empty()) {
      edition_ = std::make_unique<EditionProgram>(edition);
      program = edition_->program;
    }
    start(recording, program, std::move(env));
  }
  // The program as `installed` holds it, with what the test laid beside it.
  Player(const Recording& recording, const Skin& skin, const EditionProgram& installed, std::vector<std::string> env)
      : skin_(skin) {
    start(recording, installed.program, std::move(env));
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  vistrel::test::DeskProgram& program() { return *program_; }
  // Screenshots come from this X display instead of the program's desktop.
  void shootX(const std::string& display) { xDisplay_ = display; }
  std::string err() { return slurp(program_->file("program.err")); }

  // Waits for the main window and opens the local source at the newest
  // day's last image.
  bool openLocal() {
    if (!program_->waitForWindow("Vistrel", 20000) || !mainWindowOrigin(*program_, left_, top_))
      return false;
    click(skin_.local);
    const Area clock = area(skin_.mainClock);
    const Area middle = tile(1, 0);
    // The splash, on top for the first seconds, would stand over the tiles
    // the screenshots read.
    return vistrel::test::eventually(
               [&] {
                 Moment m = now();
                 return m.shot.colours(clock.left, clock.top, clock.right, clock.bottom) >= 3 &&
                        m.shot.at((middle.left + middle.right) / 2, middle.top + 150) != 0;
               },
               std::chrono::seconds(15)) &&
           program_test::waitForSplashToGo(*program_);
  }

  bool click(Point p) { return program_->desk({"click", std::to_string(left_ + p.x), std::to_string(top_ + p.y)}).code == 0; }

  // Waits until pictures no longer play: SETUP, which is disabled while
  // they do, is enabled again.
  bool playHasEnded() {
    const std::string main = program_test::shownHandle(*program_, "Vistrel");
    return !main.empty() && vistrel::test::eventually([&] {
      const auto setup = program_test::shownControl(*program_, main, kSetupCommand);
      return setup && setup->enabled;
    });
  }

  // Play (of any kind) has begun once SETUP, enabled while nothing plays,
  // is disabled: the click that began it has been taken.
  bool playHasBegun() {
    const std::string main = program_test::shownHandle(*program_, "Vistrel");
    return !main.empty() && vistrel::test::eventually([&] {
      const auto setup = program_test::shownControl(*program_, main, kSetupCommand);
      return setup && !setup->enabled;
    });
  }

  Moment now() {
    Moment m;
    const std::chrono::steady_clock::time_point before = std::chrono::steady_clock::now();
    const std::string file = program_->file("shot.png");
    if (!xDisplay_.empty()) {
      // The X server's own picture of its screen.
      const std::string command = "import -display " + xDisplay_ + " -window root '" + file + "' 2>/dev/null";
      if (std::system(command.c_str()) == 0) m.shot.load(file);
    } else if (program_->desk({"shot", file}).code == 0) {
      m.shot.load(file);
    }
    m.at = before + (std::chrono::steady_clock::now() - before) / 2;
    // The last screenshot stays for a developer who asks for them.
    if (const std::string kept = vistrel::test::shotPath("playback_play_last"); !kept.empty())
      std::filesystem::copy_file(program_->file("shot.png"), kept, std::filesystem::copy_options::overwrite_existing);
    return m;
  }

  // The red time cursor of the record list: its column, -1 when not seen.
  int cursorX(const Shot& s) const {
    const Area list = area(skin_.recList);
    const int y = list.top + kRowHeight / 2;
    for (int x = list.right - 1; x >= list.left; --x) {
      const std::uint32_t p = s.at(x, y);
      if ((p >> 16) > 150 && ((p >> 8) & 255) < 90 && (p & 255) < 90) return x - left_;
    }
    return -1;
  }

  // Selects the camera of the `row`-th row shown in the camera list beside
  // the record list (`camera`, the row's own by default), then picks the
  // time `minutesBack` minutes before the cursor in its row.
  bool pickMinute(int row, int minutesBack, int camera = -1) {
    const int y = skin_.recList.top + row * kRowHeight + kRowHeight / 2;
    if (!click({skin_.camList, y})) return false;
    // The selected camera comes up alone and plays from the cursor, the
    // day's last image, to the end of the recording: up to a second of
    // pictures. The record list takes no press while pictures play, so the
    // pick waits until the tile stands.
    const Area t = tile(1, 0);
    if (!vistrel::test::eventually([&] { return showsCamera(now().shot, t, camera < 0 ? row : camera); }))
      return false;
    const long last = standing(t);
    if (last < 0) return false;
    // Every pick of these runs lies seconds before the cursor; the play
    // from the cursor moves the tile by less than one. A press the program
    // did not take is made again.
    auto away = [&] {
      const long v = stamp(now().shot, t);
      const long back = ((last - v) % (1L << 20) + (1L << 20)) % (1L << 20);
      return v >= 0 && back >= 50 && back < (1L << 19);
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int x = cursorX(now().shot);
      if (x < 0 || !click({x - minutesBack, y})) return false;
      if (vistrel::test::eventually(away)) return true;
    }
    return false;
  }

  // The time of the picture tile `t` shows once it stands for most of a
  // second; -1 when it shows no stamped picture or does not stand.
  long standing(const Area& t) {
    long last = -1;
    const bool stands = vistrel::test::eventually([&] {
      const long a = stamp(now().shot, t);
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      last = stamp(now().shot, t);
      return a >= 0 && a == last;
    });
    return stands ? last : -1;
  }

  // The screen rectangle of tile `index` in an n x n layout.
  Area tile(int n, int index) const {
    const Area& v = skin_.view;
    const int w = (v.right - v.left) / n, h = (v.bottom - v.top) / n;
    const int l = left_ + v.left + (index % n) * w, t = top_ + v.top + (index / n) * h;
    return {l, t, l + w, t + h};
  }
  // The view is an n x n layout: the grey line between tiles stands left
  // of every n-th of the view's width, and not at the half of that (which
  // a layout of 2n would have).
  bool isLayout(const Shot& s, int n) const {
    auto line = [&](int x) {
      for (int dx = -2; dx <= 2; ++dx)
        if (s.at(left_ + skin_.view.left + x + dx, top_ + skin_.view.top + 12) == 0xC0C0C0) return true;
      return false;
    };
    const int w = skin_.view.right - skin_.view.left;
    return (n == 1 || line(w / n)) && !line(w / (2 * n));
  }
  // Presses `button` (SCREENMODE by default, which cycles) until the view
  // is an n x n layout.
  bool layout(int n, Point button = kScreenMode) {
    for (int i = 0; i < 5; ++i) {
      if (isLayout(now().shot, n)) return true;
      if (!click(button)) return false;
      vistrel::test::eventually([&] { return !isLayout(now().shot, n); }, std::chrono::milliseconds(300));
    }
    return isLayout(now().shot, n);
  }
  Area area(const Area& a) const { return {left_ + a.left, top_ + a.top, left_ + a.right, top_ + a.bottom}; }

  // The time a tile's picture carries, in tenths of a second modulo 2^20;
  // -1 when the tile shows no stamped picture.
  static long stamp(const Shot& s, const Area& t) { return pictureStamp(s, t.left, t.top, t.right, t.bottom); }
  // What a screenshot's view shows, for a failure's report: its layout and
  // the time each tile's picture carries.
  std::string describeTiles(const std::string& path) const {
    Shot s;
    if (!s.load(path)) return "  (the screenshot cannot be read)\n";
    // The larger layouts first: a 6 x 6 view has the lines a 2 x 2 one has.
    for (int n : {6, 4, 3, 2, 1}) {
      if (!isLayout(s, n)) continue;
      std::string out = "  its view: " + std::to_string(n) + " x " + std::to_string(n) +
                        " tiles; each tile's stamp (tenths of a second, -1: none):";
      for (int i = 0; i < n * n; ++i) out += " " + std::to_string(stamp(s, tile(n, i)));
      return out + "\n";
    }
    return "  its view: no layout of tiles seen\n";
  }
  // The tile's picture shows camera `camera`'s colour above its band.
  static bool showsCamera(const Shot& s, const Area& t, int camera) {
    const int w = t.right - t.left, h = t.bottom - t.top;
    return near(s.at(t.left + w * 3 / 4, t.top + h * 3 / 8), cameraRgb(camera));
  }

  // Seconds of recording that passed between two moments in a tile, per
  // second of real time.
  static double rate(const Moment& a, const Moment& b, const Area& t) {
    const long sa = stamp(a.shot, t), sb = stamp(b.shot, t);
    const double seconds = std::chrono::duration<double>(b.at - a.at).count();
    return (sb - sa) / 10.0 / seconds;
  }

 private:
  void start(const Recording& recording, const std::string& program, std::vector<std::string> env) {
    env.push_back("VISTREL_DRIVE_C=" + recording.drive);
    env.push_back("TZ=UTC");
    program_ = std::make_unique<vistrel::test::DeskProgram>(program, std::vector<std::string>{}, env);
    program_->describeShotsWith([this](const std::string& path) { return describeTiles(path); });
  }

  const Skin& skin_;
  std::string xDisplay_;
  std::unique_ptr<EditionProgram> edition_;
  std::unique_ptr<vistrel::test::DeskProgram> program_;
  int left_ = 0, top_ = 0;
};

}  // namespace program_test
