// The password text against the system's own sha256sum.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "hybridcore.h"
#include "test_home.h"

namespace hybridcore_test {

namespace {

// Returns the 64 hexadecimal digits that start sha256sum's output line, or an empty string if the
// pipe or the read fails, which cannot match a digest.
std::string sha256sumOf(const std::string& bytes, const std::string& folder) {
  const std::string file = folder + "/password.bin";
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // sha256sum reads them.
  std::ofstream(file, std::ios::binary) << bytes;
  FILE* pipe = popen(("sha256sum '" + file + "'").c_str(), "r");
  if (!pipe) return {};
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  return read ? std::string(line, 64) : std::string();
}

}  // namespace

TEST(HybridCore, PasswordTextIsSha256sumsDigestInSixtyFiveBytes) {
  vistrel::test::TempHome home;
  const std::string passwords[] = {
      "",
      "1234",
      "\xea\xb4\x80\xeb\xa6\xac\xec\x9e\x90",  // Korean, as UTF-8 bytes
      "\xb0\xfc\xb8\xae\xc0\xda",              // the same word in the Korean code page
      std::string("\x80\xff\xfe\x7f high", 9),
      "exactly16chars!!",
  };
  for (const std::string& p : passwords) {
    char out[66];
    // The filler makes both a missing terminator and a write past byte 64 visible.
    std::memset(out, 'x', sizeof out);
    hc_SocketManager_encryptbySha256(out, p.c_str());
    EXPECT_EQ(std::string(out), sha256sumOf(p, home.path())) << p;
    EXPECT_EQ(out[64], '\0');
    EXPECT_EQ(out[65], 'x');  // nothing past the 65 bytes
  }
  char empty[65];
  hc_SocketManager_encryptbySha256(empty, nullptr);
  EXPECT_STREQ(empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Nothing to compare: the call must simply return without writing through the null pointer.
  hc_SocketManager_encryptbySha256(nullptr, "ignored");
}

}  // namespace hybridcore_test
