/*
 * Turns an exception or a failed assertion into a text report and a minidump that share one name.
 * handleException cleans the name part and passes on to writeReport, which draws a report number,
 * builds the common base name, writes the text made by reportText and then asks the debug-help
 * library for the dump. Z8Assert takes the same route with a null exception and then ends the
 * process. The two files don't depend on each other: when one can't be made, the other is still
 * tried.
 */
#include "z8crash.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "dbghelp.h"
#include "le_fields.h"
#include "windows.h"
#include "z8time.h"

namespace Orno {
namespace {

// Made at load; its debug-help entry is looked up then.
Z8CrashReporter g_reporter;

// Counted in UTF-16 units of the text, so a full report file takes 16000 bytes plus the two
// closing zero bytes.
constexpr std::size_t kReportLimit = 8000;

// GetModuleFileNameW returns the buffer size when it had to cut the path, so a result of 1024
// keeps 1023 characters and leaves the terminator out. A failed call returns 0 and gives an empty
// path.
Z8String programPath() {
  std::u16string path(1024, u'\0');
  const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(path.data()), 1024);
  path.resize(n < 1024 ? n : 1023);
  return Z8String(std::move(path));
}

// Replaces a file of the same name. Failure is INVALID_HANDLE_VALUE, not null, and the caller
// closes the handle.
HANDLE createReportFile(const Z8String& name) {
  return CreateFileA(toUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// "Date Modified" of a module file: its last-write time in local time.
bool moduleDate(const WCHAR* image, SYSTEMTIME& date) {
  const std::string path = toUtf8(Z8String(image));
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written{}, local{};
  // The chain stops at the first failing step, and the result goes through `ok` so that the handle
  // is closed either way.
  const bool ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
                  FileTimeToSystemTime(&local, &date);
  CloseHandle(file);
  return ok;
}

// The frames of the failing call, innermost first: the captured stack from
// the faulting address on (the address alone when the stack does not pass
// it).
std::vector<DWORD64> failingFrames(const EXCEPTION_POINTERS& exception) {
  const auto address = reinterpret_cast<DWORD64>(exception.ExceptionRecord->ExceptionAddress);
  PVOID frames[128];
  const WORD n = RtlCaptureStackBackTrace(0, 128, frames, nullptr);
  std::vector<DWORD64> list;
  for (WORD i = 0; i < n; ++i) {
    // Once the faulting address has been met, every later frame is taken too: captured frames A,
    // B, C, D with the fault at C give C, D. The frames inside it, which belong to the handling of
    // the exception, drop out.
    if (!list.empty() || reinterpret_cast<DWORD64>(frames[i]) == address) list.push_back(reinterpret_cast<DWORD64>(frames[i]));
  }
  // Keeps the list from ever being empty, so entry 0 is the faulting address in both cases;
  // appendCallStack relies on that for its first line.
  if (list.empty()) list.push_back(address);
  return list;
}

void appendCallStack(Z8String& text, const EXCEPTION_POINTERS& exception) {
  DWORD64 previousBase = 0;
  // SYMBOL_INFO ends in a name array of open length, so the name is written past the structure
  // into the 256 extra bytes. MaxNameLen below must not exceed that room.
  std::vector<unsigned char> storage(sizeof(SYMBOL_INFO) + 256);
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage.data());
  const std::vector<DWORD64> frames = failingFrames(exception);
  for (std::size_t k = 0; k < frames.size() && k < 20; ++k) {
    const DWORD64 address = frames[k];
    IMAGEHLP_MODULEW64 module{};
    module.SizeOfStruct = sizeof module;
    if (!SymGetModuleInfoW64(GetCurrentProcess(), address, &module)) {
      text.appendFormat(u"\r\n%016llX", static_cast<unsigned long long>(address));
      continue;
    }
    // The module line appears only when the module changes: frames in A, A, B, A print three of
    // them. Offsets count from the module's base, so address 0x140001234 in a module at
    // 0x140000000 prints +00001234.
    if (module.BaseOfImage != previousBase)
      text.appendFormat(u"\r\n%016llX  %S", static_cast<unsigned long long>(module.BaseOfImage), module.ImageName);
    previousBase = module.BaseOfImage;
    text.appendFormat(u"\r\n  +%08X", static_cast<unsigned>(address - module.BaseOfImage));
    if (k == 0) {
      text.appendFormat(u"  Exception Offset");
      continue;
    }
    // The arguments are in registers on this machine; the function's name
    // takes their place.
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 256;
    DWORD64 displacement = 0;
    if (SymFromAddr(GetCurrentProcess(), address, &displacement, symbol))
      text.appendFormat(u"  (%s+0x%llX)", symbol->Name, static_cast<unsigned long long>(displacement));
  }
}

}  // namespace

// Set from a constant address, so it is valid before any constructor of a global object runs.
Z8AssertHandler g_z8AssertHandler = Z8Assert;

Z8CrashReporter& Z8CrashReporter::instance() { return g_reporter; }

// Loading the library here spares writeReport from doing so while a crash is being handled. If the
// library or its entry is missing, the pointer stays null and no minidumps are written.
Z8CrashReporter::Z8CrashReporter() {
  HMODULE dbgHelp = LoadLibraryA("DBGHELP.DLL");
  dbgHelp_ = dbgHelp;
  if (dbgHelp) miniDumpWriteDump_ = reinterpret_cast<void*>(GetProcAddress(dbgHelp, "MiniDumpWriteDump"));
}

Z8CrashReporter::~Z8CrashReporter() {
  if (dbgHelp_) FreeLibrary(static_cast<HMODULE>(dbgHelp_));
}

// Works on a copy of the prefix, where "a:b" becomes "a_b"; null counts as empty. Replacing the
// slashes also keeps the prefix from naming another directory.
long Z8CrashReporter::handleException(EXCEPTION_POINTERS* exception, const char16_t* prefix) {
  std::u16string name = prefix ? prefix : u"";
  for (char16_t& c : name)
    if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) c = u'_';
  return instance().writeReport(exception, Z8String(std::move(name)));
}

