// Searches tried as an operator would, on the program started headless on
// a block scene that mkrecording makes (flat pictures; each camera's block
// moves inside its own rectangle for a fifth of the clip and stands still in
// it for another): LOCAL, a camera, QUERY, a motion area dragged over the
// picture, Find All, and the rows read back from the dialog's list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "save_desk.h"
#include "search_desk.h"
#include "searchcore/store/manifest.h"
#include "test_home.h"
#include "tools/mkrecording/content.h"

namespace query_desk_test {

namespace fs = std::filesystem;
using program_test::Shot;
using program_test::slurp;
using namespace std::chrono_literals;

namespace {

using search_desk::Control;
using search_desk::Desk;
using search_desk::Rect;
using search_desk::TopWindow;

constexpr int kWidth = 352, kHeight = 288;  // the recording's picture size
constexpr int kViewWidth = 320, kViewHeight = 240, kCell = 8;


// Controls of the search dialog.
constexpr int kLastDay = 0x8CE, kLastMonth = 0x8CB, kFindAll = 0x100D, kResults = 0x1011, kTabs = 0x1013, kViewId = 100;
constexpr int kCountLabel = 0x1010, kMotionKind = 0x1326;
constexpr int kCameraText = 0x1005, kToolBarDraw = 4300, kToolBarErase = 4301, kReferenceMode = 4308;
constexpr int kTextInKeyword = 2214, kAllCameras = 2236, kFirstColumn = 7065, kFindNext = 0x100E, kClearList = 0x1012;
constexpr int kFloatingText = 2210;
constexpr const char* kEndSaid = "The end of the search period has been reached.";

// A recording of the test's own on drive C:, and what its manifest says.
struct Scene {
  vistrel::test::TempHome scratch;
  std::string drive = scratch.path() + "/drive_c";
  std::string error;
  searchcore::store::Manifest manifest;
  explicit Scene(const std::string& arguments) {
    fs::create_directories(drive);
    const std::string command = "env VISTREL_DRIVE_C='" + drive + "' TZ=UTC '" + VISTREL_BIN_DIR +
                                "/mkrecording' --drive C --scene blocks " + arguments + " >'" + scratch.path() +
                                "/mk.txt' 2>&1";
    if (std::system(command.c_str()) != 0) {
      error = slurp(scratch.path() + "/mk.txt");
      return;
    }
    std::string why;
    if (!searchcore::store::Manifest::Parse(slurp(drive + "/manifest.txt"), &manifest, &why)) error = why;
  }
};


using program_test::StartFolder;

// Seconds of the day (UTC) a row's time column names: its last hh:mm:ss.
int secondOfDay(const std::string& text) {
  static const std::regex clock(R"((\d{1,2}):(\d{2}):(\d{2}))");
  std::smatch m;
  std::string rest = text, last;
  int at = -1;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), clock); it != std::sregex_iterator(); ++it)
    at = std::stoi((*it)[1]) * 3600 + std::stoi((*it)[2]) * 60 + std::stoi((*it)[3]);
  return at;
}

int secondOfDay(std::int32_t t) { return static_cast<int>(((t % 86400) + 86400) % 86400); }

// The program on the scene with the search dialog open on `camera`.
class SearchOnTheDesk : public ::testing::Test {
 protected:
  void open(const Scene& scene, int camera) {
    program_ = std::make_unique<vistrel::test::DeskProgram>(
        std::string(VISTREL_BIN_DIR) + "/Vistrel", std::vector<std::string>{},
        // The headless desktop answers every message box with its default
        // button and says so on the debug output, where the run's end shows.
        std::vector<std::string>{"VISTREL_DRIVE_C=" + scene.drive, "TZ=UTC", "VISTREL_DEBUG=1"});
    desk_ = std::make_unique<Desk>(*program_);
    search_desk::SearchWindow search;
    const std::string why = search_desk::openSearch(*program_, *desk_, camera, &search);
    ASSERT_EQ(why, "") << err();
    left_ = search.left;
    top_ = search.top;
    mainHandle_ = search.main;
    search_ = search.window.handle;
    searchRect_ = search.window.r;
    // The camera searched is the one chosen.
    auto cameraText = desk_->control(search_, kCameraText);
    ASSERT_TRUE(cameraText);
    EXPECT_EQ(cameraText->text.rfind(std::to_string(camera + 1) + " : ", 0), 0u) << cameraText->text;
    // The whole recorded day.
    auto lastDay = desk_->control(search_, kLastDay);
    ASSERT_TRUE(lastDay);
    ASSERT_TRUE(desk_->click(lastDay->r));
    auto view = desk_->control(search_, kViewId);
    ASSERT_TRUE(view);
    view_ = view->r;
  }

