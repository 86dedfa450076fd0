// The debug-help library and the exception information of the crash
// reports: module and symbol look-ups, the call stack, safe reads of the
// process's own memory, the minidump writer, and a structured exception
// frame for guarded calls.
//
// Choices made where the platform leaves room (Linux, 64-bit):
// - CONTEXT holds the x86-64 registers of the thread (named fields, not the
//   Windows layout); EXCEPTION_RECORD codes follow the Windows names for
//   the signals: SIGSEGV 0xC0000005 (parameters: write flag, address),
//   SIGILL 0xC000001D, SIGFPE 0xC0000094 (integer divide) and the float
//   codes, SIGBUS 0xC0000006 (0x80000002 for misalignment). A C++ exception
//   is 0xE06D7363.
// - Modules are the images the dynamic linker has mapped (the program and
//   its shared objects); their ImageName is a Windows path on the drive map
//   (Z: holds "/"). TimeDateStamp is the file's modification time.
// - Symbols are the names the dynamic symbol tables hold (dladdr).
// - MiniDumpWriteDump writes a minidump in the common format also used for
//   Linux processes: system information (AMD64, platform id 0x8201), the
//   module list, the calling thread with its stack and an AMD64 context,
//   the exception stream when exception information is given, and the
//   process's memory map (stream 0x47670009, the text of /proc/self/maps).
//   Only the calling thread is written. The builtin module "DBGHELP" offers
//   it by name: LoadLibrary("DBGHELP.DLL") + GetProcAddress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win32/errors.h"
#include "win32/types.h"

// ---- exception information ---------------------------------------------------

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u;
constexpr DWORD EXCEPTION_CPP = 0xE06D7363u;
constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// The thread's registers at the exception.
struct CONTEXT {
  DWORD ContextFlags;
  DWORD64 Rax, Rbx, Rcx, Rdx, Rsi, Rdi, Rbp, Rsp;
  DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
  DWORD64 Rip;
  DWORD EFlags;
  WORD SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

// The calling thread's registers now.
void RtlCaptureContext(CONTEXT* context);

// ---- memory --------------------------------------------------------------

// Copies `size` bytes of this process's memory; a range that is not mapped
// fails (FALSE, ERROR_PARTIAL_COPY or ERROR_NOACCESS) without a fault.
// `bytesRead` (may be null) receives what was copied. Other processes:
// ERROR_ACCESS_DENIED.
BOOL ReadProcessMemory(HANDLE process, LPCVOID address, LPVOID buffer, SIZE_T size, SIZE_T* bytesRead);

// True when `address` lies in a mapping of this process that may be
// executed.
bool vistrelIsExecutableAddress(const void* address);

// ---- modules and symbols -------------------------------------------------

constexpr DWORD SYMOPT_DEFERRED_LOADS = 0x00000004u;

// Nothing to load: every module is known at once. Always TRUE.
BOOL SymInitialize(HANDLE process, PCSTR searchPath, BOOL invadeProcess);
BOOL SymCleanup(HANDLE process);
DWORD SymSetOptions(DWORD options);

struct IMAGEHLP_MODULEW64 {
  DWORD SizeOfStruct;
  DWORD64 BaseOfImage;
  DWORD ImageSize;
  DWORD TimeDateStamp;
  WCHAR ModuleName[32];
  WCHAR ImageName[260];
};

// The module holding `address`: FALSE with ERROR_MOD_NOT_FOUND when none.
BOOL SymGetModuleInfoW64(HANDLE process, DWORD64 address, IMAGEHLP_MODULEW64* module);
// Its base address, 0 when none.
DWORD64 SymGetModuleBase64(HANDLE process, DWORD64 address);

constexpr ULONG MAX_SYM_NAME = 2000;

// Allocated by the caller with room for MaxNameLen characters from Name on.
struct SYMBOL_INFO {
  ULONG SizeOfStruct;
  ULONG Flags;
  DWORD64 ModBase;
  DWORD64 Address;
  ULONG Size;
  ULONG NameLen;
  ULONG MaxNameLen;
  CHAR Name[1];
};

// The symbol at or before `address`; FALSE with ERROR_NOT_FOUND when none.
BOOL SymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol);

// Up to `count` return addresses of the calling thread's stack, innermost
// first, leaving out the first `skip` (this function's own frame is never
// listed). Returns the number stored; `hash` (may be null) receives a sum.
WORD RtlCaptureStackBackTrace(DWORD skip, DWORD count, PVOID* frames, PDWORD hash);

// ---- minidumps -------------------------------------------------------------

enum MINIDUMP_TYPE : DWORD { MiniDumpNormal = 0 };

struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  EXCEPTION_POINTERS* ExceptionPointers;
  BOOL ClientPointers;
};
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;

// Writes the dump of this process into `file` (a handle from CreateFile
// with write access). User streams and callbacks are not supported (must be
// null: ERROR_NOT_SUPPORTED). FALSE when the file cannot be written.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception, const void* userStreams,
                       const void* callback);
using MiniDumpWriteDumpFunction = BOOL (*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, const MINIDUMP_EXCEPTION_INFORMATION*,
                                           const void*, const void*);

namespace vistrel::dbghelp {

// ---- the structured exception frame ---------------------------------------

// Runs `body` inside a structured exception frame of the calling thread. A
// processor fault while it runs (SIGSEGV, SIGBUS, SIGILL, SIGFPE; handled on
// an alternate stack) is shown to `filter` with its record and registers
// before anything else happens; so is a C++ exception that leaves `body`
// (its record and registers are those of the frame). The frame never
// recovers: after the filter a thrown exception goes on to the caller, and a
// fault goes on to the handler installed before (by default the process
// ends with the signal). Frames nest; the innermost filter runs first.
void runWithExceptionFilter(const std::function<void()>& body,
                            const std::function<void(EXCEPTION_POINTERS*)>& filter);

// ---- the system ------------------------------------------------------------

// The running system as the kernel names it.
struct SystemVersion {
  std::string name;     // "Linux"
  std::string release;  // "6.1.0-18-amd64"
  std::string version;  // "#1 SMP PREEMPT_DYNAMIC Debian ..."
  std::string machine;  // "x86_64"
};
SystemVersion systemVersion();

}  // namespace vistrel::dbghelp
