/*
 * Tests CFile, CStdioFile and CFileFind, from the translation of open flags to directory walks.
 * Apart from the flag table, the tests use a fixture that gives each one its own home and moves
 * bytes to and from the host file directly, so the result of a class under test is checked without
 * going through that class. Files are often opened in an inner block, because the destructor has
 * to close them before their bytes are compared. Failures are checked by the cause carried in the
 * CFileException, either filled in by Open or thrown and caught by fileCause.
 */
#include <cstring>
#include <map>
#include <string>

#include "mfc_support.h"

namespace file_test {

namespace {

using mfc_test::Bytes;
using mfc_test::fileCause;

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class MfcFile : public mfc_test::FileTest {};

// Checks the flag translation alone, without opening a file. With no share flag the share mode is
// 0, like shareExclusive, and modeNoTruncate matters only together with modeCreate, where it turns
// CREATE_ALWAYS into OPEN_ALWAYS.
TEST(MfcFileModes, OpenFlagsMapOntoCreateFile) {
  struct Case {
    UINT flags;
    DWORD access, share, disposition;
  };
  const Case cases[] = {
      {CFile::modeRead, GENERIC_READ, 0, OPEN_EXISTING},
      {CFile::modeRead | CFile::shareDenyWrite, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
      {CFile::modeWrite | CFile::shareDenyRead, GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING},
      {CFile::modeReadWrite | CFile::shareDenyNone, GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING},
      {CFile::modeReadWrite | CFile::shareExclusive, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING},
      {CFile::modeCreate | CFile::modeWrite, GENERIC_WRITE, 0, CREATE_ALWAYS},
      {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, GENERIC_READ | GENERIC_WRITE, 0,
       OPEN_ALWAYS},
      {CFile::modeNoTruncate | CFile::modeRead, GENERIC_READ, 0, OPEN_EXISTING},
  };
  for (const Case& c : cases) {
    vistrel::mfc::CreateFileArgs args;
    ASSERT_TRUE(vistrel::mfc::createFileArgs(c.flags, args)) << std::hex << c.flags;
    EXPECT_EQ(args.access, c.access) << std::hex << c.flags;
    EXPECT_EQ(args.share, c.share) << std::hex << c.flags;
    EXPECT_EQ(args.disposition, c.disposition) << std::hex << c.flags;
    EXPECT_EQ(args.flags, FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(args.inherit);
  }
  vistrel::mfc::CreateFileArgs args;
  // Write-through is added to the normal attribute instead of replacing it, and modeNoInherit
  // clears the inherit setting that the table cases leave on.
  ASSERT_TRUE(vistrel::mfc::createFileArgs(CFile::modeRead | CFile::osWriteThrough | CFile::modeNoInherit, args));
  EXPECT_EQ(args.flags, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH);
  EXPECT_FALSE(args.inherit);
  // Two access modes together are refused, not merged, and so is modeRead combined with 0x50.
  EXPECT_FALSE(vistrel::mfc::createFileArgs(CFile::modeWrite | CFile::modeReadWrite, args));
  EXPECT_FALSE(vistrel::mfc::createFileArgs(CFile::modeRead | 0x50, args));
}

TEST_F(MfcFile, CreateTruncatesUnlessNoTruncate) {
  writeAll("C:\\log.txt", {'o', 'l', 'd'});
  {
    CFile f("C:\\log.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
    EXPECT_EQ(f.GetLength(), 3u);
    // The handle starts at offset 0 even with modeNoTruncate, so without this seek the "!" would
    // overwrite the "o".
    f.SeekToEnd();
    f.Write("!", 1);
  }
  EXPECT_EQ(readAll("C:\\log.txt"), (Bytes{'o', 'l', 'd', '!'}));
  {
    CFile f("C:\\log.txt", CFile::modeCreate | CFile::modeWrite);
    // The old content is gone once the file is open, before anything is written.
    EXPECT_EQ(f.GetLength(), 0u);
  }
  EXPECT_TRUE(readAll("C:\\log.txt").empty());
  {
    // modeNoTruncate still creates a file that does not exist yet.
    CFile f("C:\\new.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    f.Write("n", 1);
  }
  EXPECT_EQ(readAll("C:\\new.txt"), (Bytes{'n'}));
}

TEST_F(MfcFile, OpenFailuresFillTheException) {
  CFile f;
  CFileException e;
  EXPECT_FALSE(f.Open("C:\\missing.dat", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_STREQ(e.m_strFileName, "C:\\missing.dat");
  char message[256];
  ASSERT_TRUE(e.GetErrorMessage(message, sizeof message));
  EXPECT_NE(std::strstr(message, "C:\\missing.dat"), nullptr);
  char tiny[6];
  // A short buffer is no failure: the text is cut to five characters plus the terminating null.
  ASSERT_TRUE(e.GetErrorMessage(tiny, sizeof tiny));
  EXPECT_EQ(std::strlen(tiny), 5u);

  // modeCreate makes the file but not its folders, so a missing parent is reported as badPath, not
  // fileNotFound.
  EXPECT_FALSE(f.Open("C:\\no\\such\\folder.dat", CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::badPath);
  // This is the flag pair that createFileArgs refuses. No system error lies behind it, so the
  // cause is the generic one.
  EXPECT_FALSE(f.Open("C:\\x.dat", CFile::modeWrite | CFile::modeReadWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::genericException);
  EXPECT_FALSE(f.Open("C:\\missing.dat", CFile::modeRead));  // no exception object: still FALSE

  // The opening constructor throws what Open would have filled.
  EXPECT_EQ(fileCause([] { CFile g("C:\\missing.dat", CFile::modeRead); }), CFileException::fileNotFound);
  // A second Open on an open file is refused.
  ASSERT_TRUE(f.Open("C:\\x.dat", CFile::modeCreate | CFile::modeWrite, &e));
  // The refused Open must leave the first file attached, which the unchanged name shows.
  EXPECT_FALSE(f.Open("C:\\y.dat", CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_STREQ(f.GetFileName(), "x.dat");
}

// Opens one file twice with different flags. The second open succeeds only if the first handle's
// share mode admits its access and its own share mode admits the access the first already holds.
TEST_F(MfcFile, ShareModesBetweenHandles) {
  writeAll("C:\\shared.dat", {1, 2, 3});
  struct Case {
    UINT first;
    UINT second;
    bool opens;
  };
  const Case cases[] = {
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeReadWrite | CFile::shareDenyNone, false},
      {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
      {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyNone, true},
      // A new share mode must admit the open handle's access too.
      {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
  };
  for (const Case& c : cases) {
    // Both objects live for one pass, so their handles are closed before the next case; a handle
    // left open would distort that case.
    CFile first("C:\\shared.dat", c.first);
    CFile second;
    CFileException e;
    EXPECT_EQ(second.Open("C:\\shared.dat", c.second, &e) != FALSE, c.opens) << std::hex << c.first << " " << c.second;
    if (!c.opens) {
      EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
      EXPECT_EQ(e.m_lOsError, static_cast<LONG>(ERROR_SHARING_VIOLATION));
    }
  }
}

TEST_F(MfcFile, ReadWriteSeekAndLength) {
  CFile f("C:\\data.bin", CFile::modeCreate | CFile::modeReadWrite);
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetPosition(), 10u);
  // Three bytes before the end of ten is offset 7, so the read of 8 below returns only "789". The
  // zeroed buffer supplies the terminator for the string comparison.
  EXPECT_EQ(f.Seek(-3, CFile::end), 7u);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 8), 3u);
  EXPECT_STREQ(buf, "789");
  // Reading at the end returns 0 and does not throw.
  EXPECT_EQ(f.Read(buf, 8), 0u);
  EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
  EXPECT_EQ(f.Seek(-1, CFile::current), 1u);
  // The position is 1, so going back 5 would land before the start of the file.
  EXPECT_EQ(fileCause([&] { f.Seek(-5, CFile::current); }), CFileException::badSeek);
  // Seeking past 4 GiB and writing there makes a sparse file of that size.
  EXPECT_EQ(f.Seek(5LL << 30, CFile::begin), 5ULL << 30);
  f.Write("x", 1);
  EXPECT_EQ(f.GetLength(), (5ULL << 30) + 1);
  // Cutting the file also moves the position to the new end, 4. Reading the four bytes back
  // therefore needs the SeekToBegin below.
  f.SetLength(4);
  EXPECT_EQ(f.GetLength(), 4u);
  EXPECT_EQ(f.GetPosition(), 4u);
  f.SeekToBegin();
  EXPECT_EQ(f.Read(buf, 8), 4u);
  f.Flush();
  f.Close();
  // Close resets the handle, which is how a later Read is recognised as working on no file.
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  EXPECT_EQ(fileCause([&] { f.Read(buf, 1); }), CFileException::invalidFile);
}

TEST_F(MfcFile, WritingAReadOnlyHandleThrows) {
  writeAll("C:\\ro.dat", {1});
  CFile f("C:\\ro.dat", CFile::modeRead);
  EXPECT_EQ(fileCause([&] { f.Write("x", 1); }), CFileException::accessDenied);
  // The file is still open without sharing here; readAll goes to the host file and so is not held
  // up by that.
  EXPECT_EQ(readAll("C:\\ro.dat"), (Bytes{1}));
}

TEST_F(MfcFile, RenameRemoveAndStatus) {
  writeAll("C:\\video_.avi", {1, 2, 3, 4, 5});
  CFileStatus st;
  // The name differs from the written one in case only, and lookup ignores case.
  ASSERT_TRUE(CFile::GetStatus("c:\\VIDEO_.AVI", st));
  EXPECT_EQ(st.m_size, 5u);
  EXPECT_GT(st.m_mtime.GetTime(), 1700000000);
  EXPECT_EQ(st.m_attribute & CFile::directory, 0);
  EXPECT_FALSE(CFile::GetStatus("C:\\nothing.avi", st));
  // A wildcard is refused even though it would match the existing video_.avi.
  EXPECT_FALSE(CFile::GetStatus("C:\\*.avi", st));

  CFile::Rename("C:\\video_.avi", "C:\\video.avi");
  EXPECT_FALSE(CFile::GetStatus("C:\\video_.avi", st));
  EXPECT_TRUE(CFile::GetStatus("C:\\video.avi", st));
  EXPECT_EQ(fileCause([] { CFile::Rename("C:\\video_.avi", "C:\\other.avi"); }), CFileException::fileNotFound);
  writeAll("C:\\taken.avi", {});
  // Rename does not replace an existing target. The source stays in place, and the Remove below
  // relies on that.
  EXPECT_EQ(fileCause([] { CFile::Rename("C:\\video.avi", "C:\\taken.avi"); }), CFileException::accessDenied);

  CFile::Remove("C:\\video.avi");
  EXPECT_FALSE(CFile::GetStatus("C:\\video.avi", st));
  EXPECT_EQ(fileCause([] { CFile::Remove("C:\\video.avi"); }), CFileException::fileNotFound);

  CFile open("C:\\taken.avi", CFile::modeRead | CFile::shareDenyNone);
  ASSERT_TRUE(open.GetStatus(st));
  EXPECT_STREQ(st.m_szFullName, "C:\\taken.avi");
  EXPECT_STREQ(open.GetFileTitle(), "taken");
  EXPECT_STREQ(open.GetFilePath(), "C:\\taken.avi");
}

TEST_F(MfcFile, StdioTextModeWritesCrlfAndReadsBoth) {
  {
    // No text or binary flag is given, so text mode applies and each "\n" is stored as CR LF.
    CStdioFile f("C:\\lines.txt", CFile::modeCreate | CFile::modeWrite);
    f.WriteString("one\ntwo\n");
    f.WriteString("three");
  }
  EXPECT_EQ(readAll("C:\\lines.txt"),
            (Bytes{'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', '\r', '\n', 't', 'h', 'r', 'e', 'e'}));

  // Mixes line endings: CR LF and a bare LF both end a line, a lone CR stays inside "c\rd", and
  // two CR LF pairs in a row yield an empty line.
  std::string mixed = "a\r\nb\nc\rd\r\n\r\nlast";
  // A long line that crosses the read-ahead block, its CR LF split across it.
  std::string longLine(4078, 'x');
  // The text before the long line is 17 bytes, so 4078 more put the CR at offset 4095 and the LF
  // at 4096, on either side of a 4096-byte boundary.
  mixed += "\n" + longLine + "\r\nend";
  writeAll("C:\\mixed.txt", Bytes(mixed.begin(), mixed.end()));
  CStdioFile f("C:\\mixed.txt", CFile::modeRead | CFile::typeText);
  CString line;
  const char* want[] = {"a", "b", "c\rd", "", "last"};
  for (const char* w : want) {
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, w);
  }
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line.GetLength(), 4078);
  // The position counts what the caller has consumed, not what was read ahead: 4100 bytes in all
  // less the 3 of "end" is 4097.
  EXPECT_EQ(f.GetPosition(), mixed.size() - 3);
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_STREQ(line, "end");
  // A last line without a line end still counted as a line above; only the call after it returns
  // FALSE.
  EXPECT_FALSE(f.ReadString(line));

  // The buffer form keeps the "\n" as fgets does.
  f.SeekToBegin();
  // Three bytes hold one letter, the "\n" and the terminating null, so each short line just fits.
  char buf[3];
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "a\n");
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "b\n");
}

TEST_F(MfcFile, StdioBinaryModeKeepsBytesAndWritesAtTheReadPosition) {
  writeAll("C:\\bin.txt", {'a', '\r', '\n', 'b', '\n', 'c'});
  CStdioFile f("C:\\bin.txt", CFile::modeReadWrite | CFile::typeBinary);
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  // Binary mode still splits at the LF and drops it, but leaves the CR in the line.
  EXPECT_STREQ(line, "a\r");
  // The line read ended at offset 3, so these two bytes replace "b\n" there, and the "c" behind
  // them survives. Data read ahead must not shift the place of the write.
  f.WriteString("X\n");
  f.Close();
  EXPECT_EQ(readAll("C:\\bin.txt"), (Bytes{'a', '\r', '\n', 'X', '\n', 'c'}));
}

TEST_F(MfcFile, FileFindWalksAFolder) {
  std::string host;
  ASSERT_TRUE(vistrel::win32::toHostPath("C:\\bank", host));
  ASSERT_TRUE(CreateDirectoryA("C:\\bank", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\bank\\Sub", nullptr));
  writeAll("C:\\bank\\a.idt", {1, 2});
  writeAll("C:\\bank\\B.IDT", {1, 2, 3});
  writeAll("C:\\bank\\c.dat", {});

  CFileFind find;
  ASSERT_TRUE(find.FindFile("C:\\bank\\*.*"));
  std::map<std::string, std::string> seen;
  BOOL more = TRUE;
  while (more) {
    // FindNextFile loads an entry and tells whether another follows. The entry is valid even when
    // the result is FALSE, so it is handled before the loop condition is tested; stopping at once
    // would lose the last one.
    more = find.FindNextFile();
    const std::string name = find.GetFileName().GetString();
    std::string kind = find.IsDots() ? "dots" : find.IsDirectory() ? "dir" : std::to_string(find.GetLength());
    seen[name] = kind;
    if (!find.IsDots()) {
      EXPECT_STREQ(find.GetFilePath(), CString("C:\\bank\\") + name.c_str());
    }
  }
  // Comparing maps keeps the check independent of the order in which the folder is listed.
  EXPECT_EQ(seen, (std::map<std::string, std::string>{
                      {".", "dots"}, {"..", "dots"}, {"a.idt", "2"}, {"B.IDT", "3"}, {"c.dat", "0"}, {"Sub", "dir"}}));
  EXPECT_STREQ(find.GetRoot(), "C:\\bank\\");

  ASSERT_TRUE(find.FindFile("C:\\BANK\\*.idt"));
  int count = 0;
  // The increment runs after the FALSE result too, so the last match is counted. The pattern
  // matches a.idt and B.IDT regardless of case.
  for (BOOL next = TRUE; next; ++count) next = find.FindNextFile();
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_FALSE(find.FindFile("C:\\bank\\*.xyz"));
  // After a search without a match, no name from the earlier one is left behind.
  EXPECT_TRUE(find.GetFileName().IsEmpty());
}

}  // namespace

}  // namespace file_test