  std::string err() const { return program_ ? slurp(program_->file("program.err")) : std::string(); }

  // The view's point of a picture point.
  int viewX(int x) const { return view_.left + x * kViewWidth / kWidth; }
  int viewY(int y) const { return view_.top + y * kViewHeight / kHeight; }

  // Drags the motion area's rectangle tool over a picture rectangle.
  bool markArea(int left, int top, int right, int bottom) {
    return desk_->drag(viewX(left) + 1, viewY(top) + 1, viewX(right) - 1, viewY(bottom) - 1);
  }
  // Presses a button of the motion page's tool bar.
  bool tool(int command) {
    for (const auto& c : desk_->controls(search_))
      if (c.visible && c.cls == "ToolbarWindow32" && c.buttons.count(command)) return desk_->click(c.buttons.at(command));
    return false;
  }

  // Shows the search dialog's event-kind page.
  void openEventPage() {
    auto tabs = desk_->control(search_, kTabs);
    ASSERT_TRUE(tabs && tabs->tabs.size() >= 2);
    ASSERT_TRUE(desk_->click(tabs->tabs[1]));
  }
  // The dialog open on `camera`'s event page, searching for motion.
  void openMotionEvents(const Scene& scene, int camera) {
    open(scene, camera);
    if (HasFatalFailure()) return;
    openEventPage();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(choose(kMotionKind));
  }
  // Clicks the dialog's control `id` once it is shown.
  bool choose(int id) {
    std::optional<Control> c;
    return vistrel::test::eventually([&] { return (c = desk_->control(search_, id)).has_value(); }) && desk_->click(c->r);
  }

  // How often the program said that a run reached the end of the period.
  int runsEnded() const {
    const std::string said = err();
    int n = 0;
    for (std::size_t at = said.find(kEndSaid); at != std::string::npos; at = said.find(kEndSaid, at + 1)) ++n;
    return n;
  }
  // Find All from the start of the period (the question that a changed
  // search asks is answered Yes) to its end; the rows it listed.
  std::vector<std::vector<std::string>> findAll() {
    auto button = desk_->control(search_, kFindAll);
    const int ended = runsEnded();
    const auto started = std::chrono::steady_clock::now();
    if (!button || !desk_->click(button->r)) return {{"no Find All"}};
    if (!vistrel::test::eventually([&] { return runsEnded() > ended; }, 50s)) return {{"no end"}};
    runTime_ = std::chrono::steady_clock::now() - started;
    auto list = desk_->control(search_, kResults);
    return list ? list->rows : std::vector<std::vector<std::string>>{{"no list"}};
  }

  std::unique_ptr<vistrel::test::DeskProgram> program_;
  std::unique_ptr<Desk> desk_;
  int left_ = 0, top_ = 0;
  std::string mainHandle_, search_;
  Rect searchRect_, view_;
  std::chrono::steady_clock::duration runTime_{};
};

std::set<int> rowSeconds(const std::vector<std::vector<std::string>>& rows) {
  std::set<int> out;
  for (const auto& r : rows) out.insert(r.size() > 1 ? secondOfDay(r[1]) : -1);
  return out;
}

std::string describe(const std::set<int>& seconds) {
  std::string s;
  for (int v : seconds) s += std::to_string(v) + " ";
  return s;
}

