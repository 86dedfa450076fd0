// Modules, symbols, stacks, safe reads, the exception frame and minidumps.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbghelp.h"
#include "dbghelp_internal.h"
#include "test_home.h"
#include "windows.h"

namespace {

// Tests the dbghelp entry points against the running test process itself. Addresses taken from its
// own code and from libc go through the module and symbol lookups, and deliberate faults and
// throws show what an exception filter receives and how the process ends afterwards. Faults that
// kill the process run in death-test children, which report to the parent through stderr and their
// exit status. The minidump test writes a file, reads it back as raw bytes and follows the offsets
// inside it with small little-endian readers, so it checks the layout independently of the
// writer's structures.
std::string narrow(const WCHAR* w) {
  std::string s;
  for (; *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}

// Gives an address inside the calling function, just after the call. It must not be inlined, or
// the return address would belong to the caller's own caller.
__attribute__((noinline)) void* hereAddress() { return __builtin_return_address(0); }

TEST(DbgHelpModules, ModuleAndSymbolOfAnAddress) {
  const auto inProgram = reinterpret_cast<DWORD64>(hereAddress());
  IMAGEHLP_MODULEW64 module{};
  module.SizeOfStruct = sizeof module;
  ASSERT_TRUE(SymGetModuleInfoW64(GetCurrentProcess(), inProgram, &module));
  EXPECT_NE(narrow(module.ImageName).find("dbghelp_tests"), std::string::npos) << narrow(module.ImageName);
  EXPECT_EQ(narrow(module.ImageName).substr(0, 3), "Z:\\");
  EXPECT_EQ(narrow(module.ModuleName), "dbghelp_tests");
  EXPECT_GE(inProgram, module.BaseOfImage);
  EXPECT_LT(inProgram, module.BaseOfImage + module.ImageSize);
  EXPECT_GT(module.TimeDateStamp, 0u);
  EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), inProgram), module.BaseOfImage);

  // Four bytes past the start of printf, so the symbol lookup has to find the function that
  // contains the address and report the distance 4, not just match an exact start.
  const auto inLibc = reinterpret_cast<DWORD64>(&std::printf) + 4;
  ASSERT_TRUE(SymGetModuleInfoW64(GetCurrentProcess(), inLibc, &module));
  EXPECT_NE(narrow(module.ImageName).find("libc"), std::string::npos);
  // The name is written past the end of the fixed SYMBOL_INFO part, so the buffer carries 256
  // extra bytes and MaxNameLen states that same limit.
  std::vector<unsigned char> storage(sizeof(SYMBOL_INFO) + 256);
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage.data());
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 256;
  DWORD64 displacement = 0;
  ASSERT_TRUE(SymFromAddr(GetCurrentProcess(), inLibc, &displacement, symbol));
  EXPECT_NE(std::string(symbol->Name).find("printf"), std::string::npos);
  EXPECT_EQ(displacement, 4u);

  // The address 0x10 belongs to no module: one lookup reports this by FALSE and the last error,
  // the other by a base of 0.
  EXPECT_FALSE(SymGetModuleInfoW64(GetCurrentProcess(), 0x10, &module));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), 0x10), 0u);
}

TEST(DbgHelpModules, BuiltinLibraryByName) {
  HMODULE dbghelp = LoadLibraryA("DBGHELP.DLL");
  ASSERT_NE(dbghelp, nullptr);
  // The looked-up entry must be the very function linked into this program, not a copy from some
  // other library.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")),
            reinterpret_cast<void*>(&MiniDumpWriteDump));
  EXPECT_EQ(GetProcAddress(dbghelp, "NoSuchEntry"), nullptr);
  FreeLibrary(dbghelp);
}

