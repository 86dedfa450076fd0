/*
 * Tests the private-profile calls, which read and write INI files, against exact file bytes on a
 * fresh machine. The fixture writes a file directly on the host, calls the API under its Windows
 * path, and compares the returned text and length or the file left behind. Reading is covered
 * first, then editing, refused texts, whole sections and two threads writing at once. The last
 * part runs one of the tests again as a child process and kills it in the middle of its writes, so
 * the two tests there belong together and share the file on drive D:.
 */
#include "win32/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kill_runs.h"
#include "test_home.h"
#include "win32/errors.h"
#include "win32/machine.h"

namespace profile_test {

namespace fs = std::filesystem;

namespace {

// A profile file on drive C: of a fresh machine.
class Win32Profile : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home_.path() + "/drive_c"); }
  std::string host(const std::string& name = "test.ini") const { return home_.path() + "/drive_c/" + name; }
  // Binary mode keeps the line ends exactly as given, which matters because the tests tell CRLF
  // from LF. The old content is dropped, so a file never mixes two cases.
  void put(const std::string& text, const std::string& name = "test.ini") const {
    std::ofstream(host(name), std::ios::binary | std::ios::trunc) << text;
  }
  // A missing file reads as an empty string, so checks that must tell the two apart ask
  // fs::exists.
  std::string content(const std::string& name = "test.ini") const {
    std::ifstream in(host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256,
                  DWORD* result = nullptr) const {
    // The buffer is filled with '#' and the text is taken by the returned length, not up to the
    // NUL. A length that is too large therefore shows as a NUL or a '#' in the result.
    std::vector<char> buf(size + 1, '#');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, kFile);
    if (result) *result = n;
    return std::string(buf.data(), n);
  }
  // The NUL-separated list of a name enumeration, up to its double NUL.
  std::vector<std::string> list(const char* section, DWORD size = 256, DWORD* result = nullptr) const {
    std::vector<char> buf(size, '#');
    DWORD n = GetPrivateProfileString(section, nullptr, "", buf.data(), size, kFile);
    if (result) *result = n;
    std::vector<std::string> out;
    // Each step jumps over a name and its NUL, and an empty name ends the list. For "UI", NUL,
    // "General", NUL, NUL the pointer goes from 0 to 3 to 11, where the second NUL stops it.
    for (const char* p = buf.data(); *p; p += out.back().size() + 1) out.emplace_back(p);
    return out;
  }

  static constexpr const char* kFile = "C:\\test.ini";
  vistrel::test::TempHome home_;
};

}  // namespace

// Odd files read as Windows reads them.
TEST_F(Win32Profile, OddFilesReadAsOnWindows) {
  const std::string longValue(100000, 'x');
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    DWORD size;
    std::string expected;
  };
  // The size column counts the closing NUL, so 300 leaves room for 299 characters. In the
  // character-boundary case, size 6 leaves 5 bytes for two characters of 3 bytes each; the second
  // would be split, so only the first is returned.
  const std::vector<Case> cases = {
      {"no section header", "key=value\r\n", "S", "key", 256, "dflt"},
      {"lines before the first header", "a=1\r\n[S]\r\nb=2\r\n", "S", "a", 256, "dflt"},
      {"first duplicate key", "[S]\r\nk=first\r\nk=second\r\n", "S", "k", 256, "first"},
      {"first duplicate section", "[S]\r\nk=1\r\n[s]\r\nk=2\r\nj=3\r\n", "S", "k", 256, "1"},
      {"later duplicate section unseen", "[S]\r\nk=1\r\n[s]\r\nj=3\r\n", "S", "j", 256, "dflt"},
      {"byte-order mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", 256, "v"},
      {"very long line, cut", "[S]\r\nk=" + longValue + "\r\nafter=ok\r\n", "S", "k", 300, std::string(299, 'x')},
      {"line after a very long one", "[S]\r\nk=" + longValue + "\r\nafter=ok\r\n", "S", "after", 256, "ok"},
      {"blanks around names and values", "[ S ]\r\n \t key  =  value with  blanks \t\r\n", "S", "key", 256,
       "value with  blanks"},
      {"LF line ends", "[S]\nk=v\nj=w\n", "S", "j", 256, "w"},
      {"no line end at the end", "[S]\r\nk=v", "S", "k", 256, "v"},
      {"names without case", "[SeCtIoN]\r\nKeY=v\r\n", "section", "KEY", 256, "v"},
      {"names without case beyond ASCII", "[\xC3\x84pfel]\r\nk=v\r\n", "\xC3\xA4PFEL", "K", 256, "v"},
      {"double quotes removed", "[S]\r\nk=\"  quoted \"\r\n", "S", "k", 256, "  quoted "},
      {"single quotes removed", "[S]\r\nk='single'\r\n", "S", "k", 256, "single"},
      {"unmatched quote kept", "[S]\r\nk=\"open\r\n", "S", "k", 256, "\"open"},
      {"mixed quotes kept", "[S]\r\nk=\"mixed'\r\n", "S", "k", 256, "\"mixed'"},
      {"empty value", "[S]\r\nk=\r\n", "S", "k", 256, ""},
      {"value holding '='", "[S]\r\nk=a=b\r\n", "S", "k", 256, "a=b"},
      {"line without '='", "[S]\r\njunk\r\n", "S", "junk", 256, "dflt"},
      {"section name holding ']'", "[Bookmark]x]\r\nCount=2\r\n", "Bookmark]x", "Count", 256, "2"},
      {"cut to size-1", "[S]\r\nk=abcdef\r\n", "S", "k", 4, "abc"},
      {"cut on a character boundary", "[S]\r\nk=\xED\x95\x9C\xEA\xB8\x80\r\n", "S", "k", 6, "\xED\x95\x9C"},
      {"missing key", "[S]\r\nk=v\r\n", "S", "other", 256, "dflt"},
  };
  for (const auto& c : cases) {
    put(c.file);
    DWORD n = 0;
    EXPECT_EQ(get(c.section, c.key, "dflt", c.size, &n), c.expected) << c.what;
    // The result is the number of bytes copied without the NUL, also when the value was cut or the
    // default was used.
    EXPECT_EQ(n, c.expected.size()) << c.what;
  }
}