TEST_F(SearchOnTheDesk, MotionFindAllListsTheSecondsOfMovementInsideTheArea) {
  StartFolder start;
  const Scene scene("--cameras 4 --start 2026-12-07T09:00:00 --length 60");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  constexpr int kCamera = 1;  // the second of four: its block stays in the lower right
  open(scene, kCamera);
  if (HasFatalFailure()) return;

  const searchcore::store::Manifest::Block* moving = nullptr;
  const searchcore::store::Manifest::Block* other = nullptr;  // the first camera's rectangle
  for (const auto& b : scene.manifest.blocks) {
    if (b.camera == kCamera && b.moving) moving = &b;
    if (b.camera == 0 && b.moving) other = &b;
  }
  ASSERT_TRUE(moving && other);

  // The area over the block's rectangle: its cells show green on every
  // other pixel, the picture beside it unchanged.
  ASSERT_TRUE(markArea(moving->left, moving->top, moving->right, moving->bottom));
  Shot area;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        area = desk_->shot();
        const int x = viewX(moving->left) + 2 * kCell, y = viewY(moving->top) + 2 * kCell;
        const int odd = (x + y + 1) & 1;  // x + odd + y is odd
        return ((area.at(x + odd, y) >> 8) & 255) >= ((area.at(x + 1 - odd, y) >> 8) & 255) + 60;
      },
      5s))
      << "no green cells";
  {
    const int x = viewX(other->left) + 2 * kCell, y = viewY(other->top) + 2 * kCell;
    EXPECT_EQ(area.at(x, y), area.at(x + 1, y)) << "cells outside the area are drawn";
  }
  if (const std::string kept = vistrel::test::shotPath("query_desk_area"); !kept.empty())
    fs::copy_file(program_->file("shot.png"), kept, fs::copy_options::overwrite_existing);

  // Find All over the whole day. After a hit the rest of its second is not
  // tested, so each second's first picture is compared with the last hit's:
  // a row for every second the block moves and for the one after, which
  // sees its last steps and its leaving. Where the standing block comes and
  // goes the second after shows a row too: a cell stops being examined once
  // two of its quadrants changed, and the other two show their part of the
  // change at the next picture tested.
  const auto rows = findAll();
  std::set<int> expected;
  for (std::int32_t t = moving->start; t <= moving->end; ++t) expected.insert(secondOfDay(t));
  for (const auto& b : scene.manifest.blocks)
    if (b.camera == kCamera && !b.moving)
      for (std::int32_t t : {b.start, b.start + 1, b.end, b.end + 1}) expected.insert(secondOfDay(t));
  EXPECT_EQ(rowSeconds(rows), expected) << "got " << describe(rowSeconds(rows)) << "\nwanted " << describe(expected);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], " 2");
    EXPECT_EQ(r[2], "Motion (successive frames)");
  }
  const Shot after = desk_->shot();
  if (const std::string kept = vistrel::test::shotPath("query_desk_after_run"); !kept.empty())
    fs::copy_file(program_->file("shot.png"), kept, fs::copy_options::overwrite_existing);
  EXPECT_LT(runTime_, 40s);

  // The area moved to where this camera's block never goes: nothing.
  ASSERT_TRUE(tool(kToolBarErase));
  ASSERT_TRUE(markArea(0, 0, kWidth - 1, kHeight - 1));
  ASSERT_TRUE(tool(kToolBarDraw));
  ASSERT_TRUE(markArea(other->left, other->top, other->right, other->bottom));
  const auto none = findAll();
  EXPECT_TRUE(none.empty()) << "got " << describe(rowSeconds(none));
  EXPECT_TRUE(program_->running());
}

