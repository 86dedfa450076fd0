// Reading printed documents back in tests: the output of a command line and
// what poppler's tools say of a PDF (text, info fields, a page's raster).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "shell_output.h"

namespace vistrel::test {

inline bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline bool haveTool(const char* name) { return fileExists(std::string("/usr/bin/") + name); }

// Standard output of a command line; empty when it could not run.
inline std::string run(const std::string& command) { return shellOutput(command + " 2>/dev/null"); }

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

}  // namespace vistrel::test
