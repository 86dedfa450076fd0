// Modules, symbols, the call stack and safe memory reads over the dynamic
// linker, /proc/self and glibc's backtrace.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dbghelp.h"
#include "dbghelp_internal.h"
#include "win32/kernel.h"
#include "win32/paths.h"
#include "win32/process.h"
#include "win32/system.h"

namespace vistrel::dbghelp {
namespace {

// Answers debug-help queries about the running process: which image or function an address belongs
// to, what its memory holds and how the current stack was reached. The Sym functions rest on
// loadedImages, imageOf and lookUpFunction, the last of which asks the installed hooks before
// dladdr. The image list is built afresh from the dynamic linker for each query, so it follows
// libraries as they come and go. During static initialisation the unwinder is primed and the table
// of entry points is registered under its module name.
constexpr DWORD ERROR_PARTIAL_COPY_CODE = 299;
constexpr DWORD ERROR_NOACCESS_CODE = 998;
constexpr DWORD ERROR_NOT_FOUND_CODE = 1168;

// backtrace() loads its unwinder on first use; do that now, not inside a
// signal handler.
const int g_unwinderLoaded = [] {
  void* frames[2];
  return backtrace(frames, 2);
}();

// The entries of the debug-help library by name.
FARPROC lookupDbgHelp(const char* name) {
  struct Entry {
    const char* name;
    FARPROC proc;
  };
  // A function can be found by name only if it is listed here. The match is exact and
  // case-sensitive, and other names give null.
  static const Entry kEntries[] = {
      {"MiniDumpWriteDump", reinterpret_cast<FARPROC>(&MiniDumpWriteDump)},
      {"SymGetModuleInfoW64", reinterpret_cast<FARPROC>(&SymGetModuleInfoW64)},
      {"SymGetModuleBase64", reinterpret_cast<FARPROC>(&SymGetModuleBase64)},
      {"SymCleanup", reinterpret_cast<FARPROC>(&SymCleanup)},
      {"SymInitialize", reinterpret_cast<FARPROC>(&SymInitialize)},
      {"SymSetOptions", reinterpret_cast<FARPROC>(&SymSetOptions)},
      {"SymFromAddr", reinterpret_cast<FARPROC>(&SymFromAddr)},
      {"SymGetModuleBase", reinterpret_cast<FARPROC>(&SymGetModuleBase)},
  };
  for (const Entry& e : kEntries)
    if (std::strcmp(name, e.name) == 0) return e.proc;
  return nullptr;
}

// Registered before the static objects of the libraries that look it up
// when they are loaded.
struct RegisterModule {
  RegisterModule() { vistrel::win32::registerBuiltinModule("DBGHELP", lookupDbgHelp); }
};
// GCC runs lower priorities first and objects without a priority last, so this runs before
// ordinary static objects in the same binary.
__attribute__((init_priority(200))) RegisterModule g_registered;

// Accepts both the handle from GetCurrentProcess and the plain process id cast to a handle.
bool isCurrentProcess(HANDLE process) {
  return process == GetCurrentProcess() || process == reinterpret_cast<HANDLE>(static_cast<intptr_t>(getpid()));
}

std::string programPath() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length. A failure gives
  // an empty path.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::vector<Image> loadedImages() {
  std::vector<Image> images;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& out = *static_cast<std::vector<Image>*>(data);
        std::uint64_t low = UINT64_MAX, high = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          low = std::min<std::uint64_t>(low, ph.p_vaddr);
          high = std::max<std::uint64_t>(high, ph.p_vaddr + ph.p_memsz);
        }
        // With no loadable segment, low stays at its maximum and the entry is skipped. Returning 0
        // continues the walk; any other value would end it.
        if (low >= high) return 0;
        Image image;
        // Segment addresses are relative to the load address. Segments at 0 and at 0x3000 with
        // 0x800 bytes in memory give a size of 0x3800, gaps included.
        image.base = info->dlpi_addr + low;
        image.size = high - low;
        image.hostPath = info->dlpi_name ? info->dlpi_name : "";
        if (image.hostPath.empty()) {
          // The main program is reported first and without a name, so a nameless entry stands for
          // it only while the list is empty.
          if (!out.empty()) return 0;  // the vDSO and other nameless images
          image.hostPath = programPath();
        }
        out.push_back(std::move(image));
        return 0;
      },
      &images);
  return images;
}