// Closing the dialog after a search that found nothing gives the main
// window back as it stood: the camera searched stays the chosen one (its row
// of the record list is the white one), and SAVE and QUERY take presses
// again at once, without a step first.
TEST_F(SearchOnTheDesk, ClosingAfterAnEmptySearchLeavesTheCameraAndItsButtons) {
  StartFolder start;
  const Scene scene("--cameras 4 --start 2026-12-07T09:00:00 --length 60");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  constexpr int kCamera = 1;
  open(scene, kCamera);
  if (HasFatalFailure()) return;
  const searchcore::store::Manifest::Block* other = nullptr;  // where only the first camera's block moves
  for (const auto& b : scene.manifest.blocks)
    if (b.camera == 0 && b.moving) other = &b;
  ASSERT_TRUE(other);
  ASSERT_TRUE(markArea(other->left, other->top, other->right, other->bottom));
  const auto none = findAll();
  ASSERT_TRUE(none.empty()) << "got " << describe(rowSeconds(none));

  std::optional<Control> close;
  for (const auto& c : desk_->controls(search_))
    if (c.visible && c.cls == "BUTTON" && c.text == "Close") close = c;
  ASSERT_TRUE(close);
  ASSERT_TRUE(desk_->click(close->r));
  ASSERT_TRUE(vistrel::test::eventually([&] { return !desk_->shown("Search"); }));
  auto takesPresses = [&](int id) {
    auto c = desk_->control(mainHandle_, id);
    return c && c->enabled;
  };
  EXPECT_TRUE(vistrel::test::eventually(
      [&] { return takesPresses(program_test::kSaveCommand) && takesPresses(search_desk::kQueryId); }, 20s))
      << "SAVE " << takesPresses(program_test::kSaveCommand) << ", QUERY " << takesPresses(search_desk::kQueryId);
  // The record list's rows (right of the camera list): the chosen camera's
  // is white.
  int chosen = -1;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    const Shot s = desk_->shot();
    int most = 0;
    chosen = -1;
    for (int row = 0; row < 4; ++row) {
      const int y = top_ + search_desk::kRecListTop + row * search_desk::kRowHeight + search_desk::kRowHeight / 2;
      int white = 0;
      for (int x = left_ + 172; x < left_ + 716; ++x) white += s.at(x, y) == 0xFFFFFF;
      if (white > most) most = white, chosen = row;
    }
    return chosen == kCamera;
  })) << "the record list shows camera " << chosen + 1 << " chosen";
}

TEST_F(SearchOnTheDesk, ImageQueryListsTheSecondsTheBlockStandsInTheArea) {
  StartFolder start;
  const Scene scene("--cameras 4 --start 2026-12-07T09:00:00 --length 60");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  constexpr int kCamera = 3;
  open(scene, kCamera);
  if (HasFatalFailure()) return;
  const searchcore::store::Manifest::Block* standing = nullptr;
  std::set<int> present;  // seconds the block is anywhere in its rectangle
  for (const auto& b : scene.manifest.blocks) {
    if (b.camera != kCamera) continue;
    if (!b.moving) standing = &b;
    for (std::int32_t t = b.start; t < b.end; ++t) present.insert(secondOfDay(t));
  }
  ASSERT_TRUE(standing);
  // The area: where the block stands, a little inside its edges. The
  // reference is the picture the dialog opened on, the day's last, without
  // the block.
  const int side = mkrec::BlockSide(kWidth, kHeight);
  const int x = standing->left, y = standing->top + ((standing->bottom - standing->top - side) / 2 & ~1);
  ASSERT_TRUE(markArea(x + 4, y + 4, x + side - 4, y + side - 4));
  auto reference = desk_->control(search_, kReferenceMode);
  ASSERT_TRUE(reference);
  ASSERT_TRUE(desk_->click(reference->r));
  const auto rows = findAll();
  const std::set<int> got = rowSeconds(rows);
  // Every second it stands there, and no second it is not in its rectangle
  // (the moving block crosses the spot now and then).
  for (std::int32_t t = standing->start; t < standing->end; ++t)
    EXPECT_TRUE(got.count(secondOfDay(t))) << "no row at " << secondOfDay(t) << "; got " << describe(got);
  for (int t : got) EXPECT_TRUE(present.count(t)) << "a row at " << t << " without the block";
  for (const auto& r : rows) {
    if (r.size() == 3) {
      EXPECT_EQ(r[2], "Motion (reference picture)");
    }
  }
  EXPECT_LT(runTime_, 40s);
}