TEST(DbgHelpMemory, SafeReadsAndExecutableTest) {
  const char text[] = "readable";
  char copy[sizeof text] = {};
  SIZE_T read = 0;
  ASSERT_TRUE(ReadProcessMemory(GetCurrentProcess(), text, copy, sizeof text, &read));
  EXPECT_EQ(read, sizeof text);
  EXPECT_STREQ(copy, "readable");
  // An unreadable address has to come back as FALSE with a count of 0; a plain memory copy from it
  // would end the test with a signal.
  EXPECT_FALSE(ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(0x10), copy, 4, &read));
  EXPECT_EQ(read, 0u);

  // A page followed by one that cannot be read.
  const long page = sysconf(_SC_PAGESIZE);
  auto* two = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(two, MAP_FAILED);
  mprotect(two + page, page, PROT_NONE);
  std::vector<char> out(16);
  // The read starts 8 bytes before the page boundary and asks for 16. The first 8 bytes are
  // readable and the rest lie in the PROT_NONE page, so the call fails yet reports 8 bytes read.
  EXPECT_FALSE(ReadProcessMemory(GetCurrentProcess(), two + page - 8, out.data(), 16, &read));
  EXPECT_EQ(read, 8u);
  munmap(two, 2 * page);

  EXPECT_TRUE(vistrelIsExecutableAddress(reinterpret_cast<const void*>(&hereAddress)));
  // Readable data is not enough: the array can be read but holds no code, and 0x10 is not mapped
  // at all.
  EXPECT_FALSE(vistrelIsExecutableAddress(text));
  EXPECT_FALSE(vistrelIsExecutableAddress(reinterpret_cast<const void*>(0x10)));
}

// Kept out of line so that the capture is made from a function separate from the test body.
__attribute__((noinline)) WORD captureHere(PVOID* frames, DWORD count) {
  return RtlCaptureStackBackTrace(0, count, frames, nullptr);
}

TEST(DbgHelpStack, CaptureStartsAtTheCaller) {
  PVOID frames[8] = {};
  const WORD n = captureHere(frames, 8);
  ASSERT_GE(n, 2);
  // The first frame lies in captureHere, the program's own code.
  EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), reinterpret_cast<DWORD64>(frames[0])),
            SymGetModuleBase64(GetCurrentProcess(), reinterpret_cast<DWORD64>(hereAddress())));
  PVOID one[1];
  // The count limits the result even when the stack is deeper, and a count of 0 yields no frames.
  EXPECT_EQ(RtlCaptureStackBackTrace(0, 1, one, nullptr), 1);
  EXPECT_EQ(RtlCaptureStackBackTrace(0, 0, one, nullptr), 0);
}

// ---- the exception frame ---------------------------------------------------

TEST(DbgHelpExceptionFrame, ThrownExceptionsReachFilterThenCaller) {
  // Two nested frames record the order of their filters. The inner filter runs first, the
  // exception then leaves the inner call, skips the assignment to returned, passes the outer
  // filter and reaches EXPECT_THROW with its type intact.
  std::vector<std::string> seen;
  bool returned = false;
  EXPECT_THROW(vistrel::dbghelp::runWithExceptionFilter(
                   [&] {
                     vistrel::dbghelp::runWithExceptionFilter([] { throw std::runtime_error("x"); },
                                                              [&](EXCEPTION_POINTERS* p) {
                                                                seen.push_back("inner");
                                                                EXPECT_EQ(p->ExceptionRecord->ExceptionCode, EXCEPTION_CPP);
                                                                EXPECT_NE(p->ContextRecord->Rsp, 0u);
                                                              });
                     returned = true;
                   },
                   [&](EXCEPTION_POINTERS*) { seen.push_back("outer"); }),
               std::runtime_error);
  EXPECT_FALSE(returned);
  EXPECT_EQ(seen, (std::vector<std::string>{"inner", "outer"}));
  // Without an exception the body runs once through and the filter must stay uncalled.
  bool ran = false;
  vistrel::dbghelp::runWithExceptionFilter([&] { ran = true; }, [](EXCEPTION_POINTERS*) { ADD_FAILURE(); });
  EXPECT_TRUE(ran);
}

volatile int* g_nowhere = nullptr;
// Volatile, so the divisor is read at run time and the compiler cannot work out the division in
// advance.
volatile int g_zero = 0;

// The faults the filter is shown: a store and a load through null, a
// division by zero. They are made on purpose, out of the undefined-behaviour
// sanitizer's checks, so that the signal itself comes.
__attribute__((noinline, no_sanitize("undefined"))) void storeThroughNull() { *g_nowhere = 1; }
// The pointer moves by four ints of 4 bytes each, so the load touches address 16, which is the
// hexadecimal 10 in the expected filter output.
__attribute__((noinline, no_sanitize("undefined"))) void loadNearNull() { g_zero = *(g_nowhere + 4); }
__attribute__((noinline, no_sanitize("undefined"))) void divideByZero() { g_zero = 7 / g_zero; }