long Z8CrashReporter::writeReport(EXCEPTION_POINTERS* exception, const Z8String& prefix) {
  // The interlocked step gives threads that report at the same time different numbers, which keeps
  // their names apart within one second. It returns the raised value, so the first report gets 0.
  const auto number = static_cast<std::uint32_t>(InterlockedIncrement(const_cast<LONG*>(&reportCount_)) - 1);
  // The stamp is the system clock's local time (the packed time ends in
  // 2033).
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const Z8String program = programPath();
  Z8String base;
  base.format(u"%@.%@.%04d%02d%02d%02d%02d%02d_%u", &program, &prefix, now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond, number);

  const Z8String text = reportText(exception);
  if (!text.empty()) {
    Z8String name = base;
    name += Z8String(u".dmz");
    HANDLE file = createReportFile(name);
    if (file != INVALID_HANDLE_VALUE) {
      std::vector<std::uint8_t> bytes;
      // The extra unit is for the terminator: a text of two characters becomes six bytes.
      bytes.reserve((text.length() + 1) * 2);
      for (char16_t c : text.text()) le_append16(bytes, c);
      bytes.push_back(0);
      bytes.push_back(0);
      DWORD written = 0;
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(file);
    }
  }
  if (miniDumpWriteDump_) {
    Z8String name = base;
    name += Z8String(u".dmp");
    HANDLE file = createReportFile(name);
    if (file != INVALID_HANDLE_VALUE) {
      // FALSE says that the exception pointers belong to this process. The thread id is the
      // caller's, so this must run on the thread that failed.
      MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), exception, FALSE};
      reinterpret_cast<MiniDumpWriteDumpFunction>(miniDumpWriteDump_)(GetCurrentProcess(), GetCurrentProcessId(), file,
                                                                       MiniDumpNormal, exception ? &info : nullptr,
                                                                       nullptr, nullptr);
      CloseHandle(file);
    }
  }
  // As a filter result this is EXCEPTION_EXECUTE_HANDLER, and it is returned even when neither
  // file could be written.
  return 1;
}

