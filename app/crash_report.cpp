// The crash report written by the unhandled-exception filter.
#include "app/crash_report.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

constinit CrashReport g_crashReport;

namespace {

constexpr DWORD kSymOptionDeferredLoads = 4;
constexpr std::size_t kMostPrint = 1024;
constexpr std::size_t kMostVariableText = 2048;
constexpr ULONG kMostFunctionName = 1024;
constexpr ULONG kMostMembers = 1025;
constexpr int kMostFrames = 512;
constexpr unsigned kMostNesting = 16;

// Serialises reports of threads that fault at the same time.
volatile LONG g_reportBusy = 0;

// Text on its way to the report file. The file is written through, so the
// text goes in pieces of up to this size rather than line by line; the
// registers and each call stack are flushed as soon as they are complete.
char g_pending[16384];
std::size_t g_pendingLength = 0;

// A read of the value of a variable failed.
struct UnreadableValue {};

void readValue(DWORD64 address, void* out, std::size_t size) {
  SIZE_T got = 0;
  if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(address), out, size, &got) || got != size)
    throw UnreadableValue{};
}

template <class Proc>
bool lookUp(HMODULE library, const char* name, Proc& proc) {
  proc = reinterpret_cast<Proc>(GetProcAddress(library, name));
  return proc != nullptr;
}

void clearEntries(CrashReport& r) {
  r.pSymCleanup = nullptr;
  r.pSymEnumSymbols = nullptr;
  r.pSymInitialize = nullptr;
  r.pSymSetOptions = nullptr;
  r.pSymSetContext = nullptr;
  r.pSymGetLineFromAddr = nullptr;
  r.pSymFromAddr = nullptr;
  r.pStackWalk = nullptr;
  r.pSymFunctionTableAccess = nullptr;
  r.pSymGetModuleBase = nullptr;
  r.pSymGetTypeInfo = nullptr;
}

// A wide name as 8-bit text (characters beyond 8 bits as "?").
void narrowInto(const WCHAR* wide, char* out, std::size_t room) {
  std::size_t n = 0;
  for (; wide && wide[n] && n + 1 < room; ++n) out[n] = wide[n] < 0x100 ? static_cast<char>(wide[n]) : '?';
  if (room) out[n] = '\0';
}

// The name SymGetTypeInfo gives for a type or member, as 8-bit text.
bool typeName(DWORD64 moduleBase, DWORD typeIndex, char* out, std::size_t room) {
  WCHAR* wide = nullptr;
  if (!g_crashReport.pSymGetTypeInfo(g_crashReport.process, moduleBase, typeIndex, TI_GET_SYMNAME, &wide) || !wide)
    return false;
  narrowInto(wide, out, room);
  LocalFree(wide);
  return true;
}

BOOL enumerateSymbol(SYMBOL_INFO* symbol, ULONG size, PVOID frame) { return ReportSymbol(symbol, size, frame); }

}  // namespace

bool ReportPathFor(const char* programPath, char* out, std::size_t size) {
  if (size) out[0] = '\0';
  if (!programPath) return false;
  const std::size_t length = std::strlen(programPath);
  // The extension is looked for in the file name only, never in a folder.
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < length; ++i)
    if (programPath[i] == '\\' || programPath[i] == '/') nameStart = i + 1;
  const char* dot = std::strrchr(programPath + nameStart, '.');
  std::size_t keep = length;
  const char* ending = ".RPT";
  if (dot && std::strlen(dot + 1) >= 3) {
    keep = static_cast<std::size_t>(dot + 1 - programPath);
    ending = "RPT";
  }
  if (keep + std::strlen(ending) + 1 > size) return false;
  std::memcpy(out, programPath, keep);
  std::strcpy(out + keep, ending);
  return true;
}

