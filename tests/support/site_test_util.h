// Helpers of the site configuration tests: a machine whose current folder
// holds the test's "Hubra.cfg", and the file's encodings.
#pragma once

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "test_home.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/types.h"

namespace sitetest {

using Bytes = std::vector<BYTE>;

inline Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The fixtures in sites/tests/data (see make_fixtures.sh there).
inline std::filesystem::path fixture(const char* name) { return std::filesystem::path(SITES_TEST_DATA) / name; }

// UTF-16LE bytes of a text, low byte first.
inline Bytes utf16le(const std::u16string& text) {
  Bytes out;
  for (char16_t u : text) {
    out.push_back(static_cast<BYTE>(u & 0xFF));
    out.push_back(static_cast<BYTE>(u >> 8));
  }
  return out;
}

inline Bytes gzip(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<BYTE*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A fresh machine whose current folder is C:\Remote, and the debugger output
// collected while it lives.
class Machine {
 public:
  Machine() {
    folder_ = std::filesystem::path(home_.path()) / "drive_c" / "Remote";
    std::filesystem::create_directories(folder_);
    SetCurrentDirectoryA("C:\\Remote");
    previousSink_ = vistrel::win32::setDebugSink([this](const char* text) { debug_ += text; });
  }
  ~Machine() { vistrel::win32::setDebugSink(previousSink_); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void writeConfig(const Bytes& bytes) const {
    std::ofstream(folder_ / "Hubra.cfg", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
  }
  void writeXml(const std::u16string& xml, bool compressed = true) const {
    writeConfig(compressed ? gzip(utf16le(xml)) : utf16le(xml));
  }
  void removeConfig() const { std::filesystem::remove(folder_ / "Hubra.cfg"); }
  std::string& debug() { return debug_; }

 private:
  vistrel::test::TempHome home_;
  std::filesystem::path folder_;
  std::string debug_;
  vistrel::win32::DebugSink previousSink_;
};

}  // namespace sitetest
