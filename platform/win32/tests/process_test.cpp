// Processes: command-line quoting, starting programs by their Windows names,
// exit codes and waits, WinExec and ShellExecute.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_home.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/paths.h"
#include "win32/process.h"

namespace process_test {

namespace fs = std::filesystem;
using vistrel::win32::argvToCommandLine;
using vistrel::win32::commandLineToArgv;
using Args = std::vector<std::string>;

namespace {

// ---- command lines without a child -----------------------------------------

TEST(ProcessCommandLine, SplitsByTheRuntimeRules) {
  // In the raw strings a backslash stands for itself. Three backslashes and a quote in the second
  // word are 2*1+1, so one backslash and a literal quote remain; two and a quote leave one
  // backslash and open a group, which keeps the blank in "b c". The last case pins that an empty
  // line still gives one argument, an empty one.
  struct Case {
    const char* line;
    Args argv;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {R"("C:\Program Files\x.exe" a)", {R"(C:\Program Files\x.exe)", "a"}},
      {R"(C:\dir\"with blank"\p.exe x)", {R"(C:\dir\with blank\p.exe)", "x"}},  // argv[0]: quotes only group
      {R"(p\"x y)", {R"(p\x y)"}},                                             // ... and backslashes are plain
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p a\\b)", {"p", R"(a\\b)"}},          // backslashes not before a quote
      {R"(p a\"b)", {"p", R"(a"b)"}},           // 2n+1 backslashes: literal quote
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},     // 2n backslashes: the quote groups
      {R"(p "C:\dir\\" x)", {"p", R"(C:\dir\)", "x"}},
      {R"(p "a""b")", {"p", R"(a"b)"}},         // doubled quote inside quotes
      {R"(p "a""b c" d)", {"p", R"(a"b c)", "d"}},  // ... and the quoted part goes on
      {R"(p a"b"c)", {"p", "abc"}},
      {R"(p "" x)", {"p", "", "x"}},
      {"p\ta\t\tb  ", {"p", "a", "b"}},
      {R"(p "open)", {"p", "open"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(commandLineToArgv(c.line), c.argv) << c.line;
}

// Joining and then splitting must give back the same list. The splitter alone is pinned by the
// table above, so a difference here points to the joining side.
TEST(ProcessCommandLine, QuotedArgumentsComeBackUnchanged) {
  // The values are the hard ones for quoting: an empty argument vanishes unless it is quoted, and
  // backslashes count only before a quote. The three backslashes and the quote in the last but one
  // have to be written as 2*3+1 = 7 backslashes and the quote. The final value holds UTF-8 bytes
  // above 0x7F, which must pass through as they are.
  Args argv{"C:\\Program Files\\prog.exe", "", "plain", "two words", "tab\there", R"(quote"inside)",
            R"(trailing\)", R"(trailing\\)", R"(back\"slash)", R"(\\server\share\)", R"("")", " lead",
            R"(a\\\"b)", "\xed\x95\x9c\xea\xb8\x80 \xc3\xbc"};
  std::string line = argvToCommandLine(argv);
  EXPECT_EQ(commandLineToArgv(line), argv) << line;
  EXPECT_EQ(argvToCommandLine({"p", "plain", "x\\y"}), "p plain x\\y");  // nothing quoted that needs none
}

// ---- a child that reports what it got ---------------------------------------

struct Report {
  Args argv;
  std::string commandLine, cwd, dir, current;
  // 99 is a value that no test expects, so a report without its "show" line cannot pass for flags
  // of 0 or for SW_SHOWNORMAL.
  DWORD showFlags = 99, show = 99;
  // Starts at -1 because 0 is the good answer: a missing "fds" line must not look like a child
  // without descriptors.
  int fds = -1;
  Args env;
};

// Two hex digits make one byte, so "6120" becomes "a" and a blank. A single "-" stands for the
// empty string, and an odd digit at the end is dropped. Text that is not hex makes std::stoi
// throw, which fails the test.
std::string unhex(const std::string& h) {
  if (h == "-") return "";
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// Starts the helper program proc_echo, which writes what it received into a report file, and reads
// that report back. The environment variables set here steer the child, since it inherits them
// unless a test passes a block of its own. run() waits for the child's end, so its report can be
// read at once; a start that leaves no handle needs awaitReport() first.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vistrel::win32::toWindowsPath(vistrel::test::testProgram("proc_echo"), peer_));
    report_ = home_.path() + "/report.txt";
    setenv("PROC_ECHO_OUT", report_.c_str(), 1);
    // Leftovers from the shell or an earlier test would change the exit code, the delay or the
    // show state of the children, and run() is mostly expected to give 0.
    for (const char* v : {"PROC_ECHO_EXIT", "PROC_ECHO_SLEEP_MS", "PROC_ECHO_CRASH", "VISTREL_SHOW_WINDOW"}) unsetenv(v);
  }
  void TearDown() override {
    // The environment belongs to the whole test process, so what a test sets would reach the tests
    // after it. TearDown also runs when an assertion ended the test early.
    for (const char* v : {"PROC_ECHO_OUT", "PROC_ECHO_EXIT", "PROC_ECHO_SLEEP_MS", "PROC_ECHO_CRASH", "PROC_VAR_A",
                          "VISTREL_SHOW_WINDOW"})
      unsetenv(v);
  }

  std::string driveC() const { return home_.path() + "/drive_c"; }

  // The caller owns both handles of the result and has to close them. On failure the zeroed
  // structure comes back, so a null hProcess is the sign to stop. The check is an EXPECT because
  // an ASSERT cannot be used in a function that returns a value.
  PROCESS_INFORMATION start(const std::string& commandLine, const char* folder = nullptr, STARTUPINFOA* si = nullptr,
                            void* environment = nullptr) {
    PROCESS_INFORMATION pi{};
    // CreateProcess takes a writable command line, so it gets a copy and not the caller's constant
    // string.
    std::string buffer = commandLine;
    EXPECT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, environment, folder, si, &pi))
        << commandLine << " error " << GetLastError();
    return pi;
  }

