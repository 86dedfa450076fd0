#include "searchcore/IRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_home.h"
#include "win32/machine.h"
#include "win32/registry.h"

namespace iregistry_test {

namespace {

bool keyExists(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

// A fresh machine: the program's own key comes into being on its first open,
// so "PlaybackMode" can be stored, read back (also by a later process) and
// deleted.
TEST(SearchCoreRegistry, OwnKeyIsCreatedAndHoldsValues) {
  vistrel::test::TempHome home;
  IRegistry reg(0, true);
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  EXPECT_TRUE(reg.Set("PlaybackMode", DWORD(3)));
  EXPECT_TRUE(reg.Set("BurnerPath", "C:\\Tools\\KilnexPlus.exe"));
  reg.Close();
  vistrel::win32::resetMachine();

  IRegistry again(1006, false);
  ASSERT_TRUE(again.Open(HKEY_LOCAL_MACHINE, "software\\orno", true));
  DWORD mode = 0;
  EXPECT_TRUE(again.Query("PlaybackMode", mode));
  EXPECT_EQ(mode, 3u);
  char path[261] = {};
  EXPECT_TRUE(again.Query("BurnerPath", path, sizeof path));
  EXPECT_STREQ(path, "C:\\Tools\\KilnexPlus.exe");
  EXPECT_TRUE(again.Delete("PlaybackMode"));
  EXPECT_FALSE(again.Delete("PlaybackMode"));
  mode = 77;
  EXPECT_FALSE(again.Query("PlaybackMode", &mode));
  EXPECT_EQ(mode, 77u);  // left unchanged
}

// A lookup of another program's key neither creates it nor reads anything.
TEST(SearchCoreRegistry, LookupOfAMissingKeyFailsAndCreatesNothing) {
  vistrel::test::TempHome home;
  IRegistry reg(0, true);
  EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\HQTN", false));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(keyExists("Software\\Microsoft\\HQTN"));
  EXPECT_FALSE(keyExists("Software\\Microsoft"));
  char vn[9];
  std::strcpy(vn, "unknown");
  DWORD value = 5;
  EXPECT_FALSE(reg.Query("VN", vn, sizeof vn));
  EXPECT_FALSE(reg.Query("VN", &value));
  EXPECT_FALSE(reg.Set("VN", "x"));
  EXPECT_STREQ(vn, "unknown");
  EXPECT_EQ(value, 5u);

  // An existing key opened for reading gives its values and takes no changes.
  {
    IRegistry owner(0, true);
    ASSERT_TRUE(owner.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\HQTN", true));
    ASSERT_TRUE(owner.Set("VN", "1.2.3"));
  }
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\HQTN", false));
  EXPECT_TRUE(reg.Query("VN", vn, sizeof vn));
  EXPECT_STREQ(vn, "1.2.3");
  EXPECT_FALSE(reg.Set("VN", "changed"));
  EXPECT_FALSE(reg.Delete("VN"));
  EXPECT_TRUE(reg.Query("VN", vn, sizeof vn));
  EXPECT_STREQ(vn, "1.2.3");
}

// Texts longer than the buffer are cut to it (NUL-terminated, whole UTF-8
// characters); values of the other kind are not read.
TEST(SearchCoreRegistry, TextQueriesCutToTheBuffer) {
  vistrel::test::TempHome home;
  IRegistry reg(0, true);
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO\\PEM\\CamView", true));
  const std::string map = "31_0" + std::string(32, '_');  // a 36-character tile map
  ASSERT_TRUE(reg.Set("1", map.c_str()));
  ASSERT_TRUE(reg.Set("site", "\xED\x95\x9C\xEA\xB8\x80"));  // two 3-byte characters
  ASSERT_TRUE(reg.Set("number", DWORD(1)));

  struct Case {
    const char* name;
    int size;
    std::string expected;
  };
  const Case cases[] = {
      {"1", 37, map},                // room for the map and its NUL
      {"1", 36, map.substr(0, 35)},  // one short: cut, not refused
      {"1", 2, "3"},                 // a one-letter buffer
      {"1", 1, ""},                  //
      {"site", 6, "\xED\x95\x9C"},   // never half a character
      {"site", 3, ""},               //
  };
  for (const auto& c : cases) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    EXPECT_TRUE(reg.Query(c.name, buf, c.size)) << c.name << " " << c.size;
    EXPECT_EQ(std::string(buf), c.expected) << c.name << " " << c.size;
    EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer";
  }

  char buf[8] = "keep";
  DWORD value = 9;
  EXPECT_FALSE(reg.Query("missing", buf, sizeof buf));
  EXPECT_FALSE(reg.Query("number", buf, sizeof buf));
  EXPECT_FALSE(reg.Query("1", &value));
  EXPECT_FALSE(reg.Query("1", buf, 0));
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(value, 9u);
  EXPECT_TRUE(reg.Query("number", &value));
  EXPECT_EQ(value, 1u);
}

}  // namespace iregistry_test