// Cells of the area that show a checkerboard of one colour component
// raised (shift 16 red, 8 green) over the picture rectangle given.
int raisedCells(const Shot& shot, int left, int top, int right, int bottom, int shift) {
  int n = 0;
  for (int y = top + kCell / 2; y < bottom; y += kCell)
    for (int x = left + kCell / 2; x < right; x += kCell) {
      const int odd = (x + y + 1) & 1;  // x + odd + y is odd
      if (((shot.at(x + odd, y) >> shift) & 255) >= ((shot.at(x + 1 - odd, y) >> shift) & 255) + 60) ++n;
    }
  return n;
}

TEST_F(SearchOnTheDesk, FindNextShowsTheChangedCellsRedOnce) {
  StartFolder start;
  const Scene scene("--cameras 4 --start 2026-12-07T09:00:00 --length 60");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  constexpr int kCamera = 1;
  open(scene, kCamera);
  if (HasFatalFailure()) return;
  const searchcore::store::Manifest::Block* moving = nullptr;
  for (const auto& b : scene.manifest.blocks)
    if (b.camera == kCamera && b.moving) moving = &b;
  ASSERT_TRUE(moving);
  ASSERT_TRUE(markArea(moving->left, moving->top, moving->right, moving->bottom));
  const int left = viewX(moving->left), top = viewY(moving->top), right = viewX(moving->right),
            bottom = viewY(moving->bottom);
  ASSERT_TRUE(vistrel::test::eventually([&] { return raisedCells(desk_->shot(), left, top, right, bottom, 8) > 0; }))
      << "no green cells";
  EXPECT_EQ(raisedCells(desk_->shot(), left, top, right, bottom, 16), 0) << "red before a search";

  // Find Next stops at the first movement: the cells found changed show red.
  auto next = desk_->control(search_, kFindNext);
  ASSERT_TRUE(next && desk_->click(next->r));
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        auto list = desk_->control(search_, kResults);
        auto button = desk_->control(search_, kFindNext);
        return list && list->rows.size() == 1 && button && button->enabled;
      },
      30s))
      << err();
  Shot hit;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return raisedCells(hit = desk_->shot(), left, top, right, bottom, 16) > 0; }, 5s))
      << "no red cells after the hit";
  if (const std::string kept = vistrel::test::shotPath("query_desk_changed_cells"); !kept.empty())
    fs::copy_file(program_->file("shot.png"), kept, fs::copy_options::overwrite_existing);

  // The next drawing of the view, here for a cell set far from the block,
  // shows them green again.
  ASSERT_TRUE(markArea(0, 0, 2 * kCell, 2 * kCell));
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return raisedCells(desk_->shot(), left, top, right, bottom, 16) == 0; }, 5s))
      << "the changed cells stay red";
  EXPECT_GT(raisedCells(desk_->shot(), left, top, right, bottom, 8), 0);
  EXPECT_TRUE(program_->running());
}

// The lines of a CR LF text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    out.push_back(text.substr(from, at - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

