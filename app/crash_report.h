// The crash report: when an exception reaches no handler anywhere in the
// program, a text report of it is appended to the report file beside the
// program ("<program>.RPT"), and the exception then goes on to the
// unhandled-exception filter that was in place before (or to the system's
// default end). The report holds the time, the exception code and its name,
// the fault address with its module section and offset, the registers, the
// call stack with functions and source lines, the locals and parameters of
// every frame with their values, and the global variables of the faulting
// module. It is built with the debug-help library "dbghelp.dll", loaded by
// name at install; without it the report stays empty.
//
// The report file is the program's path with its extension replaced by
// "RPT"; a program file without an extension of three characters or more
// (as every program here is) gets ".RPT" added to its whole name.
//
// This build is 64-bit: the registers are RAX to R15 and RIP, and addresses
// are written with 16 hexadecimal digits. A character pointer (the pointer
// width here is 8 bytes) whose text is readable shows up to 31 characters of
// it.
#pragma once

#include <cstddef>

#include "dbghelp.h"
#include "windows.h"

using SymCleanupProc = BOOL (*)(HANDLE);
using SymEnumSymbolsProc = BOOL (*)(HANDLE, ULONG64, PCSTR, PSYM_ENUMERATESYMBOLS_CALLBACK, PVOID);
using SymInitializeProc = BOOL (*)(HANDLE, PCSTR, BOOL);
using SymSetOptionsProc = DWORD (*)(DWORD);
using SymSetContextProc = BOOL (*)(HANDLE, IMAGEHLP_STACK_FRAME*, PVOID);
using SymGetLineFromAddrProc = BOOL (*)(HANDLE, DWORD64, PDWORD, IMAGEHLP_LINE*);
using SymFromAddrProc = BOOL (*)(HANDLE, DWORD64, DWORD64*, SYMBOL_INFO*);
using StackWalkProc = BOOL (*)(DWORD, HANDLE, HANDLE, STACKFRAME*, PVOID, PREAD_PROCESS_MEMORY_ROUTINE,
                               PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE, PTRANSLATE_ADDRESS_ROUTINE);
using SymFunctionTableAccessProc = PFUNCTION_TABLE_ACCESS_ROUTINE;
using SymGetModuleBaseProc = PGET_MODULE_BASE_ROUTINE;
using SymGetTypeInfoProc = BOOL (*)(HANDLE, DWORD64, ULONG, IMAGEHLP_SYMBOL_TYPE_INFO, PVOID);

// One per process. Constant-initialised, so a static initialiser of any
// other file may install it.
struct CrashReport {
  char reportPath[MAX_PATH] = {};
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  bool installed = false;
  HANDLE process = nullptr;
  HANDLE reportFile = nullptr;  // open only while a report is written
  HMODULE dbgHelp = nullptr;                 // null when "dbghelp.dll" did not load
  DWORD reportingThread = 0;                 // the thread writing a report, 0 when none

  SymCleanupProc pSymCleanup = nullptr;
  SymEnumSymbolsProc pSymEnumSymbols = nullptr;
  SymInitializeProc pSymInitialize = nullptr;
  SymSetOptionsProc pSymSetOptions = nullptr;
  SymSetContextProc pSymSetContext = nullptr;
  SymGetLineFromAddrProc pSymGetLineFromAddr = nullptr;
  SymFromAddrProc pSymFromAddr = nullptr;
  StackWalkProc pStackWalk = nullptr;
  SymFunctionTableAccessProc pSymFunctionTableAccess = nullptr;
  SymGetModuleBaseProc pSymGetModuleBase = nullptr;
  SymGetTypeInfoProc pSymGetTypeInfo = nullptr;
};

extern CrashReport g_crashReport;

// Installs CrashReportFilter as the unhandled-exception filter (keeping the
// one it replaces), sets the report path, keeps the process handle and loads
// the debug-help library with its eleven entry points. A library that lacks
// any of them is let go, as if it had not loaded. Installing again while
// installed does nothing.
void InstallCrashReport();
// Puts the previous filter back and frees the debug-help library.
void RemoveCrashReport();

// The global objects' slot: installs the report and registers its removal
// for the program's exit.
namespace crash_report {
void install();
}

// The report path for a program file: the characters after the file name's
// last "." are replaced by "RPT" when there are at least three of them;
// otherwise ".RPT" is added to the whole name, so the report never takes the
// program's own name. False (and `out` empty) when it would not fit in
// `size` characters.
bool ReportPathFor(const char* programPath, char* out, std::size_t size);

LONG CrashReportFilter(EXCEPTION_POINTERS* exception);
void WriteCrashReport(EXCEPTION_POINTERS* exception);

// Formats one piece of text (at most 1023 characters; longer text is cut)
// for the open report file; returns its length. The file is written through,
// so the text is gathered and written in pieces (FlushReport writes what is
// gathered; the report flushes after the registers, after each call stack
// and at its end).
int ReportPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FlushReport();

// The name of an exception code: the fixed table, else the text of the
// status code's message in NTDLL's message table (a buffer of 512 bytes,
// overwritten by the next such call; empty when there is no text).
const char* ExceptionCodeName(DWORD code);

// The module holding `address` and the section and offset of the address in
// it. `path` (MAX_PATH characters) receives the module's path when there is
// a module. Fails when the memory cannot be queried, there is no module, or
// no section holds the address (then section and offset are left at 0).
bool FindModuleSection(const void* address, char* path, DWORD& section, DWORD& offset);

void WriteCallStack(CONTEXT* context, bool withVariables);

// Text bounded by its buffer: nothing is written beyond `room`, and what
// does not fit is cut.
struct ReportText {
  char* text;
  std::size_t room;
  std::size_t length = 0;
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The enumeration callback of the variables: the frame record is the
// STACKFRAME of the frame (null for globals). Always TRUE.
BOOL ReportSymbol(SYMBOL_INFO* symbol, ULONG size, PVOID frame);
// Whether a line is written for the symbol; the text goes into `text`. A
// value that cannot be read throws.
bool FormatSymbolText(const SYMBOL_INFO* symbol, const STACKFRAME* frame, ReportText& text);
bool FormatTypeMembers(ReportText& text, DWORD64 moduleBase, DWORD typeIndex, unsigned nesting, DWORD64 address);
DWORD ResolveBasicType(DWORD typeIndex, DWORD64 moduleBase);
void FormatBasicValue(ReportText& text, DWORD basicType, DWORD64 length, DWORD64 address);
