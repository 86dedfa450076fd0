// Listing with wildcards, attributes, deleting, moving, copying and folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "files_support.h"

namespace files_names_test {

namespace w = vistrel::win32;
using namespace files_test;

namespace {

// Every name a search returns, in order; the search's error when it fails.
std::vector<std::string> list(const std::string& pattern, DWORD* error = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  // FindFirstFileA has already filled the first record, so it is stored before FindNextFileA is
  // asked for another.
  do names.push_back(data.cFileName);
  while (FindNextFileA(h, &data));
  // Read before FindClose, which may change the last error. After a complete listing this is
  // ERROR_NO_MORE_FILES, so a caller can tell a normal end from a failed search.
  if (error) *error = GetLastError();
  FindClose(h);
  return names;
}

using Names = std::vector<std::string>;

}  // namespace

// The expected lists fix the order as well as the names: sorted without regard to case, so
// "diskinfo" comes before "Read.Me.txt". The folder is created as KUBANK and searched in other
// spellings, yet names come back as stored on the host.
TEST(FilesFind, WildcardsWithoutCase) {
  vistrel::test::TempHome home;
  const std::string bank = driveC(home) + "/KUBANK";
  for (const char* name : {"00001.idt", "00002.IDT", "00001.iix", "sysinfo", "diskinfo", "Read.Me.txt"})
    writeHostFile(bank + "/" + name, "x");
  std::filesystem::create_directories(bank + "/sub");
  // Two patterns follow old Windows rules: "*.*" also matches names without a dot, and "*."
  // matches only names without an extension, folders and the dot entries included.
  struct Case {
    const char* pattern;
    Names names;
  } cases[] = {
      {"C:\\kubank\\*", {".", "..", "00001.idt", "00001.iix", "00002.IDT", "diskinfo", "Read.Me.txt", "sub", "sysinfo"}},
      {"C:\\kubank\\*.*", {".", "..", "00001.idt", "00001.iix", "00002.IDT", "diskinfo", "Read.Me.txt", "sub", "sysinfo"}},
      {"C:\\KUBANK\\*.idt", {"00001.idt", "00002.IDT"}},
      {"c:/kubank/0000?.*", {"00001.idt", "00001.iix", "00002.IDT"}},
      {"C:\\kubank\\*.", {".", "..", "diskinfo", "sub", "sysinfo"}},
      {"C:\\kubank\\read.me.*", {"Read.Me.txt"}},
      {"C:\\kubank\\SYSINFO", {"sysinfo"}},
      {"C:\\*", {"KUBANK"}},  // a root lists no dot entries
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(list(c.pattern), c.names);
  }
  DWORD error = 0;
  // An existing folder with no match gives ERROR_FILE_NOT_FOUND; a missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(list("C:\\kubank\\*.xyz", &error).empty());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(list("C:\\nothere\\*.*", &error).empty());
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  list("C:\\kubank\\*.idt", &error);
  EXPECT_EQ(error, ERROR_NO_MORE_FILES);
}

TEST(FilesFind, RecordsCarryAttributesSizesAndTimes) {
  vistrel::test::TempHome home;
  writeHostFile(driveC(home) + "/Jobs/clip.exe", std::string(1234, 'c'));
  std::filesystem::create_directories(driveC(home) + "/Jobs/host1");
  ASSERT_TRUE(SetFileAttributesA("C:\\jobs\\clip.exe", FILE_ATTRIBUTE_READONLY));
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("C:\\jobs\\*.exe", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Compared for equality, so no further bit, such as the archive attribute, may be set beside the
  // read-only one.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(data.nFileSizeLow, 1234u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // The high half is zero only for about the first seven minutes of 1601, so a nonzero value means
  // a real time was filled in.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_EQ(data.cAlternateFileName[0], '\0');
  EXPECT_TRUE(FindClose(h));
  // The first close ended the search, so the same value no longer names a handle.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A name without wildcards finds the folder itself and does not list what is in it.
  h = FindFirstFileA("C:\\jobs\\host1", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);  // exactly, as the job lists test it
  FindClose(h);
}

TEST(FilesNames, AttributesAndReadOnlyFiles) {
  vistrel::test::TempHome home;
  writeHostFile(driveC(home) + "/ro.txt", "x");
  // FILE_ATTRIBUTE_NORMAL stands for having no other attribute, so it is replaced by
  // FILE_ATTRIBUTE_READONLY below and not combined with it.
  EXPECT_EQ(GetFileAttributesA("C:\\RO.TXT"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA("C:\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("C:\\none\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(openFile("C:\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Asks only to read, but CREATE_ALWAYS would empty the file, so the read-only attribute refuses
  // it like a write.
  EXPECT_EQ(openFile("C:\\ro.txt", GENERIC_READ, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h = openFile("C:\\ro.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  // The tree deletion's order: attributes to normal, then delete.
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\ro.txt"));
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A new file made read-only by its creation attributes.
  h = openFile("C:\\made.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "ok", 2, &n, nullptr));  // the handle keeps its access
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA("C:\\made.txt"), FILE_ATTRIBUTE_READONLY);
}

TEST(FilesNames, Folders) {
  vistrel::test::TempHome home;
  EXPECT_TRUE(CreateDirectoryA("C:\\Temp", nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(driveC(home) + "/Temp"));
  EXPECT_FALSE(CreateDirectoryA("c:\\TEMP", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\a\\b", nullptr));  // one level only
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The path is 253 characters long. The folder name alone is within the 255 bytes a Linux file
  // name may have, so the refusal comes from the tighter Windows limit for folder paths.
  EXPECT_FALSE(CreateDirectoryA(("C:\\" + std::string(250, 'd')).c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);

  writeHostFile(driveC(home) + "/Temp/clip001.exe", "x");
  EXPECT_FALSE(RemoveDirectoryA("C:\\temp"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // Each kind of entry has its own call: RemoveDirectoryA on a file gives ERROR_DIRECTORY, and
  // DeleteFileA on a folder gives ERROR_ACCESS_DENIED.
  EXPECT_FALSE(RemoveDirectoryA("C:\\temp\\clip001.exe"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(DeleteFileA("C:\\temp"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileA("C:\\temp\\CLIP001.EXE"));
  // A trailing backslash is accepted, and the folder goes now that its only file has been deleted.
  EXPECT_TRUE(RemoveDirectoryA("C:\\temp\\"));
  EXPECT_FALSE(RemoveDirectoryA("C:\\temp"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The root is refused even though it is empty by now, and its host folder has to survive.
  EXPECT_FALSE(RemoveDirectoryA("C:\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::is_directory(driveC(home)));
}

TEST(FilesNames, MoveAndCopy) {
  vistrel::test::TempHome home;
  ScopedEnv env;
  // Both drives lie under the same temporary home, so the ERROR_NOT_SAME_DEVICE expected below
  // must come from the differing drive letters, not from the host's file systems.
  const std::string other = home.path() + "/media";
  std::filesystem::create_directories(other);
  env.set("VISTREL_DRIVE_E", other + ", removable");
  writeHostFile(driveC(home) + "/part_.avi", "video");
  writeHostFile(driveC(home) + "/out.avi", "old");

  EXPECT_FALSE(MoveFileA("C:\\part_.avi", "C:\\out.avi"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The target is found without regard to case and keeps its host spelling "out.avi", which the
  // next check reads.
  EXPECT_TRUE(MoveFileExA("C:\\PART_.AVI", "C:\\OUT.AVI", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(readHostFile(driveC(home) + "/out.avi"), "video");
  EXPECT_FALSE(std::filesystem::exists(driveC(home) + "/part_.avi"));
  EXPECT_FALSE(MoveFileA("C:\\part_.avi", "C:\\x.avi"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // Only the case changes.
  EXPECT_TRUE(MoveFileA("C:\\out.avi", "C:\\Out.AVI"));
  EXPECT_TRUE(std::filesystem::exists(driveC(home) + "/Out.AVI"));
  EXPECT_FALSE(std::filesystem::exists(driveC(home) + "/out.avi"));

  // To another drive: a copy when allowed.
  EXPECT_FALSE(MoveFileExA("C:\\out.avi", "E:\\out.avi", 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  // MoveFileA permits the copy that MoveFileExA refuses without MOVEFILE_COPY_ALLOWED.
  EXPECT_TRUE(MoveFileA("C:\\out.avi", "E:\\out.avi"));
  EXPECT_EQ(readHostFile(other + "/out.avi"), "video");

  // Copies keep the content and the last-write time.
  EXPECT_TRUE(CopyFileA("E:\\out.avi", "C:\\copy.avi", TRUE));
  EXPECT_EQ(readHostFile(driveC(home) + "/copy.avi"), "video");
  EXPECT_EQ(std::filesystem::last_write_time(driveC(home) + "/copy.avi"),
            std::filesystem::last_write_time(other + "/out.avi"));
  // The last argument TRUE forbids replacing, and "COPY.AVI" counts as the existing "copy.avi".
  // With FALSE, the same copy below overwrites it.
  EXPECT_FALSE(CopyFileA("E:\\out.avi", "C:\\COPY.AVI", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  writeHostFile(other + "/out.avi", "newer");
  EXPECT_TRUE(CopyFileA("E:\\out.avi", "C:\\COPY.AVI", FALSE));
  EXPECT_EQ(readHostFile(driveC(home) + "/copy.avi"), "newer");
  // The source has to be opened before the target is created, or a failed copy would leave an
  // empty "n" behind.
  EXPECT_FALSE(CopyFileA("E:\\none", "C:\\n", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(driveC(home) + "/n"));
  // Emptying the target first would destroy the source here, so a copy onto itself is refused and
  // the content stays.
  EXPECT_FALSE(CopyFileA("C:\\copy.avi", "C:\\copy.avi", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(readHostFile(driveC(home) + "/copy.avi"), "newer");
}

// A name must be well-formed UTF-8: over-long forms (of '\', '.' or a
// letter), surrogates and values past U+10FFFF make no file or folder and
// find none.
TEST(FilesNames, IllFormedUtf8NamesAreInvalid) {
  vistrel::test::TempHome home;
  std::filesystem::create_directories(driveC(home) + "/Temp");
  // In order: '\' and '.' in two bytes, 'A' in three, the surrogate U+DC00, the value U+110000,
  // and a byte that UTF-8 never uses. A lenient decoder would read the first as a path separator.
  for (const char* bad : {"\xC1\x9C", "\xC0\xAE", "\xE0\x81\x81", "\xED\xB0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    const std::string name = std::string("C:\\Temp\\a") + bad + "b";
    SCOPED_TRACE(name);
    HANDLE h = openFile(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(CreateDirectoryA(name.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
  // Looks at the host folder directly, in case a refused call had still created an entry under
  // some altered name.
  EXPECT_TRUE(std::filesystem::is_empty(driveC(home) + "/Temp"));
  // The counterpart: well-formed two-byte and four-byte characters, and a space, are accepted, so
  // the check does not simply refuse everything outside ASCII.
  HANDLE h = openFile("C:\\Temp\\\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

}  // namespace files_names_test