TEST_F(Win32Profile, IntegersTakeTheLeadingDecimalNumber) {
  // The cases mark where a number ends and when the default counts. "0x10" stops at the x and
  // gives 0, and a word gives 0 too, but an empty or missing value gives the default of 99. In
  // "quoted" the quotes go first and then the leading blank is skipped. "big" is the largest value
  // that fits in 32 bits.
  put("[S]\r\nplain=12\r\ntrail=55zz\r\nneg=-7\r\nplus=+8\r\nhex=0x10\r\nword=abc\r\nempty=\r\n"
      "quoted=' 12'\r\nbig=4294967295\r\n");
  struct Case {
    const char* key;
    UINT expected;
  };
  const Case cases[] = {{"plain", 12},       {"trail", 55},   {"neg", static_cast<UINT>(-7)},
                        {"plus", 8},         {"hex", 0},      {"word", 0},
                        {"empty", 99},       {"missing", 99}, {"quoted", 12},
                        {"big", 4294967295u}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("s", c.key, 99, kFile), c.expected) << c.key;
  // The default passes through unsigned, so -1 comes back as 4294967295.
  EXPECT_EQ(GetPrivateProfileInt("Other", "plain", -1, kFile), static_cast<UINT>(-1));
}

TEST_F(Win32Profile, DefaultsAndErrorsWhenTheFileCannotBeRead) {
  EXPECT_EQ(get("S", "k", "dflt  "), "dflt");  // trailing blanks of the default dropped
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A null default works as an empty string.
  EXPECT_EQ(get("S", "k", nullptr), "");

  // The path exists but cannot be read as a file, so the error must differ from that of the
  // missing file above, while the defaults are still returned.
  fs::create_directory(host());  // a folder where the file should be: unreadable
  EXPECT_EQ(get("S", "k"), "dflt");
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, kFile), 5u);
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", kFile));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The failed write must not have put a file in the folder's place.
  EXPECT_TRUE(fs::is_directory(host()));

  char buf[16];
  // Drive Q: is not mapped, which is a path error. The default is still copied, and 4 is its
  // length.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", buf, sizeof buf, "Q:\\nowhere.ini"), 4u);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Win32Profile, EnumeratesSectionsAndKeys) {
  // Holds a repeated key and a repeated section, both in another case. The lists name each once,
  // in its first spelling, and the key Extra of the later [ui] does not appear.
  put("[UI]\r\nScreenMode=0\r\nddrawMode=4\r\nscreenmode=9\r\n[General]\r\nAutoLoad=1\r\n[ui]\r\nExtra=1\r\n");
  EXPECT_EQ(list(nullptr), (std::vector<std::string>{"UI", "General"}));
  EXPECT_EQ(list("ui"), (std::vector<std::string>{"ScreenMode", "ddrawMode"}));
  EXPECT_TRUE(list("Missing").empty());

  // A list that does not fit is cut and ends in two NULs; the result is size-2.
  DWORD n = 0;
  // Of the 14 bytes two are kept for the closing NULs, which leaves 12: "ScreenMode" and its NUL
  // take 11, and one is left for the "d" of ddrawMode.
  EXPECT_EQ(list("UI", 14, &n), (std::vector<std::string>{"ScreenMode", "d"}));
  EXPECT_EQ(n, 12u);
  char tiny[2] = {'#', '#'};
  // Two bytes hold just the closing NULs, so the list is empty and the result is 0.
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, tiny, 2, kFile), 0u);
  EXPECT_EQ(tiny[0], '\0');
  EXPECT_EQ(tiny[1], '\0');
}

