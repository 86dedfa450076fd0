// Modules: our shared objects loaded by their Windows names, entries,
// reference counts, module handles and file names.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test_home.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/process.h"

namespace module_test {

namespace fs = std::filesystem;

namespace {

using AddFn = int (*)(int, int);
using BumpFn = int (*)();

// Host path of the real library. The tests compare reported file names with it, and the
// search-order test copies it under other names.
const std::string kLibrary = std::string(VISTREL_LIB_DIR) + "/libProcTestMod.so";

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// home. Files placed under that home's drive_c folder are reached through C: paths.
class ModuleTest : public ::testing::Test {
 protected:
  vistrel::test::TempHome home_;
};

TEST_F(ModuleTest, LoadsOurLibraryByItsWindowsName) {
  HMODULE h = LoadLibraryA("ProcTestMod.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  auto add = reinterpret_cast<AddFn>(GetProcAddress(h, "proctestmod_add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);

  // Every spelling of the name is the same module.
  std::string folder;
  // The library folder in Windows form, needed for the full-path load and for checking the
  // reported file name below.
  ASSERT_TRUE(vistrel::win32::toWindowsPath(VISTREL_LIB_DIR, folder));
  // Each successful load adds a reference, so each is paired with a FreeLibrary. The reference
  // taken first stays held throughout, which keeps h valid for the comparisons.
  for (std::string name : {"PROCTESTMOD.DLL", "ProcTestMod", "libProcTestMod.so", "ProcTestMod.so"}) {
    EXPECT_EQ(LoadLibraryA(name.c_str()), h) << name;
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_EQ(LoadLibraryA((folder + "\\ProcTestMod.dll").c_str()), h);
  EXPECT_TRUE(FreeLibrary(h));

  // The handle is where the image starts, as on Windows.
  Dl_info info{};
  // dladdr finds the shared object that contains add and gives its load address in dli_fbase.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(add), &info));
  EXPECT_EQ(reinterpret_cast<void*>(h), info.dli_fbase);
  EXPECT_EQ(GetModuleHandleA("ProcTestMod.dll"), h);

  // Its file as a Windows path, and the buffer rule.
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(h, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(path, n), folder + "\\libProcTestMod.so");
  std::string host;
  ASSERT_TRUE(vistrel::win32::toHostPath(path, host));
  EXPECT_EQ(fs::canonical(host), fs::canonical(kLibrary));
  EXPECT_EQ(GetModuleHandleA(path), h);  // the crash report's way back from a file
  char small[8];
  // Cleared first, so the error checked below can only come from the truncated call.
  SetLastError(0);
  // A buffer that is too small is filled and still ends with a zero: 8 bytes hold the first 7
  // characters. The return value is then the buffer size, not the length of the path.
  EXPECT_EQ(GetModuleFileNameA(h, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(path, 7));
  WCHAR wide[MAX_PATH];
  // The wide form takes its size in characters, hence MAX_PATH and not sizeof wide.
  EXPECT_EQ(GetModuleFileNameW(h, wide, MAX_PATH), n);
  EXPECT_EQ(wide[0], static_cast<WCHAR>(path[0]));

  EXPECT_TRUE(FreeLibrary(h));
}

// The library's own call counter shows whether it was really unloaded: it runs 1, 2 while loaded
// and starts at 1 again after a reload.
TEST_F(ModuleTest, FreeLibraryUnloadsAtTheLastReference) {
  HMODULE a = LoadLibraryA("ProcTestMod.dll");
  HMODULE b = LoadLibraryA("ProcTestMod.dll");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a, b);
  auto bump = reinterpret_cast<BumpFn>(GetProcAddress(a, "proctestmod_bump"));
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(bump(), 1);
  EXPECT_EQ(bump(), 2);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleA("ProcTestMod.dll"), a);  // one reference left
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(GetModuleHandleA("ProcTestMod.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The handle is stale by now, and a further release must be refused, not counted.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  HMODULE again = LoadLibraryA("ProcTestMod.dll");
  ASSERT_NE(again, nullptr);
  bump = reinterpret_cast<BumpFn>(GetProcAddress(again, "proctestmod_bump"));
  EXPECT_EQ(bump(), 1);  // a fresh copy: the old one was unloaded
  EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(ModuleTest, BadNamesAndMissingEntriesAreRefused) {
  // Not a library, where a library is looked for.
  std::string folder = home_.path() + "/drive_c/mods";
  fs::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. The lib prefix and .so ending let Bogus.dll find it.
  std::ofstream(folder + "/libBogus.so") << "not an ELF file";

  // Malformed names have their own errors, apart from a file that is not found. The long name has
  // 304 characters, over MAX_PATH (260). The C:\nowhere case shows that a name with a folder is
  // not looked for beside the program, where ProcTestMod does exist. Bogus.dll is found but cannot
  // be loaded, so it gives ERROR_BAD_FORMAT.
  struct Case {
    std::string name;
    DWORD error;
  } cases[] = {
      {"", ERROR_INVALID_PARAMETER},
      {"Pro*Mod.dll", ERROR_INVALID_NAME},
      {"Proc?.dll", ERROR_INVALID_NAME},
      {"a<b>.dll", ERROR_INVALID_NAME},
      {"ab:c.dll", ERROR_INVALID_NAME},
      {"C:\\mods\\..", ERROR_INVALID_NAME},
      {std::string(300, 'x') + ".dll", ERROR_FILENAME_EXCED_RANGE},
      {"Missing.dll", ERROR_MOD_NOT_FOUND},
      {"msapi.dll", ERROR_MOD_NOT_FOUND},
      {"C:\\nowhere\\ProcTestMod.dll", ERROR_MOD_NOT_FOUND},
      {"C:\\mods\\Bogus.dll", ERROR_BAD_FORMAT},
  };
  for (const auto& c : cases) {
    // Neighbouring cases expect the same code, so without this reset a leftover error could pass
    // for a new one.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name.c_str()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  HMODULE h = LoadLibraryA("ProcTestMod.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetProcAddress(h, "no_such_entry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // An ordinal arrives as a small number in the pointer argument, so it must not be read as a
  // string.
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(2)), nullptr);  // by ordinal
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1234), "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModuleTest, TheProgramAndBuiltinModules) {
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  // This holds only while the test binary is called win32_tests.
  EXPECT_EQ(GetModuleHandleA("win32_tests.exe"), self);
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(GetModuleFileNameA(self, path, sizeof path), n);
  std::string host;
  ASSERT_TRUE(vistrel::win32::toHostPath(path, host));
  // /proc/self/exe is a link to the running binary; canonical resolves it, so both sides name the
  // real file.
  EXPECT_EQ(fs::canonical(host), fs::canonical("/proc/self/exe"));
  EXPECT_EQ(GetModuleHandleA(path), self);

  HMODULE kernel = GetModuleHandleA("KERNEL32");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(LoadLibraryA("kernel32.dll"), kernel);
  // Releasing a built-in module succeeds, yet the module stays available.
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), kernel);  // never unloaded
  EXPECT_EQ(GetProcAddress(kernel, "CreateToolhelp32Snapshot"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // Static, so the lambda can use its address without a capture, and the address stays valid after
  // the test returns.
  static int marker = 0;
  vistrel::win32::registerBuiltinModule("FakeSys.dll", [](const char* name) -> FARPROC {
    return std::string(name) == "Marker" ? reinterpret_cast<FARPROC>(&marker) : nullptr;
  });
  // Registered as FakeSys.dll, found without the extension and in another case.
  HMODULE fake = LoadLibraryA("FAKESYS");
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(fake, "Marker")), static_cast<void*>(&marker));
  EXPECT_EQ(GetProcAddress(fake, "Other"), nullptr);
  EXPECT_TRUE(FreeLibrary(fake));
}

}  // namespace