void InstallCrashReport() {
  CrashReport& r = g_crashReport;
  if (r.installed) return;
  r.installed = true;
  r.previousFilter = SetUnhandledExceptionFilter(CrashReportFilter);

  char program[MAX_PATH] = {};
  const DWORD n = GetModuleFileName(nullptr, program, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || !ReportPathFor(program, r.reportPath, MAX_PATH)) r.reportPath[0] = '\0';

  r.process = GetCurrentProcess();

  r.dbgHelp = LoadLibrary("dbghelp.dll");
  if (r.dbgHelp) {
    const bool complete =
        lookUp(r.dbgHelp, "SymCleanup", r.pSymCleanup) && lookUp(r.dbgHelp, "SymEnumSymbols", r.pSymEnumSymbols) &&
        lookUp(r.dbgHelp, "SymInitialize", r.pSymInitialize) && lookUp(r.dbgHelp, "SymSetOptions", r.pSymSetOptions) &&
        lookUp(r.dbgHelp, "SymSetContext", r.pSymSetContext) &&
        lookUp(r.dbgHelp, "SymGetLineFromAddr", r.pSymGetLineFromAddr) &&
        lookUp(r.dbgHelp, "SymFromAddr", r.pSymFromAddr) && lookUp(r.dbgHelp, "StackWalk", r.pStackWalk) &&
        lookUp(r.dbgHelp, "SymFunctionTableAccess", r.pSymFunctionTableAccess) &&
        lookUp(r.dbgHelp, "SymGetModuleBase", r.pSymGetModuleBase) &&
        lookUp(r.dbgHelp, "SymGetTypeInfo", r.pSymGetTypeInfo);
    if (!complete) {
      // A library without all of its entries is no use: the report stays
      // empty rather than calling an entry that is not there.
      FreeLibrary(r.dbgHelp);
      r.dbgHelp = nullptr;
      clearEntries(r);
    }
  }
}

void RemoveCrashReport() {
  CrashReport& r = g_crashReport;
  if (!r.installed) return;
  SetUnhandledExceptionFilter(r.previousFilter);
  r.previousFilter = nullptr;
  if (r.dbgHelp) FreeLibrary(r.dbgHelp);
  r.dbgHelp = nullptr;
  clearEntries(r);
  r.installed = false;
}

namespace crash_report {
void install() {
  InstallCrashReport();
  std::atexit(RemoveCrashReport);
}
}  // namespace crash_report

