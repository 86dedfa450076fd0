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

namespace machine_test {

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
// installation leaves, with the backup drive it was given, but no install
// folder (the save dialogs would follow it). A home whose registry exists
// keeps what it holds.
TEST(Machine, AFreshHomeIsAnInstalledMachine) {
  vistrel::test::TempHome outer;
  const std::string home = outer.path() + "/fresh";
  setenv("VISTREL_HOME", home.c_str(), 1);
  setenv("VISTREL_BACKUP_DRIVE", "f:", 1);
  struct Unset {
    ~Unset() { unsetenv("VISTREL_BACKUP_DRIVE"); }
  } unset;
  w::resetMachine();
  // The value's type and bytes (a text without its closing zero); type 0
  // when it cannot be read.
  auto value = [](const char* name, std::string& bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_READ, &key) != ERROR_SUCCESS) return DWORD{0};
    char data[512] = {};
    DWORD type = 0, size = sizeof data;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return DWORD{0};
    bytes.assign(data, type == REG_SZ && size > 0 ? size - 1 : size);
    return type;
  };
  std::string bytes;
  ASSERT_EQ(value("ClipAuth", bytes), DWORD{REG_DWORD});
  EXPECT_EQ(bytes, std::string("\x01\0\0\0", 4));
  EXPECT_EQ(value("InstallPath", bytes), DWORD{0});
  ASSERT_EQ(value("Backup Drive", bytes), DWORD{REG_SZ});
  EXPECT_EQ(bytes, "F");
  for (const char* made : {"/ProgramData/Vistrel", "/Documents"})
    EXPECT_TRUE(std::filesystem::is_directory(home + made)) << made;

  // The user's own changes stand: the machine is installed once.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, "ClipAuth"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Backup Drive", 0, REG_SZ, reinterpret_cast<const BYTE*>("E"), 2), ERROR_SUCCESS);
  RegCloseKey(key);
  w::resetMachine();
  EXPECT_EQ(value("ClipAuth", bytes), DWORD{0});
  ASSERT_EQ(value("Backup Drive", bytes), DWORD{REG_SZ});
  EXPECT_EQ(bytes, "E");
  for (const auto& entry : std::filesystem::directory_iterator(home))
    EXPECT_EQ(entry.path().filename().string().find("registry.install"), std::string::npos) << entry.path();
}

// The backup drive an installation is given: one letter, a colon may follow;
// anything else is refused with the reason.
TEST(Machine, InstalledBackupDriveTakesOneLetter) {
  struct Case {
    const char* set;  // nullptr: unset
    bool sound;
    const char* letter;
  } cases[] = {
      {nullptr, true, ""}, {"", true, ""},      {"F", true, "F"},    {"e:", true, "E"},
      {"FG", false, ""},   {"1", false, ""},    {"F:\\", false, ""}, {":", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set ? c.set : "(unset)");
    c.set ? setenv("VISTREL_BACKUP_DRIVE", c.set, 1) : unsetenv("VISTREL_BACKUP_DRIVE");
    std::string letter = "x", why;
    EXPECT_EQ(w::installedBackupDrive(letter, why), c.sound);
    EXPECT_EQ(letter, c.letter);
    EXPECT_EQ(why.empty(), c.sound) << why;
  }
  unsetenv("VISTREL_BACKUP_DRIVE");
}

}  // namespace machine_test