  // Runs to the end; returns the exit code.
  DWORD run(const std::string& commandLine, const char* folder = nullptr, void* environment = nullptr) {
    PROCESS_INFORMATION pi = start(commandLine, folder, nullptr, environment);
    // start() has already recorded the failure; this value only keeps a caller that expects a real
    // exit code from going on as if the child had run.
    if (!pi.hProcess) return 0xFFFFFFFFu;
    // The limit turns a hanging child into a failed test. The exit code is asked for only after
    // the wait, because a running process would give STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }

  // Waits for the child's report (children started without a handle).
  bool awaitReport() {
    // 1000 polls 10 ms apart make a limit of about ten seconds. The second look at the file tells
    // success from a loop that ran out.
    for (int i = 0; i < 1000 && !fs::exists(report_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(report_);
  }

  // A line is a key, a blank and a value. Keys "arg" and "env" may repeat, and their order is
  // kept. Arguments and the command line come in hex, so blanks, tabs and empty strings survive
  // the line format; the other values are plain text.
  Report readReport() {
    Report r;
    std::ifstream in(report_);
    std::string line;
    while (std::getline(in, line)) {
      // A line without a blank is a bare key: substr(0, npos) takes the whole line, and the value
      // is empty.
      std::size_t sp = line.find(' ');
      std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
      if (key == "arg") r.argv.push_back(unhex(value));
      if (key == "cmdline") r.commandLine = unhex(value);
      if (key == "cwd") r.cwd = value;
      if (key == "current") r.current = value;
      if (key == "dir") r.dir = value;
      if (key == "show") std::istringstream(value) >> r.showFlags >> r.show;
      if (key == "fds") r.fds = std::stoi(value);
      if (key == "env") r.env.push_back(value);
    }
    // Removing the report makes its existence mean something again: awaitReport() then waits for
    // the next child, and a closing check that no file exists proves that nothing more was
    // started.
    fs::remove(report_);
    return r;
  }

  // The permissions are set after the content is written, so a file can also be made that its
  // owner may not write.
  void makeFile(const std::string& hostPath, const std::string& content, fs::perms perms) {
    fs::create_directories(fs::path(hostPath).parent_path());
    std::ofstream(hostPath) << content;
    fs::permissions(hostPath, perms);
  }

  vistrel::test::TempHome home_;
  std::string peer_;    // Windows path of the peer program
  std::string report_;  // host path of its report
};

TEST_F(ProcessTest, ChildReceivesItsArgumentsAsTheyWereQuoted) {
  const Args sets[] = {
      {"one", "two words", ""},
      {R"(C:\clips\clip 1.exe)", R"(E:\disc\)", "1"},
      {R"(quote"inside)", R"(trailing\)", R"(a\\\"b)", "tab\tand blank"},
      {"\xed\x95\x9c\xea\xb8\x80", "--flag=\"x y\""},
  };
  // Two views of one start are compared: the argv the child's main received, and the command line
  // it sees, split again here. Both must match the list that was quoted.
  for (const auto& args : sets) {
    Args argv{peer_};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(run(argvToCommandLine(argv)), 0u);
    Report r = readReport();
    EXPECT_EQ(r.argv, argv);
    EXPECT_EQ(commandLineToArgv(r.commandLine), argv) << r.commandLine;  // GetCommandLine in the child
  }
  // A line written by hand, as the burner hand-off writes it.
  ASSERT_EQ(run(peer_ + R"( "C:\a b\clip.exe" "E:\clip_1.exe" 1 x\\\"y "p""q")"), 0u);
  // In the hand-written line, three backslashes and a quote give one backslash and a quote, and
  // the doubled quote inside "p""q" gives one literal quote.
  EXPECT_EQ(readReport().argv, (Args{peer_, R"(C:\a b\clip.exe)", R"(E:\clip_1.exe)", "1", R"(x\"y)", R"(p"q)"}));
}

TEST_F(ProcessTest, ExitCodesAndWaits) {
  setenv("PROC_ECHO_EXIT", "42", 1);
  // The child has to live through the first query and the 100 ms wait below; 400 ms leaves room
  // for both.
  setenv("PROC_ECHO_SLEEP_MS", "400", 1);
  PROCESS_INFORMATION pi = start(peer_);
  ASSERT_NE(pi.hProcess, nullptr);
  EXPECT_NE(pi.hThread, nullptr);
  EXPECT_GT(pi.dwProcessId, 0u);
  // On Linux the main thread of a process has the process's own id.
  EXPECT_EQ(pi.dwThreadId, pi.dwProcessId);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 100), WAIT_TIMEOUT);
  // Shows that the wait really blocked. The bound is 10 ms below the 100 asked for, which leaves
  // room for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));
  // A timeout of 0 only asks for the state and returns at once.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);  // the main thread ended with it
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);  // and stays signalled
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  // The variable still holds the old handle value, but the table must no longer know it.
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // PROC_ECHO_EXIT is still 42 here, so the expected code can come only from the crash: a
  // segmentation fault is reported as the Windows status for an access violation.
  setenv("PROC_ECHO_CRASH", "segv", 1);
  unsetenv("PROC_ECHO_SLEEP_MS");
  EXPECT_EQ(run(peer_), 0xC0000005u);
}

TEST_F(ProcessTest, TerminateProcessEndsTheChildWithTheGivenCode) {
  // A minute is far longer than the ten-second wait below, so that wait can succeed only because
  // TerminateProcess ended the child.
  setenv("PROC_ECHO_SLEEP_MS", "60000", 1);
  PROCESS_INFORMATION pi = start(peer_);
  ASSERT_NE(pi.hProcess, nullptr);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 7));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  // This must come after the wait: only a process known to have ended refuses to be terminated.
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 8));  // already ended
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST_F(ProcessTest, FailedStartsReportTheReasonAndRunNothing) {
  // The two files differ in the step that fails. plain.txt lacks the execute permission and is
  // refused as access denied; junk.exe has it, but its content is no program, so it gives
  // ERROR_BAD_FORMAT.
  makeFile(driveC() + "/plain.txt", "text", fs::perms::owner_read | fs::perms::owner_write);
  makeFile(driveC() + "/junk.exe", "not a program", fs::perms::owner_all);
  fs::create_directories(driveC() + "/adir");
  // A missing folder or an unmapped drive is a path error, while a missing file in a folder that
  // exists is a file error. The arguments "a b" in the second case must not change the answer.
  struct Case {
    const char* commandLine;
    DWORD error;
  } cases[] = {
      {R"(C:\nowhere\missing.exe)", ERROR_PATH_NOT_FOUND},
      {R"(C:\missing.exe a b)", ERROR_FILE_NOT_FOUND},
      {"missing_program.exe", ERROR_FILE_NOT_FOUND},
      {R"(Q:\unmapped.exe)", ERROR_PATH_NOT_FOUND},
      {R"(C:\adir)", ERROR_ACCESS_DENIED},
      {R"(C:\plain.txt)", ERROR_ACCESS_DENIED},
      {R"(C:\junk.exe)", ERROR_BAD_FORMAT},
  };
  for (const auto& c : cases) {
    PROCESS_INFORMATION pi{};
    std::string buffer = c.commandLine;
    // Clears the code of the case before, which could otherwise make this one pass.
    SetLastError(0);
    EXPECT_FALSE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi))
        << c.commandLine;
    EXPECT_EQ(GetLastError(), c.error) << c.commandLine;
    EXPECT_EQ(pi.hProcess, nullptr);
    // WinExec returns the error number itself. Results above 31 mean success, so the codes in this
    // table stay below 32.
    EXPECT_EQ(WinExec(c.commandLine, SW_SHOWNORMAL), c.error) << c.commandLine;
  }
  // A folder that does not exist, and an empty command.
  PROCESS_INFORMATION pi{};
  std::string line = peer_;
  // The program is a good one, so the folder is the only possible reason for the failure.
  EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, R"(C:\no such)", nullptr, &pi));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  std::string empty;
  // data() of an empty string points to a NUL, so this is an empty command line and not a null
  // pointer.
  EXPECT_FALSE(CreateProcessA(nullptr, empty.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(report_));
}

