// The debug-help library and the exception information of the crash
// reports: module and symbol look-ups, the call stack, safe reads of the
// process's own memory, the minidump writer, and a structured exception
// frame for guarded calls.
//
// Choices made where the platform leaves room (Linux, 64-bit):
// - CONTEXT holds the x86-64 registers of the thread (named fields, not the
//   Windows layout); EXCEPTION_RECORD codes follow the Windows names for
//   the signals: SIGSEGV 0xC0000005 (parameters: write flag, address;
//   0xC00000FD when the address lies within 64 KiB of the stack pointer),
//   SIGILL 0xC000001D, SIGFPE 0xC0000094 (integer divide) and the float
//   codes, SIGBUS 0xC0000006 (0x80000002 for misalignment). A C++ exception
//   is 0xE06D7363.
// - Modules are the images the dynamic linker has mapped (the program and
//   its shared objects); their ImageName is a Windows path on the drive map
//   (Z: holds "/"). TimeDateStamp is the file's modification time.
// - Symbols, source lines, unwind tables, scopes and types come from the
//   modules' DWARF debugging information and ELF symbol tables (elfutils
//   libdw), read at SymInitialize (or at first use) and let go at
//   SymCleanup. The eleven entries of the crash report are offered by name
//   through LoadLibrary("dbghelp.dll") + GetProcAddress; their 32-bit names
//   (StackWalk, SymGetLineFromAddr, SymGetModuleBase,
//   SymFunctionTableAccess) carry 64-bit addresses on this system.
// - The call stack is unwound from the modules' call frame information
//   (.eh_frame, else .debug_frame) read through libdw, from any CONTEXT (a
//   fault's registers included), rather than with a separate unwinder
//   library; the values of locals, parameters and globals are read from the
//   DWARF locations (frame-relative to the CFA, or absolute).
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
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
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

constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

// The process's last chance at an exception no frame handled: a processor
// fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, taken on an alternate stack that
// every thread of CreateThread and the thread that installs the filter
// have) or a C++ exception that reaches the end of its thread
// (std::terminate; code EXCEPTION_CPP, registers and address those of the
// throw). The filter runs on the faulting thread. What it returns:
// - EXCEPTION_CONTINUE_SEARCH: the default end: once every thread that is
//   inside the filter has left it (at most 30 seconds), a fault ends the
//   process with its signal and an exception goes on to the terminate
//   handler that was in place before (by default abort);
// - EXCEPTION_EXECUTE_HANDLER: the process ends at once with the exception
//   code as its exit status (its low byte on this system);
// - EXCEPTION_CONTINUE_EXECUTION: a fault returns to the instruction (an
//   exception is ended as for EXCEPTION_CONTINUE_SEARCH).
// A fault inside the filter itself is not shown to it again.
// Returns the filter it replaces (null when none).
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exception);
using PTOP_LEVEL_EXCEPTION_FILTER = LPTOP_LEVEL_EXCEPTION_FILTER;
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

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
// TypeIndex names the symbol's type for SymGetTypeInfo (an entry of the
// module's debugging information); Tag is SymTagFunction or SymTagData.
struct SYMBOL_INFO {
  ULONG SizeOfStruct;
  ULONG TypeIndex;
  ULONG64 Reserved[2];
  ULONG Index;
  ULONG Size;
  ULONG64 ModBase;
  ULONG Flags;
  ULONG64 Value;
  ULONG64 Address;
  ULONG Register;
  ULONG Scope;
  ULONG Tag;
  ULONG NameLen;
  ULONG MaxNameLen;
  CHAR Name[1];
};
using PSYMBOL_INFO = SYMBOL_INFO*;

constexpr ULONG SYMFLAG_REGISTER = 0x08;   // kept in a register: no address
constexpr ULONG SYMFLAG_REGREL = 0x10;     // Address is relative to the frame address
constexpr ULONG SYMFLAG_PARAMETER = 0x40;
constexpr ULONG SYMFLAG_LOCAL = 0x80;
constexpr ULONG SymTagFunction = 5;
constexpr ULONG SymTagData = 7;

// The symbol at or before `address`; FALSE with ERROR_NOT_FOUND when none.
BOOL SymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol);

// ---- image headers ---------------------------------------------------------

struct IMAGE_FILE_HEADER {
  WORD Machine;
  WORD NumberOfSections;
  DWORD TimeDateStamp;
  DWORD PointerToSymbolTable;
  DWORD NumberOfSymbols;
  WORD SizeOfOptionalHeader;
  WORD Characteristics;
};

constexpr int IMAGE_SIZEOF_SHORT_NAME = 8;

