// The crash report: its file name, the exception names, the values of
// variables, the filter's file handling, and whole reports written by a peer
// program that faults on a worker thread, throws, faults on two threads at
// once or calls into no module.
#include "app/crash_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_home.h"
#include "win32/paths.h"

namespace fs = std::filesystem;

// SymbolLinesAndPunting looks this variable up by name among the program's symbols and expects its
// value in hexadecimal, so its name, its type and 5A17 must stay in step with the lines expected
// there.
int g_crashTestGlobal = 0x5A17;

namespace {

// Binary mode keeps the "\r\n" line ends that the tests compare. A file that cannot be opened
// reads as empty text, so a missing report shows up as a failed match and not as an error here.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts matches that do not overlap, as each search resumes behind the last match. `what` must
// not be empty, or the search would stay at the same place for good.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(CrashReportPath, ExtensionOfTheFileNameOnly) {
  struct Case {
    const char* program;
    const char* report;
  } cases[] = {
      {"C:\\Vistrel\\viewer.exe", "C:\\Vistrel\\viewer.RPT"},
      {"Z:\\build\\tests\\crash_peer", "Z:\\build\\tests\\crash_peer.RPT"},
      {"Z:\\v1.2.3\\viewer", "Z:\\v1.2.3\\viewer.RPT"},  // a dot in a folder is no extension
      {"C:\\x\\tool.ab", "C:\\x\\tool.ab.RPT"},           // too short to replace: never the program's name
      {"C:\\x\\tool.html", "C:\\x\\tool.RPT"},
      {"viewer.", "viewer..RPT"},
  };
  for (const Case& c : cases) {
    char out[MAX_PATH];
    ASSERT_TRUE(ReportPathFor(c.program, out, sizeof out)) << c.program;
    EXPECT_STREQ(out, c.report);
  }
  // 257 characters without a dot: ".RPT" would make 261, more than the 260 of MAX_PATH even before
  // the terminator. `out` starts as "x" so that the last check shows it was emptied, not merely
  // left alone.
  const std::string longName(MAX_PATH - 3, 'a');
  char out[MAX_PATH] = "x";
  EXPECT_FALSE(ReportPathFor(longName.c_str(), out, sizeof out));
  EXPECT_STREQ(out, "");
}

TEST(CrashReportNames, TableThenSystemText) {
  EXPECT_STREQ(ExceptionCodeName(0xC0000005u), "ACCESS_VIOLATION");
  EXPECT_STREQ(ExceptionCodeName(0xC00000FDu), "STACK_OVERFLOW");
  EXPECT_STREQ(ExceptionCodeName(0x80000003u), "BREAKPOINT");
  EXPECT_STREQ(ExceptionCodeName(0xC0000094u), "INT_DIVIDE_BY_ZERO");
  // Copied into a string because the system's text sits in a buffer that the next such lookup
  // overwrites. This code is not in the fixed table, so only one word of the message is matched,
  // and the missing '\r' shows that its line end was removed.
  const std::string overrun = ExceptionCodeName(0xC0000409u);
  EXPECT_NE(overrun.find("overrun"), std::string::npos) << overrun;
  EXPECT_EQ(overrun.find('\r'), std::string::npos);
  EXPECT_STREQ(ExceptionCodeName(0x12345678u), "");
}