TEST_F(Win32Profile, WritesCreateUpdateAndDelete) {
  EXPECT_TRUE(WritePrivateProfileString("UI", "ScreenMode", "0", kFile));
  EXPECT_TRUE(WritePrivateProfileString("UI", "ddrawMode", "4", kFile));
  EXPECT_TRUE(WritePrivateProfileString("General", "BackupDrive", "", kFile));
  // A missing section is added at the end of the file, and an empty value still leaves its key
  // behind.
  EXPECT_EQ(content(), "[UI]\r\nScreenMode=0\r\nddrawMode=4\r\n[General]\r\nBackupDrive=\r\n");

  // Edits keep the other lines; a new key goes after the section's last line.
  put("\xEF\xBB\xBF; settings\n[UI]\nscreenmode = 1\n\n[General]\nAutoLoad=1\n");
  // The whole line is replaced: the caller's spelling of the key wins, and the blanks around '='
  // go.
  EXPECT_TRUE(WritePrivateProfileString("ui", "ScreenMode", "3", kFile));
  // The new key goes before the blank line that parts the sections, so it stays with its own
  // group.
  EXPECT_TRUE(WritePrivateProfileString("UI", "UseSystemMemory", "0", kFile));
  // The byte-order mark and the comment line survive, while the LF line ends have become CRLF
  // throughout the file.
  EXPECT_EQ(content(),
            "\xEF\xBB\xBF; settings\r\n[UI]\r\nScreenMode=3\r\nUseSystemMemory=0\r\n\r\n[General]\r\n"
            "AutoLoad=1\r\n");

  // NULL value deletes the key (every copy); NULL key deletes the section.
  put("[S]\r\nk=1\r\nj=2\r\nk=3\r\n[T]\r\nk=4\r\n[s]\r\nk=5\r\n");
  // The deletion reaches both copies in [S] and the one in the later [s], although reading sees
  // only the first section of a name. The emptied [s] header stays.
  EXPECT_TRUE(WritePrivateProfileString("S", "K", nullptr, kFile));
  EXPECT_EQ(content(), "[S]\r\nj=2\r\n[T]\r\nk=4\r\n[s]\r\n");
  // Both sections of that name go, whatever their case.
  EXPECT_TRUE(WritePrivateProfileString("s", nullptr, nullptr, kFile));
  EXPECT_EQ(content(), "[T]\r\nk=4\r\n");
  // Deleting what is not there counts as success.
  EXPECT_TRUE(WritePrivateProfileString("Missing", nullptr, nullptr, kFile));
  EXPECT_TRUE(WritePrivateProfileString("T", "k", nullptr, "C:\\absent.ini"));
  EXPECT_FALSE(fs::exists(host("absent.ini")));  // deleting creates nothing

  // A site name holding ']' names one section that reads back.
  EXPECT_TRUE(WritePrivateProfileString("BookmarkRemote_a]b", "Count", "1", kFile));
  // The second write has to find the section made by the first. If the name were read only up to
  // its first ']', another section would be added instead.
  EXPECT_TRUE(WritePrivateProfileString("BookmarkRemote_a]b", "Count", "2", kFile));
  EXPECT_EQ(GetPrivateProfileInt("BookmarkRemote_a]b", "Count", 0, kFile), 2u);
  EXPECT_EQ(content(), "[T]\r\nk=4\r\n[BookmarkRemote_a]b]\r\nCount=2\r\n");
}

