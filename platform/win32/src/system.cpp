// System information: processors, version, computer and user names, the
// Windows folders, sockets start-up.
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/system.h"

namespace {

// The version the system presents (see system.h).
constexpr DWORD kMajor = 5, kMinor = 1, kBuild = 2600;
constexpr const char* kServicePack = "Service Pack 3";
constexpr WORD kServicePackMajor = 3, kServicePackMinor = 0;

// The affinity mask comes first, so a process pinned to 2 of 8 processors gets 2. The count of
// online processors stands in when the mask can't be read, for instance because the machine has
// more processors than cpu_set_t holds, and 1 is the floor.
int processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// Copies a name out by the rule of the folder functions: the length without
// the NUL, or the size needed with the NUL (nothing written).
UINT copyFolder(const char* text, LPSTR buffer, UINT size) {
  UINT length = static_cast<UINT>(std::strlen(text));
  // The size must exceed the length, so that the NUL fits. For "C:\WINDOWS", 10 characters, a size
  // of 10 writes nothing and returns 11, while a size of 11 copies 11 bytes and returns 10.
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, text, length + 1);
  return length;
}

// One body serves the narrow and wide records: the service pack text is plain ASCII, so storing it
// character by character also gives correct wide text.
template <class Info, class Text>
void fillVersion(Info* info, const Text* servicePack) {
  info->dwMajorVersion = kMajor;
  info->dwMinorVersion = kMinor;
  info->dwBuildNumber = kBuild;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), 0);
  // The bound stops one short of the array, so the last element keeps the zero from the fill and
  // the text stays terminated even when it is cut.
  for (std::size_t i = 0; servicePack[i] && i + 1 < std::size(info->szCSDVersion); ++i)
    info->szCSDVersion[i] = static_cast<Text>(servicePack[i]);
}

// Fills the basic or the extended record, as its size field says.
template <class Info, class InfoEx>
BOOL getVersion(Info* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's size field is the only sign of which record it passed. The cast and the writes to
  // the extended fields must stay behind this test, or they would run past the end of a basic
  // record.
  if (info->dwOSVersionInfoSize == sizeof(InfoEx)) {
    auto* ex = static_cast<InfoEx*>(info);
    fillVersion(ex, kServicePack);
    ex->wServicePackMajor = kServicePackMajor;
    ex->wServicePackMinor = kServicePackMinor;
    ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
    return TRUE;
  }
  if (info->dwOSVersionInfoSize == sizeof(Info)) {
    fillVersion(info, kServicePack);
    return TRUE;
  }
  // A size that matches neither record fails with nothing written.
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}

// WSAStartup calls that succeeded and have not yet been matched by a WSACleanup.
std::atomic<int> g_socketStarts{0};

}  // namespace

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  long page = ::sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x00010000);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
  int n = processors();
  info->dwNumberOfProcessors = static_cast<DWORD>(n);
  // Sets one bit for each processor: 4 processors give 0xF. Shifting by the full width of the type
  // is undefined, so a count that reaches it takes the all-ones mask instead.
  info->dwActiveProcessorMask = n >= static_cast<int>(8 * sizeof(DWORD_PTR)) ? ~DWORD_PTR{0}
                                                                           : (DWORD_PTR{1} << n) - 1;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

// Answers from the same count as GetSystemInfo, so code that sizes its thread teams through OpenMP
// agrees with code that asks Windows.
extern "C" int omp_get_num_procs() noexcept { return processors(); }

BOOL GetVersionExA(LPOSVERSIONINFOA info) { return getVersion<OSVERSIONINFOA, OSVERSIONINFOEXA>(info); }
BOOL GetVersionExW(OSVERSIONINFOW* info) { return getVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(info); }

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char host[256] = {};
  // A name that is too long may be cut without a NUL. The buffer starts zeroed and its last byte
  // is withheld from the call, so the text is terminated either way.
  if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "LOCALHOST");
  std::string name(host);
  // Without a dot, find gives npos and substr keeps the whole name.
  name = name.substr(0, name.find('.'));  // the host name without its domain
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The two outcomes count differently. For "BOX", a size of 3 fails and reports 4, the room
  // needed with the NUL; a size of 4 succeeds and reports 3, the length without it.
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  std::vector<char> scratch(16384);
  passwd entry{}, *found = nullptr;
  // A return of 0 with a null result means the user has no entry, so both are tested. The entry's
  // strings lie in scratch, hence the copy into name. USER comes next, then the numeric id, so the
  // name does not end up empty.
  if (::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  else if (const char* user = std::getenv("USER"))
    name = user;
  if (name.empty()) name = std::to_string(::geteuid());
  // Unlike GetComputerNameA, success here also reports the size with the NUL: a four-letter name
  // gives 5 both ways.
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return copyFolder("C:\\WINDOWS\\system32", buffer, size); }
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return copyFolder("C:\\WINDOWS", buffer, size); }

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  // The major version is in the low byte and the minor in the high byte, so 0x0101 asks for 1.1.
  BYTE major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
  if (major < 1) return WSAVERNOTSUPPORTED;
  if (!data) return 10014;  // WSAEFAULT
  // Requests from 2.2 upwards settle on 2.2, so 3.0 becomes 2.2, while lower ones such as 1.1 or
  // 2.0 are granted as asked.
  WORD version = (major > 2 || (major == 2 && minor >= 2)) ? MAKEWORD(2, 2) : versionRequested;
  *data = WSADATA{};
  data->wVersion = version;
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  ++g_socketStarts;
  return 0;
}

int WSACleanup() {
  int n = g_socketStarts.load();
  // A plain decrement could take the count below zero on an unmatched call. The exchange lowers it
  // only from a positive value, and a failed exchange reloads n, so the zero test is made again on
  // the current count.
  while (n > 0 && !g_socketStarts.compare_exchange_weak(n, n - 1)) {
  }
  if (n > 0) return 0;
  SetLastError(WSANOTINITIALISED);
  return -1;
}
