#include <thread>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "kobject.h"
#include "test_home.h"
#include "win32/errors.h"
#include "win32/machine.h"
#include "windows.h"

namespace w = vistrel::win32;

TEST(Machine, HomeFollowsEnvironmentAfterReset) {
  vistrel::test::TempHome home;
  EXPECT_EQ(w::homeDir(), home.path());
  EXPECT_TRUE(std::filesystem::is_directory(home.path()));
}

TEST(HandleTable, InsertFindRemove) {
  auto obj = std::make_shared<w::KObject>();
  HANDLE h = w::insertHandle(obj);
  EXPECT_EQ(w::findHandle(h), obj);
  EXPECT_TRUE(w::removeHandle(h));
  EXPECT_FALSE(w::removeHandle(h));
  EXPECT_EQ(w::findHandle(h), nullptr);
}

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(ERROR_FILE_NOT_FOUND);
  }).join();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The machine home and what the program creates in it are its owner's alone,
// whatever the umask lets through.
TEST(Machine, HomeFoldersAndFilesArePrivate) {
  vistrel::test::TempHome outer;
  const std::string home = outer.path() + "/new/home";
  setenv("VISTREL_HOME", home.c_str(), 1);
  w::resetMachine();
  struct Umask {
    mode_t previous = ::umask(022);
    ~Umask() { ::umask(previous); }
  } umask;
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  HANDLE file = CreateFileA("C:\\Temp\\clip.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  ASSERT_TRUE(CreateDirectoryA("C:\\Temp\\Export", nullptr));
  ASSERT_TRUE(WritePrivateProfileStringA("Site", "Password", "secret", "C:\\Temp\\Hubra.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Site", "Password", "secret", "Vistrel.ini"));

  struct Case {
    std::string path;
    int mode;
  } cases[] = {
      {home, 0700},
      {home + "/drive_c", 0700},
      {home + "/drive_c/Temp", 0700},
      {home + "/drive_c/Temp/Export", 0700},
      {home + "/drive_c/Temp/clip.bin", 0600},
      {home + "/drive_c/Temp/Hubra.ini", 0600},
      {home + "/drive_c/Windows", 0700},
      {home + "/drive_c/Windows/Vistrel.ini", 0600},
  };
  for (const auto& c : cases) EXPECT_EQ(mode(c.path), c.mode) << c.path;
}

// A fresh home is an installed machine: the registry values and folders an
// installation leaves. A home whose registry exists keeps what it holds.
TEST(Machine, AFreshHomeIsAnInstalledMachine) {
  vistrel::test::TempHome outer;
  const std::string home = outer.path() + "/fresh";
  setenv("VISTREL_HOME", home.c_str(), 1);
  w::resetMachine();
  auto clipAuth = [](DWORD& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof value;
    const LONG r = RegQueryValueExA(key, "ClipAuth", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD;
  };
  DWORD value = 0;
  ASSERT_TRUE(clipAuth(value));
  EXPECT_EQ(value, 1u);
  for (const char* folder : {"/ProgramData/Vistrel", "/Documents"})
    EXPECT_TRUE(std::filesystem::is_directory(home + folder)) << folder;

  // The user's own change stands: the machine is installed once.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, "ClipAuth"), ERROR_SUCCESS);
  RegCloseKey(key);
  w::resetMachine();
  EXPECT_FALSE(clipAuth(value));
  for (const auto& entry : std::filesystem::directory_iterator(home))
    EXPECT_EQ(entry.path().filename().string().find("registry.install"), std::string::npos) << entry.path();
}
