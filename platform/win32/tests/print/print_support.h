// Fixtures of the printing tests: a fresh machine without CUPS, readers of
// the PDF files we print (poppler's pdftotext, pdfinfo, pdfimages and
// pdftoppm, run as programs), and small drawing helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "pdf_tools.h"
#include "test_home.h"
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/print.h"

namespace vistrel::test {

// Each test gets its own machine where CUPS is not asked, so the printer
// list is the same on every host.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vistrel::win32::setCupsEnabled(false);
  }
  void TearDown() override { vistrel::win32::clearTestPrinterJobs(); }

  // The host path of a Windows path on the drive map.
  static std::string host(const std::string& windowsPath) {
    std::string h;
    EXPECT_TRUE(vistrel::win32::toHostPath(windowsPath, h)) << windowsPath;
    return h;
  }

  TempHome home_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#define VISTREL_NEED_TOOL(name)                                          \
  do {                                                                   \
    if (!::vistrel::test::haveTool(name)) GTEST_SKIP() << name " is not installed"; \
  } while (0)

inline HFONT printerFont(const char* face, int height, int weight = FW_NORMAL, bool italic = false) {
  return CreateFontA(height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                     CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

inline DEVMODEA modeWith(short paper, short orientation, short copies) {
  DEVMODEA m{};
  m.dmSize = sizeof m;
  m.dmSpecVersion = DM_SPECVERSION;
  m.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
  m.dmPaperSize = paper;
  m.dmOrientation = orientation;
  m.dmCopies = copies;
  return m;
}

}  // namespace vistrel::test
