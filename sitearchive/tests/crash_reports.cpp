// Crash reports and guarded calls. Reports land beside the test program;
// every file a test makes there is removed again.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbghelp.h"
#include "windows.h"
#include "z8crash.h"
#include "z8object.h"
#include "z8time.h"

using namespace Orno;

namespace {

// Path of the running test program, taken from the proc link. readlink does not add a terminating
// zero, so the string is built from the returned length. A failure gives an empty string, with
// which reports() finds no folder to open and returns an empty set.
std::string programFile() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Without a slash, rfind gives npos: folderOf then returns the whole text, and leafOf does too,
// because npos + 1 wraps to 0.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The report files beside the program whose name part starts with `prefix`.
std::set<std::string> reports(const std::string& prefix) {
  std::set<std::string> out;
  const std::string folder = folderOf(programFile());
  // Report names begin with the program's own file name and a dot, so an empty prefix matches
  // every file of that form.
  const std::string start = leafOf(programFile()) + "." + prefix;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.compare(0, start.size(), start) == 0) out.insert(folder + "/" + name);
    }
    closedir(d);
  }
  return out;
}

void removeReports() {
  for (const auto& f : reports("")) {
    // The ending is checked because the empty prefix also matches other files whose name merely
    // begins with the program's name; those stay untouched.
    const std::string tail = f.size() > 4 ? f.substr(f.size() - 4) : "";
    if (tail == ".dmz" || tail == ".dmp") std::remove(f.c_str());
  }
}

// Each test starts and ends without report files.
class SiteArchiveReports : public testing::Test {
 protected:
  // Cleaning up front as well removes reports left by a run that ended before its TearDown, which
  // would upset the counts. The aliases below let one fixture serve several suite names, and
  // googletest runs suites whose name ends in DeathTest first.
  void SetUp() override { removeReports(); }
  void TearDown() override { removeReports(); }
};
using SiteArchiveCrash = SiteArchiveReports;
using SiteArchiveGuard = SiteArchiveReports;
using SiteArchiveGuardDeathTest = SiteArchiveReports;

