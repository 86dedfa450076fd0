// The export log as a recorder's operator meets it, on the program started
// headless as the edition that keeps the log (CORRAT) while the recorder's
// shell window "Corvel" stands on the desktop, its current user in the
// machine's registry: LOCAL, SAVE, a still saved under a typed name; then
// SETUP's general page offers the export log, and its viewer lists the
// still as the log's one record.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "save_desk.h"
#include "test_home.h"
#include <windows.h>

namespace export_log_desk_test {

namespace fs = std::filesystem;
using program_test::slurp;

namespace {

constexpr int kLocalCommand = 11, kSetupCommand = 15;
using program_test::kSaveCommand;
constexpr int kExportLogButton = 4556, kExportLogList = 4555;

// A time as the viewer writes it: the date, a blank and the time, in the
// program's time style on a fresh machine (year first, 24 hours).
std::string DateTime(std::time_t t) {
  std::tm fields{};
  gmtime_r(&t, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
  return text;
}

// How wide a text is drawn in the dialogs' font on this machine.
int TextWidth(const std::string& text) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

}  // namespace

TEST(ExportLogOnTheDesk, AStillSavedUnderTheShellIsListedByTheViewerOfTheGeneralPage) {
  const std::string build = fs::path(VISTREL_BIN_DIR).parent_path().string();
  ASSERT_TRUE(fs::exists(build + "/cliprec/drive_c")) << "the clip runs' recording is made by the build";
  // The recorder's machine: the log's folder on C:, the recording on D:
  // as the local source, the current user in the registry.
  program_test::StartFolder start;
  const std::string machine = start.scratch.path() + "/machine";
  fs::create_directories(machine + "/drive_c/PEM-Series");
  std::ofstream(program_test::settingsFile(machine)) << "[General]\r\nLocalDrive=D\r\nAutoLoad=0\r\n";
  ASSERT_TRUE(program_test::writeMachineRegistry(machine, "Software\\ORNO", [](IRegistry& registry) {
    registry.Set("CurrentUser", "harbour-op");
  }));
  vistrel::test::DeskProgram shell(vistrel::test::testProgram("bus_winpeer"),
                                   {"Corvel", "CorvelShell", start.scratch.path() + "/shell.log"},
                                   {"VISTREL_HOME=" + machine});
  ASSERT_TRUE(shell.waitForWindow("Corvel")) << slurp(shell.file("program.err"));
  program_test::EditionProgram corrat("CORRAT");
  vistrel::test::DeskProgram program(corrat.program, {},
                                     {"VISTREL_HOME=" + machine, "VISTREL_DRIVE_D=" + build + "/cliprec/drive_c",
                                      "TZ=UTC", "VISTREL_DEBUG=1"});
  auto err = [&] { return program.desk({"windows"}).out + slurp(program.file("program.err")); };
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << err();
  ASSERT_TRUE(program_test::waitForSplashToGo(program)) << err();
  const std::string main = program_test::shownHandle(program, "Vistrel");
  auto press = [&](const std::string& window, int id) {
    const auto control = program_test::shownControl(program, window, id);
    return control && control->enabled && program_test::clickMiddle(program, control->r);
  };
  auto shown = [&](const std::string& title) { return !program_test::shownHandle(program, title).empty(); };

  // LOCAL, then SAVE (the remote-control cover rolled down from over it),
  // OK on the still preselected, a name typed.
  ASSERT_TRUE(press(main, kLocalCommand)) << err();
  int origin[4];
  ASSERT_TRUE(program_test::findShown(program, "Vistrel", origin));
  ASSERT_EQ(program_test::waitForPicture(program, origin, "LOCAL"), "");
  ASSERT_EQ(program_test::rollDownCover(program), "");
  ASSERT_TRUE(vistrel::test::eventually([&] { return press(main, kSaveCommand); })) << err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return shown("Save"); })) << err();
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return shown("Still picture (JPEG or BMP)"); })) << err();
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(program.desk({"text", "harbour.jpg"}).code, 0);
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  // The still is written after its record is logged, in the Temp folder
  // the shell leaves open for saving.
  ASSERT_TRUE(vistrel::test::eventually([&] {
    return !program_test::findFile({start.folder.string()}, "harbour.jpg").empty();
  })) << err();
  const std::time_t after = std::time(nullptr);

  // SETUP: the general page, the page shown first, offers the log.
  ASSERT_TRUE(press(main, kSetupCommand)) << err();
  std::string settings;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(settings = program_test::shownHandle(program, "Settings")).empty(); }))
      << err();
  ASSERT_TRUE(vistrel::test::eventually([&] { return press(settings, kExportLogButton); })) << err();
  std::string viewer;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(viewer = program_test::shownHandle(program, "Export Log")).empty(); }))
      << err();
  std::optional<program_test::ListedControl> list;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    return (list = program_test::shownControl(program, viewer, kExportLogList)) && !list->rows.empty();
  })) << err();
  program.desk({"shot", vistrel::test::shotPath("export_log_viewer")});

  // One row: the first record, saved between the two clock readings, no
  // period, a still, by the recorder's current user, no cameras.
  ASSERT_EQ(list->rows.size(), 1u) << ::testing::PrintToString(list->rows);
  const std::vector<std::string>& row = list->rows.front();
  ASSERT_EQ(row.size(), 6u) << ::testing::PrintToString(row);
  std::set<std::string> times;
  for (std::time_t t = before; t <= after; ++t) times.insert(DateTime(t));
  EXPECT_EQ(row[0], "0");
  EXPECT_TRUE(times.count(row[1])) << row[1] << " is not one of " << ::testing::PrintToString(times);
  EXPECT_EQ(row[2], "N/A");
  EXPECT_EQ(row[3], "Image");
  EXPECT_EQ(row[4], "harbour-op");
  EXPECT_EQ(row[5], "");
  // Every column lies inside the list, each wide enough for its text and
  // the room the list keeps on either side of it (6 pixels).
  std::optional<program_test::ListedControl> header;
  for (const auto& c : program_test::listedControls(program, viewer))
    if (c.cls == "SysHeader32") header = c;
  ASSERT_TRUE(header);
  ASSERT_EQ(header->tabs.size(), row.size());
  for (std::size_t c = 0; c < row.size(); ++c) {
    const auto& column = header->tabs[c];
    EXPECT_LE(column[2], list->r[2]) << "column " << c << " reaches past the list";
    EXPECT_GE(column[2] - column[0], TextWidth(row[c]) + 12) << "column " << c << " cuts \"" << row[c] << "\"";
  }
  // The log on the machine's C: holds that one record.
  EXPECT_EQ(fs::file_size(machine + "/drive_c/PEM-Series/extsave.slg"), 8u + 36u);
  EXPECT_TRUE(program.running());
}

}  // namespace export_log_desk_test