// Runs one fault under a filter that prints what it was given. The last line is reached only if
// the fault lets control return, and then the death test fails because its statement did not end
// the process.
void reportAndDie(void (*fault)()) {
  vistrel::dbghelp::runWithExceptionFilter(fault, [](EXCEPTION_POINTERS* p) {
    // For an access violation the first parameter tells the kind of access (0 a read, 1 a write)
    // and the second is the address touched.
    std::fprintf(stderr, "filter %08X %u %lx %lx\n", p->ExceptionRecord->ExceptionCode,
                 unsigned(p->ExceptionRecord->NumberParameters),
                 static_cast<unsigned long>(p->ExceptionRecord->ExceptionInformation[0]),
                 static_cast<unsigned long>(p->ExceptionRecord->ExceptionInformation[1]));
    // Prints 1 when the saved instruction pointer and the reported exception address agree.
    std::fprintf(stderr, "rip %d\n", p->ContextRecord->Rip == reinterpret_cast<DWORD64>(p->ExceptionRecord->ExceptionAddress));
  });
  std::fprintf(stderr, "survived\n");
}

TEST(DbgHelpExceptionFrameDeathTest, FaultsAreShownThenEndTheProcess) {
  // Code C0000005 with two parameters: 1 for a write, 0 for the address. After the filter has run,
  // the process must still die from the original signal.
  EXPECT_EXIT(reportAndDie(storeThroughNull), testing::KilledBySignal(SIGSEGV),
              "filter C0000005 2 1 0\nrip 1");
  EXPECT_EXIT(reportAndDie(loadNearNull), testing::KilledBySignal(SIGSEGV),
              "filter C0000005 2 0 10");
  // A division by zero carries no parameters, so the count printed after the code is 0.
  EXPECT_EXIT(reportAndDie(divideByZero), testing::KilledBySignal(SIGFPE), "filter C0000094 0");
}

// ---- minidumps ---------------------------------------------------------------

std::uint32_t at32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Reads little-endian: the bytes 4D 44 4D 50 give 0x504D444D. The top byte is widened to
  // unsigned first, because a value of 0x80 or more shifted by 24 would run into the sign bit of
  // an int. The caller must make sure that four bytes exist at the position.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

std::uint64_t at64(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return at32(b, at) | std::uint64_t{at32(b, at + 4)} << 32;
}

// Stream type -> (size, position).
std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> directoryOf(const std::vector<std::uint8_t>& b) {
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> streams;
  // The header holds the number of streams at offset 8 and the position of the directory at offset
  // 12.
  const std::uint32_t n = at32(b, 8), dir = at32(b, 12);
  // Each directory entry takes 12 bytes: type, size, position. The second entry is thus read at
  // dir + 12, dir + 16 and dir + 20. A repeated type would overwrite the earlier one, so the map's
  // size counts distinct types.
  for (std::uint32_t i = 0; i < n; ++i) streams[at32(b, dir + 12 * i)] = {at32(b, dir + 12 * i + 4), at32(b, dir + 12 * i + 8)};
  return streams;
}

std::string dumpString(const std::vector<std::uint8_t>& b, std::uint32_t at) {
  std::string s;
  // The length prefix counts bytes, not characters. The text follows as 16-bit units, of which
  // only the low byte is kept, so the result is exact for ASCII only.
  const std::uint32_t bytes = at32(b, at);
  for (std::uint32_t i = 0; i < bytes; i += 2) s.push_back(static_cast<char>(b[at + 4 + i]));
  return s;
}