TEST(CrashReportValues, BasicValuesByLengthAndType) {
  const std::uint8_t byte = 0xAB;
  const std::uint16_t word = 0xBEEF;
  const float single = 0.5f;
  const std::uint32_t dword = 0xCAFE01;
  const double twice = 2.25;
  const char* longText = "abcdefghijklmnopqrstuvwxyz0123456789";
  const char* unreadable = reinterpret_cast<const char*>(0x10);
  // Gives the address where a value is stored. For the two text cases that is the address of the
  // pointer variable itself, which is why their length is 8 and the text is reached through one
  // more read.
  const auto at = [](const void* p) { return reinterpret_cast<DWORD64>(p); };
  struct Case {
    DWORD basic;
    DWORD64 length;
    DWORD64 address;
    const char* text;
  } cases[] = {
      {btUInt, 1, at(&byte), " = AB"},
      {btUInt, 2, at(&word), " = BEEF"},
      {btFloat, 4, at(&single), " = 0.500000"},
      {btUInt, 4, at(&dword), " = CAFE01"},
      {btFloat, 8, at(&twice), " = 2.250000"},
      {btChar, 8, at(&longText), " = \"abcdefghijklmnopqrstuvwxyz01234\""},  // 31 characters
      {btChar, 8, at(&unreadable), " = 10"},
      {btUInt, 3, at(&dword), ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    ReportText text{buffer, sizeof buffer};
    // Neither ReportText nor a value of unknown length writes a terminator, so the buffer must
    // start as an empty string for the 3-byte case to compare equal to "".
    buffer[0] = '\0';
    FormatBasicValue(text, c.basic, c.length, c.address);
    EXPECT_STREQ(buffer, c.text) << c.length;
  }
  char buffer[64];
  ReportText text{buffer, sizeof buffer};
  // Here the value's own address is unreadable, which throws. In the `unreadable` case above, the
  // pointer can be read and only its target cannot, so the pointer's value is written as
  // hexadecimal 10 instead.
  EXPECT_ANY_THROW(FormatBasicValue(text, btUInt, 4, 0x10));
}

TEST(CrashReportValues, TextIsCutAtItsBuffer) {
  char buffer[8];
  ReportText text{buffer, sizeof buffer};
  text.add("%s", "0123456789");
  text.add("more");
  EXPECT_STREQ(buffer, "0123456");
  // Eight bytes hold seven characters and the terminator. `length` counts what was stored, not
  // what was asked for, so the second add finds no room and changes nothing.
  EXPECT_EQ(text.length, 7u);
}

// The filter's file handling, with the report state set up by hand.
class CrashReportFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole state is copied before anything is changed, and TearDown puts it back, so a test
    // may overwrite any field of it.
    saved_ = g_crashReport;
    hostReport_ = home_.path() + "/viewer.RPT";
    std::string windows;
    // The report is opened by its Windows path, while the tests read the same file through the
    // host path; both names must lead to one file.
    ASSERT_TRUE(vistrel::win32::toWindowsPath(hostReport_, windows));
    std::snprintf(g_crashReport.reportPath, MAX_PATH, "%s", windows.c_str());
    g_crashReport.previousFilter = nullptr;
    g_crashReport.dbgHelp = nullptr;
    g_crashReport.process = GetCurrentProcess();
    previousCalls_ = 0;
  }
  void TearDown() override { g_crashReport = saved_; }

  // A filter is a plain function pointer with no object behind it, so this function and its
  // counter are static, and SetUp resets the counter for each test. The result differs from
  // EXCEPTION_CONTINUE_SEARCH, which the filter returns with no previous one, so a test can tell
  // who decided.
  static LONG previous(EXCEPTION_POINTERS*) {
    ++previousCalls_;
    return EXCEPTION_EXECUTE_HANDLER;
  }

  // Calls the filter directly with a made-up access violation. Nothing is really raised, so the
  // test program goes on and can look at the result and the file.
  LONG fault() {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = 0xC0000005u;
    CONTEXT context{};
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS pointers{&record, &context};
    return CrashReportFilter(&pointers);
  }

  vistrel::test::TempHome home_;
  CrashReport saved_;
  std::string hostReport_;
  static inline int previousCalls_ = 0;
};