Z8String Z8CrashReporter::reportText(EXCEPTION_POINTERS* exception) const {
  Z8String text;
  try {
    // The system line: the kernel's name, release, version and machine.
    const auto system = vistrel::dbghelp::systemVersion();
    text.format(u"\r\n%s:  %s, %s, %s", system.name.c_str(), system.release.c_str(), system.version.c_str(),
                system.machine.c_str());
    const Z8String program = programPath();
    text.appendFormat(u"\r\nProcess:  %@", &program);
    // Without an exception, as from Z8Assert, the text ends after the process line with a bare
    // call stack heading.
    if (exception && exception->ExceptionRecord && exception->ContextRecord) {
      const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
      const CONTEXT& c = *exception->ContextRecord;
      const auto address = reinterpret_cast<DWORD64>(record.ExceptionAddress);
      IMAGEHLP_MODULEW64 module{};
      module.SizeOfStruct = sizeof module;
      if (SymGetModuleInfoW64(GetCurrentProcess(), address, &module)) {
        text.appendFormat(u"\r\nModule:  %S", module.ImageName);
        SYSTEMTIME date{};
        if (moduleDate(module.ImageName, date))
          text.appendFormat(u"\r\nDate Modified:  %02d/%02d/%d", date.wMonth, date.wDay, date.wYear);
      }
      text.appendFormat(u"\r\nException Addr:  %016llX", static_cast<unsigned long long>(address));
      text.appendFormat(u"\r\nException Code:  %08X", record.ExceptionCode);
      if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        text.appendFormat(u"\r\n%s Address:  %016llX", record.ExceptionInformation[0] ? "Write" : "Read",
                          static_cast<unsigned long long>(record.ExceptionInformation[1]));
      text.appendFormat(u"\r\nInstruction: ");
      unsigned char code[16];
      SIZE_T read = 0;
      ReadProcessMemory(GetCurrentProcess(), record.ExceptionAddress, code, sizeof code, &read);
      for (SIZE_T i = 0; i < sizeof code; ++i) {
        if (i < read)
          text.appendFormat(u" %02X", unsigned{code[i]});
        else
          text.appendFormat(u" ??");
      }
      const auto r = [](DWORD64 v) { return static_cast<unsigned long long>(v); };
      text.appendFormat(u"\r\nRegisters:");
      text.appendFormat(u"\r\nRAX: %016llX  RBX: %016llX  RCX: %016llX  RDX: %016llX", r(c.Rax), r(c.Rbx), r(c.Rcx),
                        r(c.Rdx));
      text.appendFormat(u"\r\nRSI: %016llX  RDI: %016llX  RSP: %016llX  RBP: %016llX", r(c.Rsi), r(c.Rdi), r(c.Rsp),
                        r(c.Rbp));
      text.appendFormat(u"\r\nR8:  %016llX  R9:  %016llX  R10: %016llX  R11: %016llX", r(c.R8), r(c.R9), r(c.R10),
                        r(c.R11));
      text.appendFormat(u"\r\nR12: %016llX  R13: %016llX  R14: %016llX  R15: %016llX", r(c.R12), r(c.R13), r(c.R14),
                        r(c.R15));
      text.appendFormat(u"\r\nRIP: %016llX  EFlags: %08X", r(c.Rip), c.EFlags);
      text.appendFormat(u"\r\nCall Stack:");
      appendCallStack(text, *exception);
    } else {
      text.appendFormat(u"\r\nCall Stack:");
    }
  } catch (...) {
    return Z8String();
  }
  // A reference into `text`, so the edits below change the returned string. Each line starts with
  // its own line break, and the one before the first line is removed here.
  std::u16string& t = text.text();
  if (t.compare(0, 2, u"\r\n") == 0) t.erase(0, 2);
  if (t.size() > kReportLimit) t.resize(kReportLimit);
  return text;
}

void Z8Assert(const Z8String& condition, const Z8String& message, const Z8String& function, const Z8String& file,
              std::int32_t line) {
  const Z8String fileName = baseName(file);
  Z8String text;
  text.format(u"Z8ASSERT(%@, %@) - %@ (%@,%d)", &condition, &message, &function, &fileName, line);
  std::u16string debug = text.text() + u"\n";
  // Shortens only the debugger line; the report prefix below still gets the whole text.
  if (debug.size() > 1024) debug.resize(1024);
  OutputDebugStringA(toUtf8(Z8String(std::move(debug))).c_str());
  Z8CrashReporter::handleException(nullptr, text.c_str());
  std::abort();
}

Z8String baseName(const Z8String& path) {
  const std::u16string& p = path.text();
  const std::size_t last = p.find_last_of(u"/\\");
  if (last == std::u16string::npos || p.size() == 1) return path;
  if (last + 1 < p.size()) return Z8String(p.substr(last + 1));
  // Reached only when the path ends in a separator, so the component before it is wanted. For
  // "dir/sub/", `last` is 7 and `before` is 3, which takes 3 characters from position 4: "sub".
  // With no earlier separator, "sub/" gives "sub" as well.
  const std::size_t before = last == 0 ? std::u16string::npos : p.find_last_of(u"/\\", last - 1);
  if (before == std::u16string::npos) return Z8String(p.substr(0, last));
  return Z8String(p.substr(before + 1, last - before - 1));
}

}  // namespace Orno