TEST(DbgHelpMinidump, StreamsOfADump) {
  vistrel::test::TempHome home;
  // The dump is created through its Z: path with backslashes and later opened through the plain
  // host path, so both names must lead to the same file.
  std::string path = "Z:" + home.path() + "/crash.dmp";
  for (char& c : path)
    if (c == '/') c = '\\';
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // An invented exception with easily recognised values, each of which is looked for in the
  // exception stream below.
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionAddress = reinterpret_cast<PVOID>(0x1234);
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = 1;
  record.ExceptionInformation[1] = 0x20;
  CONTEXT context{};
  // The registers have to be real ones, because the dump is expected to start the thread's stack
  // memory at this Rsp.
  RtlCaptureContext(&context);
  EXCEPTION_POINTERS pointers{&record, &context};
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), &pointers, FALSE};
  ASSERT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr));
  CloseHandle(file);
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), 0, file, MiniDumpNormal, nullptr, &info, nullptr));

  FILE* f = std::fopen((home.path() + "/crash.dmp").c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<std::uint8_t> b;
  // The character stays an int until it is compared, so that a byte of 0xFF is not mistaken for
  // EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  // The header alone is 32 bytes; stopping here keeps the fixed-offset reads below inside the
  // buffer.
  ASSERT_GT(b.size(), 32u);
  EXPECT_EQ(at32(b, 0), 0x504D444Du);
  // Only the low 16 bits are the format's version; the high half is left to the writer and is
  // masked off.
  EXPECT_EQ(at32(b, 4) & 0xFFFF, 0xA793u);
  const auto streams = directoryOf(b);
  ASSERT_EQ(streams.size(), 5u);
  // Asserted, not merely expected, because the at() calls below throw for a type that is absent.
  for (std::uint32_t type : {3u, 4u, 6u, 7u, 0x47670009u}) ASSERT_TRUE(streams.count(type)) << type;

  // The pair is (size, position), so the second name is the offset in the file from which the
  // fields are counted.
  const auto [sysSize, sys] = streams.at(7);
  EXPECT_EQ(sysSize, 56u);
  EXPECT_EQ(b[sys] | b[sys + 1] << 8, 9);  // AMD64
  EXPECT_EQ(at32(b, sys + 20), 0x8201u);
  EXPECT_EQ(dumpString(b, at32(b, sys + 24)).substr(0, 5), "Linux");

  const auto [modSize, mods] = streams.at(4);
  const std::uint32_t modules = at32(b, mods);
  // A 4-byte count followed by records of 108 bytes: three modules would make 4 + 324 = 328 bytes.
  EXPECT_EQ(modSize, 4 + 108 * modules);
  ASSERT_GT(modules, 1u);
  // Skips the count, then takes the field at offset 20 of the first record, which holds the
  // position of the name. The program itself must therefore come first in the list.
  EXPECT_NE(dumpString(b, at32(b, mods + 4 + 20)).find("dbghelp_tests"), std::string::npos);

  const auto [threadSize, threads] = streams.at(3);
  EXPECT_EQ(threadSize, 4u + 48u);
  EXPECT_EQ(at32(b, threads), 1u);
  EXPECT_EQ(at32(b, threads + 4), GetCurrentThreadId());
  EXPECT_EQ(at64(b, threads + 4 + 24), context.Rsp);  // the stack starts at the context's stack pointer
  EXPECT_GT(at32(b, threads + 4 + 32), 0u);
  // The thread record refers to its context by size (offset 40) and position (offset 44). The
  // registers are then read inside that block, Rsp at 152 and Rip at 248.
  const std::uint32_t contextAt = at32(b, threads + 4 + 44);
  EXPECT_EQ(at32(b, threads + 4 + 40), 1232u);
  EXPECT_EQ(at64(b, contextAt + 248), context.Rip);
  EXPECT_EQ(at64(b, contextAt + 152), context.Rsp);

  const auto [excSize, exc] = streams.at(6);
  EXPECT_EQ(excSize, 168u);
  // The exception record starts 8 bytes into the stream, after the thread id and its padding.
  EXPECT_EQ(at32(b, exc + 8), EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(at64(b, exc + 24), 0x1234u);
  EXPECT_EQ(at32(b, exc + 32), 2u);
  EXPECT_EQ(at64(b, exc + 40), 1u);
  EXPECT_EQ(at64(b, exc + 48), 0x20u);
  // The exception stream must point at the same context block as the thread record, not at a
  // second copy.
  EXPECT_EQ(at32(b, exc + 164), contextAt);

  const auto [mapsSize, maps] = streams.at(0x47670009u);
  EXPECT_NE(std::string(b.begin() + maps, b.begin() + maps + mapsSize).find("dbghelp_tests"), std::string::npos);

  // Without exception information: no exception stream.
  EXPECT_EQ(directoryOf(vistrel::dbghelp::buildMinidump(nullptr)).count(6), 0u);
}

TEST(DbgHelpSystem, VersionNamesTheKernel) {
  const auto v = vistrel::dbghelp::systemVersion();
  EXPECT_EQ(v.name, "Linux");
  EXPECT_FALSE(v.release.empty());
  EXPECT_FALSE(v.machine.empty());
}

}  // namespace

