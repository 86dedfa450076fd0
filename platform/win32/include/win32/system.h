// System information, global and local memory blocks, code-page conversion
// and sockets start-up.
//
// Choices made where the platform leaves room:
// - The system presents itself as Windows XP Professional, Service Pack 3
//   (NT platform, version 5.1, build 2600, workstation). The program builds
//   its version text from these values ("Microsoft Windows XP Professional
//   Service Pack 3 (Build 2600)"), and its export dialogs offer disc output
//   only when that text contains "XP", "2003" or "Vista"; XP is the one value
//   that every such test accepts.
// - The processor count (GetSystemInfo, omp_get_num_procs) is the number of
//   processors this process may run on.
// - GetComputerName is the host name in upper case, cut at 15 characters;
//   GetUserName the login name of the effective user.
// - The Windows folder is "C:\WINDOWS" and the system folder
//   "C:\WINDOWS\system32" (inside drive C of the machine map; nothing makes
//   them).
// - Text is UTF-8: the ANSI and OEM code pages (CP_ACP, CP_OEMCP,
//   CP_THREAD_ACP) are CP_UTF8 here and GetACP() returns 65001. WCHAR text
//   is UTF-16. Other code pages fail with ERROR_INVALID_PARAMETER.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// ---- processors ------------------------------------------------------------

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

// Reports a 32-bit x86 machine (the program's own view) with the host's
// processor count and page size.
void GetSystemInfo(LPSYSTEM_INFO info);
// The OpenMP runtime's processor count, which the program asks for the number
// of decoder threads. At least 1.
extern "C" int omp_get_num_procs() noexcept;

// ---- version ---------------------------------------------------------------

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;
constexpr WORD VER_SUITE_SMALLBUSINESS = 0x0001;
constexpr WORD VER_SUITE_ENTERPRISE = 0x0002;
constexpr WORD VER_SUITE_BACKOFFICE = 0x0004;
constexpr WORD VER_SUITE_TERMINAL = 0x0010;
constexpr WORD VER_SUITE_DATACENTER = 0x0080;
constexpr WORD VER_SUITE_SINGLEUSERTS = 0x0100;
constexpr WORD VER_SUITE_PERSONAL = 0x0200;
constexpr WORD VER_SUITE_BLADE = 0x0400;