TEST_F(SearchOnTheDesk, TextInFindAllFindNextAndARowsTransaction) {
  StartFolder start;
  const Scene scene("--cameras 4 --start 2026-12-07T09:00:00 --length 60 --textin 6");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  ASSERT_EQ(scene.manifest.textIn.size(), 6u);
  open(scene, 0);
  if (HasFatalFailure()) return;
  auto tabs = desk_->control(search_, kTabs);
  ASSERT_TRUE(tabs && tabs->tabs.size() == 3);
  ASSERT_TRUE(desk_->click(tabs->tabs[2]));
  std::optional<Control> keyword, all;
  ASSERT_TRUE(vistrel::test::eventually([&] { return (keyword = desk_->control(search_, kTextInKeyword)).has_value(); }));
  all = desk_->control(search_, kAllCameras);
  ASSERT_TRUE(all);
  ASSERT_TRUE(desk_->click(all->r));
  // A caret over the column where the receipts' amounts start.
  auto column = desk_->control(search_, kFirstColumn);
  ASSERT_TRUE(column);
  ASSERT_TRUE(desk_->click(column->r));
  ASSERT_EQ(program_->desk({"key", "Ctrl+A"}).code, 0);
  ASSERT_EQ(program_->desk({"text", "8"}).code, 0);
  auto typeKeyword = [&](const std::string& text) {
    ASSERT_TRUE(desk_->click(keyword->r));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(desk_->key("Backspace"));
    ASSERT_EQ(program_->desk({"text", text}).code, 0);
    ASSERT_TRUE(vistrel::test::eventually([&] {
      auto k = desk_->control(search_, kTextInKeyword);
      return k && k->text == text;
    }));
  };
  // The receipts whose lines hold `text`: camera + 1 and time, by time.
  auto receiptsWith = [&](const std::string& text) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : scene.manifest.textIn) {
      bool holds = false;
      for (const auto& l : scene.manifest.textLines)
        holds |= l.camera == r.camera && l.time == r.time && l.text.find(text) != std::string::npos;
      if (holds) out.emplace_back(r.camera + 1, secondOfDay(r.time));
    }
    return out;
  };
  auto listed = [](const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : rows) out.emplace_back(r.empty() ? -1 : std::atoi(r[0].c_str()), r.size() > 1 ? secondOfDay(r[1]) : -1);
    return out;
  };

  // Every receipt has a total; every other one is in Korean.
  for (const std::string text : {"TOTAL", "영수증"}) {
    SCOPED_TRACE(text);
    typeKeyword(text);
    const auto rows = findAll();
    const auto wanted = receiptsWith(text);
    EXPECT_FALSE(wanted.empty());
    EXPECT_EQ(listed(rows), wanted);
    for (const auto& r : rows) EXPECT_EQ(r.size() > 2 ? r[2] : "?", "");
    EXPECT_LT(runTime_, 40s);
  }

  // Find Next stops at each receipt in turn.
  typeKeyword("RECEIPT");
  auto clear = desk_->control(search_, kClearList);
  ASSERT_TRUE(clear);
  ASSERT_TRUE(desk_->click(clear->r));
  const auto wanted = receiptsWith("RECEIPT");
  ASSERT_GE(wanted.size(), 2u);
  for (std::size_t n = 1; n <= 2; ++n) {
    auto next = desk_->control(search_, kFindNext);
    ASSERT_TRUE(next && desk_->click(next->r));
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(vistrel::test::eventually(
        [&] {
          auto list = desk_->control(search_, kResults);
          auto button = desk_->control(search_, kFindNext);
          return list && (rows = list->rows).size() == n && button && button->enabled;
        },
        20s))
        << "after Find Next " << n << ": " << rows.size() << " rows";
    const std::vector<std::pair<int, int>> firstN(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(listed(rows), firstN);
  }

  // The first row selected plays its receipt, which shows in the dialog's
  // own text-in window under the rulers, a caret over column 8.
  auto list = desk_->control(search_, kResults);
  ASSERT_TRUE(list);
  ASSERT_TRUE(desk_->click(list->r.left + 40, list->r.top + 30));  // the first row, below the header
  const auto& first = scene.manifest.textIn[0];
  std::vector<std::string> expected = {
      "         1         2         3         4         5         6         7         8", "", "       ^"};
  for (int i = 0; i < 8; ++i) expected[1] += "1234567890";
  expected[2].resize(80, ' ');
  for (const auto& l : scene.manifest.textLines)
    if (l.camera == first.camera && l.time == first.time) expected.push_back(l.text);
  std::vector<std::string> shown;
  std::string window;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        for (const auto& w : desk_->windows()) {
          if (!w.visible || w.title != "Text-In") continue;
          for (const auto& c : desk_->controls(w.handle))
            if (c.id == kFloatingText && c.text.find("1234567890") != std::string::npos) {
              shown = linesOf(c.text);
              window = w.handle;
            }
        }
        return shown == expected;
      },
      15s))
      << "shown:\n" << [&] { std::string t; for (auto& l : shown) t += "[" + l + "]\n"; return t; }();
  // Its close button.
  bool closeButton = false;
  for (const auto& c : desk_->controls(window)) closeButton |= c.visible && c.cls == "BUTTON" && c.text == "Close";
  EXPECT_TRUE(closeButton);
  desk_->shot();
  if (const std::string kept = vistrel::test::shotPath("query_desk_floating_window"); !kept.empty())
    fs::copy_file(program_->file("shot.png"), kept, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(program_->running());
}

