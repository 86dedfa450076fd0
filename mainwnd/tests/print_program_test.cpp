// Printing from the program started headless on the demo recording and
// driven from outside as a user would: LOCAL opens the newest day; PRINT
// prints the picture, POS shows the transaction report (empty: no scheduled
// query ran) and its Print prints the report, each through the print dialog
// on the file printer, which says where it wrote; the PDFs are read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <vector>
#include <filesystem>
#include <sstream>
#include <string>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "desk_program.h"
#include "pdf_tools.h"
#include "program_desk.h"
#include "test_home.h"

namespace print_program_test {

namespace fs = std::filesystem;

namespace {

using program_test::slurp;

constexpr int kRefreshCommand = 14;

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

// The PDF files in `folder`.
std::vector<std::string> pdfsIn(const fs::path& folder) {
  std::error_code error;
  std::vector<std::string> out;
  if (!fs::is_directory(folder, error)) return out;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".pdf") out.push_back(entry.path().string());
  return out;
}

// Whether the program's Windows path `windows` (on the host's drive Z:)
// names the host file `host`.
bool pathNames(const std::string& windows, const std::string& host) {
  if (windows.size() < 3 || (windows.compare(0, 2, "Z:") != 0 && windows.compare(0, 2, "z:") != 0)) return false;
  std::string rest = windows.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  std::error_code error;
  return fs::equivalent(rest, host, error);
}

}  // namespace

// The program on a copy of the demo recording, the newest day open, the
// picture buttons uncovered.
class PrintProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vistrel::test::fileExists("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    const fs::path demo = fs::path(VISTREL_BIN_DIR) / ".." / "demo" / "drive_c";
    ASSERT_TRUE(fs::exists(demo)) << "the demo recording is made by the build";
    // A drive of its own: the prints land there.
    drive = fs::path(scratch.path()) / "drive_c";
    fs::copy(demo, drive, fs::copy_options::recursive);
    program = std::make_unique<vistrel::test::DeskProgram>(std::string(VISTREL_BIN_DIR) + "/Vistrel",
                                                           std::vector<std::string>{},
                                                           // The headless desktop answers message boxes
                                                           // itself and logs their text on the debug output.
                                                           std::vector<std::string>{"VISTREL_DRIVE_C=" + drive.string(),
                                                                                    "TZ=UTC", "VISTREL_DEBUG=1"});
    ASSERT_TRUE(program->waitForWindow("Vistrel", 20000)) << slurp(program->file("program.err"));
    ASSERT_TRUE(origin(listing(), "Vistrel", left, top));
    // The program's edition has POS, which moves SAVE and PRINT to the right.
    const CAppVersion saved = g_appVersion;
    g_appVersion.m_bPosButton = true;
    SelectLayout(0);
    g_appVersion = saved;

    // The splash goes first.
    ASSERT_TRUE(vistrel::test::eventually([&] { return dialogs(listing()).empty(); }, std::chrono::seconds(10)));
    // LOCAL: the source is open once REFRESH is offered for it.
    ASSERT_TRUE(click(left + 807, top + 361));
    const std::string main = program_test::shownHandle(*program, "Vistrel");
    ASSERT_TRUE(vistrel::test::eventually(
        [&] {
          for (const auto& c : program_test::listedControls(*program, main))
            if (c.id == kRefreshCommand) return c.enabled;
          return false;
        },
        std::chrono::seconds(15)))
        << listing();
    // The remote-control cover lies over the picture buttons: OPEN rolls it
    // up once a source is open.
    int coverLeft = 0, coverTop = 0;
    ASSERT_TRUE(origin(listing(), "RemoconCover", coverLeft, coverTop));
    ASSERT_TRUE(click(coverLeft + 116 + 6, coverTop + 6 + 4));
  }

  std::string listing() const { return program->desk({"windows"}).out; }
  bool click(int x, int y) const { return program->desk({"click", std::to_string(x), std::to_string(y)}).code == 0; }
  // Presses the main window's button at layout entry `entry` until a dialog
  // comes (the picture buttons are enabled once the picture is shown).
  bool pressUntilADialog(int entry) const {
    return vistrel::test::eventually(
        [&] {
          click(left + g_layoutMetrics[entry] + 8, top + g_layoutMetrics[entry + 1] + 8);
          return vistrel::test::eventually([&] { return !dialogs(listing()).empty(); },
                                           std::chrono::milliseconds(600));
        },
        std::chrono::seconds(20));
  }
  // The file printer asks where the document goes: Enter takes what it
  // proposes, the document's name in this run's own machine's documents
  // folder. The document it wrote there; empty when none came.
  std::string printedPdf() const {
    if (!vistrel::test::eventually(
            [&] { return listing().find("visible \"#32770\" \"Print to File\"") != std::string::npos; },
            std::chrono::seconds(10)))
      return {};
    if (program->desk({"key", "Enter"}).code != 0) return {};
    const fs::path documents = fs::path(program->home()) / "Documents";
    std::vector<std::string> pdfs;
    vistrel::test::eventually(
        [&] {
          std::error_code error;
          pdfs = pdfsIn(documents);
          return pdfs.size() == 1 && fs::file_size(pdfs.front(), error) > 0;
        },
        std::chrono::seconds(15));
    // Nothing went onto the recorder's disk.
    EXPECT_FALSE(fs::exists(drive / "Printed"));
    if (pdfs.size() != 1) return {};
    // The user is told where it went: the path named is the file written.
    const std::string told = "The document was printed to ";
    std::string named;
    EXPECT_TRUE(vistrel::test::eventually(
        [&] {
          const std::string err = slurp(program->file("program.err"));
          const std::size_t at = err.find(told);
          if (at == std::string::npos) return false;
          const std::size_t end = err.find(".\n", at);
          named = err.substr(at + told.size(), end == std::string::npos ? std::string::npos : end - at - told.size());
          return true;
        },
        std::chrono::seconds(10)))
        << "no message says where the document went\n" << slurp(program->file("program.err"));
    EXPECT_TRUE(pathNames(named, pdfs.front())) << named << " is not " << pdfs.front();
    return pdfs.front();
  }
  // The text of a complete PDF at `pdf` (a reader takes it once it is).
  std::string readBack(const std::string& pdf, const char* last) const {
    std::string text;
    vistrel::test::eventually([&] { return (text = vistrel::test::pdfText(pdf)).find(last) != std::string::npos; });
    return text;
  }

  vistrel::test::TempHome scratch;
  fs::path drive;
  std::unique_ptr<vistrel::test::DeskProgram> program;
  int left = 0, top = 0;
};

