// The picture print of the program started headless on the demo recording
// and driven from outside as a user would: LOCAL plays the newest day, PRINT
// opens the print dialog, Enter prints on the file printer, and the PDF that
// lands in the printer's folder is read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/AppVersion.h"
#include "controls/Layout.h"
#include "desk_program.h"
#include "pdf_tools.h"
#include "program_run_support.h"
#include "test_home.h"

namespace fs = std::filesystem;

namespace {

using program_run::InBinFolder;
using program_run::slurp;

// The visible top-level dialogs of a "windows" listing but the main window,
// its remote-control cover and its text-in window: their lines.
std::string dialogs(const std::string& listing) {
  std::istringstream lines(listing);
  std::string out;
  for (std::string line; std::getline(lines, line);)
    if (line.find("visible \"#32770\"") != std::string::npos && line.find("\"Vistrel\"") == std::string::npos &&
        line.find("\"RemoconCover\"") == std::string::npos && line.find("\"Text-In\"") == std::string::npos)
      out += line + "\n";
  return out;
}

bool origin(const std::string& listing, const std::string& title, int& left, int& top) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("visible \"#32770\" \"" + title + "\"") == std::string::npos) continue;
    std::string handle;
    std::istringstream fields(line);
    return static_cast<bool>(fields >> handle >> left >> top);
  }
  return false;
}

// The first PDF in `folder`, empty when none is there yet.
std::string firstPdf(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return {};
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".pdf" && entry.file_size(error) > 0) return entry.path().string();
  return {};
}

}  // namespace

TEST(PrintProgram, PrintPutsThePlayedPictureWithItsFactsIntoAPdf) {
  if (!vistrel::test::fileExists("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  const fs::path demo = fs::path(VISTREL_BIN_DIR) / ".." / "demo" / "drive_c";
  ASSERT_TRUE(fs::exists(demo)) << "the demo recording is made by the build";
  // A drive of its own: the print lands in its "Printed" folder.
  vistrel::test::TempHome scratch;
  const fs::path drive = fs::path(scratch.path()) / "drive_c";
  fs::copy(demo, drive, fs::copy_options::recursive);
  InBinFolder bin;
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_DRIVE_C=" + drive.string(), "TZ=UTC"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000)) << slurp(program.file("program.err"));
  int left = 0, top = 0;
  ASSERT_TRUE(origin(program.desk({"windows"}).out, "Vistrel", left, top));
  // The program's edition has POS, which moves SAVE and PRINT to the right.
  const CAppVersion saved = g_appVersion;
  g_appVersion.m_bPosButton = true;
  SelectLayout(0);
  g_appVersion = saved;
  const int printX = left + g_layoutMetrics[241] + 8, printY = top + g_layoutMetrics[242] + 8;
  const int textX = left + g_layoutMetrics[213] + 8, textY = top + g_layoutMetrics[214] + 8;

  // The splash goes first.
  ASSERT_TRUE(vistrel::test::eventually([&] { return dialogs(program.desk({"windows"}).out).empty(); },
                                        std::chrono::seconds(10)));
  // LOCAL; TEXT off, so the text-in window no longer covers PRINT.
  ASSERT_EQ(program.desk({"click", std::to_string(left + 807), std::to_string(top + 361)}).code, 0);
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return program.desk({"windows"}).out.find("visible \"#32770\" \"Text-In\"") != std::string::npos; },
      std::chrono::seconds(15)));
  ASSERT_EQ(program.desk({"click", std::to_string(textX), std::to_string(textY)}).code, 0);
  // The remote-control cover lies over the picture buttons: OPEN rolls it
  // up once a source is open.
  int coverLeft = 0, coverTop = 0;
  ASSERT_TRUE(origin(program.desk({"windows"}).out, "RemoconCover", coverLeft, coverTop));
  ASSERT_EQ(program.desk({"click", std::to_string(coverLeft + 116 + 6), std::to_string(coverTop + 6 + 4)}).code, 0);
  // PRINT is enabled once the picture is on the screen: pressed until the
  // dialog comes.
  const bool asked = vistrel::test::eventually(
      [&] {
        program.desk({"click", std::to_string(printX), std::to_string(printY)});
        return vistrel::test::eventually([&] { return !dialogs(program.desk({"windows"}).out).empty(); },
                                         std::chrono::milliseconds(600));
      },
      std::chrono::seconds(20));
  ASSERT_TRUE(asked) << dialogs(program.desk({"windows"}).out) << slurp(program.file("program.err"));

  // Enter takes the dialog's default: the file printer, OK.
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  std::string pdf;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(pdf = firstPdf(drive / "Printed")).empty(); },
                                        std::chrono::seconds(15)))
      << dialogs(program.desk({"windows"}).out) << slurp(program.file("program.err"));
  // The document is complete once its reader takes it.
  std::string text;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] { return (text = vistrel::test::pdfText(pdf)).find("Printed on") != std::string::npos; },
      std::chrono::seconds(5)))
      << text;
  EXPECT_EQ(vistrel::test::pdfInfo(pdf, "Pages"), "1");
  for (const char* s : {"Digital Image", "Site", "Harbour Street Store", "Camera", "Location", "Time", "Record mode"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_TRUE(program.running());
}
