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

inline bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Standard output of a command line; empty when it could not run.
inline std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen((command + " 2>/dev/null").c_str(), "r"), ::pclose);
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

inline bool haveTool(const char* name) { return fileExists(std::string("/usr/bin/") + name); }

#define VISTREL_NEED_TOOL(name)                                          \
  do {                                                                   \
    if (!::vistrel::test::haveTool(name)) GTEST_SKIP() << name " is not installed"; \
  } while (0)

inline std::string pdfText(const std::string& pdf) { return run("/usr/bin/pdftotext -layout '" + pdf + "' -"); }

// A field of pdfinfo's answer ("Pages", "Page size", ...).
inline std::string pdfInfo(const std::string& pdf, const std::string& field) {
  std::istringstream in(run("/usr/bin/pdfinfo '" + pdf + "'"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      auto v = line.substr(field.size() + 1);
      v.erase(0, v.find_first_not_of(' '));
      return v;
    }
  }
  return "";
}

// A page rendered by pdftoppm at `dpi`, as rows of 0xRRGGBB.
struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

inline Raster renderPage(const std::string& pdf, int page, int dpi) {
  Raster r;
  std::string ppm = run("/usr/bin/pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                        std::to_string(page) + " '" + pdf + "'");
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> r.width >> r.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return Raster{};
  r.px.resize(static_cast<size_t>(r.width) * r.height);
  for (auto& p : r.px) {
    unsigned char c[3];
    in.read(reinterpret_cast<char*>(c), 3);
    p = (c[0] << 16) | (c[1] << 8) | c[2];
  }
  return r;
}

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