// The basic record and the extended one that begins with it.
template <class Char>
struct OsVersionInfo {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  Char szCSDVersion[128];
};
template <class Char>
struct OsVersionInfoEx : OsVersionInfo<Char> {
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using OSVERSIONINFOA = OsVersionInfo<CHAR>;
using OSVERSIONINFOEXA = OsVersionInfoEx<CHAR>;
using OSVERSIONINFOW = OsVersionInfo<WCHAR>;
using OSVERSIONINFOEXW = OsVersionInfoEx<WCHAR>;
// The sizes callers put into dwOSVersionInfoSize.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
using OSVERSIONINFO = OSVERSIONINFOA;
using OSVERSIONINFOEX = OSVERSIONINFOEXA;
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
using LPOSVERSIONINFOEXA = OSVERSIONINFOEXA*;
using LPOSVERSIONINFO = OSVERSIONINFOA*;
using LPOSVERSIONINFOEX = OSVERSIONINFOEXA*;

// Fills the record whose size dwOSVersionInfoSize gives (the basic or the
// extended form); any other size fails with ERROR_INSUFFICIENT_BUFFER.
// (An extended record converts to the basic one, so either may be passed.)
BOOL GetVersionExA(LPOSVERSIONINFOA info);
BOOL GetVersionExW(OSVERSIONINFOW* info);
inline BOOL GetVersionEx(LPOSVERSIONINFOA info) { return GetVersionExA(info); }

// ---- names and folders -----------------------------------------------------

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
constexpr DWORD UNLEN = 256;

// `size` in: the buffer's size; out: the length without the NUL. Too small:
// FALSE, ERROR_BUFFER_OVERFLOW, `size` = the size needed with the NUL.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
inline BOOL GetComputerName(LPSTR buffer, LPDWORD size) { return GetComputerNameA(buffer, size); }
// `size` in: the buffer's size; out: the length with the NUL. Too small:
// FALSE, ERROR_INSUFFICIENT_BUFFER, `size` = the size needed.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
inline BOOL GetUserName(LPSTR buffer, LPDWORD size) { return GetUserNameA(buffer, size); }
// The length without the NUL, or the size needed with the NUL when the
// buffer is too small (nothing written then).
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
inline UINT GetSystemDirectory(LPSTR buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
inline UINT GetWindowsDirectory(LPSTR buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

// ---- global and local memory -----------------------------------------------

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// A fixed block's handle is its address; a moveable block's handle is not
// (GlobalLock gives the address). Blocks never actually move. Every function
// checks its handle: one that is not a live block fails with
// ERROR_INVALID_HANDLE.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL block);
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE with NO_ERROR when this was the
// last lock (or the block is fixed).
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL block);

// ---- the process's memory map --------------------------------------------

constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_FREE = 0x10000;
constexpr DWORD MEM_PRIVATE = 0x20000;
constexpr DWORD MEM_MAPPED = 0x40000;
constexpr DWORD MEM_IMAGE = 0x1000000;
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;

struct MEMORY_BASIC_INFORMATION {
  PVOID BaseAddress;
  PVOID AllocationBase;
  DWORD AllocationProtect;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
};

// The region of this process's address space that holds `address`, from the
// kernel's memory map. A region of a loaded module (program or shared
// object) has the module's HMODULE as AllocationBase and type MEM_IMAGE;
// other regions are their own allocation. Between regions: MEM_FREE.
// Returns the size of the record written, 0 when `address` lies beyond the
// address space or the map cannot be read (ERROR_INVALID_PARAMETER).
SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T size);

// TRUE when the text at `text` cannot be read up to its terminating zero or
// its `most`th character, whichever comes first (checked without faulting).
BOOL IsBadStringPtrA(LPCSTR text, UINT_PTR most);
inline BOOL IsBadStringPtr(LPCSTR text, UINT_PTR most) { return IsBadStringPtrA(text, most); }
// TRUE when any of the `size` bytes at `address` cannot be read.
BOOL IsBadReadPtr(LPCVOID address, UINT_PTR size);

// ---- message texts -----------------------------------------------------------

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x0400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x0800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x00FF;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// The text of message `messageId` from the message table of `source` (a
// module, with FORMAT_MESSAGE_FROM_HMODULE): the builtin "NTDLL" holds the
// texts of the exception status codes; no other module here has a message
// table (ERROR_MR_MID_NOT_FOUND; so does an unknown id). Texts end with
// "\r\n". Inserts (%1 ...) are left as they stand, so FORMAT_MESSAGE_IGNORE_INSERTS
// is the only way supported (arguments must be null: ERROR_INVALID_PARAMETER).
// With FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is an LPSTR* that receives a
// LocalAlloc block (LocalFree it); otherwise the text must fit in `size`
// characters with its zero (ERROR_INSUFFICIENT_BUFFER). Returns the length
// written without the zero, 0 on failure.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);
inline DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                           DWORD size, void* arguments) {
  return FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}

// ---- code pages ------------------------------------------------------------

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

UINT GetACP();

// UTF-8 -> UTF-16. `bytes` -1: `text` is NUL-terminated and the NUL is
// converted and counted too. `wideSize` 0: returns the size needed. Invalid
// UTF-8 becomes U+FFFD, or with MB_ERR_INVALID_CHARS fails with
// ERROR_NO_UNICODE_TRANSLATION. Too small a buffer: 0,
// ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideSize);
// UTF-16 -> UTF-8, sizes as above. An unpaired surrogate becomes U+FFFD, or
// with WC_ERR_INVALID_CHARS fails with ERROR_NO_UNICODE_TRANSLATION. For
// CP_UTF8 `defaultChar` and `usedDefault` must be null
// (ERROR_INVALID_PARAMETER); for the ANSI page an unpaired surrogate becomes
// the default character (or '?') and sets *usedDefault.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefault);

// ---- sockets start-up ------------------------------------------------------

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// The host's sockets need no start-up: WSAStartup succeeds (0) for any
// requested version from 1.0 and fills `data` with version 2.2 or the one
// asked for when lower; below 1.0: WSAVERNOTSUPPORTED. WSACleanup returns 0
// for each start-up, and -1 with the last error WSANOTINITIALISED beyond
// them.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