// What an event-kind search lists for the scene's camera: a row where the
// picture's set of the searched kinds starts or changes to another set.
std::vector<std::pair<int, std::string>> eventRows(const searchcore::store::Manifest& m, int camera, int mask) {
  const std::map<char, int> bits{{'M', 0x10}, {'S', 0x20}, {'O', 0x40}, {'V', 0x200}, {'I', 0x400}};
  const std::vector<std::pair<int, const char*>> labels{{0x10, "Motion"},         {0x20, "Sensor"},
                                                        {0x40, "Video loss"},     {0x80, "Video analytics"},
                                                        {0x200, "Analytics"},     {0x400, "Intelligent video"}};
  std::vector<std::pair<int, std::string>> out;
  int last = -1;
  for (const auto& clip : m.clips)
    for (std::int32_t t = clip.start; t < clip.end; ++t) {
      int kinds = 0;
      for (const auto& e : m.events)
        if (e.camera == camera && t >= e.start && t < e.end) kinds |= bits.at(e.kind);
      kinds &= mask;
      if (kinds != last && kinds != 0) {
        std::string text;
        for (const auto& [bit, label] : labels)
          if (kinds & bit) text += (text.empty() ? "" : "/") + std::string(label);
        out.emplace_back(secondOfDay(t), text);
      }
      last = kinds;
    }
  return out;
}

// The rows of an event-kind search: each row's time of day and kinds.
std::vector<std::pair<int, std::string>> timesAndKinds(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& r : rows) out.emplace_back(r.size() > 2 ? secondOfDay(r[1]) : -1, r.size() > 2 ? r[2] : "?");
  return out;
}

TEST_F(SearchOnTheDesk, EventKindFindAllListsWhereEachKindSetStarts) {
  StartFolder start;
  const Scene scene("--cameras 4 --start 2026-12-07T09:00:00 --length 60");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  constexpr int kCamera = 2;
  open(scene, kCamera);
  if (HasFatalFailure()) return;
  openEventPage();
  if (HasFatalFailure()) return;
  struct Case {
    int radio, mask;
  };
  for (const Case& c : {Case{0x1327, 0x20}, Case{0x1325, 0x6f0}, Case{0x1369, 0x280}}) {
    SCOPED_TRACE(c.mask);
    ASSERT_TRUE(choose(c.radio));
    const auto got = timesAndKinds(findAll());
    const auto wanted = eventRows(scene.manifest, kCamera, c.mask);
    EXPECT_FALSE(wanted.empty());
    EXPECT_EQ(got, wanted);
    EXPECT_LT(runTime_, 30s);
  }
  EXPECT_TRUE(program_->running());
}

