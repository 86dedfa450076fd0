// Helpers shared by the class-library tests that touch files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "afx.h"
#include "test_home.h"
#include "win32/paths.h"

namespace mfc_test {

using Bytes = std::vector<unsigned char>;

// A fresh machine per test; files live on drive C:.
class FileTest : public ::testing::Test {
 protected:
  // The bytes of a file, read straight from the host.
  static Bytes readAll(const char* windowsPath) {
    std::string host;
    EXPECT_TRUE(vistrel::win32::toHostPath(windowsPath, host));
    std::ifstream in(host, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeAll(const char* windowsPath, const Bytes& bytes) {
    std::string host;
    ASSERT_TRUE(vistrel::win32::toHostPath(windowsPath, host));
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  vistrel::test::TempHome home_;
};

// Runs f and returns the cause of the exception of type E it throws (-1:
// none).
template <class E, class F>
int causeOf(F f) {
  try {
    f();
  } catch (E* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}
template <class F>
int fileCause(F f) {
  return causeOf<CFileException>(f);
}
template <class F>
int archiveCause(F f) {
  return causeOf<CArchiveException>(f);
}

}  // namespace mfc_test
