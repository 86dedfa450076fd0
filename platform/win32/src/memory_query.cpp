// The process's own memory: safe reads, the region map and pointer checks.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win32/kernel.h"
#include "win32/system.h"

namespace vistrel::win32 {

bool readOwnMemory(const void* address, void* out, std::size_t size, std::size_t* copied) {
  if (copied) *copied = 0;
  if (size == 0) return true;
  iovec local{out, size};
  iovec remote{const_cast<void*>(address), size};
  const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  if (n >= 0) {
    if (copied) *copied = static_cast<std::size_t>(n);
    return static_cast<std::size_t>(n) == size;
  }
  if (errno != ENOSYS && errno != EPERM) return false;
  // Without process_vm_readv: a pipe refuses unreadable memory with EFAULT.
  int ends[2];
  if (::pipe(ends) != 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t chunk = std::min<std::size_t>(size - done, 4096);
    const ssize_t w = ::write(ends[1], static_cast<const char*>(address) + done, chunk);
    if (w <= 0) break;
    const ssize_t r = ::read(ends[0], static_cast<char*>(out) + done, static_cast<std::size_t>(w));
    if (r != w) break;
    done += static_cast<std::size_t>(w);
  }
  ::close(ends[0]);
  ::close(ends[1]);
  if (copied) *copied = done;
  return done == size;
}

}  // namespace vistrel::win32

namespace {

DWORD protectionOf(const char* perms) {
  const bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
  if (x) return w ? PAGE_EXECUTE_READWRITE : (r ? PAGE_EXECUTE_READ : PAGE_EXECUTE);
  if (w) return PAGE_READWRITE;
  return r ? PAGE_READONLY : PAGE_NOACCESS;
}

// Read with plain file calls: this also runs inside fault handlers.
struct MapReader {
  int fd = -1;
  char buffer[4096];
  std::size_t have = 0, at = 0;
  explicit MapReader(const char* path) { fd = ::open(path, O_RDONLY | O_CLOEXEC); }
  ~MapReader() {
    if (fd >= 0) ::close(fd);
  }
  bool line(char* out, std::size_t room) {
    std::size_t n = 0;
    for (;;) {
      if (at == have) {
        const ssize_t got = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : -1;
        if (got <= 0) {
          out[n] = '\0';
          return n > 0;
        }
        have = static_cast<std::size_t>(got);
        at = 0;
      }
      const char c = buffer[at++];
      if (c == '\n') {
        out[n] = '\0';
        return true;
      }
      if (n + 1 < room) out[n++] = c;
    }
  }
};

}  // namespace

SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T size) {
  if (!info || size < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  MapReader maps("/proc/self/maps");
  if (maps.fd < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::uintptr_t previousEnd = 0;
  char line[512];
  while (maps.line(line, sizeof line)) {
    unsigned long low = 0, high = 0, inode = 0;
    char perms[5] = {};
    unsigned long long offset = 0;
    char device[16] = {};
    if (std::sscanf(line, "%lx-%lx %4s %llx %15s %lu", &low, &high, perms, &offset, device, &inode) < 3) continue;
    if (a < low) {
      // In the gap before this region.
      *info = MEMORY_BASIC_INFORMATION{};
      info->BaseAddress = reinterpret_cast<PVOID>(a & ~(page - 1));
      info->RegionSize = low - (a & ~(page - 1));
      info->State = MEM_FREE;
      info->Protect = PAGE_NOACCESS;
      return sizeof(MEMORY_BASIC_INFORMATION);
    }
    previousEnd = high;
    if (a >= high) continue;
    *info = MEMORY_BASIC_INFORMATION{};
    info->BaseAddress = reinterpret_cast<PVOID>(low);
    info->RegionSize = high - low;
    info->State = MEM_COMMIT;
    info->Protect = protectionOf(perms);
    info->AllocationProtect = info->Protect;
    Dl_info image{};
    if (::dladdr(address, &image) && image.dli_fbase) {
      info->AllocationBase = image.dli_fbase;
      info->Type = MEM_IMAGE;
    } else {
      info->AllocationBase = info->BaseAddress;
      info->Type = inode != 0 ? MEM_MAPPED : MEM_PRIVATE;
    }
    return sizeof(MEMORY_BASIC_INFORMATION);
  }
  constexpr std::uintptr_t kUserTop = 0x0000800000000000ull;
  if (a >= kUserTop) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *info = MEMORY_BASIC_INFORMATION{};
  info->BaseAddress = reinterpret_cast<PVOID>(std::max(previousEnd, a & ~(page - 1)));
  info->RegionSize = kUserTop - reinterpret_cast<std::uintptr_t>(info->BaseAddress);
  info->State = MEM_FREE;
  info->Protect = PAGE_NOACCESS;
  return sizeof(MEMORY_BASIC_INFORMATION);
}

BOOL IsBadReadPtr(LPCVOID address, UINT_PTR size) {
  if (size == 0) return FALSE;
  if (!address) return TRUE;
  char chunk[256];
  for (UINT_PTR done = 0; done < size;) {
    const std::size_t n = std::min<UINT_PTR>(size - done, sizeof chunk);
    if (!vistrel::win32::readOwnMemory(static_cast<const char*>(address) + done, chunk, n, nullptr)) return TRUE;
    done += n;
  }
  return FALSE;
}

BOOL IsBadStringPtrA(LPCSTR text, UINT_PTR most) {
  if (most == 0) return FALSE;
  if (!text) return TRUE;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  char chunk[4096];
  for (UINT_PTR done = 0; done < most;) {
    // Up to the end of the page, so a readable text before an unreadable
    // page is not refused.
    const auto at = reinterpret_cast<std::uintptr_t>(text) + done;
    std::size_t n = std::min<std::size_t>(page - (at % page), sizeof chunk);
    n = std::min<UINT_PTR>(n, most - done);
    if (!vistrel::win32::readOwnMemory(text + done, chunk, n, nullptr)) return TRUE;
    if (std::memchr(chunk, '\0', n)) return FALSE;
    done += n;
  }
  return FALSE;
}