// "Last month" seen from the newest day runs from the first of its month:
// a motion search lists the motion of every recorded day of that period,
// not only the loaded day's, and none of the month before; the count the
// dialog shows is the rows it lists.
TEST_F(SearchOnTheDesk, LastMonthListsTheMotionOfEveryDayOfThePeriod) {
  StartFolder start;
  // A minute on each of four days, each at an hour of its own so that a
  // row's time of day tells its day; the first day lies in November.
  const Scene scene(
      "--cameras 4 --clip 2026-11-30T08:00:00,60 --clip 2026-12-02T09:00:00,60 --clip 2026-12-07T10:00:00,60"
      " --clip 2026-12-10T11:00:00,60");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  ASSERT_EQ(scene.manifest.clips.size(), 4u);
  constexpr int kCamera = 2;
  openMotionEvents(scene, kCamera);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(choose(kLastMonth));
  const auto rows = findAll();
  const auto got = timesAndKinds(rows);
  // The period's days: the recording without its November day.
  searchcore::store::Manifest period = scene.manifest;
  period.clips.erase(period.clips.begin());
  EXPECT_EQ(got, eventRows(period, kCamera, 0x10));
  for (const auto& clip : period.clips) {
    int listed = 0;
    for (const auto& [second, kind] : got) listed += second >= secondOfDay(clip.start) && second < secondOfDay(clip.end);
    EXPECT_GT(listed, 0) << "no row of the day at " << clip.start;
  }
  auto count = desk_->control(search_, kCountLabel);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->text, "Results (" + std::to_string(rows.size()) + ")");
  EXPECT_TRUE(program_->running());
}


// A search over a period whose first bank's index is damaged lists what
// the good bank holds of the period and says at its end which bank was
// damaged, as LOCAL said; a period the damaged bank had no part of ends
// without it.
TEST_F(SearchOnTheDesk, APeriodWithADamagedBankListsTheGoodBanksAndNamesTheDamagedOne) {
  StartFolder start;
  // An hour on one day, more entries than a bank's index holds, so its last
  // minutes lie in the second bank with the minute of a later day.
  const Scene scene("--cameras 4 --clip 2026-12-02T09:00:00,3600 --clip 2026-12-07T11:00:00,60 --reuse-groups on");
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  ASSERT_EQ(scene.manifest.clips.size(), 2u);
  const fs::path bank = fs::path(scene.drive) / "KTBANK";
  // The time of a bank's first entry (the index head is 84 bytes).
  auto firstTime = [&](const char* index) {
    std::ifstream in(bank / index, std::ios::binary);
    in.seekg(84);
    std::uint8_t e[16] = {};
    in.read(reinterpret_cast<char*>(e), 16);
    return static_cast<std::int32_t>(e[0] | e[1] << 8 | e[2] << 16 | static_cast<std::uint32_t>(e[3]) << 24);
  };
  const std::int32_t goodFrom = firstTime("00001.iix");
  ASSERT_GT(goodFrom, scene.manifest.clips[0].start) << "the first day ends in the second bank";
  ASSERT_LT(goodFrom, scene.manifest.clips[0].end) << "the first day ends in the second bank";
  {
    std::mt19937 random(7);  // a fixed seed: the same bytes every run
    std::vector<char> noise(64 * 1024);
    for (char& b : noise) b = static_cast<char>(random());
    std::fstream f(bank / "00000.iix", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(84);
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  constexpr int kCamera = 2;
  openMotionEvents(scene, kCamera);
  if (HasFatalFailure()) return;
  const std::string notice = std::string(kEndSaid) + "\nThe recording data is damaged. (Bank 00000)";
  auto noticed = [&] {
    int n = 0;
    const std::string said = err();
    for (std::size_t at = said.find(notice); at != std::string::npos; at = said.find(notice, at + 1)) ++n;
    return n;
  };
  // The month: the rows of what the good bank holds of either day.
  ASSERT_TRUE(choose(kLastMonth));
  const auto rows = timesAndKinds(findAll());
  searchcore::store::Manifest good = scene.manifest;
  good.clips[0].start = goodFrom;
  const auto wanted = eventRows(good, kCamera, 0x10);
  EXPECT_FALSE(wanted.empty());
  EXPECT_EQ(rows, wanted);
  EXPECT_EQ(noticed(), 1) << err();
  // The last day lies in the good bank only: the end says nothing of it.
  ASSERT_TRUE(choose(kLastDay));
  const auto day = timesAndKinds(findAll());
  good.clips.erase(good.clips.begin());
  EXPECT_EQ(day, eventRows(good, kCamera, 0x10));
  EXPECT_EQ(runsEnded(), 2);
  EXPECT_EQ(noticed(), 1);
  EXPECT_TRUE(program_->running());
}

}  // namespace

}  // namespace query_desk_test