struct IMAGE_SECTION_HEADER {
  BYTE Name[IMAGE_SIZEOF_SHORT_NAME];
  union {
    DWORD PhysicalAddress;
    DWORD VirtualSize;
  } Misc;
  DWORD VirtualAddress;  // relative to the module's base
  DWORD SizeOfRawData;
  DWORD PointerToRawData;
  DWORD PointerToRelocations;
  DWORD PointerToLinenumbers;
  WORD NumberOfRelocations;
  WORD NumberOfLinenumbers;
  DWORD Characteristics;
};

constexpr DWORD IMAGE_NT_SIGNATURE = 0x00004550;

// No optional header is given here (SizeOfOptionalHeader 0): the section
// table follows the file header.
struct IMAGE_NT_HEADERS {
  DWORD Signature;
  IMAGE_FILE_HEADER FileHeader;
};

inline IMAGE_SECTION_HEADER* IMAGE_FIRST_SECTION(IMAGE_NT_HEADERS* headers) {
  return reinterpret_cast<IMAGE_SECTION_HEADER*>(reinterpret_cast<BYTE*>(&headers->FileHeader) +
                                                 sizeof(IMAGE_FILE_HEADER) +
                                                 headers->FileHeader.SizeOfOptionalHeader);
}

// The headers of the module whose image starts at `base` (an HMODULE): the
// loaded sections of its ELF file, in the file's order, each with its
// place relative to the base (VirtualAddress, Misc.VirtualSize; SizeOfRawData
// 0 for a section that takes no room in the file) and its name cut to eight
// characters. Kept for the run. Null when no module starts there or its file
// cannot be read.
IMAGE_NT_HEADERS* ImageNtHeader(PVOID base);

// ---- source lines ----------------------------------------------------------

struct IMAGEHLP_LINE {
  DWORD SizeOfStruct;
  PVOID Key;
  DWORD LineNumber;
  PCHAR FileName;  // host path of the source file; valid until SymCleanup
  DWORD64 Address;
};

// The source line holding `address`; `displacement` (may be null) receives
// the distance from the line's first instruction. FALSE with ERROR_NOT_FOUND
// when the module has no line table for it.
BOOL SymGetLineFromAddr(HANDLE process, DWORD64 address, PDWORD displacement, IMAGEHLP_LINE* line);

// ---- the call stack ------------------------------------------------------

constexpr DWORD IMAGE_FILE_MACHINE_I386 = 0x014C;
constexpr DWORD IMAGE_FILE_MACHINE_AMD64 = 0x8664;

enum ADDRESS_MODE { AddrMode1616, AddrMode1632, AddrModeReal, AddrModeFlat };

struct ADDRESS {
  DWORD64 Offset;
  WORD Segment;
  ADDRESS_MODE Mode;
};

// One frame of a walk. AddrFrame is the frame's canonical frame address: the
// stack pointer before the call that made the frame; locals and parameters
// of a SYMFLAG_REGREL symbol lie at AddrFrame + Address.
struct STACKFRAME {
  ADDRESS AddrPC;
  ADDRESS AddrReturn;
  ADDRESS AddrFrame;
  ADDRESS AddrStack;
  PVOID FuncTableEntry;
  DWORD64 Params[4];
  BOOL Far;
  BOOL Virtual;
  DWORD64 Reserved[3];
};

using PREAD_PROCESS_MEMORY_ROUTINE = BOOL (*)(HANDLE process, DWORD64 base, PVOID buffer, DWORD size, PDWORD read);
using PFUNCTION_TABLE_ACCESS_ROUTINE = PVOID (*)(HANDLE process, DWORD64 address);
using PGET_MODULE_BASE_ROUTINE = DWORD64 (*)(HANDLE process, DWORD64 address);
using PTRANSLATE_ADDRESS_ROUTINE = DWORD64 (*)(HANDLE process, HANDLE thread, ADDRESS* address);

// Steps one frame of the thread whose registers are `context` (a CONTEXT),
// from the unwind tables of the modules (call frame information). The first
// call reports the frame of AddrPC as set by the caller (AddrStack and
// AddrFrame may be the context's stack and frame pointers); each call fills
// AddrFrame and AddrReturn of the frame it reports and moves `context` to
// the caller, so the next call reports the caller. FALSE when no unwind
// information covers the frame, the caller cannot be recovered or the stack
// ends. Only IMAGE_FILE_MACHINE_AMD64 (ERROR_INVALID_PARAMETER otherwise);
// `read` replaces the safe reads of this process's memory when given;
// `translate` is not used.
BOOL StackWalk(DWORD machine, HANDLE process, HANDLE thread, STACKFRAME* frame, PVOID context,
               PREAD_PROCESS_MEMORY_ROUTINE read, PFUNCTION_TABLE_ACCESS_ROUTINE functionTable,
               PGET_MODULE_BASE_ROUTINE moduleBase, PTRANSLATE_ADDRESS_ROUTINE translate);
