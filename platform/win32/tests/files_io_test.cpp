// Opening, share modes, transfers, the file pointer, sizes and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "files_object.h"
#include "files_support.h"

namespace files_io_test {

namespace w = vistrel::win32;
using namespace files_test;

// Walks every creation disposition over a missing and an existing file, then checks three things
// per row: whether a handle comes back, the last error, and what is left on the host. The last row
// passes 0, which is no valid disposition, and the file must survive it.
TEST(FilesIo, CreationDispositions) {
  vistrel::test::TempHome home;
  const std::string existing = "C:\\existing.bin";
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    // Expected after successes too. CREATE_ALWAYS and OPEN_ALWAYS over an existing file succeed
    // and still report ERROR_ALREADY_EXISTS, while the other successes must leave 0.
    DWORD error;
    const char* contentAfter;  // host content after the call (null: no file)
  } cases[] = {
      {CREATE_NEW, false, true, 0, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, 0, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, 0, "old"},
      {OPEN_ALWAYS, false, true, 0, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, 0, ""},
      {0, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  const std::string host = driveC(home) + "/existing.bin";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
    // Each row starts from a known state, since the row before may have left a file behind: the
    // first CREATE_NEW makes one, and the second must find "old" in it, not that leftover.
    std::filesystem::remove(host);
    if (c.exists) writeHostFile(host, "old");
    // A stale value that no row expects, so a row expecting 0 passes only if the successful open
    // resets the last error itself.
    SetLastError(12345);
    HANDLE h = openFile(existing, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    // The handle shares nothing, so keeping it open would make the next row fail with a sharing
    // violation instead of its own result.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.contentAfter)
      EXPECT_EQ(readHostFile(host), c.contentAfter);
    else
      EXPECT_FALSE(std::filesystem::exists(host));
  }
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, unlike a missing file in an existing
  // folder, which gives ERROR_FILE_NOT_FOUND in the table above.
  EXPECT_EQ(openFile("C:\\missing\\x.bin", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Truncating needs GENERIC_WRITE. The file does not exist either, so getting
  // ERROR_INVALID_PARAMETER shows that the arguments are checked before the name is looked up.
  EXPECT_EQ(openFile("C:\\x.bin", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Folders open only for their times.
  EXPECT_EQ(openFile("C:\\", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE dir = openFile("C:\\", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(dir, INVALID_HANDLE_VALUE);
  FILETIME t;
  EXPECT_TRUE(GetFileTime(dir, nullptr, nullptr, &t));
  CloseHandle(dir);
}

// Two opens can coexist only if each one's share mode covers the other's access. In the third row
// the reader's R fits the handler's SR, but the handler's W is not in the reader's SR, so the open
// is refused. An access of 0 takes no part in the check on either side.
TEST(FilesShare, SecondOpenersFollowWindowsShareRules) {
  vistrel::test::TempHome home;
  writeHostFile(driveC(home) + "/store.dat", "data");
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool allowed;
  } cases[] = {
      // The storage handler: read/write, shares reading only.
      {RW, SR, W, SRW, false},   // a second writer is refused
      {RW, SR, R, SRW, true},    // a reader that lets the writer go on
      {RW, SR, R, SR, false},    // a reader that would refuse the writer
      {RW, SR, RW, SR, false},   // the handler itself twice
      {R, SR, R, SR, true},
      {R, SR, W, SRW, false},
      {R, 0, R, SRW, false},     // exclusive
      {W, SW, W, SW, true},
      {0, 0, RW, 0, true},       // a handle without data access restricts nobody
      {RW, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                    << c.share2);
    // The two opens spell the name in different case and must still meet on the same file; if they
    // were tracked by spelling, no conflict would be found.
    HANDLE first = openFile("C:\\STORE.DAT", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = openFile("c:\\store.dat", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed);
    if (second == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    else
      CloseHandle(second);
    CloseHandle(first);
    // Closing gives the file back.
    HANDLE again = openFile("C:\\store.dat", c.access2, c.share2, OPEN_EXISTING);
    // Repeats the second open with nobody else holding the file. It must succeed in the refused
    // rows too, which shows that the conflict came from the first handle and that a refused open
    // leaves no claim behind.
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
  }
}

TEST(FilesShare, RefusedOpenChangesNothing) {
  vistrel::test::TempHome home;
  writeHostFile(driveC(home) + "/log.txt", "keep me");
  HANDLE holder = openFile("C:\\log.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would empty the file, so the share check has to come before the truncation. The
  // holder shares reading only and this open asks to write, so it is refused and "keep me" must
  // remain.
  EXPECT_EQ(openFile("C:\\log.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(readHostFile(driveC(home) + "/log.txt"), "keep me");

  // Deleting and renaming need FILE_SHARE_DELETE from every holder.
  EXPECT_FALSE(DeleteFileA("C:\\log.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileA("C:\\log.txt", "C:\\log2.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(holder);
  // Now the only holder grants FILE_SHARE_DELETE, so the rename and then the deletion go through
  // while its handle is still open.
  holder = openFile("C:\\log.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(MoveFileA("C:\\log.txt", "C:\\log2.txt"));
  EXPECT_TRUE(DeleteFileA("C:\\log2.txt"));
  CloseHandle(holder);
}

// A second process driven through its standard input and output.
class Peer {
 public:
  Peer() {
    // "in" carries commands from the test to the peer and "out" carries replies back. If either
    // pipe fails, the streams stay null and ask() returns -1.
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The pipe ends become the child's standard input and output before the exec, because open
      // descriptors 0 and 1 carry over into the new program.
      dup2(in[0], 0);
      dup2(out[1], 1);
      // The child drops the parent's ends. If it kept the write end of its own input, it would
      // never see end of file when the test closes toPeer_.
      close(in[1]);
      close(out[0]);
      const std::string program = vistrel::test::testProgram("files_peer");
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stream flushing copied
      // from the test process, which would otherwise run a second time in the child.
      _exit(127);
    }
    // The parent drops the child's ends. With its own copy of out[1] open, fscanf in ask() would
    // block forever after the peer died instead of meeting end of file.
    close(in[0]);
    close(out[1]);
    toPeer_ = fdopen(in[1], "w");
    fromPeer_ = fdopen(out[0], "r");
  }
  ~Peer() {
    // Closing the command stream has to come before waitpid: it is what gives a peer waiting for
    // its next command an end of file. Waiting first could hang both processes.
    if (toPeer_) fclose(toPeer_);
    if (fromPeer_) fclose(fromPeer_);
    // The test for a positive id matters, since waitpid with -1 would wait for any child of the
    // test process.
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Sends one command; returns the peer's error code (or -1 when it is gone).
  long ask(const std::string& command) {
    if (!toPeer_ || !fromPeer_) return -1;
    fprintf(toPeer_, "%s\n", command.c_str());
    // A stream on a pipe is fully buffered, so without the flush the command would stay here while
    // both sides wait for each other.
    fflush(toPeer_);
    long result = -1;
    // Blocks until a number arrives, so every command needs exactly one reply or later answers
    // shift. The leading white space that %ld skips includes the newline left from the reply
    // before.
    if (fscanf(fromPeer_, "%ld", &result) != 1) return -1;
    return result;
  }

 private:
  pid_t pid_ = -1;
  FILE* toPeer_ = nullptr;
  FILE* fromPeer_ = nullptr;
};

TEST(FilesShare, OtherProcessesAreSeen) {
  vistrel::test::TempHome home;
  writeHostFile(driveC(home) + "/store.dat", "data");
  HANDLE mine = openFile("C:\\store.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  Peer peer;
  // A second writer is refused, a reader that shares writing is let in.
  EXPECT_EQ(peer.ask("open C:\\STORE.DAT 40000000 3"), static_cast<long>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(peer.ask("open C:\\store.dat 80000000 3"), 0);
  EXPECT_EQ(peer.ask("delete C:\\store.dat"), static_cast<long>(ERROR_SHARING_VIOLATION));
  // Both handles have to go before the exclusive open below; either one left open would refuse a
  // share mode of 0.
  EXPECT_EQ(peer.ask("close"), 0);
  CloseHandle(mine);

  // Now the peer holds the file exclusively.
  EXPECT_EQ(peer.ask("open C:\\store.dat 80000000 0"), 0);
  EXPECT_EQ(openFile("C:\\store.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA("C:\\store.dat"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(peer.ask("close"), 0);
  // Asks for exclusive use in turn, which works only if the peer's close released its claim for
  // this process as well.
  HANDLE after = openFile("C:\\store.dat", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  CloseHandle(after);
}

TEST(FilesIo, ReadWriteSeekAndSize) {
  vistrel::test::TempHome home;
  HANDLE h = openFile("C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
  char buf[16] = {};
  // Asks for 16 bytes at position 5 of a 10-byte file. A read that runs into the end succeeds with
  // what is there, 5 bytes here, so n must be used as the length.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "56789");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);

  // Before the start, or beyond 32 bits without a high half: refused.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  LARGE_INTEGER near4g{}, where{};
  near4g.QuadPart = 0xFFFFFFF0LL;
  ASSERT_TRUE(SetFilePointerEx(h, near4g, nullptr, FILE_BEGIN));
  // 0xFFFFFFF0 + 0x20 is 0x100000010, which needs 33 bits. With a null high pointer the result
  // could not be returned, so the move is refused.
  EXPECT_EQ(SetFilePointer(h, 0x20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  LARGE_INTEGER zero{};
  // Moving by zero from the current position only reports it, which shows that the refused seek
  // left the pointer alone.
  ASSERT_TRUE(SetFilePointerEx(h, zero, &where, FILE_CURRENT));
  EXPECT_EQ(where.QuadPart, 0xFFFFFFF0LL);  // not moved
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);

  EXPECT_TRUE(SetEndOfFile(h));  // cut at 6
  // Starts at a wrong value so that the 0 expected below proves the high half was written.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(h, &high), 6u);
  EXPECT_EQ(high, 0u);
  LARGE_INTEGER to{}, pos{};
  to.QuadPart = 100;
  // Moving past the end does not grow the file by itself; the size goes from 6 to 100 only when
  // SetEndOfFile is called at the new position.
  ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_BEGIN));
  EXPECT_TRUE(SetEndOfFile(h));  // extended with zeros
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 100);

  // Positional transfers through an OVERLAPPED record.
  OVERLAPPED ov{};
  ov.Offset = 1;
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "123");
  // A read with an OVERLAPPED offset on this handle also moves the file pointer: it stands at 1 +
  // 3 = 4, not at the 100 set before.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);
  CloseHandle(h);

  // Access is checked per handle.
  h = openFile("C:\\f.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(h));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Flushing counts as a write operation, so a read-only handle is refused here as well.
  EXPECT_FALSE(FlushFileBuffers(h));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = openFile("C:\\f.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);

  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7777), buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A read into parts fills them in turn from the file pointer and moves it
// on; at the end of the file the parts left get nothing; empty parts are
// skipped; access and arguments are checked as by ReadFile.
TEST(FilesIo, ReadIntoPartsFillsThemInTurn) {
  vistrel::test::TempHome home;
  HANDLE h = openFile("C:\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  ASSERT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
  char a[3] = {}, b[4] = {}, c[8] = {};
  // The second part is empty, so its null pointer is allowed; it sits between filled parts to show
  // that skipping it loses no bytes.
  const w::ReadPart parts[] = {{a, 3}, {nullptr, 0}, {b, 4}, {c, 8}};
  // Starting at 1, nine bytes remain: a takes 3, b takes 4, and c gets the last 2 of the 8 it asks
  // for. n is the sum over the parts.
  ASSERT_TRUE(w::readFileParts(h, parts, 4, &n));
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(std::string(a, 3), "123");
  EXPECT_EQ(std::string(b, 4), "4567");
  EXPECT_EQ(std::string(c, 2), "89");
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  ASSERT_TRUE(w::readFileParts(h, parts, 4, &n));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  // A null pointer with a nonzero size is an error even here, at the end of the file, where no
  // byte would be stored.
  const w::ReadPart missing[] = {{nullptr, 2}};
  EXPECT_FALSE(w::readFileParts(h, missing, 1, &n));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(h);
  h = openFile("C:\\p.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_FALSE(w::readFileParts(h, parts, 4, &n));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  EXPECT_FALSE(w::readFileParts(reinterpret_cast<HANDLE>(0x7777), parts, 4, &n));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FilesIo, SeeksBeyondFourGigabytesOnASparseFile) {
  vistrel::test::TempHome home;
  HANDLE h = openFile("C:\\big.img", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The offset is 0x140003039: the high half is 1 and the low half is 0x40003039. The bytes before
  // it are never written, so they remain a hole on the host.
  const ULONGLONG offset = 5ull * 1024 * 1024 * 1024 + 12345;  // 5 GiB and a bit
  LONG high = static_cast<LONG>(offset >> 32);
  // A low half can equal INVALID_SET_FILE_POINTER in a valid result, so callers tell success by
  // the last error. The seek must therefore replace this stale 77 with NO_ERROR.
  SetLastError(77);
  DWORD low = SetFilePointer(h, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(low, static_cast<DWORD>(offset & 0xFFFFFFFF));
  EXPECT_EQ(high, 1);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "TAIL", 4, &n, nullptr));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), static_cast<DWORD>((offset + 4) & 0xFFFFFFFF));
  EXPECT_EQ(sizeHigh, 1u);

  LARGE_INTEGER back{}, pos{};
  back.QuadPart = -4;
  ASSERT_TRUE(SetFilePointerEx(h, back, &pos, FILE_END));
  EXPECT_EQ(static_cast<ULONGLONG>(pos.QuadPart), offset);
  char buf[8] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "TAIL");

  // The layout step of the storage handler: set the end at a requested size.
  const ULONGLONG requested = 5368709120ull;
  high = static_cast<LONG>(requested >> 32);
  low = SetFilePointer(h, static_cast<LONG>(requested & 0xFFFFFFFF), &high, FILE_BEGIN);
  EXPECT_EQ(low, static_cast<DWORD>(requested & 0xFFFFFFFF));
  EXPECT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(static_cast<ULONGLONG>(size.QuadPart), requested);
  CloseHandle(h);
  struct stat st {};
  ASSERT_EQ(stat((driveC(home) + "/big.img").c_str(), &st), 0);
  // st_blocks counts units of 512 bytes. Less than 1 MiB allocated for a 5 GiB file shows that
  // neither the seeks nor the size change filled the hole with real zeros.
  EXPECT_LT(static_cast<ULONGLONG>(st.st_blocks) * 512, 1024ull * 1024);  // still sparse
}

TEST(FilesIo, WriteThroughAndFlush) {
  vistrel::test::TempHome home;
  HANDLE plain = openFile("C:\\plain.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
  HANDLE through = openFile("C:\\through.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  ASSERT_NE(through, INVALID_HANDLE_VALUE);
  // Looks beneath the handle at the host descriptor, because write-through shows only in its
  // O_DSYNC flag. The lookup result is dereferenced at once, so both handles are asserted valid
  // first.
  auto fdFlags = [](HANDLE h) { return fcntl(w::findHandleAs<w::FileObject>(h)->fd(), F_GETFL); };
  EXPECT_FALSE(fdFlags(plain) & O_DSYNC);
  EXPECT_TRUE(fdFlags(through) & O_DSYNC);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(through, "abc", 3, &n, nullptr));
  EXPECT_EQ(readHostFile(driveC(home) + "/through.bin"), "abc");
  EXPECT_TRUE(WriteFile(plain, "abc", 3, &n, nullptr));
  EXPECT_TRUE(FlushFileBuffers(plain));
  EXPECT_TRUE(FlushFileBuffers(through));
  CloseHandle(plain);
  CloseHandle(through);
}

TEST(FilesIo, FullDeviceReportsDiskFull) {
  vistrel::test::TempHome home;
  // The host's /dev/full accepts an open but fails every write for lack of space, so the error can
  // be tested without filling a disk. n starts at 99 to prove that the failed write sets it to 0.
  HANDLE h = openFile("Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char block[4096] = {};
  DWORD n = 99;
  EXPECT_FALSE(WriteFile(h, block, sizeof block, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
}

TEST(FilesIo, FileTimesRoundTrip) {
  vistrel::test::TempHome home;
  HANDLE h = openFile("C:\\t.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME written{}, accessed{};
  // 2010-01-02 03:04:05 UTC in 100 ns steps since 1601.
  const ULONGLONG ticks = 1262401445ull * 10000000ull + 116444736000000000ull;
  written.dwLowDateTime = static_cast<DWORD>(ticks);
  written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  accessed = written;
  // Adding to the low half alone is valid only without a carry. Here it is 1043136640, far enough
  // below 2^32 for another 10000000.
  accessed.dwLowDateTime += 10000000;  // one second later
  ASSERT_TRUE(SetFileTime(h, nullptr, &accessed, &written));
  FILETIME c{}, a{}, m{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &m));
  EXPECT_EQ(m.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(m.dwHighDateTime, written.dwHighDateTime);
  EXPECT_EQ(a.dwLowDateTime, accessed.dwLowDateTime);
  // A kept time stays.
  FILETIME keep{0xFFFFFFFFu, 0xFFFFFFFFu};
  // All ones in both halves is a marker for leaving the time as it is, not a date to store, so the
  // last-write time must still read back as set before.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &keep));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &m));
  EXPECT_EQ(m.dwLowDateTime, written.dwLowDateTime);
  CloseHandle(h);
  struct stat st {};
  ASSERT_EQ(stat((driveC(home) + "/t.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1262401445);
}

TEST(FilesIo, ProgramsAreCreatedRunnableByTheirOwnerOnly) {
  vistrel::test::TempHome home;
  // Only a final ".exe" counts, in either case: "clip.exe.txt" ends in another extension, and
  // "exe" has no dot at all.
  struct Case {
    const char* name;
    bool runnable;
  } cases[] = {{"C:\\clip.exe", true}, {"C:\\PLAYER.EXE", true}, {"C:\\clip.exe.txt", false}, {"C:\\exe", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE h = openFile(c.name, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    std::string host;
    ASSERT_TRUE(w::toHostPath(c.name, host));
    struct stat st {};
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    // 0100 is the owner's execute bit. The mask 077 below covers every group and other bit, which
    // must be clear for plain files too.
    EXPECT_EQ((st.st_mode & 0100) != 0, c.runnable);
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else reads or runs it";
  }
}

TEST(FilesIo, MediaGoneUnderAnOpenFileFailsItsWritesAsNotReady) {
  vistrel::test::TempHome home;
  const std::string folder = home.path() + "/card";
  std::filesystem::create_directories(folder);
  // The first write ends at 6000, so a limit at 10000 leaves room for 4000 bytes of the second.
  // With both limits set, the lower one is met first and decides the error.
  struct Case {
    const char* map;
    DWORD error;
  } cases[] = {
      {", removable, goneat=10000", ERROR_NOT_READY},
      {", removable, writecap=20000, goneat=10000", ERROR_NOT_READY},
      {", removable, writecap=10000, goneat=20000", ERROR_DISK_FULL},
  };
  std::vector<char> block(6000, 'x');
  for (const Case& c : cases) {
    setenv("VISTREL_DRIVE_H", (folder + c.map).c_str(), 1);
    // The mapping has to be in the environment before the machine is reset, and the file opened
    // after that, so that each row runs with its own limits.
    w::resetMachine();
    // CREATE_ALWAYS empties the clip left by the row before, so every row counts from 0 again.
    HANDLE h = openFile("H:\\clip.exe", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.map;
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, block.data(), 6000, &n, nullptr)) << c.map;
    EXPECT_FALSE(WriteFile(h, block.data(), 6000, &n, nullptr)) << c.map;
    EXPECT_EQ(GetLastError(), c.error) << c.map;
    EXPECT_EQ(n, 4000u) << c.map;
    CloseHandle(h);
  }
  unsetenv("VISTREL_DRIVE_H");
  w::resetMachine();
}

TEST(FilesIo, AWriteCapFillsTheDriveAtThatFileSize) {
  vistrel::test::TempHome home;
  const std::string folder = home.path() + "/capped";
  std::filesystem::create_directories(folder);
  setenv("VISTREL_DRIVE_G", (folder + ", removable, writecap=10000").c_str(), 1);
  w::resetMachine();
  std::vector<char> block(6000, 'x');
  HANDLE h = openFile("G:\\clip.exe", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, block.data(), 6000, &n, nullptr));
  EXPECT_EQ(n, 6000u);
  EXPECT_FALSE(WriteFile(h, block.data(), 6000, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 4000u) << "what fits below the cap is written";
  // The file now ends exactly at the cap, so even one byte finds no room and the count is 0.
  EXPECT_FALSE(WriteFile(h, block.data(), 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);
  // A positioned write below the cap still goes through.
  OVERLAPPED at{};
  // The cap limits the position a write may reach, not the total written. Bytes 100 to 149 lie
  // below it and pass even though the drive counts as full; from 9990, only 10 of the 50 fit.
  at.Offset = 100;
  EXPECT_TRUE(WriteFile(h, block.data(), 50, &n, &at));
  at.Offset = 9990;
  EXPECT_FALSE(WriteFile(h, block.data(), 50, &n, &at));
  EXPECT_EQ(n, 10u);
  CloseHandle(h);
  EXPECT_EQ(std::filesystem::file_size(folder + "/clip.exe"), 10000u);
  // Other drives are not capped.
  HANDLE c = openFile("C:\\big.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
  // 18000 bytes in all, well past the 10000 that stopped drive G.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(WriteFile(c, block.data(), 6000, &n, nullptr));
  CloseHandle(c);
  // Drops the mapping and resets again, so later tests in this process do not inherit the capped
  // drive.
  unsetenv("VISTREL_DRIVE_G");
  w::resetMachine();
}

}  // namespace files_io_test