bool imageOf(std::uint64_t address, Image& found) {
  for (auto& image : loadedImages()) {
    // Subtracting the base, rather than adding the size to it, cannot overflow. The end address is
    // outside the image.
    if (address >= image.base && address - image.base < image.size) {
      found = std::move(image);
      return true;
    }
  }
  return false;
}

std::u16string windowsName(const std::string& hostPath) {
  std::string windows;
  char real[PATH_MAX];
  // Links are resolved first. If that fails the given path is used, and if no Windows form exists
  // the host path is returned as it is.
  const std::string path = realpath(hostPath.c_str(), real) ? std::string(real) : hostPath;
  if (!vistrel::win32::toWindowsPath(path, windows)) windows = path;
  std::u16string out;
  const int n = MultiByteToWideChar(CP_UTF8, 0, windows.c_str(), -1, nullptr, 0);
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, windows.c_str(), -1, reinterpret_cast<LPWSTR>(out.data()), n);
    // The length of -1 makes the count include the terminator, which the string must not keep:
    // "ab" is counted as 3 and ends as 2 units.
    out.pop_back();
  }
  return out;
}

SystemVersion systemVersion() {
  SystemVersion v;
  utsname u{};
  if (uname(&u) == 0) {
    v.name = u.sysname;
    v.release = u.release;
    v.version = u.version;
    v.machine = u.machine;
  }
  return v;
}

DebugInformation g_debugInformation;

void setDebugInformation(const DebugInformation& hooks) { g_debugInformation = hooks; }
const DebugInformation& debugInformation() { return g_debugInformation; }

// The hook gets the first try. dladdr knows only dynamic symbols and reports no length, so a size
// of 0 means unknown. The outputs are meaningful only when the result is true.
bool lookUpFunction(std::uint64_t address, std::string& name, std::uint64_t& start, std::uint64_t& size) {
  if (g_debugInformation.function && g_debugInformation.function(address, name, start, size)) return true;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname) return false;
  int status = -1;
  char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
  // Demangling fails for plain C names such as "main", and then the raw name is kept.
  name = status == 0 && plain ? plain : info.dli_sname;
  // The demangled text is a malloc buffer that belongs to this function; it is released after name
  // has copied it, and freeing null does nothing.
  std::free(plain);
  start = reinterpret_cast<std::uint64_t>(info.dli_saddr);
  size = 0;
  return true;
}

}  // namespace vistrel::dbghelp

namespace dh = vistrel::dbghelp;

BOOL SymInitialize(HANDLE, PCSTR, BOOL) {
  // Having no open hook counts as success, because the dladdr look-up needs no preparation.
  if (dh::g_debugInformation.open && !dh::g_debugInformation.open()) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  return TRUE;
}

BOOL SymCleanup(HANDLE) {
  if (dh::g_debugInformation.end) dh::g_debugInformation.end();
  return TRUE;
}

DWORD SymSetOptions(DWORD options) { return options; }

BOOL SymFromAddr(HANDLE, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol) {
  std::string name;
  std::uint64_t start = 0, size = 0;
  if (!symbol || !dh::lookUpFunction(address, name, start, size)) {
    SetLastError(dh::ERROR_NOT_FOUND_CODE);
    return FALSE;
  }
  // The caller's two sizes are saved because the memset wipes them. MaxNameLen must describe the
  // room really available at Name, as the copy below relies on it.
  const ULONG structSize = symbol->SizeOfStruct, max = symbol->MaxNameLen;
  std::memset(symbol, 0, sizeof(SYMBOL_INFO));
  symbol->SizeOfStruct = structSize;
  symbol->MaxNameLen = max;
  symbol->ModBase = SymGetModuleBase64(GetCurrentProcess(), address);
  symbol->Address = start;
  symbol->Size = static_cast<ULONG>(size);
  symbol->Tag = SymTagFunction;
  // Holds the full length even when the copy is cut: with MaxNameLen 8, "transform" is stored as
  // "transfo" and a terminator, while NameLen is 9.
  symbol->NameLen = static_cast<ULONG>(name.size());
  if (max > 0) {
    const std::size_t n = std::min<std::size_t>(name.size(), max - 1);
    std::memcpy(symbol->Name, name.data(), n);
    symbol->Name[n] = '\0';
  }
  if (displacement) *displacement = address - start;
  return TRUE;
}