// The unwind table covering `address` (opaque), null when none.
PVOID SymFunctionTableAccess(HANDLE process, DWORD64 address);
DWORD64 SymGetModuleBase(HANDLE process, DWORD64 address);

// ---- scopes, symbols and types ------------------------------------------

struct IMAGEHLP_STACK_FRAME {
  ULONG64 InstructionOffset;
  ULONG64 ReturnOffset;
  ULONG64 FrameOffset;
  ULONG64 StackOffset;
  ULONG64 BackingStoreOffset;
  ULONG64 FuncTableEntry;
  ULONG64 Params[4];
  ULONG64 Reserved[5];
  BOOL Virtual;
  ULONG Reserved2;
};

// Selects the scope SymEnumSymbols lists when given no module base: the
// function holding InstructionOffset. FALSE with ERROR_NOT_FOUND when no
// debugging information covers it (the scope is then empty).
BOOL SymSetContext(HANDLE process, IMAGEHLP_STACK_FRAME* frame, PVOID context);

using PSYM_ENUMERATESYMBOLS_CALLBACK = BOOL (*)(SYMBOL_INFO* symbol, ULONG symbolSize, PVOID userContext);

// Calls `callback` once per symbol until it returns FALSE. With a module
// base: the module's functions (SymTagFunction) and its variables of static
// storage (SymTagData, absolute Address; named constants left out), from its
// debugging information.
// With base 0: the parameters and locals of the scope chosen by
// SymSetContext that are visible at its instruction (innermost block
// first). Names are the plain source names (a mask other than null or "*"
// must equal the name). A variable kept in a register or optimised away at
// the instruction has SYMFLAG_REGISTER.
BOOL SymEnumSymbols(HANDLE process, ULONG64 base, PCSTR mask, PSYM_ENUMERATESYMBOLS_CALLBACK callback,
                    PVOID userContext);

enum IMAGEHLP_SYMBOL_TYPE_INFO {
  TI_GET_SYMTAG,
  TI_GET_SYMNAME,
  TI_GET_LENGTH,
  TI_GET_TYPE,
  TI_GET_TYPEID,
  TI_GET_BASETYPE,
  TI_GET_ARRAYINDEXTYPEID,
  TI_FINDCHILDREN,
  TI_GET_DATAKIND,
  TI_GET_ADDRESSOFFSET,
  TI_GET_OFFSET,
  TI_GET_VALUE,
  TI_GET_COUNT,
  TI_GET_CHILDRENCOUNT,
};

struct TI_FINDCHILDREN_PARAMS {
  ULONG Count;
  ULONG Start;
  ULONG ChildId[1];
};

// Basic types (TI_GET_BASETYPE).
constexpr DWORD btNoType = 0, btVoid = 1, btChar = 2, btWChar = 3, btInt = 6, btUInt = 7, btFloat = 8, btBool = 10,
                btLong = 13, btULong = 14;

// Answers one question about a type or a member (`typeId` from a symbol's
// TypeIndex, a member list or TI_GET_TYPEID):
// - TI_GET_SYMNAME: WCHAR* allocated with LocalAlloc (free with LocalFree):
//   the type's name, or a member's name;
// - TI_GET_CHILDRENCOUNT (DWORD) and TI_FINDCHILDREN (TI_FINDCHILDREN_PARAMS
//   with room for Count ids): the data members and base classes of a
//   structure, class or union, or of a member's structure type; any other
//   type has none;
// - TI_GET_OFFSET (DWORD): a member's offset in its parent;
// - TI_GET_TYPEID / TI_GET_TYPE (DWORD): a member's or variable's type, the
//   type a pointer, typedef or qualifier refers to;
// - TI_GET_LENGTH (ULONG64): the size in bytes;
// - TI_GET_BASETYPE (DWORD): the bt* of a basic type, through typedefs and
//   qualifiers; fails for anything else;
// - TI_GET_SYMTAG (DWORD).
// FALSE (ERROR_NOT_FOUND / ERROR_INVALID_PARAMETER) when it does not apply.
BOOL SymGetTypeInfo(HANDLE process, DWORD64 moduleBase, ULONG typeId, IMAGEHLP_SYMBOL_TYPE_INFO type, PVOID info);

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