TEST_F(ProcessTest, ProgramsAreFoundByTheirWindowsNames) {
  // The stand-in "Burner" lives in a folder with a blank, without ".exe" and
  // in another case than the caller writes.
  fs::create_directories(driveC() + "/kilnex tools");
  // The host's file names are case-sensitive, so "Kilnex Tools\Burner.exe" matches this file only
  // if the lookup ignores case and tries the name without its extension.
  fs::copy_file(vistrel::test::testProgram("proc_echo"), driveC() + "/kilnex tools/burner");
  const std::string burner = R"(C:\Kilnex Tools\Burner.exe)";

  // The path holds a blank and no quotes, so the plain splitting rules would end argv[0] at
  // "C:\Kilnex". The start must find the longer name that exists and hand it to the child as one
  // argument.
  ASSERT_EQ(run(burner + R"( "C:\a b.clp" "E:\disc" 1)"), 0u);  // unquoted, as the program writes it
  EXPECT_EQ(readReport().argv, (Args{burner, R"(C:\a b.clp)", R"(E:\disc)", "1"}));
  ASSERT_EQ(run("\"" + burner + "\" x"), 0u);
  EXPECT_EQ(readReport().argv, (Args{burner, "x"}));

  // With a separate program name the command line is only the argv.
  PROCESS_INFORMATION pi{};
  std::string line = "anything y";
  // The program that runs is the Burner copy, yet argv[0] is "anything": the first word of the
  // line is passed on and plays no part in finding the file.
  ASSERT_TRUE(CreateProcessA(burner.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(readReport().argv, (Args{"anything", "y"}));

  // A bare name is found in the system folder.
  fs::create_directories(driveC() + "/WINDOWS/system32");
  fs::copy_file(vistrel::test::testProgram("proc_echo"), driveC() + "/WINDOWS/system32/sndvol32");
  // WinExec gives back no process handle to wait on, so the report file is what shows that the
  // child ran.
  EXPECT_GT(WinExec("sndvol32.exe", SW_SHOWNORMAL), 31u);
  ASSERT_TRUE(awaitReport());
  Report r = readReport();
  EXPECT_EQ(r.argv, (Args{"sndvol32.exe"}));
  // WinExec's show command reaches the child through its startup information, where this flag
  // marks the value as valid.
  EXPECT_EQ(r.showFlags, STARTF_USESHOWWINDOW);
  EXPECT_EQ(r.show, static_cast<DWORD>(SW_SHOWNORMAL));
}

TEST_F(ProcessTest, ChildGetsNoHandlesAndTheGivenFolderAndEnvironment) {
  int fd = ::open(report_.c_str(), O_CREAT | O_WRONLY, 0600);  // inheritable on purpose
  ASSERT_GE(fd, 0);
  ::close(fd);
  fs::remove(report_);
  // Opened without O_CLOEXEC and held over the run, so a plain exec would pass it on. The child
  // must still count no such descriptor.
  fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  setenv("PROC_VAR_A", "1", 1);
  setenv("VISTREL_SHOW_WINDOW", "3", 1);  // describes this process only
  fs::create_directories(driveC() + "/Work");

  ASSERT_EQ(run(peer_, R"(C:\work)"), 0u);
  Report r = readReport();
  EXPECT_EQ(r.fds, 0);
  // The child's folder is compared with links resolved, since the temporary folder may lie behind
  // one. The caller wrote "work" and the disk has "Work", so the lookup ignores case here too.
  EXPECT_EQ(fs::path(r.cwd), fs::canonical(driveC() + "/Work"));
  EXPECT_EQ(r.dir, R"(C:\work)");  // as the caller wrote it
  EXPECT_EQ(r.current, R"(C:\work)");  // and the child's own current folder
  EXPECT_EQ(r.env, (Args{"PROC_VAR_A=1"}));
  // No startup information was given, so the flags are 0. The 3 in our own VISTREL_SHOW_WINDOW
  // must not leak into the child.
  EXPECT_EQ(r.showFlags, 0u);
  ::close(fd);

  // An environment block of its own replaces ours.
  std::string block = "PROC_ECHO_OUT=" + report_ + '\0' + "PROC_VAR_B=2" + '\0' + '\0';
  // The block is a run of NUL-ended strings closed by one more NUL. It has to name PROC_ECHO_OUT
  // itself, because the child gets nothing from our environment and would not know where to write
  // its report. PROC_VAR_A is still set here, so its absence from the result shows the
  // replacement.
  ASSERT_EQ(run(peer_, nullptr, block.data()), 0u);
  EXPECT_EQ(readReport().env, (Args{"PROC_VAR_B=2"}));
}

TEST_F(ProcessTest, ShellExecuteOpensProgramsDocumentsAndFolders) {
  makeFile(driveC() + "/docs/note.txt", "hello", fs::perms::owner_read | fs::perms::owner_write);
  makeFile(driveC() + "/docs/data.xyz", "?", fs::perms::owner_read | fs::perms::owner_write);
  // Sets up the associations: the file's path takes the place of %1, and the "folder" command,
  // which has no %1, gets the path added at its end. The key is in capitals while the file is
  // note.txt, so extensions have to match without case.
  std::ofstream(home_.path() + "/machine.ini") << "[drives]\n[Shell]\n.TXT = \"" << peer_ << "\" --open \"%1\"\n"
                                               << "folder = " << peer_ << "\n";
  // ShellExecute's HINSTANCE is really a number: above 32 means success, and otherwise it is one
  // of the SE_ERR codes.
  auto result = [](HINSTANCE h) { return static_cast<int>(reinterpret_cast<INT_PTR>(h)); };

  EXPECT_GT(result(ShellExecuteA(nullptr, "open", R"(C:\docs\note.txt)", nullptr, nullptr, SW_SHOW)), 32);
  ASSERT_TRUE(awaitReport());
  EXPECT_EQ(readReport().argv, (Args{peer_, "--open", R"(C:\docs\note.txt)"}));

  // A null verb acts as "open". The bare name is looked up in the given folder, the command gets
  // the full path, and the child also starts in that folder.
  EXPECT_GT(result(ShellExecuteA(nullptr, nullptr, "note.txt", nullptr, R"(C:\docs)", SW_SHOW)), 32);
  ASSERT_TRUE(awaitReport());
  Report r = readReport();
  EXPECT_EQ(r.argv, (Args{peer_, "--open", R"(C:\docs\note.txt)"}));
  EXPECT_EQ(r.dir, R"(C:\docs)");

  EXPECT_GT(result(ShellExecuteA(nullptr, "explore", R"(C:\docs)", nullptr, nullptr, SW_SHOW)), 32);
  ASSERT_TRUE(awaitReport());
  EXPECT_EQ(readReport().argv, (Args{peer_, R"(C:\docs)"}));
  // A drive root ends in a backslash. Put between quotes as it is, that backslash would turn the
  // closing quote into a literal one and spoil the argument.
  EXPECT_GT(result(ShellExecuteA(nullptr, "explore", R"(C:\)", nullptr, nullptr, SW_SHOW)), 32);
  ASSERT_TRUE(awaitReport());
  EXPECT_EQ(readReport().argv, (Args{peer_, R"(C:\)"}));  // the root's backslash stays its own

  EXPECT_GT(result(ShellExecuteA(nullptr, "open", peer_.c_str(), R"(a "b c")", nullptr, SW_SHOW)), 32);
  ASSERT_TRUE(awaitReport());
  EXPECT_EQ(readReport().argv, (Args{peer_, "a", "b c"}));

  // The .txt extension has a command, so this pins the order of the checks: a missing file is
  // reported before its association matters.
  EXPECT_EQ(result(ShellExecuteA(nullptr, "open", R"(C:\docs\missing.txt)", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
  EXPECT_EQ(result(ShellExecuteA(nullptr, "open", R"(C:\docs\data.xyz)", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
  // The association serves opening only; the same file under "print" has no command.
  EXPECT_EQ(result(ShellExecuteA(nullptr, "print", R"(C:\docs\note.txt)", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
  EXPECT_EQ(result(ShellExecuteA(nullptr, nullptr, "note.txt", nullptr, R"(C:\nope)", SW_SHOW)), SE_ERR_PNF);
  EXPECT_EQ(result(ShellExecuteA(nullptr, nullptr, "sndvol32.exe", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
  EXPECT_FALSE(fs::exists(report_));
}

TEST_F(ProcessTest, InputIdleWaitsThroughTheDesktopHook) {
  setenv("PROC_ECHO_SLEEP_MS", "60000", 1);
  PROCESS_INFORMATION pi = start(peer_);
  ASSERT_NE(pi.hProcess, nullptr);
  // The desktop's own wait goes back at the end, for the tests that follow.
  auto desktopWait = vistrel::win32::setInputIdleWait(nullptr);  // without a desktop hook: idle once running
  // Even INFINITE must return at once here, while the child still sleeps for a minute.
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, INFINITE), 0u);

  DWORD askedPid = 0, askedThread = 0, askedMs = 0;
  // The hook holds references to local variables and is shared by the whole process, so it has to
  // be taken out before this test returns.
  vistrel::win32::setInputIdleWait([&](DWORD pid, DWORD tid, DWORD ms) {
    askedPid = pid;
    askedThread = tid;
    askedMs = ms;
    return WAIT_TIMEOUT;
  });
  // The hook's answer comes back unchanged, and the handle has been turned into the process and
  // thread ids it belongs to.
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, 250), WAIT_TIMEOUT);
  EXPECT_EQ(askedPid, pi.dwProcessId);
  EXPECT_EQ(askedThread, pi.dwThreadId);
  EXPECT_EQ(askedMs, 250u);
  vistrel::win32::setInputIdleWait(nullptr);

  EXPECT_EQ(WaitForInputIdle(reinterpret_cast<HANDLE>(0x7777), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  vistrel::win32::setInputIdleWait(std::move(desktopWait));
  // Without this the child would sleep on for a minute after the test.
  TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST(ProcessSelf, IdentityAndCommandLine) {
  // Asking for both ids before the fork matters: values remembered now would be copied into the
  // child and be wrong there.
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
  EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(::gettid()));
  // A forked child has ids of its own, though the parent knew its ids before.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports only through its exit status. _exit leaves out exit handlers and stream
  // flushing, so the copied test program prints no results a second time.
  if (child == 0) {
    bool own = GetCurrentProcessId() == static_cast<DWORD>(::getpid()) &&
               GetCurrentThreadId() == static_cast<DWORD>(::gettid());
    ::_exit(own ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  // A process asking about itself is still running.
  EXPECT_EQ(code, STILL_ACTIVE);
  Args argv = commandLineToArgv(GetCommandLineA());
  ASSERT_FALSE(argv.empty());
  EXPECT_NE(argv[0].find("win32_tests"), std::string::npos);
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  EXPECT_EQ(si.cb, sizeof(STARTUPINFOA));
}

}  // namespace

}  // namespace process_test