TEST_F(Win32Profile, RefusesTextsThatWouldBecomeOtherLines) {
  put("[S]\r\nk=v\r\n");
  const std::string before = content();
  // Written as it is, this value would end its line and open a section of its own.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "x\r\n[Other]\r\ninjected=1", kFile));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A line "a=b=v" would read back as key "a" with the value "b=v".
  EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "v", kFile));
  // A key that begins like a header could be read back as a section line.
  EXPECT_FALSE(WritePrivateProfileString("S", "[x]", "v", kFile));
  EXPECT_FALSE(WritePrivateProfileString("S\n[T]", "k", "v", kFile));
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", kFile));
  // A refused write leaves the file unchanged byte for byte.
  EXPECT_EQ(content(), before);
}

TEST_F(Win32Profile, BareNamesLiveInTheWindowsFolder) {
  EXPECT_TRUE(WritePrivateProfileString("NetDlg", "Sleep", "3", "www.ini"));
  EXPECT_TRUE(fs::exists(home_.path() + "/drive_c/Windows/www.ini"));
  // The bare name in other letters and the full path below must both reach the file that was just
  // written.
  EXPECT_EQ(GetPrivateProfileInt("NetDlg", "Sleep", 1, "WWW.INI"), 3u);
  EXPECT_EQ(GetPrivateProfileInt("NetDlg", "Sleep", 1, "C:\\WINDOWS\\www.ini"), 3u);
}

TEST_F(Win32Profile, SectionsReadAndWriteWhole) {
  put("[S]\r\n a = 1 \r\njunk\r\nb=\"2\"\r\n[T]\r\nc=3\r\n");
  char buf[64];
  // Blanks around names and values are dropped and the line without '=' is left out, but the
  // quotes stay, unlike in a read of a single value.
  DWORD n = GetPrivateProfileSection("s", buf, sizeof buf, kFile);
  // "a=1" and its NUL are 4 bytes, and b="2" with its NUL is 6, so the length is 10. It counts the
  // NUL of each entry but not the one that closes the list, which is checked next.
  EXPECT_EQ(std::string(buf, n), std::string("a=1\0b=\"2\"\0", 10));
  EXPECT_EQ(buf[n], '\0');

  // The compiler adds a NUL to the literal, and this makes the double NUL that ends the list. The
  // junk line goes too, because the old body of the section is replaced as a whole.
  EXPECT_TRUE(WritePrivateProfileSection("S", "x=1\0y=2\0", kFile));
  EXPECT_TRUE(WritePrivateProfileSection("New", "z=3\0", kFile));
  EXPECT_EQ(content(), "[S]\r\nx=1\r\ny=2\r\n[T]\r\nc=3\r\n[New]\r\nz=3\r\n");
  // A null list removes the section together with its header.
  EXPECT_TRUE(WritePrivateProfileSection("T", nullptr, kFile));
  EXPECT_EQ(content(), "[S]\r\nx=1\r\ny=2\r\n[New]\r\nz=3\r\n");
}

// Writers of different keys at the same time lose none of them.
TEST_F(Win32Profile, ConcurrentWritersLoseNothing) {
  // Being constexpr, this and kFile can be used in the lambda without a capture.
  constexpr int kCount = 60;
  auto writer = [](const char* prefix) {
    for (int i = 0; i < kCount; ++i)
      ASSERT_TRUE(
          WritePrivateProfileString("Network", (prefix + std::to_string(i)).c_str(), std::to_string(i).c_str(), kFile));
  };
  // Both threads add keys to one section of one file. A write keeps the other lines, so one that
  // started from an old copy of the file would drop what the other thread had just added.
  std::thread a(writer, "UserID"), b(writer, "IPAddress");
  a.join();
  b.join();
  // Reading with a default of -1 makes a lost key differ from every number written.
  for (const char* prefix : {"UserID", "IPAddress"})
    for (int i = 0; i < kCount; ++i)
      EXPECT_EQ(GetPrivateProfileInt("Network", (prefix + std::to_string(i)).c_str(), -1, kFile), UINT(i));
}

// ---- kills -------------------------------------------------------------------------------