TEST_F(CrashReportFilterTest, WithoutDebugHelpTheFileStaysEmptyAndThePreviousFilterDecides) {
  EXPECT_EQ(fault(), EXCEPTION_CONTINUE_SEARCH);
  ASSERT_TRUE(fs::exists(hostReport_));
  EXPECT_EQ(fs::file_size(hostReport_), 0u);
  EXPECT_EQ(g_crashReport.reportFile, nullptr);

  { std::ofstream(hostReport_, std::ios::binary) << "earlier report\r\n"; }
  g_crashReport.previousFilter = previous;
  EXPECT_EQ(fault(), EXCEPTION_EXECUTE_HANDLER);
  EXPECT_EQ(previousCalls_, 1);
  // The earlier text survives, so the filter opens an existing report without cutting it, even
  // when it has nothing to add.
  EXPECT_EQ(readAll(hostReport_), "earlier report\r\n");
}

TEST_F(CrashReportFilterTest, AFileThatCannotBeOpenedStillChains) {
  std::string windows;
  ASSERT_TRUE(vistrel::win32::toWindowsPath(home_.path() + "/missing folder/viewer.RPT", windows));
  std::snprintf(g_crashReport.reportPath, MAX_PATH, "%s", windows.c_str());
  g_crashReport.previousFilter = previous;
  EXPECT_EQ(fault(), EXCEPTION_EXECUTE_HANDLER);
  EXPECT_EQ(previousCalls_, 1);
  EXPECT_FALSE(fs::exists(home_.path() + "/missing folder"));
}

TEST_F(CrashReportFilterTest, InstalledTwiceItNeverChainsToItself) {
  // InstallCrashReport does nothing while this is set, so it is cleared to make the first call
  // below a real installation.
  g_crashReport.installed = false;
  // Returns the filter in place and leaves none, so the installation records null as the previous
  // one. The comparisons with `before` therefore hold when no filter was set as the test began.
  const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(nullptr);
  InstallCrashReport();
  // If this call installed again, it would get CrashReportFilter back as the filter it replaces,
  // and the chain would call itself without end.
  InstallCrashReport();
  EXPECT_EQ(g_crashReport.previousFilter, before);
  EXPECT_NE(g_crashReport.previousFilter, &CrashReportFilter);
  RemoveCrashReport();
  // Setting a filter returns the one it replaces, so this one call both checks what the removal
  // put back and restores the starting state.
  EXPECT_EQ(SetUnhandledExceptionFilter(before), before);
}