// ---- the unhandled-exception filter ------------------------------------------

namespace {

// What lastChance returns. The death tests set it inside their statement, so the change happens in
// the child process and does not carry over to the next case.
LONG g_filterResult = EXCEPTION_CONTINUE_SEARCH;
DWORD g_seenCode = 0;

LONG lastChance(EXCEPTION_POINTERS* e) {
  g_seenCode = e->ExceptionRecord->ExceptionCode;
  std::fprintf(stderr, "filter saw %08X\n", static_cast<unsigned>(g_seenCode));
  return g_filterResult;
}

// Only its address matters: it is installed and handed back to check the replacement, with no
// fault in between.
LONG otherFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

// Volatile, so the compiler cannot see that the address is null and has to make the store.
volatile std::uintptr_t g_nowhereAddress = 0;
// A store through null on purpose, out of the sanitizer's checks (see above).
__attribute__((noinline, no_sanitize("undefined"))) void writeNowhere() { *reinterpret_cast<volatile int*>(g_nowhereAddress) = 1; }

// Faults away from the main thread, which waits up to 10 seconds meanwhile. The process must end
// during that wait, or the death test's statement would finish and fail.
DWORD faultOnThread(LPVOID) {
  writeNowhere();
  return 0;
}

// Kept out of line so that it remains a symbol of its own, which the expected output names.
__attribute__((noinline)) void throwNow() { throw std::runtime_error("nobody catches"); }

DWORD throwOnThread(LPVOID) {
  throwNow();
  return 0;
}

// Resolves the exception address to a function name while the process is still alive. It prints
// only for a C++ exception whose symbol is found, and declines to handle it, so the usual
// termination follows.
LONG nameTheThrower(EXCEPTION_POINTERS* e) {
  std::vector<unsigned char> storage(sizeof(SYMBOL_INFO) + 256);
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage.data());
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 256;
  DWORD64 displacement = 0;
  const auto at = reinterpret_cast<DWORD64>(e->ExceptionRecord->ExceptionAddress);
  if (e->ExceptionRecord->ExceptionCode == EXCEPTION_CPP && SymFromAddr(GetCurrentProcess(), at, &displacement, symbol))
    std::fprintf(stderr, "thrown in %s\n", symbol->Name);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

TEST(DbgHelpUnhandledDeathTest, FilterDecidesHowTheProcessEnds) {
  // In this style the child starts the program anew and runs this test from its beginning up to
  // the death test concerned. The two replacement checks below therefore run in each child too and
  // leave no filter installed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Replacing gives back the filter before.
  EXPECT_EQ(SetUnhandledExceptionFilter(otherFilter), nullptr);
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), otherFilter);

  // Going on searching: the default end, with the fault's signal.
  EXPECT_EXIT(
      {
        g_filterResult = EXCEPTION_CONTINUE_SEARCH;
        SetUnhandledExceptionFilter(lastChance);
        writeNowhere();
      },
      ::testing::KilledBySignal(SIGSEGV), "filter saw C0000005");
  // Handled: the process ends with the code's low byte, also from a worker
  // thread.
  EXPECT_EXIT(
      {
        g_filterResult = EXCEPTION_EXECUTE_HANDLER;
        SetUnhandledExceptionFilter(lastChance);
        HANDLE t = CreateThread(nullptr, 0, faultOnThread, nullptr, 0, nullptr);
        WaitForSingleObject(t, 10000);
      },
      ::testing::ExitedWithCode(0x05), "filter saw C0000005");
  // An exception nothing catches is shown where it was thrown, then the
  // terminate handler of before ends the process.
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(nameTheThrower);
        HANDLE t = CreateThread(nullptr, 0, throwOnThread, nullptr, 0, nullptr);
        WaitForSingleObject(t, 10000);
      },
      ::testing::KilledBySignal(SIGABRT), "thrown in .*throwNow");
}
