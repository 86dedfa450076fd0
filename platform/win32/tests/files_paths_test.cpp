// Windows paths on the host: case-insensitive lookup, escapes, limits, the
// current folder and the host <-> Windows mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files_support.h"
#include "paths_internal.h"

namespace files_paths_test {

namespace w = vistrel::win32;
using namespace files_test;

// Components that already exist resolve to the name stored on the host whatever case is asked for,
// while a component still to be created keeps the caller's spelling. One path can mix both: the
// existing folder stays ktbank and the new file becomes DiskInfo.DAT.
TEST(FilesPaths, FindsExistingComponentsWithoutCaseAndCreatesWithWrittenCase) {
  vistrel::test::TempHome home;
  writeHostFile(driveC(home) + "/ktbank/sysinfo", "recorder");

  std::string host;
  ASSERT_TRUE(w::toHostPath("C:\\KTBank\\SYSINFO", host));
  EXPECT_EQ(host, driveC(home) + "/ktbank/sysinfo");

  // Forward slashes and a lower-case drive letter go through the same lookup; reading the content
  // back proves that the existing file was opened.
  HANDLE h = openFile("c:/KTBANK/SysInfo", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[16] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "recorder");
  CloseHandle(h);

  // A new name keeps the case written; the existing folder keeps its own.
  h = openFile("C:\\KTBank\\DiskInfo.DAT", GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(std::filesystem::exists(driveC(home) + "/ktbank/DiskInfo.DAT"));
  // On a case-sensitive host, a create that used the written spelling for the parent too would
  // leave a second folder here.
  EXPECT_FALSE(std::filesystem::exists(driveC(home) + "/KTBank"));
}

TEST(FilesPaths, ExactNameWinsOverOtherCase) {
  vistrel::test::TempHome home;
  // Both spellings must exist side by side, which needs a case-sensitive host. Asking for each in
  // turn catches a lookup that takes the first caseless match, since it would get one of the two
  // wrong. The folder has no exact match for "data", so it still falls back to Data.
  writeHostFile(driveC(home) + "/Data/a.txt", "lower");
  writeHostFile(driveC(home) + "/Data/A.TXT", "upper");
  std::string host;
  ASSERT_TRUE(w::toHostPath("C:\\data\\A.TXT", host));
  EXPECT_EQ(host, driveC(home) + "/Data/A.TXT");
  ASSERT_TRUE(w::toHostPath("C:\\data\\a.txt", host));
  EXPECT_EQ(host, driveC(home) + "/Data/a.txt");
}

TEST(FilesPaths, RefusesBadPaths) {
  vistrel::test::TempHome home;
  // The relative cases count their depth from here: a\b goes two levels down and three ".." then
  // climb one above the root.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  std::filesystem::create_directories(driveC(home) + "/a/b");
  // 3 + 256 = 259 characters stays below the whole-path limit, so only the length of the single
  // name can cause the refusal. In tooLong it is the reverse: each name fits and only the total is
  // over.
  const std::string longName(256, 'n');
  // 3 ("C:\") + 255 + 1 ("\") + 1 = 260 characters: one too many.
  const std::string tooLong = "C:\\" + std::string(255, 'x') + "\\y";
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {"C:\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
      {"C:\\a\\..\\..\\x", ERROR_ACCESS_DENIED},
      {"..", ERROR_ACCESS_DENIED},
      {"a\\b\\..\\..\\..\\x", ERROR_ACCESS_DENIED},
      {"C:\\" + longName, ERROR_INVALID_NAME},
      {tooLong, ERROR_FILENAME_EXCED_RANGE},
      {"C:\\a\\b?c", ERROR_INVALID_NAME},
      {"C:\\a\\b*", ERROR_INVALID_NAME},
      {"C:\\a\\x:y", ERROR_INVALID_NAME},
      {"C:\\a\\<x>", ERROR_INVALID_NAME},
      {"\\\\server\\share\\x", ERROR_BAD_PATHNAME},
      {"Q:\\x", ERROR_PATH_NOT_FOUND},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string host;
    // Cleared before each call so that an error left by the previous one cannot pass for this
    // one's.
    SetLastError(0);
    EXPECT_FALSE(w::toHostPath(c.path, host));
    EXPECT_EQ(GetLastError(), c.error);
    SetLastError(0);
    // CREATE_ALWAYS would make the file if the path got through, so the refusal has to come before
    // the host is touched.
    EXPECT_EQ(openFile(c.path, GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/etc"));

  // ".." inside the drive is fine, and the longest allowed path works.
  std::string host;
  // Two levels down and two up ends exactly at the root, which is allowed; only going above it is
  // refused.
  EXPECT_TRUE(w::toHostPath("C:\\a\\b\\..\\..\\a", host));
  EXPECT_EQ(host, driveC(home) + "/a");
  const std::string longest = "C:\\" + std::string(255, 'x');  // 258 characters
  HANDLE h = openFile(longest, GENERIC_WRITE, 0, CREATE_NEW);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST(FilesPaths, FullPathNames) {
  vistrel::test::TempHome home;
  std::filesystem::create_directories(driveC(home) + "/Work/Sub");
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\work"));
  // The result is worked out from the text: clip.exe and out.avi need not exist, and "c:\work"
  // keeps its written case although the host folder is Work. The drive letter becomes upper case,
  // trailing dots and spaces go, and a final backslash means no file part. "C:rel.txt" starts from
  // the current folder of C:, "Z:rel.txt" from the root of Z:.
  struct Case {
    const char* in;
    const char* full;
    const char* part;  // null: no file part
  } cases[] = {
      {"clip.exe", "C:\\work\\clip.exe", "clip.exe"},
      {"sub/../out.avi", "C:\\work\\out.avi", "out.avi"},
      {".\\Sub\\", "C:\\work\\Sub\\", nullptr},
      {"\\Temp\\x.jpg", "C:\\Temp\\x.jpg", "x.jpg"},
      {"C:rel.txt", "C:\\work\\rel.txt", "rel.txt"},
      {"Z:rel.txt", "Z:\\rel.txt", "rel.txt"},
      {"e:\\a\\\\b", "E:\\a\\b", "b"},
      {"name. . ", "C:\\work\\name", "name"},
      {"C:\\", "C:\\", nullptr},
      {"*.idt", "C:\\work\\*.idt", "*.idt"},
      {"\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE1", "PHYSICALDRIVE1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    char buf[MAX_PATH];
    // A non-null start value shows that the call itself writes null when there is no file part.
    LPSTR part = reinterpret_cast<LPSTR>(1);
    DWORD n = GetFullPathNameA(c.in, sizeof buf, buf, &part);
    ASSERT_EQ(n, std::strlen(c.full));
    EXPECT_STREQ(buf, c.full);
    if (c.part)
      EXPECT_STREQ(part, c.part);
    else
      EXPECT_EQ(part, nullptr);
  }
  char small[4];
  // On success the length excludes the terminator; with too small a buffer the result is the size
  // needed including it, here 16 + 1 = 17.
  EXPECT_EQ(GetFullPathNameA("clip.exe", sizeof small, small, nullptr), std::strlen("C:\\work\\clip.exe") + 1);
}

TEST(FilesPaths, CurrentDirectoryStartsWhereTheProcessStartedAndMoves) {
  vistrel::test::TempHome home;
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  ASSERT_GT(n, 0u);
  std::string expected;
  ASSERT_TRUE(w::toWindowsPath(std::filesystem::current_path().string(), expected));
  EXPECT_EQ(std::string(buf, n), expected);
  EXPECT_EQ(expected.substr(0, 3), "Z:\\");

  std::filesystem::create_directories(driveC(home) + "/Install");
  writeHostFile(driveC(home) + "/Install/file", "x");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\install\\"));
  n = GetCurrentDirectoryA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf, n), "C:\\install");
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), std::strlen("C:\\install") + 1);

  // Relative names now land in that folder.
  HANDLE h = openFile("Vistrel.ssc", GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(std::filesystem::exists(driveC(home) + "/Install/Vistrel.ssc"));

  // Three failures, three errors: the name is a file, the last component is missing, or a folder
  // before the last is missing. None of them may move the current folder, which is read again
  // afterwards.
  EXPECT_FALSE(SetCurrentDirectoryA("file"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectoryA("missing\\deeper"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  n = GetCurrentDirectoryA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf, n), "C:\\install");

  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  n = GetCurrentDirectoryA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf, n), "C:\\");
}

TEST(FilesPaths, HostToWindowsPrefersTheDeepestDrive) {
  vistrel::test::TempHome home;
  std::string win;
  // This folder can also be reached from the host root through Z:, so the drive with the longest
  // matching host folder has to win.
  ASSERT_TRUE(w::toWindowsPath(driveC(home) + "/Temp/x.avi", win));
  EXPECT_EQ(win, "C:\\Temp\\x.avi");
  ASSERT_TRUE(w::toWindowsPath(driveC(home), win));
  EXPECT_EQ(win, "C:\\");
  // The ".." is resolved before the drive is chosen.
  ASSERT_TRUE(w::toWindowsPath("/usr/lib/../bin", win));
  EXPECT_EQ(win, "Z:\\usr\\bin");

  // Declared after home, so it is destroyed first and the variable is restored while the test home
  // still exists.
  ScopedEnv env;
  env.set("VISTREL_DRIVE_Z", "");
  EXPECT_FALSE(w::toWindowsPath("/usr/bin", win));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FilesPaths, TempPathIsInsideDriveC) {
  vistrel::test::TempHome home;
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf, n), "C:\\Temp\\");
  EXPECT_TRUE(std::filesystem::is_directory(driveC(home) + "/Temp"));
  // The same size rule as for the other calls: "C:\Temp\" has 8 characters, so 9 are needed.
  EXPECT_EQ(GetTempPathA(2, buf), n + 1);
}

TEST(FilesPaths, WildcardRules) {
  namespace d = w::detail;
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything.txt", true},     {"*.*", "noext", true},        {"*.*", "a.b.c", true},
      {"*.IDT", "00001.IDT", true},    {"*.IDT", "00001.IDTX", false}, {"*.", "NOEXT", true},
      {"*.", "A.TXT", false},          {"?????.*", "00001.IIX", true}, {"?????.*", "0001.IIX", true},
      {"?????.*", "000001.IIX", false}, {"A?C", "ABC", true},           {"A?C", "A.C", false},
      {"A??", "A", true},              {"ABC.*", "ABC", true},        {"%5S*", "%5SX", true},
      {"CLIP*.EXE", "CLIP001.EXE", true}, {"CLIP*.EXE", "CLIP001.EXE.BAK", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(d::wildcardMatch(c.pattern, c.name), c.match);
  }
  // Folding goes letter by letter and never changes the number of characters: ß stays instead of
  // becoming SS, and the accented έ stays while the plain Greek and Cyrillic letters become
  // capitals.
  EXPECT_EQ(d::foldName("Ärger straße Ωμέγα Привет"), "ÄRGER STRAßE ΩΜέΓΑ ПРИВЕТ");
  EXPECT_TRUE(d::sameName("ÉCOLE", "école"));
}

}  // namespace files_paths_test