// Symbols through the debug-help library, written to a report file.
TEST_F(CrashReportFilterTest, SymbolLinesAndPunting) {
  // The installation sets the report path from the program's own name, so the test's path is kept
  // here and written back afterwards.
  const std::string reportPath = g_crashReport.reportPath;
  InstallCrashReport();
  std::snprintf(g_crashReport.reportPath, MAX_PATH, "%s", reportPath.c_str());
  ASSERT_NE(g_crashReport.dbgHelp, nullptr);
  ASSERT_TRUE(g_crashReport.pSymInitialize(g_crashReport.process, nullptr, TRUE));
  // ReportSymbol writes to the open report file of the shared state. The filter is not run here,
  // so the test must open, flush and close that file itself.
  g_crashReport.reportFile =
      CreateFile(g_crashReport.reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(g_crashReport.reportFile, INVALID_HANDLE_VALUE);

  // The test's own global, found by name among the module's symbols.
  struct Found {
    std::vector<unsigned char> bytes;
  } found;
  const auto base = reinterpret_cast<ULONG64>(GetModuleHandle(nullptr));
  // The callback captures nothing, so that it converts to the plain function pointer the library
  // takes; `found` reaches it through the user pointer instead.
  g_crashReport.pSymEnumSymbols(
      g_crashReport.process, base, "g_crashTestGlobal",
      [](SYMBOL_INFO* symbol, ULONG, PVOID user) -> BOOL {
        auto* f = static_cast<Found*>(user);
        const auto* raw = reinterpret_cast<const unsigned char*>(symbol);
        // The symbol's name runs on past the end of the fixed structure, so the copy takes the
        // name's length and a terminator as well. Copying only the structure would cut the name
        // off. The bytes are kept because the test changes and reuses the record after the
        // enumeration.
        f->bytes.assign(raw, raw + sizeof(SYMBOL_INFO) + symbol->NameLen + 1);
        return FALSE;
      },
      &found);
  ASSERT_FALSE(found.bytes.empty());
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(found.bytes.data());
  EXPECT_EQ(symbol->Address, reinterpret_cast<ULONG64>(&g_crashTestGlobal));

  ReportSymbol(symbol, 0, nullptr);
  const ULONG64 real = symbol->Address;
  symbol->Address = 0x10;  // memory that cannot be read
  // The read throws inside the formatting, and ReportSymbol turns that into the "punting" line, so
  // one bad variable does not end the report.
  ReportSymbol(symbol, 0, nullptr);
  symbol->Address = real;
  symbol->Flags = SYMFLAG_LOCAL | SYMFLAG_REGISTER;  // kept in a register: no line
  ReportSymbol(symbol, 0, nullptr);
  symbol->Flags = 0;
  symbol->Tag = SymTagFunction;  // functions: no line
  ReportSymbol(symbol, 0, nullptr);
  symbol->Tag = SymTagData;
  symbol->Flags = SYMFLAG_PARAMETER | SYMFLAG_REGREL;  // relative to the frame address
  symbol->Address = 8;
  STACKFRAME frame{};
  // The symbol's address is now an offset of 8 from the frame, so the frame is placed 8 bytes
  // below the variable: (real - 8) + 8 gives the real address, and the line shows 5A17 again.
  frame.AddrFrame.Offset = real - 8;
  ReportSymbol(symbol, 0, &frame);

  // Printed text is gathered in memory first, so it must be flushed while the file is still open.
  FlushReport();
  CloseHandle(g_crashReport.reportFile);
  g_crashReport.reportFile = nullptr;
  // The symbol cleanup is a function of the debug-help library and must run before
  // RemoveCrashReport frees that library.
  g_crashReport.pSymCleanup(g_crashReport.process);
  RemoveCrashReport();
  // Five symbols were reported but three lines are expected: the register variable and the
  // function leave no trace, not even an empty line.
  EXPECT_EQ(readAll(hostReport_),
            "\t'g_crashTestGlobal' int = 5A17\r\n"
            "punting on symbol g_crashTestGlobal\r\n"
            "\tParameter 'g_crashTestGlobal' int = 5A17\r\n");
}

// ---- reports of a peer program ----------------------------------------------

struct PeerRun {
  // The raw wait status from std::system, to be read with WIFSIGNALED and WTERMSIG, not an exit
  // code.
  int status = 0;
  std::string report;
};

// Runs a copy of the peer in the test's own folder, so parallel tests write
// reports of their own.
class CrashReportPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = home_.path() + "/crash_peer";
    fs::copy_file(vistrel::test::testProgram("crash_peer"), program_);
  }
  PeerRun run(const std::string& mode) {
    PeerRun r;
    // `exec` replaces the shell with the peer, so a signal that kills the peer shows in the
    // status. With a shell in between, it could appear as an ordinary exit code.
    r.status = std::system(("exec '" + program_ + "' " + mode + " >/dev/null 2>&1").c_str());
    // The peer has no extension, so its report is "crash_peer.RPT". The file is not removed
    // between runs, so a second run in one test returns both reports.
    r.report = readAll(program_ + ".RPT");
    return r;
  }
  vistrel::test::TempHome home_;
  std::string program_;
};

const std::string kSeparator = "//=====================================================\r\n";

