// SAVE tried as a new user would, on the program started headless on the
// demo recording: LOCAL, then SAVE, OK on the preselected still picture, and
// the still's file dialog: Cancel writes nothing; a name typed there saves a
// JPEG (read back by djpeg and an independent script) and a BMP (its mark
// checked by the same script).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export_support.h"
#include "still_checker.h"
#include "desk_program.h"
#include "program_desk.h"
#include "save_desk.h"
#include "test_home.h"

namespace stills_desk_test {

namespace fs = std::filesystem;

namespace {

using program_test::slurp;

using program_test::StartFolder;
bool FindShown(const vistrel::test::DeskProgram& program, const std::string& title, int r[4]) {
  return program_test::findShown(program, title, r);
}

using program_test::findFile;

}  // namespace

TEST(StillsOnTheDesk, SaveOffersTheStillAndSavesTheTypedNameAsJpegAndBmp) {
  const std::string build = fs::path(VISTREL_BIN_DIR).parent_path().string();
  ASSERT_TRUE(fs::exists(build + "/demo/drive_c")) << "the demo recording is made by the build";
  StartFolder start;
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_DRIVE_C=" + build + "/demo/drive_c", "TZ=UTC"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << slurp(program.file("program.err"));
  int saveX = 0, saveY = 0;
  const std::string notReady = program_test::readyToSave(program, saveX, saveY);
  ASSERT_EQ(notReady, "");
  auto click = [&](int x, int y) { return program.desk({"click", std::to_string(x), std::to_string(y)}).code; };
  // SAVE, OK on the still picture preselected, and the file dialog opens
  // with the still's title; Cancel there writes nothing and shows nothing.
  int r[4];
  ASSERT_EQ(click(saveX, saveY), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return FindShown(program, "Save", r); }, std::chrono::seconds(10)));
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return FindShown(program, "Still picture (JPEG or BMP)", r); },
                                        std::chrono::seconds(10)));
  const auto cancel = program_test::shownControl(program, program_test::shownHandle(program, "Still picture (JPEG or BMP)"),
                                                 IDCANCEL);
  ASSERT_TRUE(cancel);
  ASSERT_EQ(click((cancel->r[0] + cancel->r[2]) / 2, (cancel->r[1] + cancel->r[3]) / 2), 0);
  EXPECT_TRUE(vistrel::test::eventually([&] { return !FindShown(program, "Still picture (JPEG or BMP)", r); }));
  EXPECT_TRUE(findFile({start.folder.string(), program.home()}, "still.jpg").empty());

  // Again, with a name typed into the dialog's name box and Enter. A click
  // on SAVE within the double-click time of the one before is its second
  // click, which the button does not take: each waits that long.
  auto lastSave = std::chrono::steady_clock::now();
  const auto doubleClick = std::chrono::milliseconds(GetDoubleClickTime() + 100);
  auto saveAs = [&](const std::string& name) {
    if (!vistrel::test::eventually([&] { return !FindShown(program, "Save", r); })) return std::string("busy");
    std::this_thread::sleep_until(lastSave + doubleClick);
    lastSave = std::chrono::steady_clock::now();
    if (click(saveX, saveY) != 0) return std::string("SAVE");
    if (!vistrel::test::eventually([&] { return FindShown(program, "Save", r); }, std::chrono::seconds(10)))
      return std::string("no Save dialog");
    if (program.desk({"key", "Enter"}).code != 0) return std::string("Enter");
    if (!vistrel::test::eventually([&] { return FindShown(program, "Still picture (JPEG or BMP)", r); },
                                   std::chrono::seconds(10)))
      return std::string("no file dialog");
    if (program.desk({"text", name}).code != 0 || program.desk({"key", "Enter"}).code != 0)
      return std::string("typing");
    std::string found;
    vistrel::test::eventually(
        [&] {
          found = findFile({start.folder.string(), program.home()}, name);
          return !found.empty() && !FindShown(program, "Still picture (JPEG or BMP)", r);
        },
        std::chrono::seconds(10));
    return found;
  };
  const std::string jpeg = saveAs("still.jpg");
  ASSERT_TRUE(fs::exists(jpeg)) << jpeg << "\n" << slurp(program.file("program.err"));
  const std::string bmp = saveAs("still.bmp");
  ASSERT_TRUE(fs::exists(bmp)) << bmp << "\n" << slurp(program.file("program.err"));
  // The files are written after the dialog closes: read once whole.
  const std::string checker = stilltest::writeChecker(program.home());
  std::string jpegInfo, bmpInfo;
  vistrel::test::eventually([&] {
    jpegInfo = exporttest::run("/usr/bin/python3 " + checker + " jpeg '" + jpeg + "' 2>&1");
    bmpInfo = exporttest::run("/usr/bin/python3 " + checker + " check '" + bmp + "' 2>&1");
    return jpegInfo.find("Error") == std::string::npos && bmpInfo.find("Error") == std::string::npos;
  });
  const std::string pnm = exporttest::run("djpeg -pnm '" + jpeg + "' | head -c 2; djpeg -pnm '" + jpeg +
                                          "' | sed -n 2p");
  int w = 0, h = 0, quality = -1;
  ASSERT_EQ(std::sscanf(jpegInfo.c_str(), "%d %d %d", &w, &h, &quality), 3) << jpegInfo;
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(quality, 1) << "the tables of quality 90";
  EXPECT_EQ(pnm, "P6" + std::to_string(w) + " " + std::to_string(h)) << "djpeg decodes it at its size";
  EXPECT_EQ(bmpInfo, std::to_string(w) + " " + std::to_string(h) + " 0")
      << "the BMP is the same picture, its mark intact";
  EXPECT_TRUE(program.running());
}

}  // namespace stills_desk_test