namespace {

constexpr int kKillKeys = 50;
constexpr const char* kKillFile = "D:\\settings.ini";

// The value a writer gives every key: its process number between two
// marks, so that a cut value shows.
std::string killValue(long pid) { return "v" + std::to_string(pid) + "v"; }

// The number of keys of `text` when it is what some write of the child
// left whole: section [Keys] with keys K0, K1, ... in order, each with a
// whole value, every line ended; -1 otherwise.
int wholeSettingsKeys(const std::string& text) {
  const std::string head = "[Keys]\r\n";
  // An empty text fails here as well, so a file cut down to nothing does not count as whole.
  if (text.rfind(head, 0) != 0) return -1;
  std::size_t at = head.size();
  int keys = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    // The last line has no line end, so the write was cut.
    if (end == std::string::npos) return -1;
    // The expected name is built from the count so far, so a missing, repeated or misplaced key
    // fails. It includes the first mark of the value.
    const std::string line = text.substr(at, end - at), key = "K" + std::to_string(keys) + "=v";
    // In "K0=v12v" the prefix "K0=v" is 4 long, and the first character after it that is no digit
    // is at 6, the last position. "K0=v12" lacks its end mark, and "K0=vv" is shorter than 4+2
    // because it has no digit.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 2 || line.back() != 'v' ||
        line.find_first_not_of("0123456789", key.size()) != line.size() - 1)
      return -1;
    ++keys;
    at = end + 2;
  }
  return keys;
}

}  // namespace

TEST_F(Win32Profile, KillChildWritesSettings) {
  // In an ordinary run of the suite this test does nothing. Its body is for the process that
  // KillRuns starts.
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "the child of KilledWritesLeaveTheFileWhole";
  const std::string value = killValue(getpid());
  // Each key is a write of its own, so a kill can fall between two writes or inside one. The file
  // lies on D:, which the parent maps to its own folder, and not on the C: of this fixture's home.
  for (int k = 0; k < kKillKeys; ++k)
    ASSERT_TRUE(WritePrivateProfileString("Keys", ("K" + std::to_string(k)).c_str(), value.c_str(), kKillFile));
}

// Settings writes killed at 20 random moments, the first ten into no file,
// the rest over what the one before left: the file is absent or whole, with
// every key it held before. The next write removes what the killed writes
// left beside the file and keeps what a running process (this one) is
// writing there.
TEST_F(Win32Profile, KilledWritesLeaveTheFileWhole) {
  const std::string scratch = home_.path() + "/kill", disk = scratch + "/disk", file = disk + "/settings.ini";
  fs::create_directories(disk);
  setenv("VISTREL_DRIVE_D", (disk + ", fixed").c_str(), 1);
  // The machine must be set up anew to take in the drive given just above. The same pair of steps
  // at the end takes D: away again for later tests.
  vistrel::win32::resetMachine();
  auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The name has to match the test above exactly, as it selects what the child runs.
  vistrel::test::KillRuns runs("Win32Profile.KillChildWritesSettings", scratch);
  // One run without a kill shows that the child works and fills in the 50 keys; otherwise the loop
  // would test nothing.
  ASSERT_EQ(runs.runWhole(), 0);
  ASSERT_EQ(wholeSettingsKeys(read()), kKillKeys);
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    // The first ten runs start without a file, so these kills meet its creation; the later ones
    // meet its replacement.
    if (i < 10) fs::remove(file);
    const int before = fs::exists(file) ? wholeSettingsKeys(read()) : 0;
    landed += runs.runAndKill();
    if (fs::exists(file)) {
      // A later child writes the same keys with a new value, so the count may not drop below what
      // was there. At least one key is needed because even the first write leaves a header and a
      // key, not a header alone.
      EXPECT_GE(wholeSettingsKeys(read()), std::max(before, 1))
          << "kill " << i << " after " << runs.lastDelay().count() << " us";
    }
  }
  // If the children had finished or not yet begun writing at each kill, the loop would pass
  // without having tested anything.
  EXPECT_GT(landed, 0) << "kills land while the settings are written";
  RecordProperty("kills_landed", landed);
  const std::string stem = ".settings.ini.tmp-";
  // The two planted names differ only in the process number: one belongs to a process that has
  // ended, the other to this one, which is running. That number must decide which file is removed.
  const std::string ended = stem + std::to_string(vistrel::test::KillRuns::endedProcess()) + "-0";
  const std::string running = stem + std::to_string(getpid()) + "-0";
  for (const std::string& name : {ended, running}) std::ofstream(disk + "/" + name) << "[Keys]\r\n";
  ASSERT_EQ(runs.runWhole(), 0);
  EXPECT_EQ(wholeSettingsKeys(read()), kKillKeys);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(disk))
    if (e.path().filename().string().starts_with(stem)) left.push_back(e.path().filename().string());
  // One name has to be left: the file of the running process. This also shows that whatever the 20
  // kills left under such names is gone.
  EXPECT_EQ(left, std::vector<std::string>{running});
  unsetenv("VISTREL_DRIVE_D");
  vistrel::win32::resetMachine();
}

}  // namespace profile_test