// Decodes a file as little-endian 16-bit units and drops an odd last byte. The terminator test
// needs a final zero with a non-zero unit before it: bytes 41 00 00 00 pass, two zero units at the
// end do not. One closing zero is removed from the returned text.
std::u16string readUtf16(const std::string& path, bool& endsWithOneZero, bool& hasBom) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  endsWithOneZero = text.size() >= 2 && text.back() == 0 && text[text.size() - 2] != 0;
  hasBom = !text.empty() && text[0] == 0xFEFF;
  if (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

// Checks the file's framing, one closing zero and no byte order mark, before returning the text as
// UTF-8. The checks are not fatal, so the caller still gets the text to compare or print.
std::string reportOf(const std::string& dmz) {
  bool oneZero = false, bom = true;
  const std::u16string text = readUtf16(dmz, oneZero, bom);
  EXPECT_TRUE(oneZero) << dmz;
  EXPECT_FALSE(bom) << dmz;
  return toUtf8(Z8String(text));
}

std::string onlyReport(const std::string& prefix) {
  std::set<std::string> texts;
  // A minidump may lie beside the text report, so just the .dmz files are counted. With none found
  // the result is an empty string, after the failed expectation.
  for (const auto& f : reports(prefix))
    if (f.size() > 4 && f.substr(f.size() - 4) == ".dmz") texts.insert(f);
  EXPECT_EQ(texts.size(), 1u) << prefix;
  return texts.empty() ? std::string() : *texts.begin();
}

TEST_F(SiteArchiveCrash, BaseName) {
  // Both kinds of slash separate, and one at the end is ignored, so "dir/sub/" gives "sub". A lone
  // "/" stays as it is, and an empty path stays empty.
  struct Case {
    const char16_t* path;
    const char16_t* base;
  } cases[] = {{u"C:\\src\\time.cpp", u"time.cpp"}, {u"dir/sub/", u"sub"}, {u"/", u"/"}, {u"file", u"file"},
               {u"sub/", u"sub"}, {u"a\\b/c", u"c"}, {u"", u""}};
  for (const auto& c : cases) EXPECT_EQ(baseName(Z8String(c.path)), Z8String(c.base)) << toUtf8(Z8String(c.path));
}

TEST_F(SiteArchiveCrash, ReportWithoutExceptionInformation) {
  // The number is read before the calls because each report uses one up; the name check below
  // needs the first, and the counter must have moved on by two.
  const std::uint32_t first = Z8CrashReporter::instance().nextReportNumber();
  EXPECT_EQ(Z8CrashReporter::handleException(nullptr, u"a/b:c"), 1);
  EXPECT_EQ(Z8CrashReporter::handleException(nullptr, u"a/b:c"), 1);
  EXPECT_EQ(Z8CrashReporter::instance().nextReportNumber(), first + 2);
  // The slash and the colon of the given prefix appear as underscores in the file name.
  const auto files = reports("a_b_c.");
  // Each of the two calls leaves a text report, and a minidump as well where those can be written,
  // hence four files or two.
  ASSERT_EQ(files.size(), Z8CrashReporter::instance().canWriteMinidumps() ? 4u : 2u);
  std::string dmz;
  for (const auto& f : files)
    if (f.substr(f.size() - 4) == ".dmz" && dmz.empty()) dmz = f;
  // <program>.<prefix>.<YYYYMMDDhhmmss>_<n>.dmz
  const std::string name = leafOf(dmz);
  // The 7 is the length of ".a_b_c.", which stands between the program name and the time stamp.
  const std::string stamp = name.substr(leafOf(programFile()).size() + 7);
  // The sample name has a one-digit number, so longer numbers add their extra digits: for 12 the
  // expected length is 20 + 2 - 1 = 21. The stamp takes 14 characters, which puts the underscore
  // at index 14.
  EXPECT_EQ(stamp.size(), std::string("20100503140709_0.dmz").size() + std::to_string(first).size() - 1) << name;
  EXPECT_EQ(stamp.substr(14, 1 + std::to_string(first).size()), "_" + std::to_string(first));

  const std::string text = reportOf(dmz);
  std::istringstream lines(text);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // With no exception information there are just the system line, the process line and the call
  // stack heading.
  ASSERT_EQ(got.size(), 3u) << text;
  EXPECT_EQ(got[0].substr(0, 8), "Linux:  ");
  // Lines end in CR LF and getline removes only the LF, so the CR remains. The last line is
  // compared without one because the report ends right after its heading.
  EXPECT_EQ(got[0].back(), '\r');
  EXPECT_EQ(got[1].substr(0, 13), "Process:  Z:\\");
  EXPECT_NE(got[1].find("sitearchive_crash_tests"), std::string::npos);
  EXPECT_EQ(got[2], "Call Stack:");
}

// The stamp follows the system clock, also past the packed time's last
// year.
TEST_F(SiteArchiveCrash, NamesAreStampedFromTheSystemClock) {
  vistrel::win32::FakeClock clock(0, 2219666829000LL);  // 2040-05-03 14:07:09 UTC
  vistrel::win32::Clock* previous = vistrel::win32::setClock(&clock);
  const std::uint32_t n = Z8CrashReporter::instance().nextReportNumber();
  Z8CrashReporter::handleException(nullptr, u"stamp");
  // The fake clock is a local object, so the previous clock has to be back in place before this
  // test returns and the pointer goes stale.
  vistrel::win32::setClock(previous);
  const std::string dmz = onlyReport("stamp.");
  EXPECT_NE(leafOf(dmz).find(".stamp.20400503140709_" + std::to_string(n) + ".dmz"), std::string::npos) << dmz;
}

// A failed assertion: a debugger line, a report named after the assertion
// text, then the end of the process.
TEST_F(SiteArchiveGuardDeathTest, AssertionReportsAndEnds) {
  // The block runs in a child process, so the variable it sets and its end do not touch this one,
  // while the report it wrote stays on disk for the checks below. Month 13 breaks the upper bound.
  // The expected text holds the assertion's source position, so moving that assertion means
  // changing it here and in the file name.
  EXPECT_DEATH(
      {
        setenv("VISTREL_DEBUG", "1", 1);
        Z8Time::daysInMonth(2000, 13);
      },
      "Z8ASSERT\\(1 <= month && month <= 12, \\) - Orno::Z8Time::daysInMonth \\(z8time.cpp,45\\)\n");
  // In the file name "<" and ":" become underscores, while spaces, brackets, commas and "&&" are
  // kept.
  const std::string text =
      reportOf(onlyReport("Z8ASSERT(1 _= month && month _= 12, ) - Orno__Z8Time__daysInMonth (z8time.cpp,45)."));
  EXPECT_NE(text.find("\r\nCall Stack:"), std::string::npos);
  EXPECT_EQ(text.find("Exception"), std::string::npos);
}

// ---- guarded calls ---------------------------------------------------------

class Worker : public Z8Object {
 public:
  ~Worker() override = default;
  // The one method that returns normally; the counter proves that safeInvoke really called it.
  void fine() { ++calls; }
  void throwsOwn() { throw Z8Exception(u"Worker::throwsOwn()", 2); }
  void throwsStd() { throw std::out_of_range("range"); }
  void throwsObject() { throw Z8String(u"text"); }
  void throwsOther() { throw 42; }
  // Each hook records its own word and the text it was given, so a test can tell which one ran.
  // Overriding them also keeps the process alive, since the default hooks end it.
  void onException(const Z8Exception& e) override { seen = "own " + toUtf8(e.domain); }
  void onObjectException(const Z8Object& o) override { seen = "object " + toUtf8(o.toString()); }
  void onStdException(const std::exception& e) override { seen = std::string("std ") + e.what(); }
  void onOtherException() override { seen = "other"; }
  int calls = 0;
  std::string seen;
};

// Turns a pointer to a derived class's method into the base type safeInvoke takes. It may be
// invoked only on an object that really is of that derived class.
template <class M>
Z8Object::Method method(M m) {
  return static_cast<Z8Object::Method>(m);
}

TEST_F(SiteArchiveGuard, HooksInOrderAndAReportForEachFailure) {
  Worker w;
  const std::uint32_t before = Z8CrashReporter::instance().nextReportNumber();
  EXPECT_TRUE(w.safeInvoke(method(&Worker::fine)));
  EXPECT_EQ(w.calls, 1);
  // A call that succeeds must not use up a report number.
  EXPECT_EQ(Z8CrashReporter::instance().nextReportNumber(), before);
  struct Case {
    void (Worker::*m)();
    const char* seen;
  } cases[] = {{&Worker::throwsOwn, "own Worker::throwsOwn()"},
               {&Worker::throwsStd, "std range"},
               {&Worker::throwsObject, "object text"},
               {&Worker::throwsOther, "other"}};
  for (const auto& c : cases) {
    // Clearing the text first keeps a hook that did not run from passing on the previous case's
    // result.
    w.seen.clear();
    EXPECT_FALSE(w.safeInvoke(method(c.m)));
    EXPECT_EQ(w.seen, c.seen);
  }
  EXPECT_EQ(Z8CrashReporter::instance().nextReportNumber(), before + 4);
  const auto files = reports("Z8Thread.");
  std::size_t texts = 0;
  for (const auto& f : files) {
    if (f.substr(f.size() - 4) != ".dmz") continue;
    ++texts;
    const std::string text = reportOf(f);
    // The same exception code is expected for all four reports, whatever type was thrown.
    EXPECT_NE(text.find("\r\nException Code:  E06D7363"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nRegisters:\r\nRAX: "), std::string::npos);
    EXPECT_NE(text.find("\r\nCall Stack:\r\n"), std::string::npos);
  }
  EXPECT_EQ(texts, 4u);
}

TEST_F(SiteArchiveGuardDeathTest, DefaultHooksEndTheProcess) {
  class Plain : public Z8Object {
   public:
    ~Plain() override = default;
    void fail() { throw Z8Exception(u"Plain::fail()", 1); }
  };
  // An empty pattern accepts any output; what counts is that the child process ends abnormally.
  EXPECT_DEATH(
      {
        Plain p;
        p.safeInvoke(method(&Plain::fail));
      },
      "");
}

class Crasher : public Z8Object {
 public:
  ~Crasher() override = default;
  void write() { *target = 7; }
  // The pointer's target is volatile so that the compiler has to keep the store, whose result
  // nothing reads.
  static volatile int* target;
};
volatile int* Crasher::target = nullptr;

// An access violation goes on to the caller (the process ends) after the
// report, which names the faulting module and the written address.
TEST_F(SiteArchiveGuardDeathTest, AccessViolationIsReportedThenPassesOn) {
  // A low address that is not mapped makes the write fault, and being non-zero it can be
  // recognised in the report as 0000000000000040.
  Crasher::target = reinterpret_cast<volatile int*>(0x40);
  EXPECT_EXIT(
      {
        Crasher c;
        c.safeInvoke(method(&Crasher::write));
      },
      testing::KilledBySignal(SIGSEGV), "");
  // The child wrote this report before the signal ended it, so the parent can read it here.
  const std::string text = reportOf(onlyReport("Z8Thread."));
  EXPECT_NE(text.find("\r\nModule:  Z:\\"), std::string::npos) << text;
  EXPECT_NE(text.find("sitearchive_crash_tests\r\nDate Modified:  "), std::string::npos) << text;
  // The fields are matched as one run of text, which fixes their order and line ends as well as
  // their values.
  EXPECT_NE(text.find("\r\nException Code:  C0000005\r\nWrite Address:  0000000000000040\r\nInstruction:  "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Exception Offset"), std::string::npos) << text;
  EXPECT_EQ(text.find("??"), std::string::npos) << text;
  // Frames outside the faulting module are listed under their modules,
  // with the names their dynamic symbols give.
  EXPECT_NE(text.find("libc.so.6\r\n  +"), std::string::npos) << text;
  EXPECT_NE(text.find("  (__libc_start_main+0x"), std::string::npos) << text;
}

}  // namespace