LONG CrashReportFilter(EXCEPTION_POINTERS* exception) {
  CrashReport& r = g_crashReport;
  const DWORD self = GetCurrentThreadId();
  // One report at a time: a second faulting thread waits for the first
  // (bounded, so a report that hangs cannot hold the other back for ever).
  bool mine = false;
  if (r.reportingThread != self) {
    for (int i = 0; i < 3000; ++i) {
      if (InterlockedCompareExchange(&g_reportBusy, 1, 0) == 0) {
        mine = true;
        break;
      }
      Sleep(10);
    }
  }
  if (mine) {
    r.reportingThread = self;
    if (r.reportPath[0]) {
      r.reportFile = CreateFile(r.reportPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
      if (r.reportFile == INVALID_HANDLE_VALUE) r.reportFile = nullptr;
    }
    if (r.reportFile) {
      SetFilePointer(r.reportFile, 0, nullptr, FILE_END);
      WriteCrashReport(exception);
      FlushReport();
      CloseHandle(r.reportFile);
      r.reportFile = nullptr;
    }
    r.reportingThread = 0;
    InterlockedCompareExchange(&g_reportBusy, 0, 1);
  }
  if (r.previousFilter) return r.previousFilter(exception);
  return EXCEPTION_CONTINUE_SEARCH;
}

int ReportPrint(const char* format, ...) {
  char text[kMostPrint];
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (wanted < 0) return 0;
  const int length = wanted < static_cast<int>(sizeof text) ? wanted : static_cast<int>(sizeof text) - 1;
  if (!g_crashReport.reportFile) return length;
  if (g_pendingLength + static_cast<std::size_t>(length) > sizeof g_pending) FlushReport();
  std::memcpy(g_pending + g_pendingLength, text, static_cast<std::size_t>(length));
  g_pendingLength += static_cast<std::size_t>(length);
  return length;
}

void FlushReport() {
  DWORD written = 0;
  if (g_crashReport.reportFile && g_pendingLength)
    WriteFile(g_crashReport.reportFile, g_pending, static_cast<DWORD>(g_pendingLength), &written, nullptr);
  g_pendingLength = 0;
}

void ReportText::add(const char* format, ...) {
  if (length + 1 >= room) return;
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(text + length, room - length, format, args);
  va_end(args);
  if (wanted < 0) return;
  length = std::min(length + static_cast<std::size_t>(wanted), room - 1);
}

const char* ExceptionCodeName(DWORD code) {
  switch (code) {
    case 0x80000001u: return "GUARD_PAGE";
    case 0x80000002u: return "DATATYPE_MISALIGNMENT";
    case 0x80000003u: return "BREAKPOINT";
    case 0x80000004u: return "SINGLE_STEP";
    case 0xC0000005u: return "ACCESS_VIOLATION";
    case 0xC0000006u: return "IN_PAGE_ERROR";
    case 0xC0000008u: return "INVALID_HANDLE";
    case 0xC000001Du: return "ILLEGAL_INSTRUCTION";
    case 0xC0000025u: return "NONCONTINUABLE_EXCEPTION";
    case 0xC0000026u: return "INVALID_DISPOSITION";
    case 0xC000008Cu: return "ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008Du: return "FLT_DENORMAL_OPERAND";
    case 0xC000008Eu: return "FLT_DIVIDE_BY_ZERO";
    case 0xC000008Fu: return "FLT_INEXACT_RESULT";
    case 0xC0000090u: return "FLT_INVALID_OPERATION";
    case 0xC0000091u: return "FLT_OVERFLOW";
    case 0xC0000092u: return "FLT_STACK_CHECK";
    case 0xC0000093u: return "FLT_UNDERFLOW";
    case 0xC0000094u: return "INT_DIVIDE_BY_ZERO";
    case 0xC0000095u: return "INT_OVERFLOW";
    case 0xC0000096u: return "PRIV_INSTRUCTION";
    case 0xC00000FDu: return "STACK_OVERFLOW";
    default: break;
  }
  static char text[512];
  text[0] = '\0';
  if (!FormatMessage(FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandle("NTDLL.DLL"), code,
                     0, text, sizeof text, nullptr))
    text[0] = '\0';
  // The name stands on the code's line: the message's line end goes.
  for (std::size_t n = std::strlen(text); n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n');) text[--n] = '\0';
  return text;
}

bool FindModuleSection(const void* address, char* path, DWORD& section, DWORD& offset) {
  section = 0;
  offset = 0;
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(address, &region, sizeof region)) return false;
  auto module = static_cast<HMODULE>(region.AllocationBase);
  if (!module || !GetModuleFileName(module, path, MAX_PATH)) return false;
  IMAGE_NT_HEADERS* headers = ImageNtHeader(module);
  if (!headers) return false;
  const auto rva = reinterpret_cast<DWORD64>(address) - reinterpret_cast<DWORD64>(module);
  IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(headers);
  for (unsigned i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++s) {
    const DWORD64 start = s->VirtualAddress;
    const DWORD64 end = start + std::max(s->SizeOfRawData, s->Misc.VirtualSize);
    if (rva >= start && rva <= end) {
      section = i + 1;
      offset = static_cast<DWORD>(rva - start);
      return true;
    }
  }
  return false;
}

void WriteCrashReport(EXCEPTION_POINTERS* exception) {
  CrashReport& r = g_crashReport;
  if (!r.dbgHelp || !exception || !exception->ExceptionRecord || !exception->ContextRecord) return;
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  const CONTEXT& c = *exception->ContextRecord;

  ReportPrint("//=====================================================\r\n");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ReportPrint("[ Generate date: %04d-%02d-%02d %02d:%02d:%02d ]\r\n\r\n", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond);
  ReportPrint("Exception code: %08X %s\r\n", static_cast<unsigned>(record.ExceptionCode),
              ExceptionCodeName(record.ExceptionCode));

  char faultModule[MAX_PATH] = {};
  DWORD section = 0, offset = 0;
  FindModuleSection(record.ExceptionAddress, faultModule, section, offset);
  ReportPrint("Fault address:  %016" PRIX64 " %02X:%08X %s\r\n", reinterpret_cast<DWORD64>(record.ExceptionAddress),
              static_cast<unsigned>(section), static_cast<unsigned>(offset), faultModule);

  ReportPrint("\r\nRegisters:\r\n");
  ReportPrint("RAX:%016" PRIX64 "\r\nRBX:%016" PRIX64 "\r\nRCX:%016" PRIX64 "\r\nRDX:%016" PRIX64 "\r\nRSI:%016" PRIX64
              "\r\nRDI:%016" PRIX64 "\r\n",
              c.Rax, c.Rbx, c.Rcx, c.Rdx, c.Rsi, c.Rdi);
  ReportPrint("R8:%016" PRIX64 "\r\nR9:%016" PRIX64 "\r\nR10:%016" PRIX64 "\r\nR11:%016" PRIX64 "\r\nR12:%016" PRIX64
              "\r\nR13:%016" PRIX64 "\r\nR14:%016" PRIX64 "\r\nR15:%016" PRIX64 "\r\n",
              c.R8, c.R9, c.R10, c.R11, c.R12, c.R13, c.R14, c.R15);
  ReportPrint("CS:RIP:%04X:%016" PRIX64 "\r\n", static_cast<unsigned>(c.SegCs), c.Rip);
  ReportPrint("SS:RSP:%04X:%016" PRIX64 "  RBP:%016" PRIX64 "\r\n", static_cast<unsigned>(c.SegSs), c.Rsp, c.Rbp);
  ReportPrint("DS:%04X  ES:%04X  FS:%04X  GS:%04X\r\n", static_cast<unsigned>(c.SegDs), static_cast<unsigned>(c.SegEs),
              static_cast<unsigned>(c.SegFs), static_cast<unsigned>(c.SegGs));
  ReportPrint("Flags:%08X\r\n", static_cast<unsigned>(c.EFlags));
  FlushReport();

  r.pSymSetOptions(kSymOptionDeferredLoads);
  if (!r.pSymInitialize(r.process, nullptr, TRUE)) return;

  CONTEXT copy = c;
  WriteCallStack(&copy, false);
  FlushReport();

  ReportPrint("========================\r\n");
  ReportPrint("Local Variables And Parameters\r\n");
  copy = c;
  WriteCallStack(&copy, true);
  FlushReport();

  ReportPrint("========================\r\n");
  ReportPrint("Global Variables\r\n");
  if (faultModule[0]) {
    if (HMODULE base = GetModuleHandle(faultModule))
      r.pSymEnumSymbols(r.process, reinterpret_cast<ULONG64>(base), nullptr, enumerateSymbol, nullptr);
  }

  r.pSymCleanup(r.process);
  ReportPrint("\r\n");
  FlushReport();
}

void WriteCallStack(CONTEXT* context, bool withVariables) {
  CrashReport& r = g_crashReport;
  ReportPrint("\r\nCall stack:\r\n");
  ReportPrint("Address           Frame             Function            SourceFile\r\n");

  STACKFRAME frame{};
  frame.AddrPC.Offset = context->Rip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context->Rsp;
  frame.AddrStack.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context->Rbp;
  frame.AddrFrame.Mode = AddrModeFlat;

  // Bounded: a damaged stack must not keep the report going for ever.
  for (int n = 0; n < kMostFrames; ++n) {
    if (!r.pStackWalk(IMAGE_FILE_MACHINE_AMD64, r.process, GetCurrentThread(), &frame, context, nullptr,
                      r.pSymFunctionTableAccess, r.pSymGetModuleBase, nullptr))
      break;
    if (frame.AddrFrame.Offset == 0) break;
    const DWORD64 pc = frame.AddrPC.Offset;
    ReportPrint("%016" PRIX64 "  %016" PRIX64 "  ", pc, frame.AddrFrame.Offset);

    alignas(SYMBOL_INFO) unsigned char storage[sizeof(SYMBOL_INFO) + kMostFunctionName];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    std::memset(storage, 0, sizeof storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = kMostFunctionName;
    DWORD64 displacement = 0;
    if (r.pSymFromAddr(r.process, pc, &displacement, symbol)) {
      ReportPrint("%s+%" PRIX64, symbol->Name, displacement);
    } else {
      char module[MAX_PATH] = {};
      DWORD section = 0, offset = 0;
      FindModuleSection(reinterpret_cast<const void*>(pc), module, section, offset);
      ReportPrint("%04X:%08X %s", static_cast<unsigned>(section), static_cast<unsigned>(offset), module);
    }

    IMAGEHLP_LINE line{};
    line.SizeOfStruct = sizeof line;
    DWORD lineDisplacement = 0;
    if (r.pSymGetLineFromAddr(r.process, pc, &lineDisplacement, &line))
      ReportPrint("  %s line %u", line.FileName, static_cast<unsigned>(line.LineNumber));
    ReportPrint("\r\n");

    if (withVariables) {
      IMAGEHLP_STACK_FRAME scope{};
      scope.InstructionOffset = pc;
      r.pSymSetContext(r.process, &scope, nullptr);
      r.pSymEnumSymbols(r.process, 0, nullptr, enumerateSymbol, &frame);
      ReportPrint("\r\n");
    }
  }
}

BOOL ReportSymbol(SYMBOL_INFO* symbol, ULONG, PVOID frame) {
  char buffer[kMostVariableText];
  ReportText text{buffer, sizeof buffer};
  buffer[0] = '\0';
  try {
    if (FormatSymbolText(symbol, static_cast<const STACKFRAME*>(frame), text)) {
      // In pieces: the text of a variable is longer than one formatted write.
      ReportPrint("\t");
      for (std::size_t at = 0; at < text.length; at += kMostPrint - 1)
        ReportPrint("%.*s", static_cast<int>(std::min(text.length - at, kMostPrint - 1)), buffer + at);
      ReportPrint("\r\n");
    }
  } catch (...) {
    ReportPrint("punting on symbol %s\r\n", symbol->Name);
  }
  return TRUE;
}

bool FormatSymbolText(const SYMBOL_INFO* symbol, const STACKFRAME* frame, ReportText& text) {
  if (symbol->Flags & SYMFLAG_PARAMETER)
    text.add("Parameter ");
  else if (symbol->Flags & SYMFLAG_LOCAL)
    text.add("Local ");
  if (symbol->Tag == SymTagFunction) return false;
  text.add("'%s'", symbol->Name);

  DWORD64 address = 0;
  if (symbol->Flags & SYMFLAG_REGREL) {
    if (!frame) return false;
    address = frame->AddrFrame.Offset + symbol->Address;
  } else if (symbol->Flags & SYMFLAG_REGISTER) {
    return false;
  } else {
    address = symbol->Address;
  }

  if (!FormatTypeMembers(text, symbol->ModBase, symbol->TypeIndex, 0, address))
    FormatBasicValue(text, ResolveBasicType(symbol->TypeIndex, symbol->ModBase), symbol->Size, address);
  return true;
}

bool FormatTypeMembers(ReportText& text, DWORD64 moduleBase, DWORD typeIndex, unsigned nesting, DWORD64 address) {
  CrashReport& r = g_crashReport;
  if (!r.dbgHelp || nesting > kMostNesting) return false;

  char name[256];
  if (typeName(moduleBase, typeIndex, name, sizeof name)) text.add(" %s", name);

  DWORD count = 0;
  if (!r.pSymGetTypeInfo(r.process, moduleBase, typeIndex, TI_GET_CHILDRENCOUNT, &count) || count == 0) return false;
  if (count > kMostMembers) count = kMostMembers;

  // The member list: Count and Start, then room for the ids.
  ULONG words[2 + kMostMembers] = {};
  auto* children = reinterpret_cast<TI_FINDCHILDREN_PARAMS*>(words);
  children->Count = count;
  children->Start = 0;
  if (!r.pSymGetTypeInfo(r.process, moduleBase, typeIndex, TI_FINDCHILDREN, children)) return false;

  text.add("\r\n");
  const ULONG* ids = words + 2;
  for (DWORD i = 0; i < count; ++i) {
    for (unsigned t = 0; t < nesting + 2; ++t) text.add("\t");
    DWORD memberOffset = 0;
    r.pSymGetTypeInfo(r.process, moduleBase, ids[i], TI_GET_OFFSET, &memberOffset);
    if (!FormatTypeMembers(text, moduleBase, ids[i], nesting + 1, address + memberOffset)) {
      DWORD memberType = 0;
      ULONG64 length = 0;
      char memberTypeName[256] = "?";
      if (r.pSymGetTypeInfo(r.process, moduleBase, ids[i], TI_GET_TYPEID, &memberType)) {
        r.pSymGetTypeInfo(r.process, moduleBase, memberType, TI_GET_LENGTH, &length);
        if (!typeName(moduleBase, memberType, memberTypeName, sizeof memberTypeName))
          std::snprintf(memberTypeName, sizeof memberTypeName, "type %u", static_cast<unsigned>(memberType));
      }
      text.add(" +%X (%s, %" PRIu64 " bytes)", static_cast<unsigned>(memberOffset), memberTypeName, length);
      FormatBasicValue(text, ResolveBasicType(ids[i], moduleBase), length, address + memberOffset);
      text.add("\r\n");
    }
  }
  return true;
}

DWORD ResolveBasicType(DWORD typeIndex, DWORD64 moduleBase) {
  CrashReport& r = g_crashReport;
  if (!r.dbgHelp) return 0;
  DWORD basic = 0;
  if (r.pSymGetTypeInfo(r.process, moduleBase, typeIndex, TI_GET_BASETYPE, &basic)) return basic;
  DWORD referred = 0;
  if (r.pSymGetTypeInfo(r.process, moduleBase, typeIndex, TI_GET_TYPEID, &referred) &&
      r.pSymGetTypeInfo(r.process, moduleBase, referred, TI_GET_BASETYPE, &basic))
    return basic;
  return 0;
}

void FormatBasicValue(ReportText& text, DWORD basicType, DWORD64 length, DWORD64 address) {
  switch (length) {
    case 1: {
      std::uint8_t v = 0;
      readValue(address, &v, sizeof v);
      text.add(" = %X", static_cast<unsigned>(v));
      break;
    }
    case 2: {
      std::uint16_t v = 0;
      readValue(address, &v, sizeof v);
      text.add(" = %X", static_cast<unsigned>(v));
      break;
    }
    case 4: {
      if (basicType == btFloat) {
        float v = 0;
        readValue(address, &v, sizeof v);
        text.add(" = %f", static_cast<double>(v));
      } else {
        std::uint32_t v = 0;
        readValue(address, &v, sizeof v);
        text.add(" = %X", static_cast<unsigned>(v));
      }
      break;
    }
    case 8: {
      if (basicType == btFloat) {
        double v = 0;
        readValue(address, &v, sizeof v);
        text.add(" = %lf", v);
        break;
      }
      std::uint64_t v = 0;
      readValue(address, &v, sizeof v);
      // A pointer to characters (pointers are 8 bytes wide here): its text
      // when it can be read.
      if (basicType == btChar && !IsBadStringPtr(reinterpret_cast<LPCSTR>(v), 32)) {
        char shown[32] = {};
        std::size_t n = 0;
        for (; n < 31; ++n) {
          char c = 0;
          readValue(v + n, &c, 1);
          if (!c) break;
          shown[n] = c;
        }
        text.add(" = \"%s\"", shown);
      } else {
        text.add(" = %" PRIX64, v);
      }
      break;
    }
    default:
      break;
  }
}