DWORD64 SymGetModuleBase(HANDLE process, DWORD64 address) { return SymGetModuleBase64(process, address); }

BOOL ReadProcessMemory(HANDLE process, LPCVOID address, LPVOID buffer, SIZE_T size, SIZE_T* bytesRead) {
  // Cleared before any check, so a refused call also reports 0 bytes.
  if (bytesRead) *bytesRead = 0;
  if (!dh::isCurrentProcess(process)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::size_t copied = 0;
  const bool whole = vistrel::win32::readOwnMemory(address, buffer, size, &copied);
  if (bytesRead) *bytesRead = static_cast<SIZE_T>(copied);
  if (whole) return TRUE;
  // The error tells a read that stopped part way from one that copied nothing.
  SetLastError(copied ? dh::ERROR_PARTIAL_COPY_CODE : dh::ERROR_NOACCESS_CODE);
  return FALSE;
}

bool vistrelIsExecutableAddress(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t low = 0, high = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &low, &high, perms) != 3) continue;
    // The permissions look like "r-xp", so index 2 is the execute flag. The first mapping that
    // holds the address decides; an unmapped address gives false.
    if (a >= low && a < high) return perms[2] == 'x';
  }
  return false;
}

BOOL SymGetModuleInfoW64(HANDLE, DWORD64 address, IMAGEHLP_MODULEW64* module) {
  dh::Image image;
  if (!module || !dh::imageOf(address, image)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  const DWORD size = module->SizeOfStruct;
  *module = IMAGEHLP_MODULEW64{};
  module->SizeOfStruct = size;
  module->BaseOfImage = image.base;
  module->ImageSize = static_cast<DWORD>(std::min<std::uint64_t>(image.size, 0xFFFFFFFFu));
  struct stat st {};
  if (stat(image.hostPath.c_str(), &st) == 0) module->TimeDateStamp = static_cast<DWORD>(st.st_mtime);
  const std::u16string path = dh::windowsName(image.hostPath);
  // No terminator is written after either name. It comes from the cleared record, so the limits of
  // 259 and 31 units must stay below the array lengths.
  const std::size_t n = std::min<std::size_t>(path.size(), 259);
  std::memcpy(module->ImageName, path.data(), n * sizeof(WCHAR));
  // Both separators are searched because windowsName may hand back a host path.
  const std::size_t slash = path.find_last_of(u"\\/");
  std::u16string leaf = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
  // The name is cut at its first dot, not its last: "libm.so.6" becomes "libm".
  leaf = leaf.substr(0, leaf.find(u'.'));
  std::memcpy(module->ModuleName, leaf.data(), std::min<std::size_t>(leaf.size(), 31) * sizeof(WCHAR));
  return TRUE;
}

DWORD64 SymGetModuleBase64(HANDLE, DWORD64 address) {
  dh::Image image;
  return dh::imageOf(address, image) ? image.base : 0;
}

WORD RtlCaptureStackBackTrace(DWORD skip, DWORD count, PVOID* frames, PDWORD hash) {
  if (!frames || count == 0) return 0;
  // Skipped frames count towards this limit, so a large skip leaves fewer frames to return.
  constexpr int kMost = 256;
  void* all[kMost];
  const int n = backtrace(all, kMost);
  WORD stored = 0;
  DWORD sum = 0;
  // Entry 0 is this function itself, so a skip of 0 starts at the caller. With skip 1 and ten
  // frames found, entries 2 to 9 are stored, eight at most.
  for (int i = 1 + static_cast<int>(skip); i < n && stored < count; ++i) {
    frames[stored++] = all[i];
    // Adds the low 32 bits of each stored address, wrapping on overflow. Equal traces give equal
    // sums, but so do the same frames in another order.
    sum += static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(all[i]));
  }
  if (hash) *hash = sum;
  return stored;
}