TEST_F(ModuleTest, ABareNameIsLookedForBesideTheProgramThenInTheCurrentFolder) {
  // The current folder holds a copy of the library that lies beside the
  // program (its lib folder) and one library of its own.
  const std::string folder = home_.path() + "/drive_c/elsewhere";
  fs::create_directories(folder);
  // Both copies have the same contents, so only the file behind a handle tells which one was
  // loaded.
  fs::copy_file(kLibrary, folder + "/libProcTestMod.so");
  fs::copy_file(kLibrary, folder + "/libCurrentOnly.so");
  char previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\elsewhere"));

  // Goes from handle to Windows path to host path, then resolves links so that results compare
  // equal to canonical paths.
  auto fileOf = [](HMODULE h) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(h, path, MAX_PATH);
    std::string host;
    EXPECT_TRUE(n > 0 && vistrel::win32::toHostPath(std::string(path, n), host));
    return fs::canonical(host);
  };
  // Both folders hold this library; the one beside the program must win.
  HMODULE own = LoadLibraryA("ProcTestMod.dll");
  ASSERT_NE(own, nullptr) << GetLastError();
  EXPECT_EQ(fileOf(own), fs::canonical(kLibrary));
  // Only the current folder has this one, so the search must go on to it.
  HMODULE current = LoadLibraryA("CurrentOnly.dll");
  ASSERT_NE(current, nullptr) << GetLastError();
  EXPECT_EQ(fileOf(current), fs::canonical(folder + "/libCurrentOnly.so"));
  EXPECT_TRUE(FreeLibrary(current));
  EXPECT_TRUE(FreeLibrary(own));
  // The current folder belongs to the whole process, so it is put back for the tests that run
  // later.
  SetCurrentDirectoryA(previous);
}

}  // namespace module_test
