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

constexpr DWORD ERROR_PARTIAL_COPY_CODE = 299;
constexpr DWORD ERROR_NOACCESS_CODE = 998;
constexpr DWORD ERROR_NOT_FOUND_CODE = 1168;

// backtrace() loads its unwinder on first use; do that now, not inside a
// signal handler.
const int g_unwinderLoaded = [] {
  void* frames[2];
  return backtrace(frames, 2);
}();

// The minidump writer by name, as the debug-help library offers it.
FARPROC lookupDbgHelp(const char* name) {
  if (std::strcmp(name, "MiniDumpWriteDump") == 0) return reinterpret_cast<FARPROC>(&MiniDumpWriteDump);
  if (std::strcmp(name, "SymFromAddr") == 0) return reinterpret_cast<FARPROC>(&SymFromAddr);
  if (std::strcmp(name, "SymGetModuleInfoW64") == 0) return reinterpret_cast<FARPROC>(&SymGetModuleInfoW64);
  if (std::strcmp(name, "SymGetModuleBase64") == 0) return reinterpret_cast<FARPROC>(&SymGetModuleBase64);
  if (std::strcmp(name, "SymInitialize") == 0) return reinterpret_cast<FARPROC>(&SymInitialize);
  if (std::strcmp(name, "SymCleanup") == 0) return reinterpret_cast<FARPROC>(&SymCleanup);
  if (std::strcmp(name, "SymSetOptions") == 0) return reinterpret_cast<FARPROC>(&SymSetOptions);
  return nullptr;
}

// Registered before the static objects of the libraries that look it up
// when they are loaded.
struct RegisterModule {
  RegisterModule() { vistrel::win32::registerBuiltinModule("DBGHELP", lookupDbgHelp); }
};
__attribute__((init_priority(200))) RegisterModule g_registered;

bool isCurrentProcess(HANDLE process) {
  return process == GetCurrentProcess() || process == reinterpret_cast<HANDLE>(static_cast<intptr_t>(getpid()));
}

std::string programPath() {
  char path[PATH_MAX];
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
        if (low >= high) return 0;
        Image image;
        image.base = info->dlpi_addr + low;
        image.size = high - low;
        image.hostPath = info->dlpi_name ? info->dlpi_name : "";
        if (image.hostPath.empty()) {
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
  const std::string path = realpath(hostPath.c_str(), real) ? std::string(real) : hostPath;
  if (!vistrel::win32::toWindowsPath(path, windows)) windows = path;
  std::u16string out;
  const int n = MultiByteToWideChar(CP_UTF8, 0, windows.c_str(), -1, nullptr, 0);
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, windows.c_str(), -1, reinterpret_cast<LPWSTR>(out.data()), n);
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

}  // namespace vistrel::dbghelp

namespace dh = vistrel::dbghelp;

BOOL ReadProcessMemory(HANDLE process, LPCVOID address, LPVOID buffer, SIZE_T size, SIZE_T* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!dh::isCurrentProcess(process)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (size == 0) return TRUE;
  iovec local{buffer, size};
  iovec remote{const_cast<void*>(address), size};
  const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (n >= 0) {
    if (bytesRead) *bytesRead = static_cast<SIZE_T>(n);
    if (static_cast<SIZE_T>(n) == size) return TRUE;
    SetLastError(dh::ERROR_PARTIAL_COPY_CODE);
    return FALSE;
  }
  if (errno != ENOSYS && errno != EPERM) {
    SetLastError(dh::ERROR_NOACCESS_CODE);
    return FALSE;
  }
  // Without process_vm_readv: a pipe refuses unreadable memory with EFAULT.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    SetLastError(dh::ERROR_NOACCESS_CODE);
    return FALSE;
  }
  SIZE_T done = 0;
  while (done < size) {
    const SIZE_T chunk = std::min<SIZE_T>(size - done, 4096);
    const ssize_t w = write(pipeEnds[1], static_cast<const char*>(address) + done, chunk);
    if (w <= 0) break;
    const ssize_t r = read(pipeEnds[0], static_cast<char*>(buffer) + done, static_cast<std::size_t>(w));
    if (r != w) break;
    done += static_cast<SIZE_T>(w);
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  if (bytesRead) *bytesRead = done;
  if (done == size) return TRUE;
  SetLastError(done ? dh::ERROR_PARTIAL_COPY_CODE : dh::ERROR_NOACCESS_CODE);
  return FALSE;
}

bool vistrelIsExecutableAddress(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t low = 0, high = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &low, &high, perms) != 3) continue;
    if (a >= low && a < high) return perms[2] == 'x';
  }
  return false;
}

BOOL SymInitialize(HANDLE, PCSTR, BOOL) { return TRUE; }
BOOL SymCleanup(HANDLE) { return TRUE; }
DWORD SymSetOptions(DWORD options) { return options; }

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
  const std::size_t n = std::min<std::size_t>(path.size(), 259);
  std::memcpy(module->ImageName, path.data(), n * sizeof(WCHAR));
  const std::size_t slash = path.find_last_of(u"\\/");
  std::u16string leaf = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
  leaf = leaf.substr(0, leaf.find(u'.'));
  std::memcpy(module->ModuleName, leaf.data(), std::min<std::size_t>(leaf.size(), 31) * sizeof(WCHAR));
  return TRUE;
}

DWORD64 SymGetModuleBase64(HANDLE, DWORD64 address) {
  dh::Image image;
  return dh::imageOf(address, image) ? image.base : 0;
}

BOOL SymFromAddr(HANDLE, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol) {
  Dl_info info{};
  if (!symbol || !dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname) {
    SetLastError(dh::ERROR_NOT_FOUND_CODE);
    return FALSE;
  }
  int status = -1;
  char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
  const std::string name = status == 0 && plain ? plain : info.dli_sname;
  std::free(plain);
  symbol->ModBase = reinterpret_cast<DWORD64>(info.dli_fbase);
  symbol->Address = reinterpret_cast<DWORD64>(info.dli_saddr);
  symbol->Size = 0;
  symbol->Flags = 0;
  symbol->NameLen = static_cast<ULONG>(name.size());
  if (symbol->MaxNameLen > 0) {
    const std::size_t n = std::min<std::size_t>(name.size(), symbol->MaxNameLen - 1);
    std::memcpy(symbol->Name, name.data(), n);
    symbol->Name[n] = '\0';
  }
  if (displacement) *displacement = address - symbol->Address;
  return TRUE;
}

WORD RtlCaptureStackBackTrace(DWORD skip, DWORD count, PVOID* frames, PDWORD hash) {
  if (!frames || count == 0) return 0;
  constexpr int kMost = 256;
  void* all[kMost];
  const int n = backtrace(all, kMost);
  WORD stored = 0;
  DWORD sum = 0;
  for (int i = 1 + static_cast<int>(skip); i < n && stored < count; ++i) {
    frames[stored++] = all[i];
    sum += static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(all[i]));
  }
  if (hash) *hash = sum;
  return stored;
}