TEST_F(PrintProgram, PrintPutsThePlayedPictureWithItsFactsIntoAPdf) {
  ASSERT_TRUE(pressUntilADialog(241)) << dialogs(listing()) << slurp(program->file("program.err"));
  // Enter takes the dialog's default: the file printer, OK.
  ASSERT_EQ(program->desk({"key", "Enter"}).code, 0);
  const std::string pdf = printedPdf();
  ASSERT_FALSE(pdf.empty()) << dialogs(listing()) << slurp(program->file("program.err"));
  const std::string text = readBack(pdf, "Printed on");
  EXPECT_EQ(vistrel::test::pdfInfo(pdf, "Pages"), "1");
  for (const char* s : {"Digital Image", "Site", "Harbour Street Store", "Camera", "Location", "Time", "Record mode",
                        "Printed on"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_TRUE(program->running());
}

TEST_F(PrintProgram, TheTransactionReportPrintsItsHeaderPage) {
  ASSERT_TRUE(pressUntilADialog(243)) << dialogs(listing()) << slurp(program->file("program.err"));
  RECT report{};
  {
    std::istringstream lines(listing());
    for (std::string line; std::getline(lines, line);)
      if (line.find("visible \"#32770\" \"Transaction Report\"") != std::string::npos) {
        std::istringstream fields(line);
        std::string handle;
        fields >> handle >> report.left >> report.top >> report.right >> report.bottom;
      }
  }
  ASSERT_GT(report.right, report.left) << listing();
  // Its Print button, 6 178 60 14 in dialog units of the system font, under
  // the caption.
  const LONG units = GetDialogBaseUnits();
  const int ux = LOWORD(units), uy = HIWORD(units);
  const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  const int clientLeft = report.left + frame, clientTop = report.top + frame + caption;
  ASSERT_TRUE(click(clientLeft + (6 + 30) * ux / 4, clientTop + (178 + 7) * uy / 8));
  // The print dialog; Enter prints on the file printer.
  ASSERT_TRUE(vistrel::test::eventually([&] { return listing().find("visible \"#32770\" \"Print\"") != std::string::npos; },
                                        std::chrono::seconds(10)))
      << dialogs(listing());
  ASSERT_EQ(program->desk({"key", "Enter"}).code, 0);
  const std::string pdf = printedPdf();
  ASSERT_FALSE(pdf.empty()) << dialogs(listing()) << slurp(program->file("program.err"));
  const std::string text = readBack(pdf, "Company Name");
  EXPECT_EQ(vistrel::test::pdfInfo(pdf, "Pages"), "1");
  for (const char* s : {"Transaction Report", "Page: 1", "Transaction Criteria", "Number", "Date",
                        "Total Transaction Value", "Company Name"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_TRUE(program->running());
}

}  // namespace print_program_test