TEST_F(CrashReportPeer, FaultOnAWorkerThread) {
  const PeerRun r = run("worker");
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  const std::string& t = r.report;
  ASSERT_EQ(t.rfind(kSeparator, 0), 0u) << t.substr(0, 200);
  EXPECT_TRUE(std::regex_search(t, std::regex("\\[ Generate date: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\]\r\n\r\n")));
  EXPECT_NE(t.find("Exception code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos);
  std::smatch fault;
  ASSERT_TRUE(std::regex_search(
      t, fault, std::regex("Fault address:  ([0-9A-F]{16}) ([0-9A-F]{2}):([0-9A-F]{8}) Z:\\\\[^\r]*crash_peer\r\n")));
  // Section 00 is what the report shows when no section holds the address, so a real section must
  // have been found.
  EXPECT_NE(fault[2].str(), "00");
  // RSP and RBP are not in this list because they share the SS:RSP line checked below.
  for (const char* reg : {"RAX", "RBX", "RCX", "RDX", "RSI", "RDI", "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"})
    EXPECT_TRUE(std::regex_search(t, std::regex(std::string("\r\n") + reg + ":[0-9A-F]{16}\r\n"))) << reg;
  EXPECT_TRUE(std::regex_search(t, std::regex("CS:RIP:[0-9A-F]{4}:" + fault[1].str() + "\r\n")));
  EXPECT_TRUE(std::regex_search(t, std::regex("SS:RSP:[0-9A-F]{4}:[0-9A-F]{16}  RBP:[0-9A-F]{16}\r\n")));
  EXPECT_TRUE(std::regex_search(t, std::regex("Flags:[0-9A-F]{8}\r\n")));

  // The call stack: the faulting function first, then its callers, with
  // source lines, down to the thread's start.
  const std::size_t stack = t.find("\r\nCall stack:\r\nAddress           Frame             Function");
  ASSERT_NE(stack, std::string::npos);
  EXPECT_TRUE(std::regex_search(
      t, std::regex(fault[1].str() + "  [0-9A-F]{16}  \\(anonymous namespace\\)::writeThrough\\(int\\*, int\\)\\+[0-9A-F]+  "
                                     "[^\r]*crash_peer.cpp line \\d+\r\n")));
  const std::size_t work = t.find("faultingWork(int)+", stack);
  const std::size_t worker = t.find("workerMain(void*)+", stack);
  const std::size_t start = t.find("threadMain", stack);
  EXPECT_TRUE(work < worker && worker < start) << t.substr(stack, 1200);

  // Locals and parameters with their values, then the globals.
  const std::size_t locals = t.find("========================\r\nLocal Variables And Parameters\r\n");
  const std::size_t globals = t.find("========================\r\nGlobal Variables\r\n");
  ASSERT_TRUE(locals != std::string::npos && globals != std::string::npos && locals < globals);
  const std::string frames = t.substr(locals, globals - locals);
  // Integers appear in hexadecimal, so 0x2A is written as 2A, and 'localText' is cut to 31
  // characters: ten digits and the letters a to u.
  for (const char* line : {"\tParameter 'value' int = 5\r\n", "\tParameter 'depth' int = 5\r\n",
                           "\tLocal 'localCount' int = 2A\r\n", "\tLocal 'localScale' double = 1.500000\r\n",
                           "\tLocal 'localText' = \"0123456789abcdefghijklmnopqrstu\"\r\n",
                           "\tLocal 'localPoint' Point\r\n\t\t x +0 (int, 4 bytes) = 3\r\n\t\t y +4 (int, 4 bytes) = 7\r\n"})
    EXPECT_NE(frames.find(line), std::string::npos) << line;
  const std::string rest = t.substr(globals);
  // The value is left open, because faultingWork adds to the counter before it faults.
  EXPECT_NE(rest.find("\t'g_peerCounter' int = "), std::string::npos);
  EXPECT_NE(rest.find("\t'g_peerRatio' double = 2.500000\r\n"), std::string::npos);
  EXPECT_NE(rest.find("\t'g_peerLabel' = \"peer global label\"\r\n"), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 4), "\r\n\r\n");

  // A second run appends its own report.
  const PeerRun again = run("worker");
  EXPECT_EQ(count(again.report, kSeparator), 2);
  // The second report file begins with the whole first report, so the earlier text was left
  // untouched.
  EXPECT_EQ(again.report.rfind(t, 0), 0u);
}

TEST_F(CrashReportPeer, ExceptionNothingCatches) {
  const PeerRun r = run("throw");
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
  const std::string& t = r.report;
  EXPECT_NE(t.find("Exception code: E06D7363 A C++ exception was thrown and not caught.\r\nFault address:  "),
            std::string::npos);
  // The first frame is where it was thrown, with its locals.
  EXPECT_TRUE(std::regex_search(t, std::regex("Address           Frame             Function            SourceFile\r\n"
                                              "[0-9A-F]{16}  [0-9A-F]{16}  \\(anonymous namespace\\)::throwingWork")));
  // 'reason' is the peer's argument count: its program name and "throw" make 2.
  EXPECT_NE(t.find("\tParameter 'reason' int = 2\r\n\tLocal 'throwCode' int = 77\r\n"), std::string::npos);
  // 'mode' is a local of the peer's main, so the walk got from the throwing function back to its
  // caller.
  EXPECT_NE(t.find("\tLocal 'mode' = \"throw\"\r\n"), std::string::npos);
}

TEST_F(CrashReportPeer, TwoThreadsWriteInTurn) {
  const PeerRun r = run("two");
  ASSERT_TRUE(WIFSIGNALED(r.status));
  ASSERT_EQ(count(r.report, kSeparator), 2);
  // Each report is whole: its parts in order, none inside the other.
  const std::size_t second = r.report.find(kSeparator, 1);
  // The search for the second separator starts at 1 to skip the one at the very start, which
  // splits the file into one piece for each thread.
  for (const std::string& one : {r.report.substr(0, second), r.report.substr(second)}) {
    const std::size_t code = one.find("Exception code: C0000005");
    const std::size_t locals = one.find("Local Variables And Parameters");
    const std::size_t globals = one.find("Global Variables");
    EXPECT_TRUE(code < locals && locals < globals && globals != std::string::npos);
    EXPECT_EQ(count(one, "Global Variables"), 1);
    EXPECT_NE(one.find("\tParameter 'depth' int = 9\r\n"), std::string::npos);
  }
}

TEST_F(CrashReportPeer, StackOverflowOnAWorkerThread) {
  const PeerRun r = run("overflow");
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  // Reported from the thread's alternate stack, with a bounded call stack.
  EXPECT_NE(r.report.find("Exception code: C00000FD STACK_OVERFLOW\r\n"), std::string::npos);
  // The peer asks for a stack of 256 KB and each call holds a 512-byte array, so fewer than about
  // 512 calls fit. The limit of 100 only shows that the walk goes deep.
  EXPECT_GT(count(r.report, "recurse(int)+"), 100);
  EXPECT_NE(r.report.find("Global Variables\r\n"), std::string::npos);
}

TEST_F(CrashReportPeer, CallIntoNoModule) {
  const PeerRun r = run("jump");
  ASSERT_TRUE(WIFSIGNALED(r.status));
  const std::string& t = r.report;
  // The peer calls address 0x10, which lies in no module: section and offset stay 0 and the path
  // is empty, which leaves the space before the line end.
  EXPECT_NE(t.find("Fault address:  0000000000000010 00:00000000 \r\n"), std::string::npos);
  // The frame in no module has the section form with an empty path; its
  // caller is still found.
  EXPECT_TRUE(std::regex_search(t, std::regex("\r\n0000000000000010  [0-9A-F]{16}  0000:00000000 \r\n"
                                              "[0-9A-F]{16}  [0-9A-F]{16}  \\(anonymous namespace\\)::jumpAway\\(\\)")));
  // No module faulted that has globals to list.
  EXPECT_EQ(t.substr(t.find("Global Variables\r\n")), "Global Variables\r\n\r\n");
}

}  // namespace
